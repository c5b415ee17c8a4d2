#!/usr/bin/env python3
"""The documentation cannot drift from the system.

1. The reference has one entry per command and function of the vocabulary and none more
   (scripts/reference_skeleton --check).
2. Every program in docs/ marked runnable ({.qv .run}) is compiled with qvcompile and run with
   qv7runtime --batch; its standard output must be the {.output} block that follows it.
   A {.files} block before it is the description qvdictbuild builds the files from; a {.ini}
   block is the settings file; a {.put file=NAME} block a file it reads, a {.written name=FILE} block shows a file the program wrote, a {.pdftext name=FILE} block the text
   of a PDF file it printed (env=NAME=FILE on the run sets an environment variable to a file of
   its directory). A block with file=NAME must be the file docs/<dir>/NAME word for
   word, so that a reader who runs the files gets what the text shows.
   In the reference each entry (### heading) starts in an empty directory; a guide page runs
   all its programs in one directory, in order, as its reader does.

With --shard K/N only every N-th of those units (reference entries and guide pages, counted
over all pages in order) is checked, from the K-th on, and the vocabulary check runs in shard
0: the N shards together check everything, side by side.

usage: check_docs.py ROOT QVCOMPILE QV7RUNTIME QVDICTBUILD [--shard K/N]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

FENCE = re.compile(r"^```\{([^}]*)\}\s*$")
DEFAULT_INI = "[Setup]\nDataDictPath=DICT\nMainMenu=N\n"


def blocks(text):
    """(line, classes, attrs, body) for each attributed fenced block, and the level-3 headings."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("### "):
            yield (i + 1, {"heading"}, {}, line)
        m = FENCE.match(line)
        if m:
            classes = {w[1:] for w in m.group(1).split() if w.startswith(".")}
            attrs = dict(w.split("=", 1) for w in m.group(1).split() if "=" in w)
            start, body, i = i + 1, [], i + 1
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            yield (start, classes, attrs, "\n".join(body) + "\n")
        i += 1


