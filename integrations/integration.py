"""What the integration checks share: the exit status of a skip, the failure of a check, a
Go function over the default threshold, the YAML blocks of the documents, and the runner
that gives each check a fresh scratch directory under $TMPDIR."""
import os
import re
import shutil
import tempfile
import textwrap

# The exit status that CTest counts as a skip (SKIP_RETURN_CODE in CMakeLists.txt).
SKIP = 77

# Scores 1 + 2 + 3 + 4 + 5 + 6 + 1 (the `&&`) = 22, over the default threshold of 15.
TANGLED_GO_FUNCTION = textwrap.dedent("""\
    func tangled(rows [][]int) int {
    \tfor _, row := range rows {
    \t\tif len(row) > 0 {
    \t\t\tfor len(row) > 0 {
    \t\t\t\tif row[0] > 1 {
    \t\t\t\t\tfor _, cell := range row {
    \t\t\t\t\t\tif cell > 0 && row[0] > 0 {
    \t\t\t\t\t\t\treturn cell
    \t\t\t\t\t\t}
    \t\t\t\t\t}
    \t\t\t\t}
    \t\t\t}
    \t\t}
    \t}
    \treturn 0
    }
    """)


class Failure(Exception):
    """A check that found the integration wrong; its text says how."""


def documented_yaml(source_dir):
    """The ```yaml blocks of README.md and of the pages of docs/, as (page, block) pairs in
    the order of the pages, the page relative to SOURCE_DIR."""
    docs = os.path.join(source_dir, "docs")
    pages = ["README.md"] + sorted(os.path.join("docs", name) for name in os.listdir(docs)
                                   if name.endswith(".md"))
    found = []
    for page in pages:
        with open(os.path.join(source_dir, page), encoding="utf-8") as file:
            text = file.read()
        found += [(page, block) for block in re.findall(r"^```yaml\n(.*?)^```", text, re.S | re.M)]
    return found


def run_checks(checks, prefix):
    """Runs each (name, check) in order, each given a new directory named PREFIX-XXXXXXXX
    under $TMPDIR that is removed afterwards; prints `ok: NAME` or `FAILED: NAME: why`.
    Returns the exit status: 1 when a check failed, else 0."""
    failed = False
    for name, check in checks:
        top = tempfile.mkdtemp(prefix=prefix + "-")
        try:
            check(top)
            print(f"ok: {name}")
        except Failure as failure:
            failed = True
            print(f"FAILED: {name}: {failure}")
        finally:
            shutil.rmtree(top)
    return 1 if failed else 0
