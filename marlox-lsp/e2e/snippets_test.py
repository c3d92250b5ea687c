#!/usr/bin/env python3
"""The editor setups of the editor server's page parse: JSON, TOML, Lua (through neovim's own
interpreter, where neovim is installed) and Emacs Lisp (balanced forms).
Usage: snippets_test.py docs/editor-server.md"""
import json
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib


def lua_error(code):
    with tempfile.NamedTemporaryFile("w", suffix=".lua") as script:
        script.write(code)
        script.flush()
        check = ("lua local ok, err = loadfile('%s') "
                 "if not ok then io.stderr:write(err) vim.cmd('cquit') end" % script.name)
        done = subprocess.run(["nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n",
                               "-c", check, "-c", "qall!"],
                              capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)
        return None if done.returncode == 0 else done.stderr or "loadfile failed"


def elisp_error(code):
    depth, at = 0, 0
    while at < len(code):
        c = code[at]
        if c == '"':
            at += 1
            while at < len(code) and code[at] != '"':
                at += 2 if code[at] == "\\" else 1
            if at >= len(code):
                return "an unterminated string"
        elif c == ";":
            newline = code.find("\n", at)
            at = len(code) if newline < 0 else newline
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth < 0:
                return "a `)` closes nothing"
        at += 1
    return None if depth == 0 else "unbalanced forms"


def main():
    page = open(sys.argv[1], encoding="utf-8").read()
    blocks = re.findall(r"```(\w+)\n(.*?)```", page, re.S)
    seen, failures = set(), []
    for language, code in blocks:
        seen.add(language)
        try:
            if language == "json":
                json.loads(code)
                error = None
            elif language == "toml":
                tomllib.loads(code)
                error = None
            elif language == "lua":
                error = lua_error(code) if shutil.which("nvim") else None
            elif language == "elisp":
                error = elisp_error(code)
            else:
                continue
        except ValueError as problem:
            error = str(problem)
        if error:
            failures.append("%s snippet: %s" % (language, error))
    missing = {"json", "toml", "lua", "elisp"} - seen
    if missing:
        failures.append("no snippet for " + ", ".join(sorted(missing)))
    for failure in failures:
        print(failure, file=sys.stderr)
    print("%d passed, %d failed" % (len(blocks) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
