#!/usr/bin/env python3
"""The closing lines of the test command, read from ctest's JUnit files
(ctest --output-junit FILE).

  test-summary.py windows NAME FILE   one line for a Windows build: its tests,
                                      those that ran under Wine, the skipped
                                      ones with their reason, and the unit
                                      test cases skipped on Windows
  test-summary.py total FILE...       each skipped test outside the Windows
                                      builds with its reason, the rows the
                                      tests measured (their "MEASURED: "
                                      lines: each hostile peer's call against
                                      its deadline), then "N passed, N failed,
                                      N skipped" over every file

A test is "under Wine" when its name holds _under_wine. A missing file
counts as one failed test: the run it stands for left no results.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET


def cases(path):
    try:
        return ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        return iter(())


def outcome(case):
    """passed, failed or skipped."""
    status = case.get("status", "")
    if status == "run":
        return "passed"
    if status in ("notrun", "disabled") or case.find("skipped") is not None:
        return "skipped"
    return "failed"


def windows(name, path):
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    wine = {"passed": 0, "failed": 0, "skipped": 0}
    reasons = []
    skipped_cases = []
    for case in cases(path):
        result = outcome(case)
        counts[result] += 1
        out = case.findtext("system-out") or ""
        if "_under_wine" in case.get("name", ""):
            wine[result] += 1
        if result == "skipped":
            reason = next((line[len("SKIPPED: "):] for line in out.splitlines()
                           if line.startswith("SKIPPED: ")), "no reason given")
            if reason not in reasons:
                reasons.append(reason)
        # GoogleTest's own closing list: "[  SKIPPED ] Suite.Case".
        skipped_cases += re.findall(r"^\[  SKIPPED \] (\w+\.\w+)\s*$", out, re.M)
    total = sum(counts.values())
    if total == 0:
        return f"{name}: 0 passed, 1 failed: no test ran (the build or ctest failed)"
    line = f"{name}: {counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped"
    if reasons:
        line += " (" + "; ".join(reasons) + ")"
    ran = wine["passed"] + wine["failed"]
    line += f"; under Wine {ran} of {sum(wine.values())} ran, {wine['passed']} passed"
    if skipped_cases:
        line += "; unit test cases skipped on Windows: " + ", ".join(skipped_cases)
    return line


def skip_reason(out):
    """The reason a skipped test gave: GoogleTest's line after "Skipped", or
    the runner's "SKIPPED: " line."""
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("SKIPPED: "):
            return line[len("SKIPPED: "):]
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    return "no reason given"


def total(paths):
    """One line per skipped test of the runs that are not Windows builds (those
    have their own lines), then "N passed, N failed, N skipped" over all."""
    passed = failed = skipped = 0
    told = []
    measured = []
    for path in paths:
        if not os.path.isfile(path):
            failed += 1  # the run left no results: its build or ctest failed
            continue
        windows_build = "build-windows" in path
        for case in cases(path):
            result = outcome(case)
            passed += result == "passed"
            failed += result == "failed"
            skipped += result == "skipped"
            if result == "skipped" and not windows_build:
                run = os.path.splitext(os.path.basename(path))[0]
                reason = skip_reason(case.findtext("system-out") or "")
                told.append(f"skipped in {run}: {case.get('name')} ({reason})")
            if not windows_build:
                measured += [line for line in (case.findtext("system-out") or "").splitlines()
                             if line.startswith("MEASURED: ")]
    return "\n".join(told + measured + [f"{passed} passed, {failed} failed, {skipped} skipped"])


def main(argv):
    if len(argv) == 4 and argv[1] == "windows":
        print(windows(argv[2], argv[3]))
    elif len(argv) >= 2 and argv[1] == "total":
        print(total(argv[2:]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
