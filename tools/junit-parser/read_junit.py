#!/usr/bin/env python3
"""Reads a JUnit XML report with junitparser (Debian's python3-junitparser), as a test
dashboard would, and prints what it read as JSON: the counts of the report and of every
suite, and every case with its result. Fails (status 1) when the report cannot be read or
when a count disagrees with the cases it counts.

    read_junit.py REPORT.xml
"""

import json
import sys

from junitparser import Error, Failure, JUnitXml, Skipped

COUNTS = ("tests", "failures", "errors", "skipped")
RESULTS = ((Failure, "failure"), (Error, "error"), (Skipped, "skipped"))


def case_result(case):
    results = case.result
    if not results:
        return {"result": "passed"}
    if len(results) > 1:
        raise ValueError(f"case {case.name!r} has {len(results)} results")
    result = results[0]
    kind = next(name for type_, name in RESULTS if isinstance(result, type_))
    return {"result": kind, "message": result.message, "type": result.type, "text": result.text}


def read_case(case):
    entry = {"name": case.name, "classname": case.classname}
    for attribute in ("file", "line"):
        if case._elem.get(attribute) is not None:
            entry[attribute] = case._elem.get(attribute)
    entry.update(case_result(case))
    return entry


def counted(cases):
    counts = dict.fromkeys(COUNTS, 0)
    for case in cases:
        counts["tests"] += 1
        for key, result in (("failures", "failure"), ("errors", "error"), ("skipped", "skipped")):
            counts[key] += case["result"] == result
    return counts


def written_counts(element):
    """The counts as the report writes them: junitparser would make up a missing one."""
    return {key: element._elem.get(key) for key in COUNTS}


def check_counts(what, element, expected, problems):
    for key, written in written_counts(element).items():
        if written != str(expected[key]):
            problems.append(f"{what}: {key}={written}, but its cases count {expected[key]}")


def read_suite(suite, problems):
    cases = [read_case(case) for case in suite]
    check_counts(f"suite {suite.name!r}", suite, counted(cases), problems)
    entry = {"name": suite.name}
    entry.update(counted(cases))
    system_err = suite._elem.find("system-err")
    if system_err is not None:
        entry["system_err"] = system_err.text
    entry["cases"] = cases
    return entry


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    report = JUnitXml.fromfile(sys.argv[1])
    if not isinstance(report, JUnitXml):
        print("the root element is not <testsuites>", file=sys.stderr)
        return 1
    problems = []
    suites = [read_suite(suite, problems) for suite in report]
    total = {key: sum(suite[key] for suite in suites) for key in COUNTS}
    check_counts("testsuites", report, total, problems)
    for problem in problems:
        print(problem, file=sys.stderr)
    output = {"name": report.name}
    output.update(total)
    output["suites"] = suites
    json.dump(output, sys.stdout, indent=1, ensure_ascii=False)
    print()
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
