-- Run by neovim_test.sh inside `nvim --headless -u NONE`; the neovim 0.7 API only.
local server = os.getenv('MARLOX_LSP_SERVER')
local file = os.getenv('MARLOX_LSP_FILE')

local function say(text) io.stdout:write(text .. '\n') end

local function wait_for(what, check)
  if not vim.wait(20000, check, 20) then error('timed out waiting for ' .. what) end
end

local function expect(got, want, what)
  if got ~= want then
    error(string.format('%s: got %s, want %s', what, vim.inspect(got), vim.inspect(want)))
  end
end

local function diagnostics(bufnr)
  return vim.diagnostic.get(bufnr, {})
end

local function run()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local bufnr = vim.api.nvim_get_current_buf()
  local client_id = vim.lsp.start_client({
    cmd = { server },
    root_dir = vim.fn.fnamemodify(file, ':h'),
    init_options = { debounce = 0 },
    flags = { debounce_text_changes = 0 },
  })
  assert(client_id, 'the server did not start')
  vim.lsp.buf_attach_client(bufnr, client_id)
  local client = vim.lsp.get_client_by_id(client_id)

  -- The breach, on the name `Busy` (byte columns after "/* é😀 */ func ").
  wait_for('diagnostics', function() return #diagnostics(bufnr) == 1 end)
  local d = diagnostics(bufnr)[1]
  expect(d.lnum, 5, 'line')
  expect(d.col, 18, 'column')
  expect(d.end_col, 22, 'end column')
  expect(d.message, 'cognitive complexity 6 is over the threshold 3', 'message')
  expect(d.severity, vim.diagnostic.severity.ERROR, 'severity')
  expect(d.source, 'marlox-lint', 'source')
  say('ok diagnostics')

  -- An edit: one more condition in the innermost if.
  vim.api.nvim_buf_set_text(bufnr, 8, 11, 8, 11, { ' && b > 1' })
  wait_for('the changed diagnostic', function()
    local now = diagnostics(bufnr)
    return #now == 1 and now[1].message == 'cognitive complexity 7 is over the threshold 3'
  end)
  say('ok edit')

  local doc = vim.lsp.util.make_text_document_params(bufnr)
  local lenses = client.request_sync('textDocument/codeLens', { textDocument = doc }, 10000, bufnr)
  assert(lenses and lenses.result, 'no code lenses: ' .. vim.inspect(lenses))
  expect(#lenses.result, 3, 'code lenses')
  expect(lenses.result[1].command.title, 'complexity 0', 'lens of Simple')
  expect(lenses.result[2].command.title, 'complexity 7 > 3', 'lens of Busy')
  expect(lenses.result[3].command.title,
    'extract lines 9-11 (the if at 9): this unit 3, new function 2', 'extraction lens')
  say('ok code lenses')

  local hover = client.request_sync('textDocument/hover',
    { textDocument = doc, position = { line = 5, character = 16 } }, 10000, bufnr)
  assert(hover and hover.result, 'no hover: ' .. vim.inspect(hover))
  local text = hover.result.contents.value
  assert(text:find('`Busy`: cognitive complexity 7 (threshold 3)', 1, true), text)
  assert(text:find('+3  p.go:9:4   if (nesting 2)', 1, true), text)
  assert(text:find('+1  p.go:9:13  && sequence', 1, true), text)
  assert(text:find('extract lines 9-11 (the if at 9): this unit 3, new function 2', 1, true), text)
  say('ok hover')

  local actions = client.request_sync('textDocument/codeAction', {
    textDocument = doc,
    range = { start = { line = 5, character = 15 }, ['end'] = { line = 5, character = 15 } },
    context = { diagnostics = {} },
  }, 10000, bufnr)
  assert(actions and actions.result and #actions.result == 1, 'no action: ' .. vim.inspect(actions))
  vim.lsp.util.apply_workspace_edit(actions.result[1].edit, client.offset_encoding)
  expect(vim.api.nvim_buf_get_lines(bufnr, 5, 6, false)[1],
    '// marlox-lint-ignore: explain why this has to stay complex', 'inserted marker')
  wait_for('the diagnostic to go', function() return #diagnostics(bufnr) == 0 end)
  say('ok code action')

  client.stop()
  vim.wait(5000, function() return client.is_stopped() end, 20)
end

local ok, err = pcall(run)
if ok then
  say('neovim end-to-end: all passed')
  vim.cmd('qall!')
else
  io.stderr:write('neovim end-to-end failed: ' .. tostring(err) .. '\n')
  vim.cmd('cquit 1')
end
