#!/bin/sh
# The data jobs (keyed and xBase sums, a keyed report with a line per record, an xBase scan in
# record order, keyed and xBase loads in one transaction) through qv7runtime --batch against
# Python over LMDB, SQLite and dbfread.
#   bench/datajobs/run.sh [build-dir] [rounds] [--plain] [--reads] [sizes...]   (default:
#   build-rel, 5 rounds, 100000 and 1000000 records; --plain adds the loads without a
#   transaction, --reads times only the jobs that read, the files loaded once)
# The build directory is a Release tree: cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
# The files live under $TMPDIR (default /var/tmp); TMPDIR=/dev/shm times them on tmpfs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
rounds=${2:-5}
if [ $# -gt 2 ]; then shift 2; else set -- 100000 1000000; fi
cmake --build "$build" -j 2 --target qv7runtime qvcompile qvdictbuild >/dev/null
exec /usr/bin/python3 "$here/datajobs.py" "$build" "$rounds" "$@"
