#!/usr/bin/env node
'use strict';
require('./launch.js').launch('marlox-lint-lsp', 'MARLOX_LINT_LSP_BINARY');
