#!/usr/bin/env python3
"""Fails on an #include that crosses the layer tables of docs/ARCHITECTURE.md.

Every quoted include is resolved the way the compiler finds it (beside the including file, then below src/, then
below tests/) and the file it names is given to the layer (unit) whose folder holds it. Angle-bracket includes of
Qt (and QCoro) count as the unit "Qt". A new layer is one line in LAYERS; its tests follow from it.

Inside the engine the same is done between its inner layers (ENGINE_LAYERS): a folder below src/engine is one,
and the files directly in src/engine are two, the document (pdf_document.h and the .cpp files, over PDFium) and
the records (every other header: plain values and failures that every inner layer may use). Seen from outside
the engine, all of them are the engine.

Usage: check_layers.py [--root DIR]    check the repository (default: the one this script lives in)
       check_layers.py --self-test     check that the checker itself finds what it must
"""

import argparse
import os
import re
import sys
import tempfile

# layer: (the lower layers it may include, whether it may include Qt). Keep in step with docs/ARCHITECTURE.md.
LAYERS = {
    "common": ((), False),
    "engine": (("common",), False),
    "core": (("common",), True),
    "jobs": (("common", "core"), True),
    # The job store's interface lives with the job model; storage implements it.
    "storage": (("common", "core", "jobs"), True),
    "localization": (("common", "core"), True),
    "ui": (("common", "engine", "core", "storage", "jobs", "localization"), True),
    "app": (("common", "engine", "core", "storage", "jobs", "localization", "ui"), True),
}

# inner layer of the engine: the inner layers it may include (common it may always). Keep in step with
# docs/ARCHITECTURE.md. The document and its own helpers (internal) use each other; nothing else may loop.
ENGINE_LAYERS = {
    "records": (),
    "native": (),
    "pictures": ("records",),
    "writing": ("records",),
    "creation": ("records", "native", "pictures"),
    "document": ("records", "native", "internal", "pictures", "writing", "creation"),
    "internal": ("records", "native", "writing", "document"),
    "conversion": ("records", "pictures", "document"),
    "ocr": ("records", "pictures"),
    "signing": ("records", "writing"),
    "operations": ("records", "pictures", "writing", "document"),
    "worker": ("records", "pictures", "writing", "creation", "document", "conversion", "ocr", "operations"),
}
ENGINE = "src/engine"
ENGINE_DOCUMENT_HEADER = "pdf_document.h"

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/.*|qcoro.*|QCoro.*)$")


def build_rules():
    """unit -> (units it may include, Qt allowed). Units are folders relative to the root."""
    rules = {}
    for layer, (below, qt) in LAYERS.items():
        src = {"src/" + name for name in below} | {"src/" + layer}
        rules["src/" + layer] = (src, qt)
        # A layer's tests see what the layer sees, the shared test helpers (those for Qt where it may use Qt),
        # themselves, and the test helpers of the layers below (the app's signing clients are tested against the
        # engine's test PKI).
        support = {"tests/support", "tests/support/qt"} if qt else {"tests/support"}
        lower_tests = {"tests/" + name for name in below}
        rules["tests/" + layer] = (src | support | lower_tests | {"tests/" + layer}, qt)
    rules["tests/support"] = ({"src/common", "tests/support"}, False)
    rules["tests/support/qt"] = ({"src/common", "tests/support"}, True)
    # Helper programs run core services in a child process; fuzz targets drive the engine.
    rules["tests/helpers"] = ({"src/common", "src/core", "tests/helpers"}, True)
    rules["tests/fuzz"] = ({"src/common", "src/engine", "tests/fuzz"}, False)
    return rules


def unit_of(relative, rules):
    """The longest rule folder that holds the file, or None."""
    parts = relative.split("/")
    for length in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in rules:
            return candidate
    return None


def engine_layer_of(relative):
    """The engine's inner layer of a file below src/engine, or None for a file elsewhere."""
    parts = relative.split("/")
    if "/".join(parts[:2]) != ENGINE or len(parts) < 3:
        return None
    if len(parts) > 3:
        return parts[2]
    name = parts[2]
    return "document" if name == ENGINE_DOCUMENT_HEADER or not name.endswith((".h", ".hpp")) else "records"


def engine_crossing(relative, target):
    """A text naming the crossing when an engine file includes an inner layer it may not use, else None."""
    source_layer, target_layer = engine_layer_of(relative), engine_layer_of(target)
    if source_layer is None or target_layer is None or source_layer == target_layer:
        return None
    if source_layer not in ENGINE_LAYERS:
        return f"engine/{source_layer} is no inner layer of the engine"
    if target_layer not in ENGINE_LAYERS:
        return f"engine/{target_layer} is no inner layer of the engine"
    if target_layer in ENGINE_LAYERS[source_layer]:
        return None
    return f"engine/{source_layer} may not include engine/{target_layer}"


def resolve(root, including, name):
    """The file a quoted include names, relative to root, or None when it is outside src/ and tests/."""
    for base in (os.path.dirname(including), os.path.join(root, "src"), os.path.join(root, "tests")):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            return os.path.relpath(path, root).replace(os.sep, "/")
    return None


