#!/usr/bin/python3
"""Checks the core's includes: no header of the front door (core/include/lexidrift) includes one
of the core's own ("core/..."), and no two parts of the core include each other, directly or
round a longer circle (a part being a header with its .cpp). Prints each fault; fails if any."""

import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
core = root / "core"
include = re.compile(r'^\s*#\s*include\s+"((?:core|lexidrift)/[^"]+)"', re.M)


def part(path):
    """The part a file of the core belongs to, named as it is included."""
    relative = path.relative_to(core)
    if relative.parts[0] == "include":
        return str(pathlib.PurePosixPath(*relative.parts[1:]).with_suffix(".h"))
    return "core/" + str(pathlib.PurePosixPath(relative).with_suffix(".h"))


edges = {}
faults = []
for path in sorted(core.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    name = part(path)
    # A .cpp whose header is public belongs to that header.
    if path.suffix == ".cpp" and not (core / (name[len("core/"):])).exists():
        public = "lexidrift/" + pathlib.PurePosixPath(name).name
        if (core / "include" / public).exists():
            name = public
    included = include.findall(path.read_text(encoding="utf-8"))
    if path.suffix == ".h" and name.startswith("lexidrift/"):
        faults += [f"{path.relative_to(root)}: the public header includes {i}"
                   for i in included if i.startswith("core/")]
    edges.setdefault(name, set()).update(i for i in included if i != name)

state = {}


def visit(node, trail):
    state[node] = "open"
    for target in sorted(edges.get(node, ())):
        if state.get(target) == "open":
            circle = trail[trail.index(target):] + [target]
            faults.append("include circle: " + " -> ".join(circle))
        elif target not in state:
            visit(target, trail + [target])
    state[node] = "done"


for node in sorted(edges):
    if node not in state:
        visit(node, [node])

for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
