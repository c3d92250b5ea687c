#!/usr/bin/python3
"""Checks reports against the schemas beside this script, with Debian's python3-jsonschema.

    validate.py SCHEMA [--lines] [--unique-fingerprints] [--rule-ids] FILE...

Each FILE must be UTF-8 without a byte order mark and hold one JSON document (with
--lines: one document per line, every line ending with a line break) that SCHEMA accepts.
--unique-fingerprints: the documents' "fingerprint" members are unique (GitLab shows one
issue per fingerprint). --rule-ids: every issue's "ruleId" names one rule of the document's
"rules" (SonarQube refuses an issue without its rule). Prints every fault and exits 1 when
there is one; 2 when the check cannot run.
"""

import argparse
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing: run scripts/setup.sh", file=sys.stderr)
    sys.exit(2)


def read_documents(path, lines):
    """The file's documents, or raises ValueError with the fault."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise ValueError("starts with a byte order mark")
    text = data.decode("utf-8")  # UnicodeDecodeError is a ValueError
    if not lines:
        return [json.loads(text)]
    if text and not text.endswith("\n"):
        raise ValueError("the last line has no line break")
    return [json.loads(line) for line in text.split("\n")[:-1]]


def fingerprint_faults(documents):
    seen = set()
    for document in documents:
        for issue in document if isinstance(document, list) else [document]:
            fingerprint = issue.get("fingerprint") if isinstance(issue, dict) else None
            if fingerprint is None:
                continue
            if fingerprint in seen:
                yield f"fingerprint {fingerprint} is not unique"
            seen.add(fingerprint)


def members(document, key):
    """The objects of the array `key` of `document`; what the schema refuses is left out."""
    listed = document.get(key) if isinstance(document, dict) else None
    return [item for item in listed if isinstance(item, dict)] if isinstance(listed, list) else []


def rule_id_faults(documents):
    for document in documents:
        ids = [rule.get("id") for rule in members(document, "rules")]
        if len(ids) != len(set(ids)):
            yield "rule ids are not unique"
        for issue in members(document, "issues"):
            if issue.get("ruleId") not in ids:
                yield f"issue of rule {issue.get('ruleId')!r} has no such rule"


def faults_of(path, validator, options):
    try:
        documents = read_documents(path, options.lines)
    except ValueError as error:
        return [str(error)]
    faults = []
    for number, document in enumerate(documents, 1):
        for error in validator.iter_errors(document):
            where = "/".join(str(part) for part in error.absolute_path)
            line = f"line {number}: " if options.lines else ""
            faults.append(f"{line}at /{where}: {error.message}")
    if options.unique_fingerprints:
        faults.extend(fingerprint_faults(documents))
    if options.rule_ids:
        faults.extend(rule_id_faults(documents))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("schema")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--lines", action="store_true")
    parser.add_argument("--unique-fingerprints", action="store_true")
    parser.add_argument("--rule-ids", action="store_true")
    options = parser.parse_args()
    with open(options.schema, encoding="utf-8") as handle:
        schema = json.load(handle)
    kind = jsonschema.validators.validator_for(schema)
    kind.check_schema(schema)
    validator = kind(schema)
    failed = False
    for path in options.files:
        for fault in faults_of(path, validator, options):
            print(f"{path}: {fault}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
