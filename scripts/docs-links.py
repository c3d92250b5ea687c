#!/usr/bin/env python3
"""Fails on a dead relative link in the documents: README.md, CONTRIBUTING.md and docs/*.md.

A link to a file must name one that exists inside the repository; a link with an anchor
(`page.md#section`, or `#section` in the same page) must name a heading of that page, as
GitHub makes anchors of headings. Links inside code (fenced blocks and `code spans`) and
links with a scheme (`https:`, `mailto:`) are not checked.

    scripts/docs-links.py              (from anywhere; exits with 1 on a dead link)
    scripts/docs-links.py --self-test  (checks the rule itself on known cases)
"""
import pathlib
import re
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

FENCE = re.compile(r"^\s*(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(?:.+?)\1", re.S)
LINK = re.compile(r"\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", re.M)
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def documents(root):
    pages = [root / "README.md", root / "CONTRIBUTING.md"]
    return [page for page in pages if page.exists()] + sorted((root / "docs").glob("*.md"))


def prose_lines(text):
    """The lines outside fenced code blocks, as (number, line); code lines become blank."""
    fence = None
    for number, line in enumerate(text.split("\n"), start=1):
        opened = FENCE.match(line)
        if fence is None and opened:
            fence = opened.group(1)
        elif fence is not None and opened and opened.group(1).startswith(fence):
            fence = None
        elif fence is None:
            yield number, line
            continue
        yield number, ""


def slug(heading):
    """The anchor GitHub gives a heading: its text without markup, in lower case, without
    punctuation but `-` and `_`, blanks turned into `-`."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.lower().replace("`", "")
    text = "".join(c for c in text if c.isalnum() or c in "-_ ")
    return text.replace(" ", "-")


def anchors(text):
    found, seen = set(), {}
    for _, line in prose_lines(text):
        heading = HEADING.match(line)
        if not heading:
            continue
        base = slug(heading.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def links(text):
    """Every link target in the prose, as (line number, target)."""
    prose = "\n".join(line for _, line in prose_lines(text))
    prose = CODE_SPAN.sub(lambda span: re.sub(r"[^\n]", " ", span.group(0)), prose)
    for pattern in (LINK, DEFINITION):
        for match in pattern.finditer(prose):
            yield prose.count("\n", 0, match.start()) + 1, match.group(1)


def dead_links(root, page):
    text = page.read_text(encoding="utf-8")
    where = page.relative_to(root)
    for line, target in links(text):
        if not target or SCHEME.match(target):
            continue
        path, _, anchor = target.partition("#")
        linked = (page.parent / path).resolve() if path else page
        if not linked.is_relative_to(root.resolve()):
            yield f"{where}:{line}: {target} leads out of the repository"
        elif not linked.exists():
            yield f"{where}:{line}: {target}: no such file"
        elif anchor and linked.suffix == ".md" and anchor not in anchors(
                linked.read_text(encoding="utf-8")):
            yield f"{where}:{line}: {target}: {linked.name} has no heading with that anchor"


def check(root):
    pages = documents(root)
    dead = [problem for page in pages for problem in dead_links(root, page)]
    for problem in dead:
        print(problem, file=sys.stderr)
    return pages, dead


def main():
    pages, dead = check(ROOT)
    print(f"docs-links: {'%d dead link(s)' % len(dead) if dead else 'clean'} "
          f"({len(pages)} pages)")
    return 1 if dead else 0


def self_test():
    wrong = []
    slugs = [
        ("text (default)", "text-default"),
        ("pre-commit and GitHub Actions", "pre-commit-and-github-actions"),
        ("`--explain` and `kind`", "--explain-and-kind"),
        ("Limits on what a run reads", "limits-on-what-a-run-reads"),
        ("See [the cache](cache.md)", "see-the-cache"),
        ("snake_case, too", "snake_case-too"),
    ]
    wrong += [f"slug({text!r}) is {slug(text)!r}, not {want!r}" for text, want in slugs
              if slug(text) != want]
    page = ("# Page\n\n## Twice\n\n## Twice\n\n```sh\n# not a heading\n[x](#in-code)\n```\n"
            "[a](#twice-1) [b](#page) `[c](#in-span)` [d](other.md#there)\n"
            "[e](#nowhere) [f](missing.md) [g](other.md#nowhere)\n[h](../../outside.md)\n"
            "![i](picture.png) [j](https://example.com/#x)\n")
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch) / "repo"
        (root / "docs").mkdir(parents=True)
        (root / "docs" / "page.md").write_text(page, encoding="utf-8")
        (root / "docs" / "other.md").write_text("# Other\n\n### There\n", encoding="utf-8")
        (root / "docs" / "picture.png").write_bytes(b"")
        found = sorted(problem.split(": ", 1)[1] for problem in
                       dead_links(root, root / "docs" / "page.md"))
    expected = ["#nowhere: page.md has no heading with that anchor",
                "../../outside.md leads out of the repository",
                "missing.md: no such file",
                "other.md#nowhere: other.md has no heading with that anchor"]
    if found != expected:
        wrong.append(f"dead links found {found}, not {expected}")
    for problem in wrong:
        print(f"docs-links: {problem}", file=sys.stderr)
    print(f"docs-links: self-test {'failed' if wrong else 'passed'}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main())
