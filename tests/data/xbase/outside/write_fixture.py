#!/usr/bin/env python3
"""Writes the fixture tests/data/xbase/fixtures/OUTSIDE.DBF with its OUTSIDE.DBT in the
dBASE III layout (version 0x83, memos ended by 0x1A), independently of the library:

    python3 tests/data/xbase/outside/write_fixture.py tests/data/xbase/fixtures
"""
import os
import struct
import sys

FIELDS = [('NAME', 'C', 12, 0), ('AMOUNT', 'N', 9, 2), ('BORN', 'D', 8, 0), ('ACTIVE', 'L', 1, 0), ('NOTES', 'M', 10, 0)]
ROWS = [
    (' ', 'Müller', 1234.5, '19700101', 'T', b'first memo'),
    ('*', 'Deleted', -7.25, '20001231', 'F', b''),
    (' ', 'Plain', 0.0, '', '?', b'x' * 600),
    (' ', 'Last', 99999.99, '20240229', 'Y', None),
]


def main(out_dir):
    memo = bytearray(512)
    next_block = 1
    records = []
    for flag, name, amount, born, active, notes in ROWS:
        rec = flag.encode()
        rec += name.encode('cp1252').ljust(12, b' ')
        rec += ('%9.2f' % amount).encode()
        rec += born.encode().ljust(8, b' ')
        rec += active.encode()
        if notes is None:
            rec += b' ' * 10
        else:
            body = notes + b'\x1a\x1a'
            blocks = (len(body) + 511) // 512
            memo += body.ljust(blocks * 512, b'\0')
            rec += str(next_block).rjust(10).encode()
            next_block += blocks
        records.append(rec)
    struct.pack_into('<I', memo, 0, next_block)
    record_len = 1 + sum(f[2] for f in FIELDS)
    header_len = 32 + 32 * len(FIELDS) + 1
    head = struct.pack('<BBBBIHH20x', 0x83, 124, 5, 17, len(records), header_len, record_len)
    for name, ftype, length, decimals in FIELDS:
        head += struct.pack('<11sc4xBB14x', name.encode(), ftype.encode(), length, decimals)
    head += b'\x0d'
    with open(os.path.join(out_dir, 'OUTSIDE.DBF'), 'wb') as f:
        f.write(head + b''.join(records) + b'\x1a')
    with open(os.path.join(out_dir, 'OUTSIDE.DBT'), 'wb') as f:
        f.write(bytes(memo))


if __name__ == '__main__':
    main(sys.argv[1])
