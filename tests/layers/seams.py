#!/usr/bin/env python3
"""The seams of src/, held: an area reaches another area's functions directly, or through the
one table of its outward calls that tests replace (a `struct <AREA>_SEAMS` in the area's face
file src/<area>/<area>_seams.h).

  - at most one `*_SEAMS` table per top-level folder of src/, named `<AREA>_SEAMS` and declared in
    src/<area>/<area>_seams.h;
  - every member of a table is named as the function it stands for, and that function is
    defined in ANOTHER area (a call inside one area is a plain call).

Usage: seams.py [--root DIR]   (DIR: the checkout, default two folders up)
Exit status 0 when every rule holds, 1 with one line per broken rule otherwise.
"""
import os
import re
import sys

TABLE = re.compile(r'^\s*(?:typedef\s+)?struct\s+(?:tag_)?([A-Z][A-Z0-9_]*_SEAMS)\s*\{', re.M)
# A member: a function pointer `R (*Name)(...)`, or `decltype(&::Name) Name;`.
MEMBER = re.compile(r'\(\s*\*\s*([A-Za-z_]\w*)\s*\)\s*\(|decltype\(\s*&\s*(?:::)?\s*[A-Za-z_]\w*\s*\)\s*([A-Za-z_]\w*)\s*;')
SOURCE_EXT = ('.cpp', '.h', '.inc')
# A function's body: its name, its parameters, then a brace.
DEFINITION = re.compile(r'\b([A-Za-z_]\w*)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*(?:const\s*|noexcept\s*)*\{')


def _strip_comments(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def _sources(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    yield os.path.relpath(path, src).replace(os.sep, '/'), _strip_comments(f.read())


def _table_body(text, start):
    """The text between the brace that opens at or after start and its closing brace."""
    i = text.index('{', start)
    depth = 0
    for j in range(i, len(text)):
        if text[j] == '{':
            depth += 1
        elif text[j] == '}':
            depth -= 1
            if depth == 0:
                return text[i + 1:j]
    return text[i + 1:]


def check(root):
    src = os.path.join(root, 'src')
    files = list(_sources(src))
    tables = {}   # area -> [(file, name, members)]
    for path, text in files:
        for m in TABLE.finditer(text):
            body = _table_body(text, m.start())
            tables.setdefault(path.split('/')[0], []).append((path, m.group(1), [a or b for a, b in MEMBER.findall(body)]))

    wanted = {member for entries in tables.values() for _, _, members in entries for member in members}
    defined = {}  # function name -> set of areas defining it (a body, not a declaration)
    for path, text in files:
        for m in DEFINITION.finditer(text):
            if m.group(1) in wanted:
                defined.setdefault(m.group(1), set()).add(path.split('/')[0])

    errors = []
    for area in sorted(tables):
        entries = tables[area]
        if len(entries) > 1:
            names = ', '.join(f'{name} ({path})' for path, name, _ in entries)
            errors.append(f'src/{area}: {len(entries)} seam tables, at most 1: {names}')
        for path, name, members in entries:
            want = f'{area.upper()}_SEAMS'
            if name != want or path != f'{area}/{area}_seams.h':
                errors.append(f'src/{path}: {name}: the area\'s table is {want} in src/{area}/{area}_seams.h')
            for member in members:
                areas = defined.get(member, set())
                if not areas:
                    errors.append(f'src/{path}: {name}.{member} names no function defined in src/')
                elif area in areas:
                    errors.append(f'src/{path}: {name}.{member} points into its own area {area}: call it directly')
    return errors


def main(argv):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    if len(argv) == 3 and argv[1] == '--root':
        root = argv[2]
    elif len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    errors = check(root)
    for line in errors:
        print(line)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
