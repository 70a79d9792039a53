#!/usr/bin/env python3
"""The paths the notes name, held: every `src/...`, `tests/...` or `tools/...` path written in
docs/*.md, README.md or a src/**/README.md must name something that is there.

A path names a file or a folder, or a module by the stem of its file pair (`src/board/host/hostfs`
for hostfs.h and hostfs.cpp). A path with a glob (`*`, `?`, `[...]`, `**`) must match at least
one entry; a brace form (`src/nav/{task,store}`) stands for each of its spellings, and every
one must be there. A trailing ':LINE' and the full stop or comma of a sentence are not part of
the path.

Usage: paths.py [--root DIR]   (DIR: the checkout, default two folders up)
Exit status 0 when every named path is there, 1 with one line per dead path otherwise.
"""
import glob
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache folder left in the checkout
import layers  # noqa: E402  the command line both checks share (the folder of this script)

TOPS = ('src', 'tests', 'tools')
# A path starts a word (not the tail of another path, a variable or a URL) and runs over the
# characters of file names, slashes, globs (a bracket only as a whole class: the text of a
# Markdown link, "[src/x](…)", ends before its bracket) and brace groups.
PATH = re.compile(r'(?<![\w./$~-])((?:' + '|'.join(TOPS) +
                  r')/(?:[\w.*?+-]|/|\[[\w.!-]+\]|\{[\w.,/*-]*\})*)')
STEM_EXT = ('.h', '.cpp', '.inc', '.py')


def notes(root):
    """The notes to read, as paths relative to the root, sorted."""
    found = []
    docs = os.path.join(root, 'docs')
    if os.path.isdir(docs):
        found += [os.path.join('docs', n) for n in os.listdir(docs) if n.endswith('.md')]
    if os.path.isfile(os.path.join(root, 'README.md')):
        found.append('README.md')
    for folder, dirs, files in os.walk(os.path.join(root, 'src')):
        dirs.sort()
        if 'README.md' in files:
            found.append(os.path.relpath(os.path.join(folder, 'README.md'), root))
    return sorted(found)


def expand(path):
    """The spellings a brace form stands for (nested groups allowed); a plain path is itself."""
    m = re.search(r'\{([^{}]*)\}', path)
    if not m:
        return [path]
    out = []
    for alt in m.group(1).split(','):
        out += expand(path[:m.start()] + alt + path[m.end():])
    return out


def exists(root, path):
    full = os.path.join(root, path.rstrip('/'))
    if any(c in path for c in '*?['):
        return bool(glob.glob(full, recursive=True))
    if os.path.exists(full):
        return True
    return any(os.path.isfile(full + ext) for ext in STEM_EXT)


def named_paths(line):
    """The paths named on one line of a note, trimmed of the punctuation around them."""
    for m in PATH.finditer(line):
        path = m.group(1).rstrip('.,-')
        if path.count('{') != path.count('}'):
            path = path[:path.find('{')]  # a brace group the line breaks: keep the sure part
        yield path


def check(root):
    errors = []
    for note in notes(root):
        with open(os.path.join(root, note), encoding='utf-8', errors='replace') as fh:
            for number, line in enumerate(fh, 1):
                for path in named_paths(line):
                    dead = [p for p in expand(path) if not exists(root, p)]
                    for p in dead:
                        shown = p if p == path else f'{p} (of {path})'
                        errors.append(f'{note}:{number}: names {shown}, which is not there')
    return errors


def main(argv):
    return layers.run(argv, __doc__, check, lambda n: f'{n} dead path(s) in the notes',
                      lambda root: f'every path the notes name is there ({len(notes(root))} notes read)')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
