"""Baseline of the batch-restore benchmark: Python's smtplib sends COUNT ready-made voice messages
(a WAV attachment of BYTES bytes each) over one SMTP connection to 127.0.0.1:PORT. The messages are
built before the clock starts; prints the seconds the sending took."""

import smtplib
import sys
import time
from email.message import EmailMessage


def main():
    port, count, size = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    messages = []
    for i in range(count):
        m = EmailMessage()
        m["X-VelvoxSonara-Status"] = "NEW"
        m["Importance"] = "Normal"
        m["Sensitivity"] = "None"
        m["X-VelvoxSonara-CallerANI"] = "5550100"
        m["X-VelvoxSonara-MessageType"] = "Voice"
        m["Date"] = "12 Jan 2026 10:00:00.0000 UT"
        m["Subject"] = "Message %d" % i
        m["To"] = "Bench Target <target@bench.example>"
        m["From"] = "vm@corp.example"
        m.add_attachment(bytes((i + k) % 251 for k in range(size)), maintype="audio", subtype="wav",
                         filename="message.wav")
        messages.append(m.as_bytes(policy=m.policy.clone(linesep="\r\n")))
    start = time.perf_counter()
    with smtplib.SMTP("127.0.0.1", port) as smtp:
        for data in messages:
            smtp.sendmail("vm@corp.example", ["target@bench.example"], data)
    print("%.3f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
