#!/usr/bin/env python3
# Times two commands as whole processes, one run of each in turn, and prints the medians
# and the ratio of the second to the first.
#   startup.py RUNS WORKDIR FIRST... -- SECOND...
import os
import statistics
import subprocess
import sys
import time

runs = int(sys.argv[1])
workdir = sys.argv[2]
rest = sys.argv[3:]
split = rest.index("--")
first, second = rest[:split], rest[split + 1:]

env = dict(os.environ)
# A batch run either way; nothing of a display is used.
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(name, None)


def once(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=workdir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (argv[0], done.returncode, done.stderr.decode(errors="replace")))
    return elapsed


# One of each first, so that both start from a warm page cache.
once(first)
once(second)
a, b = [], []
for _ in range(runs):
    a.append(once(first))
    b.append(once(second))
ma, mb = statistics.median(a), statistics.median(b)
print("%-40s median %7.2f ms" % (" ".join(first) or first[0], ma * 1000))
print("%-40s median %7.2f ms" % (os.path.basename(second[0]) + " " + " ".join(second[1:2]), mb * 1000))
print("ratio %.2fx" % (mb / ma))
