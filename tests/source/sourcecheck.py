"""What the source checks share: the layer list, the product's files, and the command line."""
import os
import sys


def read_layers(root):
    """The layers of layers.txt, bottom to top, as (name, kind, folders, may include), and
    the folders outside the product."""
    layers, outside = [], []
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "outside":
                outside = words[1:]
                continue
            name, kind, rest = words[0], words[1], words[2:]
            # The folders come first, then the layers below (or "-"): a layer name is no folder.
            known = {layer[0] for layer in layers}
            folders = [w for w in rest if w not in known and w != "-"]
            below = [w for w in rest if w in known]
            layers.append((name, kind, folders, below))
    return layers, outside


def source_files(root, outside):
    """(relative path with "/", text) of every .cpp and .h of the tree outside the given
    top-level folders (and hidden ones): the product's files and any stray ones."""
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top in outside:
            continue
        base = os.path.join(root, top)
        if os.path.isfile(base):
            if top.endswith((".cpp", ".h")):
                with open(base, encoding="utf-8") as f:
                    yield top, f.read()
            continue
        for folder, dirs, names in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(names):
                if name.endswith((".cpp", ".h", ".inc")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8") as f:
                        yield os.path.relpath(path, root).replace(os.sep, "/"), f.read()


def run(check, self_test):
    """check(root) gives failure lines; --self-test runs self_test() instead."""
    if "--self-test" in sys.argv:
        return 0 if self_test() else 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    failures = check(os.path.abspath(root))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0
