// Tokenizes Lumo sources with the generated TextMate grammar through VS Code's own
// tokenizer libraries and checks the scope of every listed token.
//   node grammar_test.js GRAMMAR EXPECTED SOURCE_DIR
// EXPECTED lines: [FILE <tab>] LINE <tab> TEXT <tab> SCOPE <tab> VIM-GROUP; without a file
// column they refer to SOURCE_DIR itself, which is then a file.
const fs = require("fs");
const path = require("path");
const vsctm = require("vscode-textmate");
const { loadGrammar } = require("./load_grammar");

// Every line's tokens: [{start, end, scopes}].
function tokenize(grammar, text) {
  let stack = vsctm.INITIAL;
  return text.split(/\r?\n/).map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    return { line, tokens: result.tokens.map((t) => ({ start: t.startIndex, end: t.endIndex, scopes: t.scopes })) };
  });
}

function readExpectations(file) {
  return fs
    .readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line.trim() && !line.startsWith("#"))
    .map((line) => line.split("\t"));
}

async function main() {
  const [grammarPath, expectedPath, source] = process.argv.slice(2);
  const grammar = await loadGrammar(grammarPath);
  const tokenized = new Map();
  const linesOf = (file) => {
    if (!tokenized.has(file)) tokenized.set(file, tokenize(grammar, fs.readFileSync(file, "latin1")));
    return tokenized.get(file);
  };
  let failures = 0;
  let checked = 0;
  for (const fields of readExpectations(expectedPath)) {
    const [file, lineNumber, text, scope] = fields.length === 5 ? [path.join(source, fields[0]), ...fields.slice(1)] : [source, ...fields];
    const line = linesOf(file)[Number(lineNumber) - 1];
    const at = line ? line.line.indexOf(text) : -1;
    const token = at < 0 ? null : line.tokens.find((t) => t.start <= at && at < t.end);
    const innermost = token ? token.scopes[token.scopes.length - 1] : "(not found)";
    checked++;
    if (innermost !== scope) {
      failures++;
      console.log(`${path.basename(file)}:${lineNumber}: "${text}" is ${innermost}, expected ${scope}`);
    }
  }
  // No line may leave a scope open that the next line inherits by mistake: the last
  // line of each file ends at the top level.
  for (const [file, lines] of tokenized) {
    const last = lines[lines.length - 1];
    const open = last.tokens.length ? last.tokens[last.tokens.length - 1].scopes.length : 1;
    if (open > 1 && last.line !== "") {
      failures++;
      console.log(`${path.basename(file)}: the last line ends inside ${last.tokens[last.tokens.length - 1].scopes}`);
    }
  }
  console.log(`${checked} tokens checked, ${failures} wrong`);
  process.exit(failures || checked === 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
