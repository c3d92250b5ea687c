#!/usr/bin/env bash
# Runs an editor server (the command given) through `initialize`, `shutdown` and `exit`,
# and prints its answers; exits with 1 unless it answered both requests and ended cleanly.
#   packaging/lsp-session.sh COMMAND...
set -euo pipefail
message=
for body in '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":null,"rootUri":null,"capabilities":{}}}' \
            '{"jsonrpc":"2.0","id":2,"method":"shutdown"}' '{"jsonrpc":"2.0","method":"exit"}'; do
  message+=$(printf 'Content-Length: %d\r\n\r\n%s' "${#body}" "$body")
done
answer=$(printf '%s' "$message" | "$@")
printf '%s\n' "$answer"
[[ $answer == *'"capabilities"'* && $answer == *'"id":2'* ]]