class Runner:
    def __init__(self, compiler, runtime, dictbuild, shard=0, shards=1):
        self.compiler, self.runtime, self.dictbuild = compiler, runtime, dictbuild
        self.failures = []
        self.work = None
        self.shard, self.shards = shard, shards
        self.unit = -1  # the unit being read: one a reference entry (and a page's opening), one a guide page

    def next_unit(self):
        """Starts the next unit; True when this shard checks it."""
        self.unit += 1
        return self.unit % self.shards == self.shard

    def fresh(self):
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        self.work = Path(tempfile.mkdtemp(prefix="qvdocs"))
        (self.work / "QELPRO7.INI").write_text(DEFAULT_INI, encoding="cp1252")

    def run(self, args, where, extra_env=None):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(extra_env or {})
        p = subprocess.run(args, cwd=self.work, capture_output=True, env=env, timeout=120)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def fail(self, where, message):
        self.failures.append("%s: %s" % (where, message))

    def check_file(self, page, attrs, body, where):
        name = attrs.get("file")
        if not name:
            return
        shown = page.parent / name
        if not shown.exists() or shown.read_text(encoding="utf-8") != body:
            self.fail(where, "the text differs from %s" % shown)

    def page(self, page, root):
        in_reference = page.parent.name == "reference"
        pending = None  # (where, source name) of a run whose output block has not come yet
        mine = self.next_unit()
        self.fresh()
        for line, classes, attrs, body in blocks(page.read_text(encoding="utf-8")):
            where = "%s:%d" % (page.relative_to(root), line)
            if "heading" in classes:
                if pending:
                    self.fail(pending[0], "a runnable example without an {.output} block")
                    pending = None
                if in_reference:
                    mine = self.next_unit()
                    if mine:
                        self.fresh()
                continue
            if not mine:
                continue
            self.check_file(page, attrs, body, where)
            if "put" in classes:
                # A file the next program reads (a session of keys), as the reader saves it.
                (self.work / Path(attrs.get("file", attrs.get("name", "INPUT.TXT"))).name).write_text(body, encoding="utf-8")
            elif "ini" in classes:
                (self.work / "QELPRO7.INI").write_text(body, encoding="cp1252")
            elif "files" in classes:
                (self.work / "FILES.TXT").write_text(body, encoding="utf-8")
                code, out, err = self.run([self.dictbuild, "--force", "--files", "FILES.TXT", "DICT"], where)
                if code != 0:
                    self.fail(where, "qvdictbuild failed (%d): %s%s" % (code, err, out))
            elif "run" in classes:
                if pending:
                    self.fail(pending[0], "a runnable example without an {.output} block")
                name = Path(attrs.get("file", "EXAMPLE.SRC")).name
                (self.work / name).write_text(body, encoding="utf-8")
                # A program that opens no file compiles without a dictionary.
                dict_args = ["--dict", "DICT"] if (self.work / "DICT").is_dir() else []
                code, out, err = self.run([self.compiler, *dict_args, "--gnu-errors", name], where)
                if code != 0:
                    self.fail(where, "qvcompile failed (%d): %s%s" % (code, err, out))
                    continue
                run_file = Path(name).stem + (".RWN" if "#FORCERWN" in body else ".RUN")
                # env=NAME=FILE: the run gets NAME naming FILE in its directory (QV7_PRINTER_PDF).
                extra = {}
                if "env" in attrs and "=" in attrs["env"]:
                    key, value = attrs["env"].split("=", 1)
                    extra[key] = str(self.work / value)
                code, out, err = self.run([self.runtime, "--batch", ".", "/runprg:" + run_file], where, extra)
                if code != 0:
                    self.fail(where, "the run ended with status %d: %s" % (code, err))
                pending = (where, out)
            elif "written" in classes:
                # A file the last program wrote, shown with its CR LF line ends as plain lines.
                written = self.work / attrs.get("name", "")
                got = written.read_bytes().decode("cp1252").replace("\r\n", "\n") if written.is_file() else None
                if got != body:
                    self.fail(where, "%s differs.\n--- shown\n%s--- written\n%s" % (attrs.get("name"), body, got))
            elif "pdftext" in classes:
                # A PDF the last program printed, as pdftotext lays its text out.
                pdf = self.work / attrs.get("name", "")
                got = None
                if pdf.is_file():
                    text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True).stdout
                    got = "".join(l.rstrip() + "\n" for l in text.replace("\f", "").splitlines()).rstrip("\n") + "\n"
                if got != body:
                    self.fail(where, "%s differs.\n--- shown\n%s--- printed\n%s" % (attrs.get("name"), body, got))
            elif "output" in classes:
                if not pending:
                    self.fail(where, "an {.output} block without a runnable example before it")
                    continue
                if pending[1] != body:
                    self.fail(pending[0], "the output differs.\n--- shown\n%s--- printed\n%s" % (body, pending[1]))
                pending = None
        if pending:
            self.fail(pending[0], "a runnable example without an {.output} block")
        shutil.rmtree(self.work, ignore_errors=True)
        self.work = None


def main(argv):
    shard, shards = 0, 1
    if len(argv) == 6 and argv[4] == "--shard":
        shard, shards = (int(n) for n in argv[5].split("/"))
        argv = argv[:4]
    if len(argv) != 4 or not 0 <= shard < shards:
        print(__doc__.rsplit("usage: ", 1)[1].strip(), file=sys.stderr)
        return 2
    root = Path(argv[0]).resolve()
    compiler, runtime, dictbuild = (str(Path(a).resolve()) for a in argv[1:4])
    failures = []
    if shard == 0:
        skeleton = subprocess.run([sys.executable, str(root / "scripts/reference_skeleton"), "--check", str(root)],
                                  capture_output=True, text=True)
        if skeleton.returncode != 0:
            failures.append(skeleton.stderr.strip())
    runner = Runner(compiler, runtime, dictbuild, shard, shards)
    for page in sorted((root / "docs").rglob("*.md")):
        runner.page(page, root)
    failures += runner.failures
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
