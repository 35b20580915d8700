#!/usr/bin/env python3
"""Fails on any product file that belongs to no layer, and on any include that its layer may
not make.

The layers, their folders and what each may include are the list in layers.txt, which the
build reads too; the build runs this check before it compiles anything, so a wrong include
or a stray file fails the build with a line that names it. A portable layer may not include
<windows.h> either.

Run: check_layers.py [ROOT]; --self-test checks the checker on samples.
"""
import re
import sys

from sourcecheck import read_layers, run, source_files

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WINDOWS_INCLUDE = re.compile(r'^\s*#\s*include\s+<(windows|winsock2|wininet|shellapi|commctrl)\.h>', re.M | re.I)


class Layers:
    def __init__(self, layers):
        self.layers = layers

    def of(self, path):
        """The layer whose folders hold the path (relative, with "/"), or None."""
        for name, _, folders, _ in self.layers:
            if any(path.startswith(folder + "/") for folder in folders):
                return name
        return None

    def kind(self, layer):
        return next(kind for name, kind, _, _ in self.layers if name == layer)

    def allowed(self, layer):
        return next(set(below) | {name} for name, _, _, below in self.layers if name == layer)

    def violations(self, path, source):
        """(included, why) for the file itself if no layer claims it, else for every include
        that its layer may not make."""
        layer = self.of(path)
        if layer is None:
            return [(path, "belongs to no layer: put it into a layer's folder (layers.txt)")]
        found = []
        for included in INCLUDE.findall(source):
            target = self.of(included)
            if target is None:
                found.append((included, "is no product header"))
            elif target not in self.allowed(layer):
                found.append((included, f"{layer} may not include {target} (layers.txt)"))
        if self.kind(layer) == "portable":
            for system in unguarded_windows_includes(source):
                found.append((f"<{system}.h>", f"{layer} is portable: no Windows header outside #ifdef _WIN32"))
        return found


def unguarded_windows_includes(source):
    """The Windows headers that source includes outside an #if of _WIN32."""
    found, conditions = [], []
    for line in source.splitlines():
        directive = line.strip()
        if re.match(r"#\s*if", directive):
            conditions.append("_WIN32" in directive)
        elif re.match(r"#\s*endif", directive) and conditions:
            conditions.pop()
        else:
            m = WINDOWS_INCLUDE.match(line)
            if m and not any(conditions):
                found.append(m.group(1))
    return found


def check(root):
    layers, outside = read_layers(root)
    checker = Layers(layers)
    failures = []
    for path, source in source_files(root, outside):
        for included, why in checker.violations(path, source):
            failures.append(f"{path}: #include \"{included}\": {why}" if included != path else f"{path}: {why}")
    return failures


def self_test():
    checker = Layers([
        ("core", "portable", ["core", "resources"], []),
        ("link", "portable", ["link"], ["core"]),
        ("logic", "portable", ["logic"], ["core", "link"]),
        ("sys", "windows", ["sys"], ["core"]),
        ("framework", "windows", ["framework"], ["core", "sys"]),
        ("ui", "windows", ["ui"], ["core", "link", "logic", "sys", "framework"]),
    ])
    samples = [
        ("framework/Wnd.cpp", '#include "sys/SysWrappers.h"', 0),
        ("framework/Wnd.cpp", '#include "ui/app/AppMain.h"', 1),
        ("framework/Wnd.cpp", '#include "ui/status/DlgMain.h"', 1),
        ("link/LinkDriver.cpp", '#include "logic/status/DeviceStatus.h"', 1),
        ("link/SockClient.h", '#include "core/AsyncSocket.h"', 0),
        ("link/SockClient.cpp", '#include "framework/Wnd.h"', 1),
        ("logic/status/DeviceStatus.cpp", '#include "core/Log.h"\n#include "sys/SysWrappers.h"', 1),
        ("logic/status/DeviceStatus.cpp", '#include <windows.h>', 1),
        ("core/Log.cpp", '#ifdef _WIN32\n#include <windows.h>\n#endif', 0),
        ("sys/SysWrappers.cpp", '#include "framework/WinApp.h"', 1),
        ("sys/SysWrappers.cpp", '#include <windows.h>\n#include "resources/resource.h"', 0),
        ("ui/app/AppMain.cpp", '#include "ui/status/DlgMain.h"\n#include "framework/WinApp.h"', 0),
        ("core/Log.cpp", '#include "core/Log.h"', 0),
        ("core/Log.cpp", '#include "tests/support/Thing.h"', 1),
        ("ui/status/New.cpp", "", 0),
        ("nowhere/Thing.cpp", "", 1),
        ("Stray.cpp", "", 1),
    ]
    ok = True
    for path, source, expected in samples:
        if len(checker.violations(path, source)) != expected:
            print(f"self-test: {path} with {source!r}: {checker.violations(path, source)}")
            ok = False
    return ok


if __name__ == "__main__":
    sys.exit(run(check, self_test))
