"""SMTP server for the tests: listens on 127.0.0.1 on a free port, prints the port on its first line
of output and keeps every message it accepts in the given folder (N.eml: the raw message, N.env: the
envelope sender on the first line, one recipient per following line). Every connection adds a line to
connections.log. Options refuse at RCPT or at the end of DATA with a chosen reply (at DATA optionally
only messages holding a text, or only after some were accepted), or make a server that accepts
connections and never answers."""

import argparse
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Keeper:
    def __init__(self, folder, refuse_rcpt, refuse_data, only_containing, after):
        self.folder = folder
        self.refuse_rcpt = refuse_rcpt
        self.refuse_data = refuse_data
        self.only_containing = only_containing.encode()
        self.after = after
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse_rcpt:
            return self.refuse_rcpt
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_data and self.count >= self.after and self.only_containing in envelope.original_content:
            return self.refuse_data
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        write_atomically(base + ".eml", envelope.original_content)
        lines = [envelope.mail_from] + list(envelope.rcpt_tos)
        write_atomically(base + ".env", ("\n".join(lines) + "\n").encode())
        return "250 Message accepted for delivery"


def write_atomically(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def note_connection(folder):
    with open(os.path.join(folder, "connections.log"), "a") as f:
        f.write("connection\n")


class CountingSMTP(SMTP):
    def __init__(self, folder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.folder = folder

    def connection_made(self, transport):
        note_connection(self.folder)
        super().connection_made(transport)


class Silent(asyncio.Protocol):
    def __init__(self, folder):
        self.folder = folder

    def connection_made(self, transport):
        note_connection(self.folder)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--refuse-rcpt", default="")
    parser.add_argument("--refuse-data", default="")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--only-containing", default="", help="refuse at DATA only messages holding this text")
    parser.add_argument("--after", type=int, default=0, help="refuse at DATA only after this many accepted")
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    if args.silent:
        factory = lambda: Silent(args.folder)
    else:
        keeper = Keeper(args.folder, args.refuse_rcpt, args.refuse_data, args.only_containing, args.after)
        factory = lambda: CountingSMTP(args.folder, keeper, hostname="testserver")
    server = await loop.create_server(factory, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
