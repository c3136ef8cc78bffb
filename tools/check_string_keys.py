#!/usr/bin/env python3
"""Fails when a text key that the UI or product code looks up is missing from its reference string table, or when
the product's string tables do not all hold the same keys.

A key no table holds shows on screen as "⟦key⟧", and nothing else notices it. This check reads every C++ and QML
file under src/ui and src/app, finds the string literals passed where a text key goes (the lookups of ui_text.h
and of the Localizer, qsTrId in QML, and the constructors and registrations that take a title key, listed in
KEY_ARGUMENTS) and reports each one that the tables its code can reach lack: the platform's reference table
src/localization/strings/Strings.en.json for src/ui, that one and the product's src/app/strings/Strings.en.json
for src/app. Each of the product's tables must hold exactly the keys of its English table, so that no language
falls back for a text the others have. Keys built at run time cannot be seen here; the localizer's own tests
cover those paths.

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
PRODUCT_TABLES = os.path.join("src", "app", "strings")
PRODUCT_TABLE = os.path.join(PRODUCT_TABLES, "Strings.en.json")
# (the folder whose code is read, the reference tables its lookups may reach)
SCOPES = [
    (os.path.join("src", "ui"), [REFERENCE_TABLE]),
    (os.path.join("src", "app"), [REFERENCE_TABLE, PRODUCT_TABLE]),
]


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


def used_keys(root, scope=os.path.join("src", "ui")):
    """{key: [where, ...]} for every literal key the code under the scope folder passes to a lookup."""
    found = {}
    for folder, _, files in os.walk(os.path.join(root, scope)):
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
                            places = found.setdefault(key, [])
                            # "->Format(" is both the Localizer's lookup and ui_text.h's helper.
                            if where not in places:
                                places.append(where)
    return found


def table_keys(root, table):
    """The keys of a string table (without the "$" entries); empty when the table does not exist."""
    path = os.path.join(root, table)
    if not os.path.isfile(path):
        return set()
    with open(path, encoding="utf-8") as handle:
        return {key for key in json.load(handle) if not key.startswith("$")}


def all_used_keys(root):
    """{key: [where, ...]} over every scope."""
    found = {}
    for scope, _ in SCOPES:
        for key, where in used_keys(root, scope).items():
            found.setdefault(key, []).extend(where)
    return found


def missing_keys(root):
    """[(key, [where, ...], table)] of the used keys that the tables their code reaches lack, sorted by key; table
    is the last table of the scope (where the key belongs)."""
    missing = []
    for scope, tables in SCOPES:
        known = set().union(*(table_keys(root, table) for table in tables))
        for key, where in used_keys(root, scope).items():
            if key not in known:
                missing.append((key, where, tables[-1]))
    return sorted(missing)


def table_mismatches(root):
    """[text] for each product table whose keys differ from the product's English table."""
    folder = os.path.join(root, PRODUCT_TABLES)
    if not os.path.isdir(folder):
        return []
    reference = table_keys(root, PRODUCT_TABLE)
    problems = []
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("Strings.") and name.endswith(".json")):
            continue
        table = os.path.join(PRODUCT_TABLES, name)
        keys = table_keys(root, table)
        for key in sorted(reference - keys):
            problems.append('%s: text key "%s" of %s is missing' % (table, key, PRODUCT_TABLE))
        for key in sorted(keys - reference):
            problems.append('%s: text key "%s" is not in %s' % (table, key, PRODUCT_TABLE))
    return problems


def check(root, show):
    if show:
        for key, where in sorted(all_used_keys(root).items()):
            print("%s\t%s" % (key, ", ".join(where)))
    missing = missing_keys(root)
    for key, where, table in missing:
        print('%s: text key "%s" is missing from %s' % (where[0], key, table))
    mismatches = table_mismatches(root)
    for problem in mismatches:
        print(problem)
    return 1 if missing or mismatches else 0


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
    "src/app/reader/tab.cpp": """
        auto a = Text("product.known");
        auto b = Localizer::Current()->Format("product.missing", 1);
        auto c = Text("status.ready");
        """,
    "src/engine/outside.cpp": 'auto x = Text("outside.scopes");',
    REFERENCE_TABLE: json.dumps({"$comment": "", "status.ready": "Ready", "jobs.active": {"other": "{0}"},
                                 "cmd.palette": "Palette", "qml.title": "Title"}),
    PRODUCT_TABLE: json.dumps({"product.known": "Known", "product.everywhere": "All"}),
    os.path.join(PRODUCT_TABLES, "Strings.de.json"): json.dumps({"$reviewed": False, "product.known": "Bekannt",
                                                                "product.everywhere": "Alle"}),
    os.path.join(PRODUCT_TABLES, "Strings.fr.json"): json.dumps({"product.known": "Connu", "product.extra": "x"}),
}
SELF_TEST_USED = {"status.ready", "drop.title", "drop.message", "jobs.active", "section.collapse",
                  "section.expand", "shell.workspace", "direct.get", "cmd.palette", "cmd.exit", "page.jobs",
                  "theme.nord", "qml.title"}
SELF_TEST_PRODUCT_USED = {"product.known", "product.missing", "status.ready"}
SELF_TEST_MISMATCHES = [
    '%s: text key "product.everywhere" of %s is missing' % (os.path.join(PRODUCT_TABLES, "Strings.fr.json"),
                                                           PRODUCT_TABLE),
    '%s: text key "product.extra" is not in %s' % (os.path.join(PRODUCT_TABLES, "Strings.fr.json"), PRODUCT_TABLE),
]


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
        product_used = set(used_keys(root, os.path.join("src", "app")))
        if product_used != SELF_TEST_PRODUCT_USED:
            failures.append("product keys found: %s, expected %s"
                            % (sorted(product_used), sorted(SELF_TEST_PRODUCT_USED)))
        missing = [key for key, _, _ in missing_keys(root)]
        expected = sorted(SELF_TEST_USED - {"status.ready", "jobs.active", "cmd.palette", "qml.title"}
                          | {"product.missing"})
        if missing != expected:
            failures.append("missing keys reported: %s, expected %s" % (missing, expected))
        where = {key: (where, table) for key, where, table in missing_keys(root)}
        if where.get("cmd.exit") != ([os.path.join("src", "ui", "shell", "a.cpp") + ":10"], REFERENCE_TABLE):
            failures.append("cmd.exit reported at %s" % (where.get("cmd.exit"),))
        if where.get("product.missing") != ([os.path.join("src", "app", "reader", "tab.cpp") + ":3"], PRODUCT_TABLE):
            failures.append("product.missing reported at %s" % (where.get("product.missing"),))
        mismatches = table_mismatches(root)
        if mismatches != SELF_TEST_MISMATCHES:
            failures.append("table mismatches reported: %s, expected %s" % (mismatches, SELF_TEST_MISMATCHES))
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
