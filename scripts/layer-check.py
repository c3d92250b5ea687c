#!/usr/bin/env python3
"""Fails on an include that points up a layer.

The layers, from the bottom: each folder may include its own headers and those of the
layers below it. Inside a layer, a folder includes another only along an edge named here.
Tests may also include the languages, to score real code.

    scripts/layer-check.py            (from anywhere; exits with 1 on a violation)
    scripts/layer-check.py --self-test  (checks the rule itself on known cases)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Bottom first: the layer's name and the patterns of its folders.
LAYERS = [
    ("base", ["marlox-base"]),
    ("scoring core", ["marlox-core"]),
    ("languages", ["marlox-lang-*"]),
    ("analysis", ["marlox-cache", "marlox-engine"]),
    ("reports", ["marlox-report"]),
    ("front ends", ["marlox-lint", "marlox-lsp"]),
    ("tools", ["marlox-docs", "fuzz"]),
]

# Includes inside one layer: (folder, the folder it may include).
SAME_LAYER = {
    ("marlox-engine", "marlox-cache"),  # the scan keeps its results in the cache
    ("marlox-lang-vue", "marlox-lang-ts"),  # a component's script blocks are TypeScript
    ("marlox-docs", "marlox-lint"),  # the manual is made from the command line's options
    ("fuzz", "marlox-lsp"),  # the editor server's messages are fuzzed
}

TEST_NAME = re.compile(r"(_test\.cpp|_testing\.h|_for_test\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((marlox-[a-z-]+|fuzz)/[^"]+)"', re.MULTILINE)


def layer_of(folder):
    for index, (_, patterns) in enumerate(LAYERS):
        if any(pathlib.PurePath(folder).match(pattern) for pattern in patterns):
            return index
    return None


def is_test(path):
    relative = path.relative_to(ROOT).parts
    return bool(TEST_NAME.search(path.name)) or "e2e" in relative or "bench" in relative


def allowed(source, target, test):
    if source == target:
        return True
    source_layer, target_layer = layer_of(source), layer_of(target)
    if target_layer is None:
        return False
    if target_layer < source_layer or (source, target) in SAME_LAYER:
        return True
    return test and LAYERS[target_layer][0] == "languages"


def main():
    violations = []
    folders = [entry for entry in ROOT.iterdir() if entry.is_dir() and layer_of(entry.name) is not None]
    for path in sorted(path for folder in folders for path in folder.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".in"):
            continue
        folder = path.relative_to(ROOT).parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(2)
            if not allowed(folder, target, is_test(path)):
                line = text.count("\n", 0, match.start()) + 1
                violations.append(f"{path.relative_to(ROOT)}:{line}: includes {match.group(1)}, "
                                  f"which is not below the {LAYERS[layer_of(folder)][0]} layer")
    for violation in violations:
        print(violation, file=sys.stderr)
    layers = " < ".join(name for name, _ in LAYERS)
    print(f"layer-check: {'%d violation(s)' % len(violations) if violations else 'clean'} ({layers})")
    return 1 if violations else 0


def self_test():
    cases = [
        ("marlox-core", "marlox-base", False, True),
        ("marlox-base", "marlox-core", False, False),  # up a layer
        ("marlox-cache", "marlox-engine", False, False),  # against the edge
        ("marlox-engine", "marlox-cache", False, True),
        ("marlox-lang-go", "marlox-lang-ts", False, False),  # no edge between languages
        ("marlox-lang-vue", "marlox-lang-ts", False, True),
        ("marlox-report", "marlox-lint", False, False),
        ("marlox-lsp", "marlox-lint", False, False),  # front ends stand side by side
        ("marlox-core", "marlox-lang-go", True, True),  # a test scores real Go code
        ("marlox-core", "marlox-lang-go", False, False),
        ("marlox-core", "marlox-engine", True, False),
    ]
    wrong = [case for case in cases if allowed(*case[:3]) != case[3]]
    for case in wrong:
        print(f"layer-check: wrong answer for {case}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main())
