#!/usr/bin/env python3
"""Checks that a build without the sanitizers still links, as far as the sanitizers go.

Every compiler ships the sanitizers' headers, but their functions exist only in the
runtime a sanitized build links, so a call made because a header exists (rather than
because the build runs under the sanitizer) breaks the plain build's link; CI builds its
one linked tree with the sanitizers and would not see it. So:

1. No source of the repository but host/include/zjhost/sanitizer.h names a sanitizer's
   interface (an include of <sanitizer/...>, a function __asan_..., __lsan_...,
   __sanitizer_..., and the like, or the ASAN_... macros), outside comments and texts.
2. That header, with every inline function of it emitted, compiles and links with the
   system's compiler (c++) and no sanitizer flag, and again with AddressSanitizer.

Takes a few seconds. Exit 0 when both hold; 1 with one line per fault otherwise.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADER = os.path.join("host", "include", "zjhost", "sanitizer.h")
FOLDERS = ["host", "varnel", "tests", "fuzz", "bench", "tools"]
EXTENSIONS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc")

INTERFACE = re.compile(
    r"<sanitizer/|\b__(?:sanitizer|asan|lsan|msan|tsan|ubsan|hwasan|dfsan|sancov)_\w+|"
    r"\b(?:ASAN|LSAN|MSAN)_\w+\s*\(")
# Comments, string and character literals (raw strings included), kept apart from code.
TOKENS = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)


def code_of(text):
    """The text with comments and literals blanked, lines kept (an include's <...> stays)."""
    def blank(m):
        s = m.group(0)
        if s.startswith('"') and text[:m.start()].rstrip().endswith("#include"):
            return s
        return re.sub(r"[^\n]", " ", s)
    return TOKENS.sub(blank, text)


def stray_names():
    faults = []
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, ROOT)
                if rel == HEADER:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = code_of(f.read())
                for m in INTERFACE.finditer(code):
                    line = code.count("\n", 0, m.start()) + 1
                    faults.append(f"{rel}:{line}: names {m.group(0).strip()}; reach the sanitizer through {HEADER}")
    return faults


def links(flags):
    compiler = os.environ.get("CXX", "c++")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "main.cpp")
        with open(source, "w") as f:
            f.write('#include "zjhost/sanitizer.h"\nint main() { return 0; }\n')
        # Every inline function of the header is emitted, used or not, so that a call
        # into a runtime the build lacks fails the link.
        cmd = [compiler, "-std=c++17", "-fkeep-inline-functions", "-I", os.path.join(ROOT, "host", "include"),
               *flags, source, "-o", os.path.join(work, "main")]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"{HEADER} does not link with {compiler} {' '.join(flags) or '(no sanitizer)'}:\n{run.stderr}"]
    return []


def main():
    faults = stray_names()
    faults += links([])
    faults += links(["-fsanitize=address"])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("sanitizer calls: only through", HEADER + "; it links with and without the sanitizer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
