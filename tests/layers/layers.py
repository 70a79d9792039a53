#!/usr/bin/env python3
"""The floors of src/, held: every `#include "..."` of a source file is an arrow from the
file's floor to the included file's floor, and no arrow may run up.

  platform (base, engine, core, board) < gfx < ui < unit < application areas < app

A folder includes its own floor and the floors below it, never a higher one; what a lower
floor needs from above reaches it through a callback or a seams table filled from above.
The application areas share one floor: their tasks call each other where the unit's design
makes them.

It also fails when a folder of src/ holds more than MAX_FILES files at its own level, on the
short trade-like names of the two imaging modes and of the fish marks anywhere in the tree
(the words are built below so that this file does not name them), and on chapter references
in code and notes: the word with a dotted chapter number, or after a lower-case word and
before more prose (both forms are built below too). Plain English passes: "part of", the word
at the start of a sentence, "JPEG 2000 Part 1" (a standard's part, numbered without a dot),
and names in code (`struct Part {`).

Usage: layers.py [--root DIR]   (DIR: the checkout, default two folders up)
Exit status 0 when every rule holds, 1 with one line per broken rule otherwise.
"""
import os
import re
import sys

# Folder under src/ -> floor. Every folder of src/ must be named here.
FLOORS = {
    'base': 0, 'engine': 0, 'core': 0, 'board': 0,  # the platform
    'gfx': 1,                                         # raster, images, icons, text, view task
    'ui': 2,                                          # menus, keys, readouts, dialogs, alarms
    'unit': 3,                                        # the unit's own tasks that draw
    'sonar': 4, 'instruments': 4, 'chart': 4, 'nav': 4, 'net': 4, 'jp2': 4,
    'livemap': 4, 'lakechart': 4, 'vectortile': 4, 'accessories': 4, 'radar': 4,
    'n2k': 4, 'terrain': 4, 'fishing': 4, 'pilotbook': 4,  # the application areas
    'app': 5,                                         # the process entry
}

# (including file, included file, why): arrows that run up on purpose. Keep it short.
EXCEPTIONS = [
]

MAX_FILES = 45

# The imaging modes are side-looking and down-looking imaging, the fish marks "Zadi ZA".
_SHORT = [('side', 'imaging'), ('down', 'imaging')]
WORDS = re.compile('|'.join(a + ' ?' + b for a, b in _SHORT) + '|' + 'fish' + r' ?id\b', re.I)
# Chapter references: the word with a dotted number, or the word (singular or plural) after a
# lower-case word and before more prose ('s, a lower-case word, punctuation or the line's end).
_CHAPTER = 'P' + 'art'
CHAPTER_WORDS = re.compile(r'\b' + _CHAPTER + r's? \d+\.\d+|(?<=[a-z] )' + _CHAPTER +
                           r"s?(?=['’]s\b|[ \t]+[a-z(]|[,.;:)]|$)")
WORD_FOLDERS = ['src', 'tests', 'tools', 'bench', 'fuzz', 'docs', 'scripts', 'assets']
WORD_FILES = ['README.md', 'CMakeLists.txt']
TEXT_EXT = {'.cpp', '.h', '.inc', '.txt', '.md', '.py', '.ctl', '.supp', '.sh', ''}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    """The floor of a src-relative path, or KeyError for a folder the table does not know."""
    return FLOORS[path.split('/')[0]]


def check(root):
    src = os.path.join(root, 'src')
    errors = []
    exceptions = {(a, b) for a, b, _ in EXCEPTIONS}
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        rel_folder = os.path.relpath(folder, src)
        if rel_folder != '.' and rel_folder.split('/')[0] not in FLOORS:
            errors.append(f'src/{rel_folder}: a folder the floors table does not name')
            dirs[:] = []
            continue
        if len(files) > MAX_FILES:
            errors.append(f'src/{rel_folder}: {len(files)} files at its own level, more than '
                          f'{MAX_FILES}: group them in subfolders by task or family')
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h', '.inc')):
                continue
            rel = os.path.relpath(os.path.join(folder, name), src)
            mine = FLOORS.get(rel.split('/')[0])
            if mine is None:
                continue
            with open(os.path.join(folder, name), errors='replace') as fh:
                for number, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    top = target.split('/')[0]
                    if '/' not in target or top not in FLOORS:
                        continue  # a file beside it, a system or a test header
                    theirs = FLOORS[top]
                    if theirs is None or theirs > mine:
                        if (rel, target) in exceptions:
                            continue
                        errors.append(f'src/{rel}:{number}: includes "{target}", a higher floor '
                                      f'({top}) than its own ({rel.split("/")[0]})')
    for entry in WORD_FOLDERS + WORD_FILES:
        path = os.path.join(root, entry)
        walk = os.walk(path) if os.path.isdir(path) else [(root, [], [entry])] if os.path.isfile(path) else []
        for folder, dirs, files in walk:
            dirs[:] = [d for d in dirs if d not in ('corpus', 'approved')]
            for name in files:
                if os.path.splitext(name)[1] not in TEXT_EXT:
                    continue
                full = os.path.join(folder, name)
                try:
                    with open(full, encoding='utf-8') as fh:
                        for number, line in enumerate(fh, 1):
                            if WORDS.search(line):
                                errors.append(f'{os.path.relpath(full, root)}:{number}: name the '
                                              'imaging modes side-looking and down-looking '
                                              'imaging, the fish marks "Zadi ZA"')
                            if CHAPTER_WORDS.search(line):
                                errors.append(f'{os.path.relpath(full, root)}:{number}: refers to a '
                                              'chapter by number or as "the ' + _CHAPTER + '": '
                                              'say what the code does in its own words')
                except UnicodeDecodeError:
                    pass
    return errors


def run(argv, usage, check_tree, broken, held):
    """The command line both checks of this folder share: [--root DIR], one line per broken
    rule, then a summary; status 0 when every rule holds, 1 otherwise, 2 for a bad call.
    broken(n) and held(root) give the summary lines."""
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
    if len(argv) == 3 and argv[1] == '--root':
        root = argv[2]
    elif len(argv) != 1:
        print(usage.strip().splitlines()[-2])
        return 2
    errors = check_tree(root)
    for e in errors:
        print(e)
    if errors:
        print(broken(len(errors)))
        return 1
    print(held(root))
    return 0


def main(argv):
    return run(argv, __doc__, check, lambda n: f'{n} broken rule(s) of the floors',
               lambda root: 'the floors hold')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
