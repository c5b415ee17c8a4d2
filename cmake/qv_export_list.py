#!/usr/bin/env python3
# Writes the run time's export list: the symbols its plug-ins take from the executable. A
# plug-in's undefined symbols that the engine's archives define are what it resolves from the
# executable; its own data symbols that the engine also defines (inline statics, vtables,
# typeinfo) are listed too, so that the executable's copy stays the one instance. Everything
# else stays out of the executable's dynamic symbol table, which the dynamic loader would
# otherwise search at every start. The file is rewritten only when its contents change.
#   qv_export_list.py NM OUTPUT --plugins P.so... --archives A.a...
import subprocess
import sys

nm, output = sys.argv[1], sys.argv[2]
rest = sys.argv[3:]
plugins = rest[rest.index("--plugins") + 1:rest.index("--archives")]
archives = rest[rest.index("--archives") + 1:]

# Defined data, in nm's letters: initialised, zeroed, read-only, weak objects, unique globals.
DATA = set("DBRVuGS")


def symbols(argv):
    out = subprocess.run([nm, "-P"] + argv, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        # "name type [value size]"; archive members head their lists as "lib.a[x.o]:"
        if len(parts) >= 2 and len(parts[1]) == 1:
            yield parts[0], parts[1]


# One nm for all the files of a kind: a start of nm for each of some eighty archives took most
# of a build step that the run time's link waits for.
engine = {name for name, _kind in symbols(["-g", "--defined-only"] + archives)}
wanted = {name for name, _kind in symbols(["-D", "--undefined-only"] + plugins) if name in engine}
wanted |= {name for name, kind in symbols(["-D", "--defined-only"] + plugins) if kind in DATA and name in engine}

text = "{\n" + "".join('  "%s";\n' % name for name in sorted(wanted)) + "};\n"
try:
    with open(output) as f:
        if f.read() == text:
            sys.exit(0)
except FileNotFoundError:
    pass
with open(output, "w") as f:
    f.write(text)
