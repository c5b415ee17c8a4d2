#!/usr/bin/env python3
"""Sorts each target's sources into unity batches and writes the batch files.

Usage: qv_unity.py <source root> <batch size> <manifest> <output dir>

The manifest holds one target a line: "<target> <source> <source> ..." (sources relative to
the source root). Prints one line a target: "<target>|<source or batch file>|...".

Sources of one batch must not clash: two of them defining the same file-local name (in an
anonymous namespace, or static at namespace scope) go in different batches; a source with a
using-directive or using-declaration at namespace scope comes last in its batch, so that it
reaches no other source; a source with a using-directive anywhere shares no batch with a
source whose file-local names it mentions (the directive could make them ambiguous); a source
that names a variable like one of Qt's keyword macros (slots, signals, emit...) comes first,
before any Qt header; a source that defines macros gets a batch of its own. The compiler still has the last word: what this
misses shows as a redefinition or an ambiguity, and the source can be marked QV_NO_UNITY.
"""
import os
import re
import sys

MACRO_NAME = re.compile(r'^[A-Z_][A-Z0-9_]*$')
KEYWORDS = {'operator', 'if', 'while', 'for', 'switch', 'return', 'sizeof', 'alignof', 'decltype',
            'static_assert', 'noexcept', 'alignas'}


def strip(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'R"([^(]*)\((?:.|\n)*?\)\1"', '""', text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])+'", "''", text)


def declared_name(decl):
    m = re.match(r'(?:template\s*<.*?>\s*)?(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)', decl, re.S)
    if m:
        return m.group(1)
    m = re.match(r'using\s+(\w+)\s*=', decl)
    if m:
        return m.group(1)
    if decl.startswith('using') or decl.startswith('namespace') or decl.startswith('extern "'):
        return None
    head = decl.split('=')[0]
    if '(' in head:
        m = re.search(r'(\w+)\s*\($', head[:head.index('(') + 1])
        return m.group(1) if m else None
    m = re.search(r'(\w+)\s*(?:\[[^\]]*\]\s*)*$', head.strip())
    return m.group(1) if m else None


def scan(path):
    """File-local names, whether a using-directive leaks, whether macros are defined."""
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            raw = f.read()
    except OSError:
        return set(), False, False, set(), False
    macros = re.search(r'^\s*#\s*define\s', raw, re.M) is not None
    text = '\n'.join(l for l in strip(raw).split('\n') if not l.lstrip().startswith('#'))
    names, leaky, stack, last = set(), False, [], 0
    for m in re.finditer(r'namespace\s*\{|namespace\s+[\w:]+\s*\{|\{|\}|;', text):
        decl = text[last:m.start()].strip()
        tok = m.group(0)
        last = m.end()
        at_namespace_scope = all(k != 'other' for k in stack)
        if tok in ('{', ';') and at_namespace_scope and decl:
            if re.match(r'using\s+(?:namespace\b|[\w:]+::\w+\s*$)', decl):
                leaky = True
            elif 'anon' in stack or re.match(r'(?:static|constexpr|const)\b', decl):
                name = declared_name(decl)
                if name and name not in KEYWORDS and not MACRO_NAME.match(name):
                    names.add(name)
        if tok.startswith('namespace'):
            stack.append('anon' if re.match(r'namespace\s*\{', tok) else 'ns')
        elif tok == '{':
            stack.append('other')
        elif tok == '}' and stack:
            stack.pop()
    # What a using-directive anywhere could bring into conflict: every name the source mentions.
    mentioned = set(re.findall(r'\b[A-Za-z_]\w*\b', text)) if re.search(r'\busing\s+namespace\b', text) else set()
    qt_words = re.search(r'\b(?:slots|signals|emit|foreach|forever)\b', text) is not None
    return names, leaky, macros, mentioned, qt_words


def batches_of(root, sources, size):
    batches = []   # each: {files, names, mentioned, leaky, macros}
    for src in sorted(sources):
        names, leaky, macros, mentioned, qt_words = scan(os.path.join(root, src))
        if macros:
            batches.append({'files': [src], 'names': names, 'mentioned': mentioned, 'leaky': leaky, 'macros': True})
            continue
        for b in batches:
            if (len(b['files']) < size and not b['macros'] and not (names & b['names'])
                    and not (leaky and b['leaky']) and not (qt_words and b.get('first'))
                    and not (mentioned & b['names']) and not (names & b['mentioned'])):
                b['files'].append(src)
                b['names'] |= names
                b['mentioned'] |= mentioned
                b['leaky'] = b['leaky'] or leaky
                if leaky:
                    b['last'] = src
                if qt_words:
                    b['first'] = src
                break
        else:
            batches.append({'files': [src], 'names': set(names), 'mentioned': set(mentioned), 'leaky': leaky,
                            'macros': False, 'last': src if leaky else None, 'first': src if qt_words else None})
    ordered = []
    for b in batches:
        # The one source using Qt's keywords as names goes first; the one with a namespace-wide
        # using goes last. (One source can be both: it is then alone in its places' order.)
        first, last = b.get('first'), b.get('last')
        if first == last:
            last = None
        middle = [f for f in b['files'] if f not in (first, last)]
        ordered.append(([first] if first else []) + middle + ([last] if last else []))
    return ordered


def write_if_changed(path, content):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(content)


def main():
    root, size, manifest, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    os.makedirs(out, exist_ok=True)
    with open(manifest, encoding='utf-8') as f:
        lines = [l.split() for l in f if l.strip()]
    for target, *sources in lines:
        files = []
        for i, batch in enumerate(batches_of(root, sources, size)):
            if len(batch) == 1:
                files.append(os.path.join(root, batch[0]))
                continue
            path = os.path.join(out, f'{target}_{i}.cpp')
            write_if_changed(path, ''.join(f'#include "{s}"\n' for s in batch))
            files.append(path)
        print('|'.join([target] + files))


if __name__ == '__main__':
    main()
