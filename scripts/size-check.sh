#!/usr/bin/env bash
# Measures time and peak memory of the linter on large inputs, each at full and at half
# size, so that growth can be seen to be linear: a large source file, a single long line,
# a directory of many files and a long .gitignore.
#
#   scripts/size-check.sh [SCALE]   (SCALE 1 = 100 MB, 20 MB line, 200,000 files,
#                                    100,000 ignore lines; MARLOX_BIN picks the binary)
set -euo pipefail
cd "$(dirname "$0")/.."
scale=${1:-1}
bin=${MARLOX_BIN:-$PWD/build-release/marlox-lint/marlox-lint}
[[ -x $bin ]] || { echo "no binary at $bin; build with MARLOX_BUILD_DIR=build-release MARLOX_BUILD_TYPE=Release scripts/build.sh" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Go functions of five nested ifs each, about 130 bytes apiece, up to `bytes` bytes.
big_source() {
  python3 - "$1" <<'EOF'
import sys
limit = int(sys.argv[1])
out = sys.stdout
out.write("package p\n")
written, n = 10, 0
while written < limit:
    f = "\nfunc f%d(x int) int {\n\tif x > 1 {\n\t\tif x > 2 {\n\t\t\tx++\n\t\t} else if x > 3 {\n\t\t\tx--\n\t\t}\n\t}\n\treturn x\n}\n" % n
    out.write(f)
    written += len(f)
    n += 1
EOF
}

# One line of `bytes` bytes: a slice literal of numbers.
long_line() {
  python3 - "$1" <<'EOF'
import sys
limit = int(sys.argv[1])
parts, size = ["package p; var x = []int{"], 26
n = 0
while size < limit:
    t = "%d, " % n
    parts.append(t)
    size += len(t)
    n += 1
parts.append("0}\n")
sys.stdout.write("".join(parts))
EOF
}

many_files() {
  local dir=$1 count=$2
  python3 - "$dir" "$count" <<'EOF'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for d in range((count + 999) // 1000):
    os.makedirs(os.path.join(root, "d%03d" % d), exist_ok=True)
for i in range(count):
    with open(os.path.join(root, "d%03d" % (i // 1000), "f%d.go" % i), "w") as f:
        f.write("package p\n\nfunc f%d(x int) int {\n\tif x > 1 {\n\t\treturn 1\n\t}\n\treturn x\n}\n" % i)
EOF
}

# A repository whose .gitignore holds `lines` patterns of several kinds, over 2,000 files.
long_gitignore() {
  local dir=$1 lines=$2
  mkdir -p "$dir/.git"
  many_files "$dir" 2000
  python3 - "$dir/.gitignore" "$lines" <<'EOF'
import sys
path, lines = sys.argv[1], int(sys.argv[2])
kinds = ["d%03d/f%d.go", "*.tmp%d%d", "**/build%d/x%d/**", "/gen%d/[a-c]%d*.go", "!keep%d/%d.go"]
with open(path, "w") as f:
    for i in range(lines):
        f.write(kinds[i % len(kinds)] % (i % 1000, i) + "\n")
EOF
}

# Wall and CPU seconds (the CPU time is the steadier figure on a shared machine), peak
# memory, exit status and the first message.
measure() {
  local label=$1 status seconds user system kib
  shift
  status=0
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$bin" --allow-no-files "$@" >/dev/null \
    2>"$work/err" || status=$?
  read -r seconds user system kib <"$work/time"
  printf '%-36s %7s s wall %7.2f s CPU %6d MiB  exit %d  %s\n' "$label" "$seconds" \
    "$(echo "$user + $system" | bc)" $((kib / 1024)) "$status" \
    "$(grep -v 'over the threshold' "$work/err" | grep -m1 . || true)"
}

for part in 2 1; do
  name=$([[ $part == 1 ]] && echo full || echo half)
  mb=$((100 * 1000000 * scale / part))
  big_source "$mb" >"$work/big.go"
  measure "source file $((mb / 1000000)) MB ($name)" "$work/big.go"
  rm "$work/big.go"

  mb=$((20 * 1000000 * scale / part))
  long_line "$mb" >"$work/line.go"
  measure "single line $((mb / 1000000)) MB ($name)" "$work/line.go"
  rm "$work/line.go"

  count=$((200000 * scale / part))
  many_files "$work/many" "$count"
  measure "directory of $count files ($name)" "$work/many"
  rm -rf "$work/many"

  lines=$((100000 * scale / part))
  long_gitignore "$work/repo" "$lines"
  measure ".gitignore of $lines lines ($name)" "$work/repo"
  rm -rf "$work/repo"
done
