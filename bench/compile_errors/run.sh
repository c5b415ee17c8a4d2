#!/bin/sh
# qvcompile --save-errors on sources with 2,000 and 20,000 errors and the ratio of their
# times (10x when linear); 20,000 errors also without --save-errors.
#   bench/compile_errors/run.sh [build-dir] [rounds]     (default: build, 3 rounds)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
cmake --build "$build" --target bench_compile_errors qvcompile >/dev/null
exec "$build/bench/compile_errors/bench_compile_errors" "$build/bin/qvcompile" "$rounds"
