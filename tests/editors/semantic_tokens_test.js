// The TextMate grammar and vorn-lsp's semantic tokens agree on a file of every
// construct: each token that the grammar gives a scope gets the semantic type of
// that scope's group from the server, and the server colours nothing that the
// grammar colours otherwise.
//   node semantic_tokens_test.js GRAMMAR VORN_LSP SOURCE
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const vsctm = require("vscode-textmate");
const { loadGrammar } = require("./load_grammar");

// The grammar's groups and the semantic type each stands for.
const kGroups = [
  ["comment.", "comment"],
  ["string.", "string"],
  ["constant.numeric.", "number"],
  ["constant.language.", "enumMember"],
  ["keyword.operator.", "operator"],
  ["keyword.", "keyword"],
  ["storage.type.", "type"],
  ["support.function.", "function"],
  ["variable.language.", "variable"],
];

function groupOf(scope) {
  const group = kGroups.find(([prefix]) => scope.startsWith(prefix));
  return group ? group[1] : null;
}

// A client of the protocol on the server's pipes.
function startServer(program) {
  const server = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
  let buffer = Buffer.alloc(0);
  const waiting = new Map();
  server.stdout.on("data", (data) => {
    buffer = Buffer.concat([buffer, data]);
    for (;;) {
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) return;
      const message = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString());
      buffer = buffer.subarray(end + 4 + length);
      if (message.id !== undefined && waiting.has(message.id)) waiting.get(message.id)(message);
    }
  });
  let id = 0;
  const send = (message) => {
    const body = Buffer.from(JSON.stringify({ jsonrpc: "2.0", ...message }));
    server.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    server.stdin.write(body);
  };
  return {
    request: (method, params) =>
      new Promise((resolve) => {
        waiting.set(++id, resolve);
        send({ id, method, params });
      }),
    notify: (method, params) => send({ method, params }),
    stop: () => server.kill(),
  };
}

async function main() {
  const [grammarPath, program, source] = process.argv.slice(2);
  const grammar = await loadGrammar(grammarPath);
  const text = fs.readFileSync(source, "latin1");
  const lines = text.split(/\r?\n/);

  const server = startServer(program);
  const init = await server.request("initialize", { capabilities: {} });
  const legend = init.result.capabilities.semanticTokensProvider.legend;
  server.notify("initialized", {});
  const uri = "file://" + path.resolve(source);
  server.notify("textDocument/didOpen", { textDocument: { uri, languageId: "lumo", version: 1, text } });
  const answer = await server.request("textDocument/semanticTokens/full", { textDocument: { uri } });
  server.stop();

  // The server's tokens by line: [{start, end, type}].
  const semantic = lines.map(() => []);
  let line = 0, character = 0;
  const data = answer.result.data;
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    character = data[i] === 0 ? character + data[i + 1] : data[i + 1];
    semantic[line].push({ start: character, end: character + data[i + 2], type: legend.tokenTypes[data[i + 3]] });
  }

  let failures = 0, checked = 0;
  let stack = vsctm.INITIAL;
  lines.forEach((lineText, number) => {
    const result = grammar.tokenizeLine(lineText, stack);
    stack = result.ruleStack;
    for (const token of result.tokens) {
      const word = lineText.slice(token.startIndex, token.endIndex);
      if (!word.trim()) continue;
      const group = groupOf(token.scopes[token.scopes.length - 1]);
      const cover = semantic[number].find((s) => s.start <= token.startIndex && token.startIndex < s.end);
      if (!group) {
        // Names the grammar leaves plain are the server's to colour; its groups not.
        if (cover && kGroups.some(([, type]) => type === cover.type) && !["variable", "function"].includes(cover.type)) {
          failures++;
          console.log(`${number + 1}: "${word}" has no scope but the server calls it ${cover.type}`);
        }
        continue;
      }
      checked++;
      if (!cover || cover.type !== group) {
        failures++;
        console.log(`${number + 1}: "${word}" is ${token.scopes[token.scopes.length - 1]}, the server says ${cover ? cover.type : "nothing"}`);
      }
    }
  });
  console.log(`${checked} tokens checked, ${failures} disagree`);
  process.exit(failures || checked === 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
