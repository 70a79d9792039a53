#!/usr/bin/env python3
"""A test of the floors check: it runs a copy of layers.py (its table included) over small
scratch trees and checks that each broken rule fails with the file it names, and that a tree
keeping every rule passes."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def tree(files):
    root = tempfile.mkdtemp(prefix='layers-')
    shutil.copy(os.path.join(HERE, 'layers.py'), os.path.join(root, 'layers.py'))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as fh:
            fh.write(text)
    return root


def run(root):
    done = subprocess.run([sys.executable, os.path.join(root, 'layers.py'), '--root', root],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


def case(name, files, want_status, want_texts=(), edit_table=None):
    root = tree(files)
    try:
        if edit_table:
            script = os.path.join(root, 'layers.py')
            with open(script) as fh:
                text = fh.read()
            with open(script, 'w') as fh:
                fh.write(edit_table(text))
        status, out = run(root)
        if status != want_status:
            failures.append(f'{name}: status {status}, wanted {want_status}\n{out}')
        for text in want_texts:
            if text not in out:
                failures.append(f'{name}: "{text}" missing from\n{out}')
    finally:
        shutil.rmtree(root)


SHORT_WORD = 'side' + ' ' + 'imaging'
UP = '#include "ui/menu/u_menu.h"\n'
case('a tree that keeps the rules', {
    'src/board/a.h': '#include "core/b.h"\n#include "base/types.h"\n#include <cstdio>\n',
    'src/ui/menu/u_menu.h': '#include "gfx/view/u_view.h"\n',
    'src/sonar/s.cpp': '#include "nav/n.h"\n#include "unit/u.h"\n',
}, 0, ['the floors hold'])
case('a low floor including a higher one', {
    'src/board/x.h': UP,
}, 1, ['src/board/x.h:1', 'ui/menu/u_menu.h'])
case('the unit floor including an application area', {
    'src/unit/startup/t.cpp': '#include "net/t_ethernet.h"\n',
}, 1, ['src/unit/startup/t.cpp:1', 'net/t_ethernet.h'])
case('an exception in the table lets one arrow up', {
    'src/board/x.h': UP,
}, 0, edit_table=lambda t: t.replace('EXCEPTIONS = [\n', "EXCEPTIONS = [\n    ('board/x.h', 'ui/menu/u_menu.h', 'a test'),\n", 1))
case('a folder past the file limit', {
    **{f'src/gfx/raster/f{i}.h': '' for i in range(46)},
}, 1, ['src/gfx/raster: 46 files'])
case('a folder the table does not name', {
    'src/elsewhere/e.h': '',
}, 1, ['src/elsewhere'])
case('the short names of the imaging modes', {
    'src/sonar/v.cpp': f'// {SHORT_WORD} view\n',
}, 1, ['src/sonar/v.cpp:1'])

for f in failures:
    print(f)
print(f'{len(failures)} broken expectation(s)' if failures else 'every case as wanted')
sys.exit(1 if failures else 0)
