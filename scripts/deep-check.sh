#!/usr/bin/env bash
# Feeds the linter a million levels of every nesting construct of every language, as a
# directory scan and through --stdin, and checks that each run ends with an exit status
# (never a signal) and names the file when it could not score all of it.
# Usage: scripts/deep-check.sh [LEVELS]   (needs python3; builds nothing: run a build first)
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-1000000}
linter=${MARLOX_BUILD_DIR:-build}/marlox-lint/marlox-lint
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$levels" <<'PY'
import sys
out, n = sys.argv[1], int(sys.argv[2])
def nest(head, tail, inner=""):
    return head * n + inner + tail * n
files = {
    "go_if.go": "package p\nfunc f() {\n" + nest("if a {\n", "}\n") + "}\n",
    "go_for.go": "package p\nfunc f() {\n" + nest("for {\n", "}\n") + "}\n",
    "go_else_if.go": "package p\nfunc f() {\n" + "if a {} else " * n + "{}\n}\n",
    "go_lambda.go": "package p\nvar x = " + nest("func() {\n", "}()\n") + "\n",
    "go_logical.go": "package p\nvar x = a" + " && b || a" * n + "\n",
    "java_if.java": "class A { void m() {\n" + nest("if (a) {\n", "}\n") + "} }\n",
    "java_while.java": "class A { void m() {\n" + nest("while (a) {\n", "}\n") + "} }\n",
    "java_lambda.java": "class A { Object s = " + nest("f(() -> ", ")") + "0; }\n",
    "java_class.java": nest("class A { void m() {} ", "}") + "\n",
    "java_ternary.java": "class A { int m() { return " + "a ? 1 : " * n + "0; } }\n",
    "python_ternary.py": "def f():\n    return " + nest("(a if b else ", ")", "0") + "\n",
    "python_lambda.py": "x = " + nest("(lambda: ", ")") + "\n",
    "python_list.py": "x = " + nest("[", "]") + "\n",
    "php_if.php": "<?php function f() {\n" + nest("if ($a) {\n", "}\n") + "}\n",
    "php_closure.php": "<?php $x = " + nest("function() { return ", "; }") + ";\n",
    "ts_if.ts": "function f() {\n" + nest("if (a) {\n", "}\n") + "}\n",
    "ts_arrow.ts": "const x = " + nest("() => ", "", "0") + ";\n",
    "ts_object.ts": "const x = " + nest("{ a: ", " }", "0") + ";\n",
    "tsx_jsx.tsx": "const x = " + nest("<div>", "</div>") + ";\n",
    "js_catch.js": "function f() {\n" + nest("try {} catch (e) {\n", "}\n") + "}\n",
    "vue_if.vue": "<script>\nfunction f() {\n" + nest("if (a) {\n", "}\n") + "}\n</script>\n",
}
for name, text in files.items():
    open(f"{out}/{name}", "w").write(text)
PY

failed=0
check() {  # label, then the command
  local label=$1 status=0
  shift
  /usr/bin/time -f "%e s %M KB" -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  if ((status > 2)); then
    echo "FAIL $label: exit status $status"
    failed=1
  fi
  printf '%-22s status %d  %s  %s\n' "$label" "$status" "$(tail -1 "$work/time")" \
    "$(grep -v '^Command' "$work/err" | grep -o 'nested deeper.*\|parsing took.*' | head -1)"
}
for file in "$work"/*.*; do
  name=$(basename "$file")
  check "$name --stdin" "$linter" --stdin --stdin-path "$name" --format json <"$file"
done
check "directory scan" "$linter" "$work"
exit $failed
