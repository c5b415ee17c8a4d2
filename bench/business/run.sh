#!/bin/sh
# The business loop and its four parts (arithmetic, strings, array, calls) by time through
# qv7runtime --batch against Lua 5.4 and Python 3; prints ns per iteration and the ratios.
#   bench/business/run.sh [build-dir] [rounds] [loops]   (default: build-rel, 5 rounds, 200000
#   iterations of the loop, five times that of each part)
# The build directory is a Release tree: cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-rel}" && pwd)
cmake --build "$build" --target qv7runtime qvcompile >/dev/null
exec python3 "$here/business.py" "$build" "${2:-5}" "${3:-200000}"
