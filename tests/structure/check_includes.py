#!/usr/bin/env python3
"""Keeps the house one-way: fails when program units include each other round a circle.

A program unit is a header with the source file of the same name beside it (door/caller/chat.h with
door/caller/chat.cpp), or either one alone. Unit A depends on unit B when A's header or source includes
B's header. Every dependency must point down the floors, so the graph of units has no circle.

  check_includes.py ROOT            check, and name every circle found
  check_includes.py ROOT --floors   also print each unit's floor (0 includes no other unit)
"""

import pathlib
import re
import sys

FOLDERS = ("platform", "comm", "door", "records", "game", "config_tool")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_units(root):
    """Maps each unit ("door/chat") to the set of units it includes."""
    units = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            unit = f"{folder}/{path.stem}"
            needs = units.setdefault(unit, set())
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                target = str(pathlib.PurePosixPath(included).with_suffix(""))
                if target != unit and target.split("/")[0] in FOLDERS:
                    needs.add(target)
    return units


def find_circles(units):
    """The strongly connected groups of more than one unit (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, circles = {}, {}, set(), [], []
    counter = 0
    for start in units:
        if start in index:
            continue
        work = [(start, iter(sorted(units.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in units:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(units[child]))))
                elif child in on_stack:
                    low[unit] = min(low[unit], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                if len(group) > 1:
                    circles.append(sorted(group))
    return circles


def one_cycle(units, group):
    """A path round the group that a reader can follow: A -> B -> ... -> A."""
    members = set(group)
    path, seen = [group[0]], {group[0]: 0}
    while True:
        step = next(n for n in sorted(units[path[-1]]) if n in members)
        if step in seen:
            return path[seen[step]:] + [step]
        seen[step] = len(path)
        path.append(step)


def floors(units):
    """Each unit's floor: one above the highest unit it includes."""
    floor = {}

    def place(unit):
        if unit not in floor:
            below = [place(n) for n in units[unit] if n in units]
            floor[unit] = 1 + max(below) if below else 0
        return floor[unit]

    for unit in units:
        place(unit)
    return floor


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    units = read_units(pathlib.Path(argv[1]))
    if not units:
        print(f"no program units under {argv[1]}", file=sys.stderr)
        return 2
    circles = find_circles(units)
    for group in circles:
        print(f"include circle of {len(group)} units ({', '.join(group)}), for one: "
              + " -> ".join(one_cycle(units, group)))
    if circles:
        return 1
    if "--floors" in argv:
        for unit, level in sorted(floors(units).items(), key=lambda item: (item[1], item[0])):
            print(f"{level:2d}  {unit}")
    print(f"{len(units)} program units, no include circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
