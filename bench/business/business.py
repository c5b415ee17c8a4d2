#!/usr/bin/env python3
# Times the business loop and its parts through qv7runtime --batch against the same programs in
# Lua 5.4 and Python 3, as whole processes: each round runs every program once with LOOPS
# iterations and once with none, in turn; the best of the rounds of each, less its best empty
# run, divided by LOOPS, is the time per iteration. Checks that the three agree on the results.
#   business.py BUILD-DIR ROUNDS LOOPS
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build, rounds, loops = os.path.abspath(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
# Every program is built into bin/ (an older tree may still hold copies beside their sources).
runtime = os.path.join(build, "bin", "qv7runtime")
compiler = os.path.join(build, "bin", "qvcompile")
parts = [("loop", "LOOP"), ("arith", "ARITH"), ("strings", "STRINGS"), ("array", "ARRAY"), ("calls", "CALLS")]
# The parts run five times the iterations, so that the short Lua and Python loops stay well
# above the noise of a process start.
part_loops = {part: loops * (1 if part == "loop" else 5) for part, _program in parts}

env = dict(os.environ)
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(name, None)
work = tempfile.mkdtemp()


def run(argv, capture=False):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE if capture else subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stderr.decode(errors="replace")))
    return elapsed, done.stdout.decode() if capture else ""


def values(text):
    out = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("TRACE "):   # the trace's own marks
            continue
        try:
            out.append(round(float(line), 2))
        except ValueError:
            out.append(line)
    return out


def qv_argv(program):
    return [runtime, "--batch", work, "/runprg:%s.RUN" % program]


try:
    with open(os.path.join(work, "QELPRO7.INI"), "w", newline="") as ini:
        ini.write("[Setup]\r\nMainMenu=N\r\n")
    commands = {}
    for part, program in parts:
        with open(os.path.join(here, program + ".SRC")) as f:
            source = f.read()
        n = part_loops[part]
        for count, name in ((n, program), (0, program[:7] + "0")):
            with open(os.path.join(work, name + ".SRC"), "w") as f:
                f.write(source.replace("@LOOPS@", str(count)))
            run([compiler, name + ".SRC"])
        commands[part] = {
            "qv": (qv_argv(program), qv_argv(program[:7] + "0")),
            "lua": (["lua5.4", os.path.join(here, "loop.lua"), part, str(n)],
                    ["lua5.4", os.path.join(here, "loop.lua"), part, "0"]),
            "python": (["python3", os.path.join(here, "loop.py"), part, str(n)],
                       ["python3", os.path.join(here, "loop.py"), part, "0"]),
        }
        # One run of each to check the results and warm the caches.
        run(commands[part]["qv"][0])
        with open(os.path.join(work, "CHECK.LOG")) as f:
            qv = values(f.read())
        lua = values(run(commands[part]["lua"][0], True)[1])
        py = values(run(commands[part]["python"][0], True)[1])
        if not (qv == lua == py):
            sys.exit("%s: results differ: run time %s, lua %s, python %s" % (part, qv, lua, py))

    best = {}
    for _ in range(rounds):
        for part, _program in parts:
            for lang in ("qv", "lua", "python"):
                for which in (0, 1):
                    key = (part, lang, which)
                    best[key] = min(best.get(key, float("inf")), run(commands[part][lang][which])[0])

    print("%d iterations of the loop, %d of each part, best of %d interleaved rounds, ns per iteration"
          % (loops, loops * 5, rounds))
    print("%-8s %10s %10s %10s %9s %9s" % ("", "run time", "lua 5.4", "python 3", "x lua", "x python"))
    for part, _program in parts:
        ns = {lang: max(best[(part, lang, 0)] - best[(part, lang, 1)], 1e-9) * 1e9 / part_loops[part]
              for lang in ("qv", "lua", "python")}
        print("%-8s %10.1f %10.1f %10.1f %8.2fx %8.2fx" % (part, ns["qv"], ns["lua"], ns["python"],
                                                       ns["qv"] / ns["lua"], ns["qv"] / ns["python"]))
finally:
    shutil.rmtree(work, ignore_errors=True)
