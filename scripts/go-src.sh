#!/usr/bin/env bash
# Makes sure the Go 1.19 standard library sources (Debian's golang-1.19-src) are
# installed, and prints their directory: the real, large tree that the demo and the
# benchmark run on.
set -euo pipefail
go_src=/usr/share/go-1.19/src
if ! [ -d "$go_src" ]; then
  echo "installing golang-1.19-src" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq golang-1.19-src >/dev/null
fi
echo "$go_src"
