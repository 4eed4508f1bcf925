#!/usr/bin/env python3
"""The Python copy of the outcome rule over cases.txt: check_python.py CASES EXAMPLES_PYTHON_DIR."""
import sys

sys.path.insert(0, sys.argv[2])
import mivora_outcome  # noqa: E402

failures = 0
with open(sys.argv[1], encoding="utf-8") as cases:
    for line in cases:
        if line.startswith("#"):
            continue
        expected, result, text = line.rstrip("\n").split("\t")
        text = text.replace("\\r", "\r").replace("\\n", "\n")
        got = mivora_outcome.outcome_of(int(result), text)
        if got != getattr(mivora_outcome, expected):
            print(f"{text!r} (result {result}): {got}, expected {expected}")
            failures += 1
sys.exit(1 if failures else 0)