def check(root):
    """Returns (number of files read, list of violations as text)."""
    rules = build_rules()
    violations = []
    files = 0
    for top in ("src", "tests"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                unit = unit_of(relative, rules)
                if unit is None:
                    continue
                files += 1
                allowed, qt = rules[unit]
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        kind, included = match.groups()
                        where = f"{relative}:{number}: {unit}"
                        if kind == "<":
                            if not qt and QT_HEADER.match(included):
                                violations.append(f"{where} may not include Qt <{included}>")
                            continue
                        target = resolve(root, path, included)
                        target_unit = unit_of(target, rules) if target else None
                        if target_unit is not None and target_unit not in allowed:
                            violations.append(f'{where} may not include "{included}" ({target_unit})')
                        elif target and (crossing := engine_crossing(relative, target)):
                            violations.append(f'{relative}:{number}: {crossing} ("{included}")')
    return files, violations


def self_test():
    """Builds a small tree with known crossings and checks that exactly those are reported."""
    tree = {
        "src/common/a.h": '#include "core/b.h"\n#include <QString>\n#include <vector>\n',
        "src/core/b.h": '#include "common/a.h"\n#include <QObject>\n#include "engine/c.h"\n',
        "src/engine/c.h": '#include "common/a.h"\n  #  include <QtCore/QString>\n',
        "src/storage/d.cpp": '#include "jobs/e.h"\n#include "localization/f.h"\n',
        "src/jobs/e.h": "",
        "src/localization/f.h": '#include "g.h"\n',
        "src/localization/g.h": "",
        "tests/engine/t.cpp": '#include "engine/c.h"\n#include "support/s.h"\n#include "core/b.h"\n'
        '#include "engine/writing/w.h"\n',
        "tests/support/s.h": '#include "common/a.h"\n',
        # The engine's inner layers: the file layer sees the records but not the document; the document sees
        # the file layer; outside the engine every inner layer is the engine.
        "src/engine/pdf_document.h": '#include "engine/c.h"\n#include "engine/writing/w.h"\n',
        "src/engine/pdf_document.cpp": '#include "engine/pdf_document.h"\n#include "engine/internal/i.h"\n',
        "src/engine/internal/i.h": '#include "engine/pdf_document.h"\n',
        "src/engine/writing/w.h": '#include "engine/c.h"\n#include "common/a.h"\n',
        "src/engine/writing/w.cpp": '#include "engine/pdf_document.h"\n#include "w.h"\n#include "../native/n.h"\n',
        "src/engine/native/n.h": "",
        "src/engine/signing/s.cpp": '#include "engine/writing/w.h"\n#include "engine/operations/o.h"\n',
        "src/engine/operations/o.h": '#include "engine/pdf_document.h"\n#include "engine/writing/w.h"\n',
        "src/engine/stray/x.h": '#include "engine/c.h"\n',
        "src/ui/u.cpp": '#include "engine/writing/w.h"\n#include "engine/internal/i.h"\n',
        "src/ui/qt.h": "",
    }
    expected = [
        'src/common/a.h:1: src/common may not include "core/b.h" (src/core)',
        "src/common/a.h:2: src/common may not include Qt <QString>",
        'src/core/b.h:3: src/core may not include "engine/c.h" (src/engine)',
        "src/engine/c.h:2: src/engine may not include Qt <QtCore/QString>",
        'src/storage/d.cpp:2: src/storage may not include "localization/f.h" (src/localization)',
        'tests/engine/t.cpp:3: tests/engine may not include "core/b.h" (src/core)',
        'src/engine/writing/w.cpp:1: engine/writing may not include engine/document ("engine/pdf_document.h")',
        'src/engine/writing/w.cpp:3: engine/writing may not include engine/native ("../native/n.h")',
        'src/engine/signing/s.cpp:2: engine/signing may not include engine/operations ("engine/operations/o.h")',
        'src/engine/stray/x.h:1: engine/stray is no inner layer of the engine ("engine/c.h")',
    ]
    with tempfile.TemporaryDirectory() as root:
        for relative, content in tree.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(content)
        files, found = check(root)
    if files != len(tree) or sorted(found) != sorted(expected):
        print(f"check_layers self-test: read {files} of {len(tree)} files", file=sys.stderr)
        print("expected:\n  " + "\n  ".join(expected), file=sys.stderr)
        print("found:\n  " + "\n  ".join(found), file=sys.stderr)
        return 1
    print(f"check_layers self-test: the {len(expected)} crossings were found, nothing else")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self-test", action="store_true")
    arguments = parser.parse_args()
    if arguments.self_test:
        return self_test()
    files, violations = check(arguments.root)
    if files == 0:
        print(f"check_layers: no source files below {arguments.root}/src or /tests", file=sys.stderr)
        return 1
    for violation in violations:
        print(violation, file=sys.stderr)
    if violations:
        print(f"check_layers: {len(violations)} include(s) cross the layer table "
              "(docs/ARCHITECTURE.md, tools/check_layers.py)", file=sys.stderr)
        return 1
    print(f"check_layers: {files} files, every include within its layer's reach")
    return 0


if __name__ == "__main__":
    sys.exit(main())
