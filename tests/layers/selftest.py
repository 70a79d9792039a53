#!/usr/bin/env python3
"""A test of the floors check, the notes' paths check and the seams check: it runs copies of
layers.py (its table included), paths.py and seams.py over small scratch trees and checks that each broken rule fails
with the file it names, and that a tree keeping every rule passes."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def tree(files):
    root = tempfile.mkdtemp(prefix='layers-')
    for script in ('layers.py', 'paths.py', 'seams.py'):
        shutil.copy(os.path.join(HERE, script), os.path.join(root, script))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as fh:
            fh.write(text)
    return root


def run(root, script):
    done = subprocess.run([sys.executable, os.path.join(root, script), '--root', root],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


def case(name, files, want_status, want_texts=(), edit_table=None, script='layers.py',
         unwanted_texts=()):
    root = tree(files)
    try:
        if edit_table:
            script = os.path.join(root, 'layers.py')
            with open(script) as fh:
                text = fh.read()
            with open(script, 'w') as fh:
                fh.write(edit_table(text))
        status, out = run(root, script)
        if status != want_status:
            failures.append(f'{name}: status {status}, wanted {want_status}\n{out}')
        for text in want_texts:
            if text not in out:
                failures.append(f'{name}: "{text}" missing from\n{out}')
        for text in unwanted_texts:
            if text in out:
                failures.append(f'{name}: "{text}" should pass, yet is in\n{out}')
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

# Chapter references (the word is built so that this file passes its own check).
W = 'P' + 'art'
case('chapter references in code, tests and notes', {
    'src/nav/a.cpp': f'// Follows {W} 12.103 closely.\n',
    'tests/nav/b.cpp': f'// The simulator\'s own {W}s are real here.\n',
    'tools/c.py': f'# the {W}s that follow\n',
    'docs/d.md': f'The state record (the {W}\'s module variables).\n',
    'scripts/e': f'# see {W}.\n',
}, 1, ['src/nav/a.cpp:1', 'tests/nav/b.cpp:1', 'tools/c.py:1', 'docs/d.md:1', 'scripts/e:1'])
case('plain English and code names of the word pass', {
    'src/jp2/a.h': f'// {W} of the decoder record: a raw JPEG 2000 {W} 1 codestream.\n'
                   f'// features beyond {W} 1 are refused; this is part of it.\n',
    'src/net/b.cpp': f'// {W} 0 of a new message.\n',
    'tests/support/c.cpp': f'  struct {W} {{\n  std::vector<{W}> parts;\n  const {W}& p = x;\n'
                           f'  run(main, {W}s(4));\n',
    'src/pilotbook/d.h': f'// {W}s of a resolved URL.\n',
}, 0, ['the floors hold'])

# The notes' paths.
GOOD_TREE = {
    'src/board/host/hostfs.cpp': '', 'src/board/host/hostfs.h': '',
    'src/nav/task/t.cpp': '', 'src/nav/store/s.cpp': '', 'tests/nav/test_s.cpp': '',
    'tools/make_icons.py': '',
}
case('notes whose paths are all there', {
    **GOOD_TREE,
    'README.md': 'Start at `src/board/host/hostfs.cpp:12`, then src/nav/.\n',
    'docs/a.md': 'The module `src/board/host/hostfs` (a file pair), `tests/nav/test_s.cpp`, '
                 '`tools/make_icons.py`. Folders src/nav/{task,store}; tests src/nav/*/t*.cpp, '
                 'and every src/**/s.cpp. Not a checked path: build/tools/x, $BOARD/src/y, '
                 'https://h/src/z.\n',
    'src/nav/README.md': 'The task (src/nav/task/t.cpp), the store (src/nav/store); '
                         'the tools in [tools/make_icons.py](../../tools/make_icons.py), '
                         'tests src/nav/[st]*/[!x].cpp.\n',
}, 0, ['every path the notes name is there'], script='paths.py')
case('a dead path in each kind of note', {
    **GOOD_TREE,
    'README.md': 'See src/pending/sonar.cpp.\n',
    'docs/a.md': 'Line one.\nThe reader `src/engine/ch2_*` and `tests/board/test_gone`.\n',
    'src/nav/README.md': 'Folders src/nav/{task,overlay}.\n',
    'docs/sub/b.md': 'Only docs/*.md are notes: src/not/read.\n',
    'docs/c.md': 'See [src/sonar/README.md](../src/sonar/README.md).\n',
}, 1, ['README.md:1: names src/pending/sonar.cpp', 'docs/a.md:2: names src/engine/ch2_*',
       'docs/a.md:2: names tests/board/test_gone', 'src/nav/README.md:1: names src/nav/overlay',
       'docs/c.md:1: names src/sonar/README.md,'],
     script='paths.py', unwanted_texts=['src/nav/task', 'src/not/read'])

# The seams: one table per area, its members named as functions of other areas.
NAV_FN = 'void T_NAV_vDraw(int n) {\n  (void)n;\n}\n'
CHART_TABLE = 'struct CHART_SEAMS {\n  void (*T_NAV_vDraw)(int n);\n};\n'
case('one table reaching another area', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/chart_seams.h': CHART_TABLE,
}, 0, script='seams.py')
case('two tables in one area', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/chart_seams.h': CHART_TABLE,
    'src/chart/task/t_chart_more.h': 'struct T_CHART_MORE_SEAMS {\n  void (*T_NAV_vDraw)(int n);\n};\n',
}, 1, ['src/chart: 2 seam tables'], script='seams.py')
case('two tables in one area, one of them a typedef', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/chart_seams.h': CHART_TABLE,
    'src/chart/task/t_chart_more.h': 'typedef struct tag_T_CHART_MORE_SEAMS {\n  void (*T_NAV_vDraw)(int n);\n} T_CHART_MORE_SEAMS;\n',
}, 1, ['src/chart: 2 seam tables', 'T_CHART_MORE_SEAMS'], script='seams.py')
case('a member pointing into its own area', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/c.cpp': 'int T_CHART_nScale(void) {\n  return 1;\n}\n',
    'src/chart/chart_seams.h': 'struct CHART_SEAMS {\n  int (*T_CHART_nScale)(void);\n};\n',
}, 1, ['CHART_SEAMS.T_CHART_nScale points into its own area chart'], script='seams.py')
case('a decltype member pointing into its own area', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/c.cpp': 'int T_CHART_nScale(void) {\n  return 1;\n}\n',
    'src/chart/chart_seams.h': 'struct CHART_SEAMS {\n  decltype(&::T_CHART_nScale) T_CHART_nScale;\n};\n',
}, 1, ['CHART_SEAMS.T_CHART_nScale points into its own area chart'], script='seams.py')
case('an area\'s one table named after one of its modules', {
    'src/nav/n.cpp': NAV_FN,
    'src/gfx/view/t_view_services.h': 'struct T_VIEW_SEAMS {\n  void (*T_NAV_vDraw)(int n);\n};\n',
}, 1, ["src/gfx/view/t_view_services.h: T_VIEW_SEAMS: the area's table is GFX_SEAMS in src/gfx/gfx_seams.h"],
     script='seams.py')
case('an area\'s one table outside its face file', {
    'src/nav/n.cpp': NAV_FN,
    'src/chart/task/chart_seams.h': CHART_TABLE,
}, 1, ["src/chart/task/chart_seams.h: CHART_SEAMS: the area's table is CHART_SEAMS in src/chart/chart_seams.h"],
     script='seams.py')
case('a member that names no function', {
    'src/chart/chart_seams.h': 'struct CHART_SEAMS {\n  unsigned (*u32Now)(void);\n};\n',
}, 1, ['CHART_SEAMS.u32Now names no function'], script='seams.py')

for f in failures:
    print(f)
print(f'{len(failures)} broken expectation(s)' if failures else 'every case as wanted')
sys.exit(1 if failures else 0)
