"""The include graph of src/: every include points down the layers, and no part reaches itself.

    app -> commands/{classic,extract,list,pack,status} -> sources -> manifest -> texts -> pack -> walkers
        -> disc -> codec | output -> base -> platform

A folder may include its own files and those of any folder below it; folders side by side (codec
and output, the folders of the commands) never include each other. Each command's folder under
commands/ counts as a folder of its own. A part is a header with its source file (output/emit.h and
output/emit.cpp), so a cycle through the two halves of parts counts too. Prints each offence and
exits 1 when there is one.
"""

import re
import sys
from pathlib import Path

# Higher numbers sit higher; a file may include a folder of a lower number, or its own.
LAYERS = {
    "platform": 0,
    "base": 1,
    "codec": 2,
    "output": 2,
    "disc": 3,
    "walkers": 4,
    "pack": 5,
    "texts": 6,
    "manifest": 7,
    "sources": 8,
    "commands/classic": 9,
    "commands/extract": 9,
    "commands/list": 9,
    "commands/pack": 9,
    "commands/status": 9,
    "app": 10,
}
# Folders whose sub-folders are the layers, each a folder of its own.
GROUPS = ("commands",)


def folder_of(name: str) -> str:
    parts = name.split("/")
    if parts[0] in GROUPS and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(src: Path) -> int:
    files = {p.relative_to(src).as_posix(): p for p in src.rglob("*") if p.suffix in (".h", ".cpp")}
    offences = []
    graph = {}
    for name, path in files.items():
        folder = folder_of(name)
        if folder not in LAYERS:
            offences.append(f"{name}: folder {folder} has no place in the layers")
            continue
        part = name.rsplit(".", 1)[0]
        graph.setdefault(part, [])
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target_folder = folder_of(target)
            if target not in files:
                continue  # generated headers and those of the build
            target_part = target.rsplit(".", 1)[0]
            if target_part != part:
                graph[part].append(target_part)
            if target_folder == folder:
                continue
            if LAYERS.get(target_folder, 99) >= LAYERS[folder]:
                offences.append(f"{name} includes {target}, which is not below {folder}")
        code = re.sub(r"//[^\n]*", "", path.read_text(encoding="utf-8"))
        if re.search(r"\bthread_local\b", code):
            # The MinGW runtime frees a thread's thread_local storage before it runs their
            # destructors: give each thread its own objects instead.
            offences.append(f"{name}: thread_local; give each thread its own object instead")
        if folder != "platform" and re.search(r"^\s*#\s*if(def)?\b.*_WIN32", path.read_text(encoding="utf-8"), re.M):
            offences.append(f"{name}: only src/platform may ask which system it is built for")

    # Cycles, by a depth-first walk that remembers the path it is on.
    state = {}
    def visit(node, path):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycle = path[path.index(nxt):] + [nxt]
                offences.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = "done"
    for node in sorted(graph):
        if node not in state:
            visit(node, [node])

    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
