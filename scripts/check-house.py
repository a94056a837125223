#!/usr/bin/env python3
"""check-house.py [ROOT]: the one-way rule of the whole house, modules and their folders alike.

The modules rank lowest first (HOUSE); modules of one rank are peers and may not include each
other. Inside a module its folders rank the same way (LAYERS), and so do the folders inside any
folder LAYERS names by its path ("viewer/view"): two files are judged in the innermost ranked
folder that holds both. A file may include from its own folder, from a lower folder and from a
lower module; a file that lies directly in a ranked folder below its module stands above that
folder's own folders. A folder that is no layer, such as tests/, bench/ or fuzz/, is a test
folder. A file in a test folder (anywhere below a folder named tests, bench or fuzz) may also
include the module's own test folders and the shared test support; a test folder at the top of a
ranked folder may include any of its layers. The shared test support serves test folders only.
`integration/` stands above every module.

Every include of the house's own files, in quotes or angle brackets, names its file from the
project's root ("viewer/core/ViewerState.h"), so the check reads an include's words alone; an
include that names no folder of the project, that does not name its module first, or that names
a file of the house in angle brackets, is reported too. An include in angle brackets of anything
else is a system header. Prints each line that breaks the rule and exits 1 when there is one.
"""
import os
import pathlib
import re
import sys

# The modules, lowest first; one list holds peers.
HOUSE = [
    ["platform"],
    ["interfaces", "cadkit"],
    ["scenegraph", "viewer"],
    ["translators", "tools"],
    ["integration"],
]
# The folders of a module, or of a folder inside one named by its path from the root, lowest
# first; peers share one string, joined by commas. A folder that is not listed has one layer.
LAYERS = {
    "platform": ["base", "files", "text", "registry", "com", "archive,ui"],
    "cadkit": ["db", "io,text", "sat", "dxf,dwg,solid", "draw", "tools"],
    "scenegraph": ["geometry", "elements", "nodes", "server"],
    "viewer": ["core", "document", "view", "embedding,thumbnailer", "app", "container"],
    "viewer/view": ["popups", "feedback", "panebase", "picking", "storedviews", "interaction",
                    "jobs", "output", "commands", "pane"],
    "viewer/app": ["services", "dialogs", "popups", "storedviews", "explorer", "commands", "frame"],
    # What both translators need lies below them; neither knows the other.
    "translators": ["common", "drafton,trelix"],
    "tools": [],
}
# What only tests, benchmarks and fuzzers may include, and what it may include itself.
TEST_SUPPORT = "testsupport"
TEST_SUPPORT_RANK = 2  # below the translators: it starts programs and loads plug-ins by name
TEST_FOLDERS = {"tests", "bench", "fuzz"}

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = (".h", ".hpp", ".cpp", ".c")


def module_ranks():
    rank = {}
    for i, peers in enumerate(HOUSE):
        for name in peers:
            rank[name] = i
    return rank


def layer_ranks(folder, layers=None):
    """The rank of each folder inside folder (a path from the root), or {} when it is unranked."""
    rank = {}
    for i, peers in enumerate((LAYERS if layers is None else layers).get(folder, [])):
        for name in peers.split(","):
            rank[name] = i
    return rank


class Place:
    """Where a file lies: its module, the folders between the module and the file, and whether
    it is test code."""

    def __init__(self, parts):
        self.module = parts[0]
        self.inside = list(parts[1:-1])
        self.test = any(p in TEST_FOLDERS for p in self.inside)


def judge_inside(source, target, layers=None):
    """The reason an include of target (words from the root, inside source's own module) by
    source breaks the folders' order, or None."""
    parts = pathlib.PurePosixPath(target).parts
    inside = list(parts[1:-1])
    if any(p in TEST_FOLDERS for p in inside) and not source.test:
        where = "/".join([source.module] + source.inside) or source.module
        return f"{where} may not include test code {target}"
    folder = source.module
    depth = 0
    while True:
        ranks = layer_ranks(folder, layers)
        if not ranks:
            return None
        mine = source.inside[depth] if depth < len(source.inside) else ""
        theirs = inside[depth] if depth < len(inside) else ""
        if theirs and theirs not in ranks:
            if theirs in TEST_FOLDERS:
                return None
            return f"{theirs}: no folder of {folder}/'s layers"
        if not theirs and depth == 0:
            return f"{target}: no folder of {folder}/'s layers"
        if mine in TEST_FOLDERS:
            # A test folder at the top of a ranked folder sees every layer of it.
            return None
        if not mine:
            if depth == 0:
                return f"{folder}/ folder is no layer"
            return None  # a file directly in a ranked folder stands above its folders
        if mine not in ranks:
            return None if source.test else f"{mine}/ is no layer of {folder}/"
        if not theirs:
            return f"{mine}/ may not include from {folder}/ above it"
        if theirs == mine:
            folder = f"{folder}/{mine}"
            depth += 1
            continue
        if ranks[theirs] > ranks[mine]:
            return f"{mine}/ may not include from {theirs}/ above it"
        if ranks[theirs] == ranks[mine]:
            return f"{mine}/ may not include from its peer {theirs}/"
        return None


def judge(source, target, modules, angled=False, layers=None):
    """The reason an include of target (words from the root) by source breaks the rule, or None;
    angled: written in angle brackets."""
    parts = pathlib.PurePosixPath(target).parts
    head = parts[0] if parts else ""
    house = head in modules or head == TEST_SUPPORT
    if angled and not house:
        return None  # a system header
    if angled:
        reason = judge(source, target, modules, layers=layers)
        return reason or "a file of the house is included in quotes, not in angle brackets"
    if len(parts) < 2:
        return "the include does not name its module"
    if head == TEST_SUPPORT:
        if source.module == TEST_SUPPORT or source.test or source.module == "integration":
            return None
        return f"{source.module}/ may include {TEST_SUPPORT}/ only from its tests"
    if not house:
        return f"{head}/ is not a module of the house"
    if source.module == TEST_SUPPORT:
        if modules[head] > TEST_SUPPORT_RANK:
            return f"{TEST_SUPPORT}/ may not include from {head}/ above it"
        return None
    if head != source.module:
        if modules[head] > modules[source.module]:
            return f"{source.module}/ may not include from {head}/ above it"
        if modules[head] == modules[source.module]:
            return f"{source.module}/ may not include from its peer {head}/"
        return None
    return judge_inside(source, target, layers)


def sources(folder):
    """The source files below folder, in name order; data and corpus folders are not walked."""
    found = []
    for directory, subdirectories, files in os.walk(folder):
        subdirectories[:] = [d for d in subdirectories if d not in ("data", "corpus")
                             and not d.startswith(("build", "."))]
        found += [pathlib.Path(directory) / f for f in files if f.endswith(SOURCES)]
    return sorted(found)


def check(root, layers=None):
    """The lines below root that break the rule; layers: the folders' ranks, LAYERS unless
    given."""
    modules = module_ranks()
    broken = []
    for top in list(modules) + [TEST_SUPPORT]:
        folder = root / top
        if not folder.is_dir():
            continue
        for path in sources(folder):
            relative = path.relative_to(root)
            source = Place(relative.parts)
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1) or match.group(2)
                reason = judge(source, target, modules, match.group(2) is not None, layers)
                if reason:
                    broken.append(f"{relative}:{number}: {target}: {reason}")
    return broken


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = [m for peers in HOUSE for m in peers if not (root / m).is_dir()]
    if missing:
        print(f"no such module in {root}: {', '.join(missing)}", file=sys.stderr)
        return 2
    broken = check(root)
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
