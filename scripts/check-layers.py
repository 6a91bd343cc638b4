#!/usr/bin/env python3
"""Checks that the modules of each folder given form layers: no module includes, and so calls,
another that leads back to it, directly or round a loop.

A module is a .cpp with its .h of the same name, or a header alone; module A depends on module B
when a file of A includes "B.h" from the same folder. Prints each loop found and exits 1, or
prints the modules level by level (a module's level is one above the highest it depends on) and
exits 0.

    scripts/check-layers.py saver/scene [FOLDER...]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)\.h"', re.MULTILINE)


def modules_of(folder):
    deps = {}
    for name in sorted(os.listdir(folder)):
        base, ext = os.path.splitext(name)
        if ext not in ('.cpp', '.h'):
            continue
        with open(os.path.join(folder, name), encoding='utf-8') as f:
            included = set(INCLUDE.findall(f.read()))
        deps.setdefault(base, set()).update(included)
    for base, included in deps.items():
        deps[base] = {b for b in included if b in deps and b != base}
    return deps


def find_loops(deps):
    """Every strongly connected group of more than one module (Tarjan), as a list of names."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(deps[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(deps):
        if node not in index:
            visit(node)
    return groups


def loop_path(deps, group):
    """One loop through the group's first module, as the includes run."""
    start = group[0]
    members = set(group)
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(deps[node] & members):
            if nxt == start:
                return paths[node] + [start]
            if nxt not in paths:
                paths[nxt] = paths[node] + [nxt]
                queue.append(nxt)
    return group


def levels_of(deps):
    level = {}

    def of(node):
        if node not in level:
            level[node] = 0
            level[node] = 1 + max((of(d) for d in deps[node]), default=-1)
        return level[node]

    for node in deps:
        of(node)
    return level


def main(folders):
    if not folders:
        print('usage: check-layers.py FOLDER...', file=sys.stderr)
        return 2
    failed = False
    for folder in folders:
        if not os.path.isdir(folder):
            print(f'check-layers: {folder}: not a folder', file=sys.stderr)
            return 2
        deps = modules_of(folder)
        loops = find_loops(deps)
        for group in loops:
            print(f'{folder}: loop: ' + ' -> '.join(loop_path(deps, group)))
        if loops:
            failed = True
            continue
        level = levels_of(deps)
        print(f'{folder}: {len(deps)} modules on {max(level.values()) + 1} levels, no loop')
        for n in range(max(level.values()) + 1):
            print(f'  {n}: ' + ' '.join(sorted(m for m in deps if level[m] == n)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
