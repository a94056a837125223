#!/usr/bin/env python3
"""check-layers.py DIR LAYER...: the one-way rule of a module's folders.

LAYERs are DIR's folders, lowest first. A file in a layer may include only from its own layer or
a lower one, every quoted include names its folder, and a quoted include that names none of the
layers must name a folder of the project's root (platform/, interfaces/, ...). Prints each line
that breaks the rule and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = pathlib.Path(sys.argv[1]).resolve()
    layers = sys.argv[2:]
    rank = {name: i for i, name in enumerate(layers)}
    project = top.parent
    broken = []
    for layer in layers:
        for path in sorted((top / layer).rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                head = target.split("/")[0]
                where = f"{path.relative_to(project)}:{number}: {target}"
                if "/" not in target:
                    broken.append(f"{where}: the include does not name its folder")
                elif head in rank:
                    if rank[head] > rank[layer]:
                        broken.append(f"{where}: {layer}/ may not include from {head}/ above it")
                elif not (project / head).is_dir():
                    broken.append(f"{where}: {head}/ is neither a layer nor a project folder")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
