// Starts vorn-lsp for Lumo documents and passes the vorn.* settings on to it.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function activate() {
  const settings = vscode.workspace.getConfiguration("vorn");
  client = new LanguageClient(
    "vorn-lsp",
    "Vorn language server",
    { command: settings.get("serverPath") || "vorn-lsp" },
    {
      documentSelector: [
        { scheme: "file", language: "lumo" },
        { scheme: "untitled", language: "lumo" },
      ],
      initializationOptions: { vorn: { libraryDirectory: settings.get("libraryDirectory") } },
      // Changes of the settings reach the server as workspace/didChangeConfiguration.
      synchronize: { configurationSection: "vorn" },
    },
  );
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
