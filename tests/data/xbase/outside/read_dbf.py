#!/usr/bin/env python3
"""Reads a dBASE table (and its .DBT memo file) from the published layout, independently of
the library, and prints one line per record:

    <' ' or '*'>|NAME=value|...

Character values are right-trimmed, numbers are printed as Python floats, dates as
YYYY-MM-DD, logicals as T/F/?, memos as hex of their bytes. Standard library only."""
import datetime
import os
import struct
import sys


def memo_reader(dbf_path, version):
    base, ext = os.path.splitext(dbf_path)
    dbt = base + ('.dbt' if ext.islower() else '.DBT')
    with open(dbt, 'rb') as f:
        data = f.read()
    block_size = 512
    if version == 0x8B:
        size = struct.unpack_from('<H', data, 20)[0]
        block_size = size or 512

    def read(block):
        at = block * block_size
        if version == 0x8B:
            marker, length = struct.unpack_from('<4sI', data, at)
            assert marker == b'\xff\xff\x08\x00', 'bad memo marker'
            return data[at + 8: at + length]
        end = data.find(b'\x1a', at)
        return data[at: end if end >= 0 else len(data)]
    return read


def main(path):
    with open(path, 'rb') as f:
        data = f.read()
    version = data[0]
    count, header_len, record_len = struct.unpack_from('<IHH', data, 4)
    fields = []
    pos = 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b'\0')[0].decode('ascii')
        ftype = chr(data[pos + 11])
        length, decimals = data[pos + 16], data[pos + 17]
        fields.append((name, ftype, length, decimals))
        pos += 32
    memo = memo_reader(path, version) if any(f[1] == 'M' for f in fields) else None
    for r in range(count):
        rec = data[header_len + r * record_len: header_len + (r + 1) * record_len]
        out = [chr(rec[0])]
        off = 1
        for name, ftype, length, decimals in fields:
            raw = rec[off:off + length]
            off += length
            text = raw.decode('cp1252')
            if ftype == 'C':
                value = text.rstrip(' ')
            elif ftype in 'NF':
                value = repr(float(text)) if text.strip() and '*' not in text else ''
            elif ftype == 'D':
                value = datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8])).isoformat() if text.strip() else ''
            elif ftype == 'L':
                value = 'T' if text in 'TtYy' else 'F' if text in 'FfNn' else '?'
            elif ftype == 'M':
                value = memo(int(text)).hex() if text.strip() else ''
            else:
                value = text
            out.append('%s=%s' % (name, value))
        print('|'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
