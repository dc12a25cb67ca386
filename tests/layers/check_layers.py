#!/usr/bin/env python3
"""Keeps the layers pointing one way: each folder may include only the layers below it,
and outside the compiler (and its tests and fuzz targets) the only compiler header is
compiler/compiler.h.

    check_layers.py ROOT     checks the tree at ROOT; prints every offending include
    check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

# What each layer's files may include besides their own layer's headers.
ALLOWED = {
    "compiler": set(),
    "builder": {"compiler"},
    "serial": {"builder", "compiler"},
    "sim": {"builder", "compiler"},
    "rom": {"builder"},
    "ide": {"builder", "serial", "rom", "sim"},
    "platform/posix": {"serial", "builder"},
    "platform/qt": {"ide", "rom", "sim", "serial", "builder", "compiler", "platform/posix"},
    "tools": {"builder", "serial", "sim", "platform/posix", "compiler"},
}
# Tests, benchmarks and fuzz targets may use any layer.
UNRESTRICTED = ("tests", "bench", "fuzz")
# Those that may see the compiler's own headers.
COMPILER_INSIDERS = ("compiler", "tests/compiler", "fuzz")
LAYER_OF_HEADER = ["platform/posix", "platform/qt", "compiler", "builder", "serial", "sim", "rom", "ide",
                   "tools", "tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    for layer in LAYER_OF_HEADER:
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def violations(root):
    found = []
    for directory, subdirectories, files in os.walk(root):
        relative_directory = os.path.relpath(directory, root)
        if relative_directory.split(os.sep)[0] in ("out", ".git"):
            subdirectories[:] = []
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            source = os.path.normpath(os.path.join(relative_directory, name))
            layer = layer_of(source)
            if layer is None:
                continue
            text = open(os.path.join(directory, name), encoding="latin-1").read()
            for include in INCLUDE.findall(text):
                target = layer_of(include)
                problem = None
                if target is None or not os.path.exists(os.path.join(root, include)):
                    problem = "does not name its layer from the project root"
                elif (target == "compiler" and include != "compiler/compiler.h"
                      and not source.startswith(COMPILER_INSIDERS)):
                    problem = "reaches inside the compiler (only compiler/compiler.h is public)"
                elif (layer not in UNRESTRICTED and target != layer and target not in ALLOWED[layer]):
                    problem = "points up or across: %s may not use %s" % (layer, target)
                if problem:
                    found.append('%s: #include "%s" %s' % (source, include, problem))
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for path, text in {"compiler/compiler.h": "", "compiler/elements.h": "",
                           "builder/compile.h": '#include "compiler/compiler.h"\n',
                           "compiler/state.h": '#include "builder/compile.h"\n',
                           "ide/editor.cpp": '#include "compiler/elements.h"\n#include "compile.h"\n',
                           "ide/undo.cpp": '#include "compiler/compiler.h"\n',
                           "tools/words.cpp": '#include "compiler/compiler.h"\n#include "compiler/elements.h"\n'}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), "w").write(text)
        found = violations(root)
        expected = ["compiler/state.h", "ide/editor.cpp", "ide/editor.cpp", "ide/undo.cpp", "tools/words.cpp"]
        if sorted(v.split(":")[0] for v in found) != expected:
            print("the check missed or invented a violation:", *found, sep="\n  ")
            return 1
    print("the check reports every planted violation")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
