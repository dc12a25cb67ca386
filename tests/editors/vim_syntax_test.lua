-- Highlights Lumo sources with the Vim syntax file in headless Neovim and checks the
-- syntax group of every listed token through synIDattr.
--   nvim --headless -u NONE -i NONE --cmd "set rtp^=VIMFILES" -c "luafile vim_syntax_test.lua"
-- Arguments come in the environment: VORN_EXPECTED, VORN_SOURCE (a file, or the
-- directory the expectations' first column names files of).
local expected_path = os.getenv("VORN_EXPECTED")
local source = os.getenv("VORN_SOURCE")
local failures, checked = 0, 0

vim.cmd("filetype plugin on")
vim.cmd("syntax on")

local function check(file, line_number, text, group)
  if vim.api.nvim_buf_get_name(0) ~= vim.fn.fnamemodify(file, ":p") then vim.cmd("edit " .. vim.fn.fnameescape(file)) end
  if vim.bo.filetype ~= "lumo" then
    failures = failures + 1
    print(file .. ": file type is '" .. vim.bo.filetype .. "', expected lumo")
    return
  end
  local line = vim.fn.getline(line_number)
  local at = string.find(line, text, 1, true)
  local name = at and vim.fn.synIDattr(vim.fn.synID(line_number, at, 1), "name") or "(not found)"
  checked = checked + 1
  if name ~= group then
    failures = failures + 1
    print(string.format("%s:%d: \"%s\" is %s, expected %s", vim.fn.fnamemodify(file, ":t"), line_number, text, name, group))
  end
end

local ok, problem = pcall(function()
  for line in io.lines(expected_path) do
    if line ~= "" and line:sub(1, 1) ~= "#" then
      local fields = vim.split(line, "\t", { plain = true })
      if #fields == 5 then
        check(source .. "/" .. fields[1], tonumber(fields[2]), fields[3], fields[5])
      else
        check(source, tonumber(fields[1]), fields[2], fields[4])
      end
    end
  end
end)
if not ok then
  failures = failures + 1
  print(problem)
end
print(string.format("%d tokens checked, %d wrong", checked, failures))
vim.cmd((failures == 0 and checked > 0) and "qall!" or "cquit!")
