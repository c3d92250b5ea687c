#!/usr/bin/env node
'use strict';
require('./launch.js').launch('marlox-lint', 'MARLOX_LINT_BINARY');
