#!/usr/bin/env python3
"""Reads a registry store, a REGEDIT4 file, apart from the program's own reader.

    store_read.py STORE [KEY]

Prints each value as key|name|type|data, one a line, keys in order (path
components compared without regard to ASCII case), a text's data as its
bytes and any other as hexadecimal; with KEY, only that key and the keys
below it, each as a [key] line before its values. Nothing for a store or
key that is not there. Exits 1, printing "unparseable", when the store is
not a REGEDIT4 file of HKEY_CURRENT_USER as regedit reads one: sections
create a key or, as [-key], delete it with everything below it; "name"= or
@= lines set a value; hex lists may go on over lines ending in a backslash.
"""
import os
import re
import sys

ROOT = b"HKEY_CURRENT_USER"


class Unparseable(Exception):
    pass


def quoted(line, at):
    """The text of a quoted string starting at line[at] == '"', and where it ends."""
    out = bytearray()
    i = at + 1
    while i < len(line):
        c = line[i:i + 1]
        if c == b'"':
            return bytes(out), i + 1
        if c == b"\\":
            if line[i + 1:i + 2] not in (b"\\", b'"'):
                raise Unparseable()
            out += line[i + 1:i + 2]
            i += 2
            continue
        out += c
        i += 1
    raise Unparseable()


def hex_list(text):
    if not text:
        return b""
    parts = text.split(b",")
    if not all(re.fullmatch(rb"[0-9a-fA-F]{2}", p) for p in parts):
        raise Unparseable()
    return bytes(int(p, 16) for p in parts)


def value(line, more):
    if line.startswith(b"@="):
        name, at = b"", 1
    elif line.startswith(b'"'):
        name, at = quoted(line, 0)
    else:
        raise Unparseable()
    if line[at:at + 1] != b"=":
        raise Unparseable()
    data = line[at + 1:]
    if data.startswith(b'"'):
        text, end = quoted(data, 0)
        if end != len(data):
            raise Unparseable()
        return name, 1, text
    match = re.fullmatch(rb"dword:([0-9a-fA-F]{1,8})", data)
    if match:
        return name, 4, int(match.group(1), 16).to_bytes(4, "little")
    while data.endswith(b"\\"):
        data = data[:-1] + next(more).lstrip(b" \t")
    match = re.fullmatch(rb"hex(?:\(([0-9a-fA-F]{1,8})\))?:(.*)", data)
    if not match:
        raise Unparseable()
    kind = int(match.group(1), 16) if match.group(1) else 3
    data = hex_list(match.group(2))
    if kind == 1 and data.endswith(b"\0"):
        data = data[:-1]
    return name, kind, data


def order(path):
    return [part.upper() for part in path.split(b"\\")] if path else []


def read(text):
    lines = iter(line[:-1] if line.endswith(b"\r") else line for line in text.split(b"\n"))
    if next(lines, None) != b"REGEDIT4":
        raise Unparseable()
    keys = {}  # upper-cased path -> (path, {upper-cased name: (name, type, data)})
    current = None
    for line in lines:
        if not line or line.startswith(b";"):
            continue
        if line.startswith(b"["):
            if not line.endswith(b"]"):
                raise Unparseable()
            delete = line.startswith(b"[-")
            head = line[2 if delete else 1:-1]
            if head == ROOT:
                path = b""
            elif head.startswith(ROOT + b"\\") and len(head) > len(ROOT) + 1:
                path = head[len(ROOT) + 1:]
            else:
                raise Unparseable()
            current = None
            if delete:
                top = order(path)
                for key in [k for k in keys if order(keys[k][0])[:len(top)] == top]:
                    del keys[key]
                continue
            parts = path.split(b"\\") if path else []
            for n in range(len(parts) + 1):
                above = b"\\".join(parts[:n])
                keys.setdefault(above.upper(), (above, {}))
            current = keys[path.upper()][1]
            continue
        if current is None:
            raise Unparseable()
        name, kind, data = value(line, lines)
        current[name.upper()] = (name, kind, data)
    return keys


def main(argv):
    if len(argv) not in (2, 3):
        return 2
    out = sys.stdout.buffer
    if not os.path.exists(argv[1]):
        return 0
    with open(argv[1], "rb") as store:
        text = store.read()
    try:
        keys = read(text)
    except (Unparseable, StopIteration):
        out.write(b"unparseable\n")
        return 1
    top = order(os.fsencode(argv[2])) if len(argv) == 3 else None
    for path, values in sorted(keys.values(), key=lambda entry: order(entry[0])):
        if top is not None:
            if order(path)[:len(top)] != top:
                continue
            out.write(b"[" + path + b"]\n")
        for name, kind, data in values.values():
            shown = data if kind == 1 and top is None else data.hex().encode()
            out.write(path + b"|" + name + b"|" + str(kind).encode() + b"|" + shown + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
