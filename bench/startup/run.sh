#!/bin/sh
# Start-up: qv7runtime --batch on a two-line program against `lua5.4 -e ''`, whole processes,
# alternating runs, medians and their ratio.
#   bench/startup/run.sh [build-dir] [runs]     (default: build, 200 runs of each)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-200}
cmake --build "$build" --target qv7runtime qvcompile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Setup]\r\nMainMenu=N\r\n' >"$work/QELPRO7.INI"
printf 'DEFINE N TYPE N SIZE 8 DEC 2\nN = 42\n' >"$work/TWO.SRC"
(cd "$work" && "$build/bin/qvcompile" TWO.SRC >/dev/null)
exec python3 "$here/startup.py" "$runs" "$work" lua5.4 -e '' -- "$build/bin/qv7runtime" --batch "$work" /runprg:TWO.RUN
