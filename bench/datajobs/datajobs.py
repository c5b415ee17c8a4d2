#!/usr/bin/env python3
# Times the data jobs through qv7runtime --batch against the same jobs in Python over LMDB,
# over SQLite and (for the xBase scan) dbfread, as whole processes in interleaved rounds, best
# of the rounds. Keyed: sums in key order, the same with a line written per record, the load
# in one transaction. xBase: sums in index order, a scan in record order, the load in one
# transaction. With --plain the loads also run without a transaction. Prints wall seconds, CPU
# seconds and peak memory, and the ratios; refuses to time when the engines disagree on the
# count and the total. With --reads the loads run once, to make the files, and only the jobs
# that read them are timed.
#   datajobs.py BUILD-DIR ROUNDS [--plain] [--reads] N [N ...]
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
args = sys.argv[1:]
plain = "--plain" in args
reads = "--reads" in args
args = [a for a in args if a not in ("--plain", "--reads")]
build, rounds, sizes = os.path.abspath(args[0]), int(args[1]), [int(a) for a in args[2:]]
runtime = os.path.join(build, "bin", "qv7runtime")
compiler = os.path.join(build, "bin", "qvcompile")
dictbuild = os.path.join(build, "bin", "qvdictbuild")
# The system Python, which the Debian packages of lmdb and dbfread serve.
PYTHON = "/usr/bin/python3"
env = dict(os.environ)
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(name, None)

# program, source, transaction or not
PROGRAMS = [("KLOAD", "KLOAD", True), ("KSUMS", "KSUMS", True), ("KREPORT", "KREPORT", True),
            ("XLOAD", "XLOAD", True), ("XSUMS", "XSUMS", True), ("XSCAN", "XSCAN", True),
            ("KLOADP", "KLOAD", False), ("XLOADP", "XLOAD", False)]
# The files a load starts from (copies of the empty ones), by engine.
KEYED_FILES, XBASE_FILES = ["CUSTOMER.B"], ["CLIENTS.DBF", "CLIENTS.MDX"]
PY_FILES = ["PY.LMDB", "PY.LMDB-lock", "PY.SQLITE"]  # each engine's own, PY.<ENGINE>...


