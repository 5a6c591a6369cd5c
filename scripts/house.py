#!/usr/bin/env python3
"""The house drawn from the includes: each folder a room, each #include "room/..."
of one room's file into another's an arrow, the rooms on their floors.

Usage: house.py [--check] [SOURCE_DIR]
Prints the rooms floor by floor with the arrows that leave each, and the arrows
as Graphviz's dot text. With --check it exits 1, saying which, when an arrow runs
sideways or back up (to a room on the same floor or a higher one) or the rooms
make a circle, and when an arrow listed below as not yet taken down is gone.
"""

import os
import re
import sys

# The floors from the ground up: a room may include only rooms on lower floors.
# control/ is the program's own and on top, so that nothing but it includes it.
FLOORS = [["platform"], ["julia"], ["pictures"], ["deep"], ["render", "fuzz"], ["explore"],
          ["web", "bench", "control"]]
FLOOR = {room: level for level, rooms in enumerate(FLOORS, 1) for room in rooms}
# Arrows that still run back up, each with the work that takes it down; the check
# fails once one of them is gone, so that this list is kept short and true.
KNOWN = {}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)
SOURCES = (".cpp", ".h")


def arrows(source):
    """{(from room, to room): [the including files]} between different rooms."""
    found = {}
    for room in FLOOR:
        for folder, _, names in os.walk(os.path.join(source, room)):
            for name in sorted(n for n in names if n.endswith(SOURCES)):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for target in INCLUDE.findall(text.read()):
                        if target != room and target in FLOOR:
                            found.setdefault((room, target), []).append(
                                os.path.relpath(path, source))
                        elif target != room and target != "tests":
                            raise SystemExit(f"house.py: {path} includes {target}/, "
                                             "a room on no floor")
    return found


def circles(found):
    """Each circle of rooms found by a depth-first walk, as a list of rooms."""
    after = {}
    for start, end in found:
        after.setdefault(start, []).append(end)
    state, path, seen = {}, [], []

    def walk(room):
        state[room] = "open"
        path.append(room)
        for end in sorted(after.get(room, [])):
            if state.get(end) == "open":
                seen.append(path[path.index(end):] + [end])
            elif end not in state:
                walk(end)
        path.pop()
        state[room] = "done"

    for room in sorted(after):
        if room not in state:
            walk(room)
    return seen


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    source = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = arrows(source)
    for level in range(len(FLOORS), 0, -1):
        for room in FLOORS[level - 1]:
            ends = sorted({end for start, end in found if start == room}, key=FLOOR.get)
            print(f"floor {level} {room + '/':10} -> {' '.join(e + '/' for e in ends) or '-'}")
    print("digraph house {")
    for (start, end), files in sorted(found.items()):
        print(f'  "{start}" -> "{end}";  // {len(files)} includes')
    print("}")
    if not check:
        return 0
    faults = []
    for (start, end), files in sorted(found.items()):
        if FLOOR[end] >= FLOOR[start] and (start, end) not in KNOWN:
            way = "sideways" if FLOOR[end] == FLOOR[start] else "back up"
            faults.append(f"{start}/ -> {end}/ runs {way}: {', '.join(files)}")
    for pair, why in KNOWN.items():
        if pair not in found:
            faults.append(f"{pair[0]}/ -> {pair[1]}/ ({why}) is gone: take it off the list")
    known_free = {pair: files for pair, files in found.items() if pair not in KNOWN}
    for circle in circles(known_free):
        faults.append("a circle: " + " -> ".join(room + "/" for room in circle))
    for fault in faults:
        print("house.py:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
