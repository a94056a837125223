#!/usr/bin/env python3
"""check-layers.py DIR LAYER...: the one-way rule of a module's folders.

LAYERs are DIR's folders, lowest first; peers that may not include each other share one
argument, joined by commas ("archive,ui"). A file in a layer may include only from its own layer
or a lower one, and every quoted include names its folder. Tests kept in a layer (in a folder
named tests) may also include from DIR's folders that are no layer, such as shared test support.

An include is read as the compiler finds it, however it is written: beside the including file
("X.h", "../com/X.h"), from DIR ("elements/X.h") or from the project's root ("cadkit/dxf/X.h").
An include that names no file is judged by its words: its first folder (after DIR's own name,
when it starts with that) must be a layer or a folder of the project's root. Prints each line
that breaks the rule and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp")


def parse_layers(arguments):
    """The rank of each layer: its place in the order; peers share one."""
    rank = {}
    for i, argument in enumerate(arguments):
        for name in argument.split(","):
            if name:
                rank[name] = i
    return rank


def resolve(path, target, top, project):
    """The file an include names, in the compiler's order; None when there is none."""
    for base in (path.parent, top, project):
        candidate = (base / target).resolve()
        if candidate.is_file():
            return candidate
    return None


def layer_of(target, found, top, project, rank):
    """The layer of DIR an include reaches, "" when it reaches outside DIR, None when its words
    name neither a layer nor a project folder."""
    if found is not None:
        try:
            return found.relative_to(top).parts[0]
        except ValueError:
            return ""
    parts = pathlib.PurePosixPath(target).parts
    if len(parts) > 1 and parts[0] == top.name:
        parts = parts[1:]
    if parts and parts[0] in rank:
        return parts[0]
    if parts and (project / parts[0]).is_dir():
        return ""
    return None


def check(top, rank):
    project = top.parent
    broken = []
    for layer in rank:
        for path in sorted((top / layer).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            lines = path.read_text(encoding="utf-8").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                where = f"{path.relative_to(project)}:{number}: {target}"
                if "/" not in target:
                    broken.append(f"{where}: the include does not name its folder")
                    continue
                found = resolve(path, target, top, project)
                reached = layer_of(target, found, top, project, rank)
                if reached is None:
                    head = pathlib.PurePosixPath(target).parts[0]
                    broken.append(f"{where}: {head}/ is neither a layer nor a project folder")
                elif reached == "" or reached == layer:
                    continue
                elif reached not in rank:
                    if "tests" in path.relative_to(top).parts:
                        continue
                    broken.append(f"{where}: {layer}/ may not include from {reached}/, no layer")
                elif rank[reached] > rank[layer]:
                    broken.append(f"{where}: {layer}/ may not include from {reached}/ above it")
                elif rank[reached] == rank[layer]:
                    broken.append(f"{where}: {layer}/ may not include from its peer {reached}/")
    return broken


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = pathlib.Path(sys.argv[1]).resolve()
    rank = parse_layers(sys.argv[2:])
    missing = [name for name in rank if not (top / name).is_dir()]
    if missing:
        print(f"no such layer folder in {top}: {', '.join(missing)}", file=sys.stderr)
        return 2
    broken = check(top, rank)
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
