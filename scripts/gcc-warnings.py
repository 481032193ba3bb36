#!/usr/bin/env python3
"""Checks every C++ source of the tree, tests, benchmarks and fuzz targets included,
with g++ and the project's warning flags, warnings as errors, for syntax only
(-fsyntax-only: no code is made and nothing is linked). CI builds its checking tree
with clang; this lets it see a warning that only g++ gives, for a small part of the
cost of a second build.

Configures build-gcc-warnings/ (g++, VARNEL_WERROR and the benchmarks on) to learn
each source's command, builds the test programs' precompiled headers there (they are
most of a test source's parse), then runs the commands in parallel. The fuzz targets, which
only a clang tree builds, are checked with the command of a core_tests source, whose
program links what they link. Prints each failing source's diagnostics; exits 1 when
any source fails. Arguments: the number of parallel jobs (default: the cores it may run on).
"""
import concurrent.futures
import json
import os
import pathlib
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TREE = ROOT / "build-gcc-warnings"


def configure():
    env = dict(os.environ, CC="gcc", CXX="g++")
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(TREE), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVARNEL_WERROR=ON", "-DVARNEL_BENCH=ON",
                    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    return json.loads((TREE / "compile_commands.json").read_text())


def ninja(*arguments):
    return subprocess.run(["ninja", "-C", str(TREE)] + list(arguments), check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def build_precompiled_headers():
    """Builds the tests' precompiled headers with their own commands alone: asking ninja
    for them would first build, at -O2, the programs the tests depend on."""
    headers = [line.split(":")[0] for line in ninja("-t", "targets", "all").splitlines()
               if line.split(":")[0].endswith("cmake_pch.hxx.gch")]
    for header in headers:
        command = ninja("-t", "commands", "-s", header).strip().splitlines()[-1]
        built = subprocess.run(command, shell=True, cwd=TREE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
        if built.returncode != 0 or built.stdout.strip():
            sys.stdout.write(built.stdout)
            sys.exit(f"g++ warnings: the precompiled header {header} does not build cleanly")


def without(arguments, options_with_value=(), options=()):
    """The arguments less the given options (and the value that follows each of the first)."""
    out = []
    skip = False
    for arg in arguments:
        if skip:
            skip = False
        elif arg in options_with_value:
            skip = True
        elif arg not in options:
            out.append(arg)
    return out


def syntax_only(arguments):
    """The compile command without its output file, checking syntax only."""
    return without(arguments, options_with_value=("-o",)) + ["-fsyntax-only"]


def commands(entries):
    checks = []
    core_test = None
    for entry in entries:
        arguments = shlex.split(entry["command"])
        checks.append((entry["file"], entry["directory"], syntax_only(arguments)))
        if core_test is None and "/tests/core/" in entry["file"]:
            core_test = (entry["file"], entry["directory"],
                         without(arguments, options_with_value=("-include",), options=("-Winvalid-pch",)))
    if core_test is None:
        sys.exit("gcc-warnings: no core_tests source in the compile commands")
    file, directory, arguments = core_test
    for source in sorted((ROOT / "fuzz").glob("*.cpp")):
        fuzz_arguments = [str(source) if arg == file else arg for arg in arguments]
        checks.append((str(source), directory, syntax_only(fuzz_arguments)))
    return checks


def run(check):
    file, directory, arguments = check
    result = subprocess.run(arguments, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    return file, result.returncode, result.stdout


def main():
    jobs = int(sys.argv[1]) if len(sys.argv) > 1 else len(os.sched_getaffinity(0))
    entries = configure()
    build_precompiled_headers()
    checks = commands(entries)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, code, output in pool.map(run, checks):
            if code != 0 or output.strip():
                failed.append(file)
                sys.stdout.write(output)
    print(f"g++ warnings: {len(checks)} sources checked, {len(failed)} with warnings")
    for file in failed:
        print(f"  {os.path.relpath(file, ROOT)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
