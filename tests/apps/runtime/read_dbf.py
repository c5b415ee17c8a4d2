# Prints every record of a dBASE table as its outside reader sees it: one line per record,
# the column names first, values separated by "|", texts decoded as Windows ANSI.
import sys

from dbfread import DBF

table = DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict")
print("|".join(f.name.strip() for f in table.fields))
for record in table:
    out = []
    for value in record.values():
        if hasattr(value, "isoformat"):
            out.append(value.isoformat())
        else:
            out.append(repr(value))
    print("|".join(out))
