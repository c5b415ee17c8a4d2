#!/usr/bin/env bash
# Starts a private MariaDB server on loopback, runs bench_clientserver against it and prints
# the ratios: the back end against the same statements sent straight, and against LMDB (for
# tables, against a table file on this machine).
set -euo pipefail
bench="${1:-build/bin/bench_clientserver}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qv-csbench.XXXXXX")"
port=$(( 20000 + RANDOM % 20000 ))
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mariadb-install-db --no-defaults --datadir="$work/data" --user=root --auth-root-authentication-method=normal \
  --skip-test-db >/dev/null
mariadbd --no-defaults --datadir="$work/data" --socket="$work/sock" --port="$port" --bind-address=127.0.0.1 \
  --user=root --skip-log-bin --log-error="$work/error.log" &
pid=$!
for _ in $(seq 100); do [ -S "$work/sock" ] && break; sleep 0.1; done
mariadb --no-defaults -S "$work/sock" -uroot -e \
  "CREATE USER 'bench'@'127.0.0.1' IDENTIFIED BY 'bench'; GRANT ALL ON *.* TO 'bench'@'127.0.0.1';"
QV_BENCH_SERVER="127.0.0.1:$port" QV_BENCH_USER=bench QV_BENCH_PASSWORD=bench \
  "$bench" --benchmark_format=csv 2>/dev/null | tee "$work/out.csv" | cut -d, -f1,4
python3 - "$work/out.csv" <<'PY'
import csv, sys
t = {r["name"]: float(r["real_time"]) for r in csv.DictReader(l for l in open(sys.argv[1]) if l.startswith(("name", '"')))}
for op in ("GetEqual", "GetNext", "Insert", "TableFind", "TableNext", "TableSave"):
    s, d, l = t.get("Server" + op), t.get("Direct" + op), t.get("Local" + op)
    if s and d and l:
        local = "the table file here" if op.startswith("Table") else "LMDB"
        print(f"{op}: server back end / Connector/C straight = {s / d:.2f}, server back end / {local} = {s / l:.1f}")
PY
