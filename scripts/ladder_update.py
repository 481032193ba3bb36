#!/usr/bin/env python3
"""Folds the ladder journals a test run kept (tests/core/ladder/*.got, written when
VARNEL_LADDER_WRITE=1) into the expectations: lines that still match keep their
<work>/<occ>/<rm> names, changed lines take the journal's text. Review the diff."""
import difflib
import glob
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "core", "ladder")
for got_path in sorted(glob.glob(os.path.join(root, "*.got"))):
    exp_path = got_path[:-4] + ".txt"
    with open(got_path) as f:
        lines = f.read().splitlines()
    work, occ, rm = lines[0].split()[1:4]
    got = lines[1:]
    with open(exp_path) as f:
        want = f.read().splitlines()
    expanded = [w.replace("<work>", work).replace("<occ>", occ).replace("<rm>", rm) for w in want]
    out = []
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, expanded, got, autojunk=False).get_opcodes():
        out.extend(want[i1:i2] if op == "equal" else got[j1:j2])
    with open(exp_path, "w") as f:
        f.write("\n".join(out) + "\n")
    os.remove(got_path)
    if len(sys.argv) > 1 and sys.argv[1] == "-v":
        print(os.path.basename(exp_path))
