#!/usr/bin/env python3
# The data jobs in Python over LMDB (python3-lmdb) and over SQLite (the sqlite3 module), on the
# same records as the run time's programs: a key of 8 characters, a name of 30, an amount.
#   jobs.py lmdb|sqlite load|sums|report N DIR
#   jobs.py dbfread scan N DIR
# load writes N records in one transaction; sums walks them in key order adding the amounts;
# report does the same and writes a line per record to DIR/REPORT.TXT; scan reads the run
# time's xBase table DIR/CLIENTS.DBF in record order. Prints the count and the total, as the
# run time's programs trace them.
import os
import sys

engine, job, n, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]


def record(i):
    return ("%8d" % i).encode(), ("CUSTOMER%d" % i).ljust(30).encode(), (i % 1000) + 0.25


def finish(count, total):
    print(count)
    print("%.2f" % total)


def lmdb_job():
    import lmdb
    env = lmdb.open(os.path.join(work, "PY.LMDB"), map_size=1 << 34, subdir=False, lock=True)
    if job == "load":
        with env.begin(write=True) as txn:
            for i in range(1, n + 1):
                key, name, amount = record(i)
                txn.put(key, name + (b"%10.2f" % amount), overwrite=False)
        return
    count, total = 0, 0.0
    out = open(os.path.join(work, "REPORT.TXT"), "w", newline="") if job == "report" else None
    with env.begin() as txn:
        for key, value in txn.cursor():
            amount = float(value[30:40])
            total += amount
            count += 1
            if out:
                out.write("%s %s %10.2f\r\n" % (key.decode(), value[:30].decode(), amount))
    if out:
        out.close()
    finish(count, total)


def sqlite_job():
    import sqlite3
    db = sqlite3.connect(os.path.join(work, "PY.SQLITE"))
    if job == "load":
        db.execute("CREATE TABLE IF NOT EXISTS customer (custno TEXT PRIMARY KEY, custname TEXT, amount REAL)")
        with db:
            db.executemany("INSERT INTO customer VALUES (?, ?, ?)",
                           ((k.decode(), name.decode(), amount) for k, name, amount in map(record, range(1, n + 1))))
        return
    count, total = 0, 0.0
    out = open(os.path.join(work, "REPORT.TXT"), "w", newline="") if job == "report" else None
    for key, name, amount in db.execute("SELECT custno, custname, amount FROM customer ORDER BY custno"):
        total += amount
        count += 1
        if out:
            out.write("%s %s %10.2f\r\n" % (key, name, amount))
    if out:
        out.close()
    finish(count, total)


def dbfread_job():
    import dbfread
    count, total = 0, 0.0
    for row in dbfread.DBF(os.path.join(work, "CLIENTS.DBF")):
        total += row["CLIAMT"]
        count += 1
    finish(count, total)


{"lmdb": lmdb_job, "sqlite": sqlite_job, "dbfread": dbfread_job}[engine]()
