#!/usr/bin/env python3
"""Fails when a text key that the UI code looks up is missing from the platform's reference string table.

A key no table holds shows on screen as "⟦key⟧", and nothing else notices it. This check reads every C++ and QML
file under src/ui, finds the string literals passed where a text key goes (the lookups of ui_text.h and of the
Localizer, qsTrId in QML, and the constructors and registrations that take a title key, listed in KEY_ARGUMENTS)
and reports each one that src/localization/strings/Strings.en.json lacks. Keys built at run time cannot be seen
here; the localizer's own tests cover those paths.

Usage: check_string_keys.py [--root DIR] [--list]   check the repository (default: the one this script lives in);
                                                     --list prints every key found with where it is used
       check_string_keys.py --self-test             check that the checker itself finds what it must
"""

import argparse
import contextlib
import io
import json
import os
import re
import sys
import tempfile

# (the call, as a pattern that ends just before its opening parenthesis; the 0-based argument that holds a key)
KEY_ARGUMENTS = [
    (r"\b(?:Text|Format|Plural|qsTrId)", 0),  # ui_text.h's helpers and QML's lookup
    (r"(?:->|\.)(?:Get|Format|Plural)", 0),  # the Localizer itself
    (r"\bAddCommand", 1),  # shell commands: (id, title key, ...)
    (r"\bPageViewModel", 1),  # pages: (id, title key, icon key)
    (r"\badd(?=\(\s*ThemePreference::)", 1),  # the theme catalog: (id, name key, ...)
]
CALLS = [(re.compile(pattern + r"\s*\("), index) for pattern, index in KEY_ARGUMENTS]
SOURCE_SUFFIXES = (".cpp", ".h", ".qml", ".js")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
KEY_SHAPE = re.compile(r"^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+$")
REFERENCE_TABLE = os.path.join("src", "localization", "strings", "Strings.en.json")


def strip_comments(text):
    """The text with comments blanked out (line breaks kept, so offsets and line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def argument(text, open_paren, index):
    """The text of the index-th top-level argument of the call whose '(' is at open_paren, or None."""
    depth, current, start = 0, 0, open_paren + 1
    i, n = open_paren + 1, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return text[start:i] if current == index else None
            depth -= 1
        elif c == "," and depth == 0:
            if current == index:
                return text[start:i]
            current += 1
            start = i + 1
        i += 1
    return None


def used_keys(root):
    """{key: [where, ...]} for every literal key the code under src/ui passes to a lookup."""
    found = {}
    ui = os.path.join(root, "src", "ui")
    for folder, _, files in os.walk(ui):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as handle:
                text = strip_comments(handle.read())
            for call, index in CALLS:
                for match in call.finditer(text):
                    arg = argument(text, match.end() - 1, index)
                    if arg is None:
                        continue
                    for literal in STRING_LITERAL.finditer(arg):
                        key = literal.group(1)
                        if KEY_SHAPE.match(key):
                            line = text.count("\n", 0, match.start()) + 1
                            where = "%s:%d" % (os.path.relpath(path, root), line)
                            found.setdefault(key, []).append(where)
    return found


def reference_keys(root):
    with open(os.path.join(root, REFERENCE_TABLE), encoding="utf-8") as handle:
        return {key for key in json.load(handle) if not key.startswith("$")}


def missing_keys(root):
    """[(key, [where, ...])] of the used keys that the reference table lacks, sorted by key."""
    known = reference_keys(root)
    return sorted((key, where) for key, where in used_keys(root).items() if key not in known)


def check(root, show):
    if show:
        for key, where in sorted(used_keys(root).items()):
            print("%s\t%s" % (key, ", ".join(where)))
    missing = missing_keys(root)
    for key, where in missing:
        print('%s: text key "%s" is missing from %s' % (where[0], key, REFERENCE_TABLE))
    return 1 if missing else 0


SELF_TEST_FILES = {
    "src/ui/shell/a.cpp": """
        void A() {
            SetStatusText(Text("status.ready"));
            Notify(Text("drop.title"), Format("drop.message", name));
            auto s = Plural("jobs.active", count);
            auto g = Format(expanded ? "section.collapse" : "section.expand", Title());
            auto t = Text(titleKey_.value_or(QStringLiteral("shell.workspace")));
            auto l = Localizer::Current()->Get("direct.get");
            AddCommand("app.palette", "cmd.palette", MakeCommand([this] { Run("app.inner"); }), std::nullopt);
            AddCommand("app.exit",
                       QStringLiteral("cmd.exit"), nullptr);
            // Text("commented.out") is no lookup, nor is /* Text("blocked.out") */
            Text(variableKey);
            QString("not.a.lookup");
            SetStatusText(QStringLiteral("not.a.key either"));
        }
        """,
    "src/ui/pages/p.cpp": """
        JobsPage::JobsPage(QObject* parent)
            : PageViewModel(QStringLiteral("jobs"), QStringLiteral("page.jobs"), QStringLiteral("Icon.Jobs"), parent) {}
        """,
    "src/ui/themes/t.cpp": """
        add(ThemePreference::Nord, "theme.nord", Nord, true);
        add(3, "style.selector", {});
        """,
    "src/ui/shell/View.qml": """
        Label { text: qsTrId("qml.title") }
        Label { text: qsTrId("jobs.active", count) }
        """,
    "src/app/outside.cpp": 'auto x = Text("outside.ui");',
    REFERENCE_TABLE: json.dumps({"$comment": "", "status.ready": "Ready", "jobs.active": {"other": "{0}"},
                                 "cmd.palette": "Palette", "qml.title": "Title"}),
}
SELF_TEST_USED = {"status.ready", "drop.title", "drop.message", "jobs.active", "section.collapse",
                  "section.expand", "shell.workspace", "direct.get", "cmd.palette", "cmd.exit", "page.jobs",
                  "theme.nord", "qml.title"}


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for relative, content in SELF_TEST_FILES.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(content)
        used = set(used_keys(root))
        if used != SELF_TEST_USED:
            failures.append("keys found: extra %s, not found %s"
                            % (sorted(used - SELF_TEST_USED), sorted(SELF_TEST_USED - used)))
        missing = [key for key, _ in missing_keys(root)]
        expected = sorted(SELF_TEST_USED - {"status.ready", "jobs.active", "cmd.palette", "qml.title"})
        if missing != expected:
            failures.append("missing keys reported: %s, expected %s" % (missing, expected))
        where = dict(missing_keys(root)).get("cmd.exit", [])
        if where != [os.path.join("src", "ui", "shell", "a.cpp") + ":10"]:
            failures.append("cmd.exit reported at %s" % where)
        with contextlib.redirect_stdout(io.StringIO()):
            status = check(root, False)
        if status != 1:
            failures.append("a missing key did not fail the check")
    for failure in failures:
        print("self-test: " + failure)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args()
    return self_test() if options.self_test else check(options.root, options.list)


if __name__ == "__main__":
    sys.exit(main())
