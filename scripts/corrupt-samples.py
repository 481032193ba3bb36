#!/usr/bin/env python3
"""Runs varnel-convert on seeded corrupted copies of every binary part of samples/
and tests/fixtures/ (every file there that is not a part in the text form).

Each copy is one sample with a few corruptions (a truncation, flipped bytes, 16-bit
fields set to 0x7fff / 0xffff / 0x8000, a run of random bytes, a cut-out or
doubled stretch). Every run must end with exit 0 and a valid JSON part, or with
exit 1 or 3 and one line on standard error: no signal, no sanitizer report, no run
over the time limit. Build the tool with -DVARNEL_SANITIZE=ON to check under
AddressSanitizer and UndefinedBehaviorSanitizer (the checking tree of
scripts/test.sh):

    scripts/corrupt-samples.py --tool build-check/tools/varnel-convert --count 2000
"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def binary_parts():
    """The binary part files of samples/ and tests/fixtures/: every file whose first
    non-blank byte is not the '{' of the text form (nor the '<' of an XML document)."""
    out = []
    for folder in (os.path.join(HERE, "..", "samples"), os.path.join(HERE, "..", "tests", "fixtures")):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                head = f.read(4096).lstrip()
            if head and head[:1] not in (b"{", b"<"):
                out.append(path)
    return out


SAMPLES = binary_parts()
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehavior")


def corrupt(data: bytes, rng: random.Random) -> bytes:
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(6)
        if not b:
            break
        if kind == 0:  # truncation
            del b[rng.randrange(len(b)):]
        elif kind == 1:  # flipped bytes
            for _ in range(rng.randint(1, 8)):
                i = rng.randrange(len(b))
                b[i] ^= 1 << rng.randrange(8)
        elif kind == 2:  # a 16-bit field set to an extreme
            i = rng.randrange(len(b) // 2) * 2
            value = rng.choice((0x7FFF, 0xFFFF, 0x8000, 0x0000, 0x0001))
            b[i:i + 2] = value.to_bytes(2, rng.choice(("little", "big")))
        elif kind == 3:  # random bytes
            i = rng.randrange(len(b))
            n = rng.randint(1, 32)
            b[i:i + n] = bytes(rng.randrange(256) for _ in range(n))
        elif kind == 4:  # a stretch cut out
            i = rng.randrange(len(b))
            del b[i:i + rng.randint(1, 64)]
        else:  # a stretch doubled
            i = rng.randrange(len(b))
            b[i:i] = b[i:i + rng.randint(1, 64)]
    return bytes(b)


def run_one(tool, path, out, log, timeout):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    try:
        p = subprocess.run([tool, path, "-o", out, "--log", log], capture_output=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return "timeout", ""
    err = p.stderr.decode("utf-8", "replace")
    if any(m in err for m in SANITIZER_MARKS):
        return "sanitizer", err
    if p.returncode < 0 or p.returncode >= 128:
        return "signal", err
    if p.returncode == 0:
        try:
            with open(out, "rb") as f:
                json.loads(f.read())
        except (OSError, ValueError) as e:
            return "bad output", str(e)
        return "exit 0", ""
    lines = err.splitlines()
    if p.returncode in (1, 3) and len(lines) == 1 and lines[0].startswith("varnel-convert: "):
        return "exit %d" % p.returncode, ""
    return "bad failure", "exit %d: %s" % (p.returncode, err)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", default=os.path.join(HERE, "..", "build-check", "tools", "varnel-convert"))
    ap.add_argument("--count", type=int, default=2000, help="corrupted copies per sample")
    ap.add_argument("--seed", type=int, default=9)
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", help="folder to keep the copies that failed a check")
    args = ap.parse_args()

    counts = {}
    bad = []
    with tempfile.TemporaryDirectory() as work:
        jobs = []
        for sample in SAMPLES:
            with open(sample, "rb") as f:
                data = f.read()
            name = os.path.basename(sample)
            rng = random.Random("%d:%s" % (args.seed, name))
            for k in range(args.count):
                path = os.path.join(work, "%s.%d" % (name, k))
                with open(path, "wb") as f:
                    f.write(corrupt(data, rng))
                jobs.append(path)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = {pool.submit(run_one, args.tool, p, p + ".json", p + ".log", args.timeout): p for p in jobs}
            for fut in concurrent.futures.as_completed(futures):
                verdict, detail = fut.result()
                counts[verdict] = counts.get(verdict, 0) + 1
                if not verdict.startswith("exit"):
                    bad.append((futures[fut], verdict, detail))
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        with open(futures[fut], "rb") as src, open(
                                os.path.join(args.keep, os.path.basename(futures[fut])), "wb") as dst:
                            dst.write(src.read())
    for verdict in sorted(counts):
        print("%-12s %d" % (verdict, counts[verdict]))
    for path, verdict, detail in bad[:20]:
        print("%s: %s\n%s" % (os.path.basename(path), verdict, detail[-2000:]))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
