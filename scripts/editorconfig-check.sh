#!/usr/bin/env bash
# Fails when a file of the project breaks a rule its .editorconfig section sets, and names
# the file, the line and the rule. The sections are resolved for each file by Debian's
# python3-editorconfig (installed by scripts/setup.sh), as editors resolve them; the rules
# checked are charset (utf-8), end_of_line (lf), insert_final_newline,
# trim_trailing_whitespace, indent_style (space: no tab in a line's indentation) and
# max_line_length (in characters). indent_size is left to clang-format and the editors: a
# continuation line is aligned, not indented by a multiple of it. Binary files (a NUL byte)
# are passed over. scripts/test.sh, and so CI, runs it before building.
# Usage: scripts/editorconfig-check.sh [FILE...]   (default: every tracked file)
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's interpreter, which has Debian's python3-editorconfig; a python3 earlier on PATH
# (a virtual environment, pyenv) may not.
python=/usr/bin/python3
if ! "$python" -c 'import editorconfig' 2>/dev/null; then
  echo "editorconfig-check: python3-editorconfig is missing; scripts/setup.sh installs it" >&2
  exit 2
fi

if (($#)); then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z)
else
  mapfile -d '' files < <(find . \( -name node_modules -o -name 'build*' -o -name 'bench-corpus*' \
    -o -name fuzz-corpus -o -name .git \) -prune -o -type f -print0)
fi

"$python" - "${files[@]}" <<'PY'
import os
import sys

import editorconfig


def problems(path, properties):
    """Yields (line, message) for each rule of `properties` that the file breaks."""
    with open(path, "rb") as file:
        data = file.read()
    if b"\0" in data:
        return
    charset = properties.get("charset")
    if charset in ("utf-8", "utf-8-bom"):
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as error:
            yield data[: error.start].count(b"\n") + 1, "not valid UTF-8 (charset = utf-8)"
            return
        if (charset == "utf-8") == text.startswith("\ufeff"):
            yield 1, "byte order mark does not match charset = " + charset
    else:
        text = data.decode("utf-8", errors="replace")
    if properties.get("insert_final_newline") == "true" and text and not text.endswith("\n"):
        yield text.count("\n") + 1, "no newline at the end of the file (insert_final_newline)"
    lines = text.split("\n")
    limit = properties.get("max_line_length", "off")
    limit = int(limit) if limit.isdigit() else None
    for number, line in enumerate(lines, start=1):
        yield from line_problems(number, line, properties, limit)


def line_problems(number, line, properties, limit):
    if properties.get("end_of_line") == "lf" and "\r" in line:
        yield number, "carriage return (end_of_line = lf)"
    body = line.rstrip("\r")
    if properties.get("trim_trailing_whitespace") == "true" and body != body.rstrip(" \t"):
        yield number, "trailing white space (trim_trailing_whitespace)"
    indentation = body[: len(body) - len(body.lstrip(" \t"))]
    if properties.get("indent_style") == "space" and "\t" in indentation:
        yield number, "tab in the indentation (indent_style = space)"
    if limit is not None and len(body) > limit:
        yield number, f"{len(body)} characters, over max_line_length = {limit}"


failures = 0
for path in sys.argv[1:]:
    if not os.path.isfile(path) or os.path.islink(path):
        continue
    properties = editorconfig.get_properties(os.path.abspath(path))
    for line, message in problems(path, properties):
        print(f"{path}:{line}: {message}", file=sys.stderr)
        failures += 1
if failures:
    print(f"editorconfig-check: {failures} problem(s); see .editorconfig", file=sys.stderr)
    sys.exit(1)
print(f"editorconfig-check: {len(sys.argv) - 1} files respect .editorconfig")
PY
