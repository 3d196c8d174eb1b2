#!/usr/bin/env python3
"""Fails when something could let a test hang for good.

1. Code waiting through libstdc++'s atomic wait (every source here is built
   for Windows or could be).

std::latch, std::barrier, the semaphores and atomic<T>::wait all wait through
the waiter pool of libstdc++'s atomic wait, which has lost a wake-up under
MinGW GCC 12 and hung a test for good. Threads here wait on a mutex and a
condition variable instead (tests/support/start_line.h for a start line).

2. A test without a time limit of its own: a hang would then cost the whole
   run's limit and name no test. Read from `ctest --show-only=json-v1`.

Usage: check_hang_guards.py SOURCE_DIR [CTEST BUILD_DIR]
"""
import json
import subprocess
import pathlib
import re
import sys

FORBIDDEN = [
    (re.compile(r"\bstd::(latch|barrier|counting_semaphore|binary_semaphore)\b"), "std::%s"),
    (re.compile(r"#\s*include\s*<(latch|barrier|semaphore)>"), "<%s>"),
    (re.compile(r"\batomic_(wait|notify_one|notify_all)\w*\s*\("), "atomic_%s"),
]
ATOMIC_DECL = re.compile(r"\b(?:std::)?atomic(?:_flag\b|<[^;{]*?>)\s+(\w+)")
SKIP_DIRS = {"build", ".git"}


def problems(path: pathlib.Path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for pattern, what in FORBIDDEN:
        for m in pattern.finditer(text):
            yield text.count("\n", 0, m.start()) + 1, what % m.group(1)
    for name in set(ATOMIC_DECL.findall(text)):
        for m in re.finditer(r"\b%s\s*(?:\.|->)\s*(wait|notify_one|notify_all)\s*\(" % re.escape(name), text):
            yield text.count("\n", 0, m.start()) + 1, "%s.%s on an atomic" % (name, m.group(1))


def tests_without_timeout(ctest, build_dir):
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, check=True,
                           capture_output=True, text=True).stdout
    missing = []
    tests = json.loads(shown)["tests"]
    for test in tests:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if not props.get("TIMEOUT"):
            missing.append(test["name"])
    return len(tests), missing


def main():
    root = pathlib.Path(sys.argv[1])
    found = 0
    checked = 0
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".cpp", ".h", ".hpp", ".cc"} or not path.is_file():
            continue
        if SKIP_DIRS & set(path.relative_to(root).parts):
            continue
        checked += 1
        for line, what in problems(path):
            print("%s:%d: %s waits through the atomic waiter pool" % (path.relative_to(root), line, what))
            found += 1
    if found:
        print("%d forbidden wait(s); use a mutex and a condition variable" % found)
    else:
        print("no atomic-pool waits in %d source files" % checked)
    if len(sys.argv) > 3:
        count, missing = tests_without_timeout(sys.argv[2], sys.argv[3])
        for name in missing:
            print("test %s has no TIMEOUT of its own" % name)
            found += 1
        if not missing:
            print("every one of %d tests has its own TIMEOUT" % count)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
