-- Neovim's built-in language client, set up as the guide tells, against vorn-lsp:
-- a file whose sub-object does not compile, and the example project, which does.
-- Reads back diagnostics, document symbols, hover, go to definition, references,
-- document highlight, rename, signature help, workspace symbols, completion and
-- the incremental changes Neovim sends as the buffer is edited.
local lsp_program = os.getenv("VORN_LSP")
local work = os.getenv("VORN_WORK")
local library = os.getenv("VORN_LIBRARY")
local timeout = 10000
local failures = 0

local function expect(condition, text)
  if not condition then
    failures = failures + 1
    print("FAILED: " .. text)
  end
end

-- Which files the server has published diagnostics for, by path.
local published = {}
local publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(err, result, ctx, config)
  published[vim.uri_to_fname(result.uri)] = true
  return publish(err, result, ctx, config)
end

local function open(name)
  vim.cmd("edit " .. work .. "/" .. name)
  local buffer = vim.api.nvim_get_current_buf()
  expect(vim.wait(timeout, function() return #vim.lsp.buf_get_clients(buffer) > 0 end), name .. ": no client attached")
  return buffer
end

local function request(buffer, method, params)
  local client = vim.lsp.buf_get_clients(buffer)[1] or select(2, next(vim.lsp.buf_get_clients(buffer)))
  local answer = client and client.request_sync(method, params, timeout, buffer)
  expect(answer and not answer.err, method .. " failed: " .. vim.inspect(answer))
  return answer and answer.result
end

local function at(buffer, line, character)
  return { textDocument = { uri = vim.uri_from_bufnr(buffer) }, position = { line = line, character = character } }
end

local function run()
  vim.cmd("filetype plugin on")
  require("vorn").setup({ cmd = { lsp_program }, library_directory = library })

  -- Top.lumo compiles, but its sub-object Broken.lumo has an error: it is shown there.
  local top = open("Top.lumo")
  expect(vim.bo.filetype == "lumo", "file type " .. vim.bo.filetype)
  local broken = work .. "/Broken.lumo"
  expect(vim.wait(timeout, function() return published[broken] end), "no diagnostics for Broken.lumo")
  local errors = vim.diagnostic.get(vim.uri_to_bufnr(vim.uri_from_fname(broken)))
  expect(#errors == 1 and errors[1].message == "Expected an expression term" and errors[1].lnum == 4
    and errors[1].col == 10, "Broken.lumo: " .. vim.inspect(errors))
  -- And at Top.lumo's OBJ line, pointing into the child (published on its own, maybe later).
  vim.wait(timeout, function() return #vim.diagnostic.get(top) > 0 end)
  local at_parent = vim.diagnostic.get(top)
  expect(#at_parent == 1 and at_parent[1].lnum == 2
    and at_parent[1].message == "Error in Broken.lumo: Expected an expression term", "Top.lumo: " .. vim.inspect(at_parent))

  -- The example compiles: published, and empty.
  local blinker = open("Blinker.lumo")
  expect(vim.wait(timeout, function() return published[work .. "/Blinker.lumo"] end), "no diagnostics for Blinker.lumo")
  expect(#vim.diagnostic.get(blinker) == 0, "Blinker.lumo: " .. vim.inspect(vim.diagnostic.get(blinker)))

  expect(vim.bo[blinker].omnifunc == "v:lua.vim.lsp.omnifunc", "omnifunc: " .. vim.bo[blinker].omnifunc)

  local symbols = request(blinker, "textDocument/documentSymbol", { textDocument = { uri = vim.uri_from_bufnr(blinker) } })
  local names = {}
  for _, symbol in ipairs(symbols or {}) do table.insert(names, symbol.name) end
  expect(table.concat(names, " ") == "led_pin blink_ms blinks led timing main", "symbols: " .. table.concat(names, " "))

  -- led.start on line 17: its signature and the documentation the .TXT carries.
  local hover = request(blinker, "textDocument/hover", at(blinker, 16, 7))
  local text = hover and hover.contents and hover.contents.value or ""
  expect(text:find("PUB start(led_pin)", 1, true) and text:find("Makes led_pin (32 to 63", 1, true), "hover: " .. text)
  hover = request(blinker, "textDocument/hover", at(blinker, 16, 13))
  text = hover and hover.contents and hover.contents.value or ""
  expect(text:find("CON led_pin = 56 ($38)", 1, true), "hover on led_pin: " .. text)

  -- References of blinks: its declaration and two uses; highlights the same.
  local references = request(blinker, "textDocument/references",
    vim.tbl_extend("force", at(blinker, 21, 5), { context = { includeDeclaration = true } }))
  expect(references and #references == 3, "references: " .. vim.inspect(references))
  local highlights = request(blinker, "textDocument/documentHighlight", at(blinker, 21, 5))
  expect(highlights and #highlights == 3, "highlights: " .. vim.inspect(highlights))

  -- Signature help inside timing.pause_ms( on line 21.
  local help = request(blinker, "textDocument/signatureHelp", at(blinker, 20, 20))
  local label = help and help.signatures and help.signatures[1] and help.signatures[1].label or ""
  expect(label:find("pause_ms(", 1, true), "signature help: " .. vim.inspect(help))

  local found = request(blinker, "workspace/symbol", { query = "pause" })
  expect(found and #found >= 1 and found[1].name == "pause_ms", "workspace symbols: " .. vim.inspect(found))

  -- Completion after "led." offers Led's public methods.
  local completion = request(blinker, "textDocument/completion", at(blinker, 16, 6))
  local labels = {}
  for _, item in ipairs(completion and completion.items or {}) do table.insert(labels, item.label) end
  table.sort(labels)
  expect(table.concat(labels, " ") == "pattern start toggle", "completion: " .. table.concat(labels, " "))

  -- Rename blink_ms, applied by Neovim to the buffer.
  local edit = request(blinker, "textDocument/rename", vim.tbl_extend("force", at(blinker, 5, 3), { newName = "blink_time" }))
  if edit then vim.lsp.util.apply_workspace_edit(edit, "utf-16") end
  local lines = vim.api.nvim_buf_get_lines(blinker, 0, -1, false)
  expect(lines[6] == "  blink_time = 250" and lines[21]:find("pause_ms(blink_time)", 1, true), "rename: " .. vim.inspect({ lines[6], lines[21] }))

  -- An edit in the buffer reaches the server as an incremental change.
  vim.api.nvim_buf_set_text(blinker, 5, 15, 5, 18, { "300" })
  expect(vim.wait(timeout, function()
    local answer = request(blinker, "textDocument/hover", at(blinker, 5, 3))
    local value = answer and answer.contents and answer.contents.value or ""
    return value:find("blink_time = 300", 1, true) ~= nil
  end), "the change did not reach the server")

  -- Go to definition of led.start lands in Led.lumo on the method's name.
  local location = request(blinker, "textDocument/definition", at(blinker, 16, 7))
  if location and location.uri then
    vim.lsp.util.jump_to_location(location, "utf-16")
    expect(vim.fn.expand("%:t") == "Led.lumo", "definition opened " .. vim.fn.expand("%:t"))
    local cursor = vim.api.nvim_win_get_cursor(0)
    expect(cursor[1] == 5 and cursor[2] == 4, "definition at " .. vim.inspect(cursor))
  else
    expect(false, "definition: " .. vim.inspect(location))
  end
end

local ok, problem = pcall(run)
expect(ok, tostring(problem))
for _, client in pairs(vim.lsp.get_active_clients()) do client.stop() end
vim.wait(timeout, function() return #vim.lsp.get_active_clients() == 0 end)
print(failures == 0 and "all checks passed" or (failures .. " checks failed"))
vim.cmd(failures == 0 and "qall!" or "cquit!")
