-- vorn-lsp for Neovim's built-in client (0.7 and later):
--   require("vorn").setup({ cmd = { "vorn-lsp" }, library_directory = "/usr/lib/vorn" })
-- Every buffer of file type lumo is attached to one server per directory.
local M = {}

function M.setup(options)
  options = options or {}
  local clients = {}
  vim.api.nvim_create_autocmd("FileType", {
    pattern = "lumo",
    callback = function(args)
      local root = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ":p:h")
      if not clients[root] then
        clients[root] = vim.lsp.start_client({
          name = "vorn-lsp",
          cmd = options.cmd or { "vorn-lsp" },
          root_dir = root,
          init_options = { vorn = { libraryDirectory = options.library_directory or "" } },
          on_attach = function(client, buffer)
            -- Ctrl+X Ctrl+O completes from the server.
            vim.bo[buffer].omnifunc = "v:lua.vim.lsp.omnifunc"
            if options.on_attach then options.on_attach(client, buffer) end
          end,
        })
      end
      if clients[root] then
        vim.lsp.buf_attach_client(args.buf, clients[root])
      end
    end,
  })
end

return M
