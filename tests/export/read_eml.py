#!/usr/bin/python3
"""Reads an .eml file as a mail program's library does and prints what a test checks: the Date as a
UTC time (or "unreadable"), then one line per attachment with its content type and file name."""
import datetime
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as eml:
    message = email.message_from_binary_file(eml, policy=email.policy.default)
date = message["Date"]
when = getattr(date, "datetime", None) if date is not None else None
print(when.astimezone(datetime.timezone.utc).isoformat() if when else "unreadable")
for part in message.iter_attachments():
    print(part.get_content_type(), part.get_filename())