def run(argv, cwd, capture=False):
    """Wall seconds, CPU seconds, peak resident MB and the output of one process."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE if capture else subprocess.DEVNULL, stderr=subprocess.PIPE)
    out = child.stdout.read() if capture else b""
    err = child.stderr.read()
    _pid, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv), child.returncode, err.decode(errors="replace")))
    return elapsed, out.decode(), usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def values(text):
    out = []
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("TRACE "):
            continue
        out.append(round(float(line), 2))
    return out


def installation(root, n):
    os.makedirs(root)
    with open(os.path.join(root, "QELPRO7.INI"), "w", newline="") as ini:
        ini.write("[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n"
                  "[FileManager]\r\nCBTransProcActive=1\r\n")
    env["XDG_CONFIG_HOME"] = os.path.join(root, ".config")
    run([dictbuild, "--files", os.path.join(here, "FILES.TXT"), "--data", root, os.path.join(root, "DICT")], root)
    for program, source_name, transaction in PROGRAMS:
        with open(os.path.join(here, source_name + ".SRC")) as f:
            source = f.read().replace("@N@", str(n))
        source = source.replace("@BEGIN@", "TRANSX B ERR ST" if transaction else "")
        source = source.replace("@END@", "TRANSX C ERR ST" if transaction else "")
        with open(os.path.join(root, program + ".SRC"), "w") as f:
            f.write(source)
        run([compiler, "--dict", "DICT", program + ".SRC"], root)
    for name in KEYED_FILES + XBASE_FILES:
        shutil.copyfile(os.path.join(root, name), os.path.join(root, name + ".EMPTY"))


def fresh(root, engine):
    """Empty files for a load."""
    if engine in ("keyed", "xbase"):
        for name in KEYED_FILES if engine == "keyed" else XBASE_FILES:
            shutil.copyfile(os.path.join(root, name + ".EMPTY"), os.path.join(root, name))
        return
    for name in PY_FILES:
        if name.startswith("PY." + engine.upper()) and os.path.exists(os.path.join(root, name)):
            os.remove(os.path.join(root, name))


def main():
    work = tempfile.mkdtemp(prefix="qv_datajobs_", dir=os.environ.get("TMPDIR", "/var/tmp"))
    try:
        for n in sizes:
            root = os.path.join(work, str(n))
            installation(root, n)
            py = lambda engine, job: [PYTHON, os.path.join(here, "jobs.py"), engine, job, str(n), root]
            qv = lambda program: [runtime, "--batch", root, "/runprg:%s.RUN" % program]
            # job: engines with their command and, for loads, the files they start from
            jobs = [
                ("keyed load", {"qv": (qv("KLOAD"), "keyed"), "lmdb": (py("lmdb", "load"), "lmdb"),
                                "sqlite": (py("sqlite", "load"), "sqlite")}),
                ("xbase load", {"qv": (qv("XLOAD"), "xbase"), "lmdb": (py("lmdb", "load"), "lmdb"),
                                "sqlite": (py("sqlite", "load"), "sqlite")}),
                ("keyed sums", {"qv": (qv("KSUMS"), None), "lmdb": (py("lmdb", "sums"), None),
                                "sqlite": (py("sqlite", "sums"), None)}),
                ("keyed report", {"qv": (qv("KREPORT"), None), "lmdb": (py("lmdb", "report"), None),
                                  "sqlite": (py("sqlite", "report"), None)}),
                ("xbase sums", {"qv": (qv("XSUMS"), None), "lmdb": (py("lmdb", "sums"), None),
                                "sqlite": (py("sqlite", "sums"), None)}),
                ("xbase scan", {"qv": (qv("XSCAN"), None), "dbfread": (py("dbfread", "scan"), None)}),
            ]
            if plain:
                jobs.insert(2, ("keyed load, no transaction", {"qv": (qv("KLOADP"), "keyed"), "txn": (qv("KLOAD"), "keyed")}))
                jobs.insert(3, ("xbase load, no transaction", {"qv": (qv("XLOADP"), "xbase"), "txn": (qv("XLOAD"), "xbase")}))
            loads = [job for job, engines in jobs if any(files for _argv, files in engines.values())]
            timed = [(job, engines) for job, engines in jobs if not (reads and job in loads)]

            # The files loaded once, then the results compared.
            for engine in ("keyed", "xbase", "lmdb", "sqlite"):
                fresh(root, engine)
            for job, engines in jobs[:2]:
                for name, (argv, files) in engines.items():
                    if name == "qv" or job == "keyed load":
                        run(argv, root)
            for job, engines in jobs:
                if job in loads:
                    continue
                got = {}
                for name, (argv, _files) in engines.items():
                    if name == "qv":
                        run(argv, root)
                        with open(os.path.join(root, "CHECK.LOG")) as f:
                            got[name] = values(f.read())
                    else:
                        got[name] = values(run(argv, root, True)[1])
                if len(set(map(tuple, got.values()))) != 1 or got["qv"][0] != n:
                    sys.exit("%s at %d: results differ: %s" % (job, n, got))

            best = {}
            for _ in range(rounds):
                for job, engines in timed:
                    for name, (argv, files) in engines.items():
                        if files:
                            fresh(root, files)
                        seconds, _out, cpu, peak = run(argv, root)
                        key = (job, name)
                        if seconds < best.get(key, (float("inf"),))[0]:
                            best[key] = (seconds, cpu, peak)
                # The loads leave their files loaded for the reads of the next round.

            print("%d records, best of %d interleaved rounds: wall seconds (CPU seconds, peak MB)" % (n, rounds))
            cell = lambda b: "%7.3f (%6.3f, %5.0f)" % b
            for job, engines in timed:
                names = list(engines)
                line = "%-28s" % job
                for name in names:
                    line += " %s %s" % (name, cell(best[(job, name)]))
                for name in names[1:]:
                    line += "  %.2fx %s" % (best[(job, "qv")][0] / best[(job, name)][0], name)
                print(line)
            sys.stdout.flush()
            shutil.rmtree(root, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
