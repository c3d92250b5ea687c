#!/usr/bin/env bash
# End-to-end: neovim's built-in LSP client drives marlox-lint-lsp over a scratch workspace.
# Usage: neovim_test.sh SERVER_BINARY. Exits 77 (skipped) where neovim is not installed.
set -euo pipefail
server=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null; then
  echo "neovim is not installed (scripts/setup.sh installs it): skipping"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-lsp-nvim-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
printf 'threshold = 3\n' >"$scratch/marlox-lint.toml"
cat >"$scratch/p.go" <<'GO'
package p

func Simple() int { return 1 }

// h€llo
/* é😀 */ func Busy(a, b int) int {
	if a > 0 {
		for b > 0 {
			if a > b {
				b--
			}
		}
	}
	return b
}
GO
export MARLOX_LSP_SERVER=$server MARLOX_LSP_FILE=$scratch/p.go
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
export XDG_CACHE_HOME=$scratch/cache NVIM_LOG_FILE=$scratch/nvim.log
timeout 90 nvim --headless -u NONE -i NONE -n -c "luafile $here/neovim_test.lua" </dev/null
