#!/usr/bin/env python3
"""Writes seed corpora for the text fuzz targets from the string literals of the tests.

Usage: seed_texts.py SOURCE_DIR OUT

config and baseline take every literal of their tests; glob and ignore take the pattern and
the path of each table row, joined by the NUL byte their targets split at.
"""
import codecs
import hashlib
import pathlib
import re
import sys

LITERAL = r'(?:R"(?P<d{n}>[^(\s]*)\((?P<r{n}>.*?)\)(?P=d{n})"|"(?P<s{n}>(?:[^"\\\n]|\\.)*)")'


def literal(n):
    return LITERAL.format(n=n)


def value(match, n):
    raw = match.group(f"r{n}")
    if raw is not None:
        return raw.encode()
    return codecs.escape_decode(match.group(f"s{n}").encode())[0]


def literals(text):
    return [value(m, 0) for m in re.finditer(literal(0), text, re.S)]


def pairs(text):
    row = r"\{\s*" + literal(0) + r"\s*,\s*" + literal(1) + r"\s*,"
    return [value(m, 0) + b"\0" + value(m, 1) for m in re.finditer(row, text, re.S)]


def write(out, target, seeds):
    directory = out / target
    directory.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        (directory / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"seed_texts: {target}: {len(set(seeds))} seed(s)")


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

    def read(*names):
        return "\n".join((source / name).read_text(encoding="utf-8") for name in names)

    config = read("marlox-engine/config_test.cpp", "marlox-engine/workspace_test.cpp")
    write(out, "config", [s for s in literals(config) if s])
    baseline = read("marlox-engine/baseline_test.cpp", "marlox-lint/e2e/baseline_test.cpp")
    write(out, "baseline", [s for s in literals(baseline) if b"{" in s or b"[" in s])
    write(out, "glob", pairs(read("marlox-engine/glob_test.cpp")))
    walker = read("marlox-engine/walker_test.cpp")
    write(out, "ignore", pairs(walker) + [s for s in literals(walker) if b"\n" in s])
    messages = read("marlox-lsp/server_test.cpp", "marlox-lsp/framing_test.cpp")
    write(out, "lsp", [b"Content-Length: %d\r\n\r\n" % len(s) + s
                       for s in literals(messages) if s.startswith(b"{")]
          + [s for s in literals(messages) if b"Content-Length" in s])


if __name__ == "__main__":
    main()
