#!/usr/bin/env python3
"""Checks a Checkstyle XML report against checkstyle.xsd beside this script with xmllint
(Debian's libxml2-utils), then prints its errors as JSON, one object per <error> with the
name of its file. Fails (status 1) when xmllint finds the report malformed or invalid.

    read_checkstyle.py REPORT.xml
"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "checkstyle.xsd")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    report = sys.argv[1]
    checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, report],
                             capture_output=True, text=True, check=False)
    if checked.returncode != 0:
        sys.stderr.write(checked.stderr)
        return 1
    root = ElementTree.parse(report).getroot()
    errors = []
    for file in root:
        for error in file:
            entry = {"file": file.get("name"), "element": error.tag}
            entry.update(error.attrib)
            errors.append(entry)
    json.dump({"version": root.get("version"), "errors": errors}, sys.stdout, indent=1,
              ensure_ascii=False)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
