#!/usr/bin/env python3
"""Fails when the README names a make command that the Makefile does not define, or the Makefile defines a
target the README does not name: a new user runs what the README says."""

import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(root, "README.md"), encoding="utf-8") as text:
    readme = set(re.findall(r"(?:^|`)make ([a-z][a-z0-9_-]*)", text.read(), re.MULTILINE))
with open(os.path.join(root, "Makefile"), encoding="utf-8") as text:
    makefile = text.read()
# Rules with a recipe or prerequisites, and what .PHONY declares: each must be a real target.
rules = set(re.findall(r"^([a-z][a-z0-9_-]*):(?!=)", makefile, re.MULTILINE))
phony = set(" ".join(re.findall(r"^\.PHONY:(.*)$", makefile, re.MULTILINE)).split())

problems = [f"README names 'make {name}', which the Makefile does not define" for name in sorted(readme - rules)]
problems += [f"the Makefile defines '{name}', which the README does not name" for name in sorted(rules - readme)]
problems += [f".PHONY declares '{name}', which has no rule" for name in sorted(phony - rules)]
for problem in problems:
    print(problem, file=sys.stderr)
if not readme or problems:
    sys.exit(1)
print("check_make_targets: the README's commands are the Makefile's targets: " + " ".join(sorted(readme)))
