// Each feature of vorn-lsp through its protocol, with the program on pipes as an
// editor runs it: a project of a top file, a child with its source, and a
// library object known only by its .obj and .TXT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/lsp/server_process.h"
#include "tools/vorn-lsp/server.h"

namespace {

namespace fs = std::filesystem;
using lsp_test::Message;
using lsp_test::Request;
using lsp_test::ServerProcess;
using nlohmann::json;

constexpr char kTop[] =
    "CON\n"
    "  RATE = 1.5e3\n"
    "  LIMIT = 10\n"
    "OBJ\n"
    "  kid : \"Kid\"\n"
    "  lib : \"Lib\"\n"
    "PUB main | total\n"
    "  total := kid.twice(LIMIT)\n"
    "  total += lib#SCALE + lib.triple(2)\n"
    "  total := helper(total, 2)\n"
    "PRI helper(a, b) : r\n"
    "'' Private helper's notes.\n"
    "  r := a + b\n"
    "DAT\n"
    "table   long 1, 2\n"
    ":loop   jmp #:loop\n";

constexpr char kKid[] =
    "PUB twice(x) : y\n"
    "'' Doubles x.\n"
    "  y := x * 2\n"
    "{{\n"
    "  Notes on\n"
    "  two lines.\n"
    "}}\n";

// Exists as source only until SetUp has compiled it. The names SCALE and triple and the note on
// the method must therefore reach the server through what the compiler wrote.
constexpr char kLib[] =
    "CON\n"
    "  SCALE = 3\n"
    "PUB triple(n) : r\n"
    "'' Triples n.\n"
    "  r := n * 3\n";

// Every test gets its own folder and its own server process. Requests go through Ask, which
// matches answers by id and gathers diagnostics on the way; tests that need a message Ask would
// drop read it from the server directly.
class FeaturesTest : public ::testing::Test {
 protected:
  // The files are written and the library compiled before the first message, because initialize
  // already names the library folder and opening the top file makes the server look for the child
  // and the library.
  void SetUp() override {
    // A folder with a letter beyond ASCII, which paths in hovers keep as it is.
    std::string pattern = (fs::temp_directory_path() / "vorn-lsp-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the string's
    // writable buffer.
    root_ = fs::path(mkdtemp(pattern.data()));
    // The literal is split because a hex escape takes every hex digit that follows: the "f" of
    // "fung" would otherwise be read as part of \xBC. The two bytes are the UTF-8 form of one
    // letter.
    project_ = root_ / "Pr\xC3\xBC" "fung";
    fs::create_directories(project_);
    fs::create_directories(root_ / "lib");
    Write(project_ / "Top.lumo", kTop);
    Write(project_ / "Kid.lumo", kKid);
    Write(root_ / "lib" / "Lib.lumo", kLib);
    // The paths are quoted for the shell, and the compiler's output is discarded; only its exit
    // code counts.
    std::string compile = std::string(VORNC_PATH) + " '" + (root_ / "lib" / "Lib.lumo").string() + "' > /dev/null";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    fs::remove(root_ / "lib" / "Lib.lumo");
    ASSERT_TRUE(fs::exists(root_ / "lib" / "Lib.obj"));

    // The client declares that it accepts registrations for watched files, without which the
    // server may not ask for them.
    server_.Send(Request(1, "initialize",
                         {{"initializationOptions", {{"vorn", {{"libraryDirectory", (root_ / "lib").string()}}}}},
                          {"capabilities",
                           {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}}));
    // The reply is kept because tests read the offered capabilities and the token legend from it.
    initialize_ = server_.Next("");
    server_.Send(Message("initialized", json::object()));
    // Only the top file is opened. The child is read from disk unless a test opens it too.
    Open("Top.lumo", kTop);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Uses the server's own conversion, so that the folder's letter beyond ASCII is written the same
  // way on both sides and the addresses compare equal.
  std::string Uri(const std::string& name) const { return lsp::PathToUri((project_ / name).string()); }
  void Open(const std::string& name, const std::string& text) {
    server_.Send(Message("textDocument/didOpen", {{"textDocument",
                                                   {{"uri", Uri(name)}, {"languageId", "lumo"}, {"version", 1},
                                                    {"text", text}}}}));
  }
  // Sends the request under the next id and reads until the answer with that id arrives.
  // Diagnostics met on the way replace the earlier ones of their file; other messages are dropped.
  // The result is null when the server sends nothing more.
  json Ask(const std::string& method, json params) {
    server_.Send(Request(++id_, method, params));
    for (json message = server_.Next(); !message.is_null(); message = server_.Next()) {
      if (message.value("method", "") == "textDocument/publishDiagnostics")
        diagnostics_[message["params"]["uri"]] = message["params"]["diagnostics"];
      else if (message.contains("id") && message["id"] == id_)
        return message;
    }
    return nullptr;
  }
  // Adds document and position to the parameters a method needs beyond them, such as newName or
  // context.
  json At(const std::string& name, int line, int character, json more = json::object()) {
    more["textDocument"] = {{"uri", Uri(name)}};
    more["position"] = {{"line", line}, {"character", character}};
    return more;
  }
  // No hover gives an empty string, in which a search for an expected part fails without an
  // exception.
  std::string HoverAt(int line, int character) {
    json answer = Ask("textDocument/hover", At("Top.lumo", line, character));
    return answer["result"].is_null() ? "" : answer["result"]["contents"]["value"].get<std::string>();
  }
  // The published diagnostics of a file after the server has compiled what waits.
  json DiagnosticsOf(const std::string& name) {
    // The query matches nothing and serves as a barrier: diagnostics sent before its answer have
    // been stored by Ask when it returns. A file without any published yields null, which counts
    // as empty.
    Ask("workspace/symbol", {{"query", "nothing-is-called-so"}});
    return diagnostics_[Uri(name)];
  }

  fs::path root_, project_;
  ServerProcess server_{VORN_LSP_PATH};
  json initialize_;
  // Id 1 belongs to initialize, and Ask increments before sending, so its first request is 2.
  int id_ = 1;
  std::map<std::string, json> diagnostics_;
};

TEST_F(FeaturesTest, TheServerOffersWhatItAnswers) {
  const json& capabilities = initialize_["result"]["capabilities"];
  for (const char* provider : {"referencesProvider", "renameProvider", "workspaceSymbolProvider",
                               "signatureHelpProvider", "semanticTokensProvider", "foldingRangeProvider",
                               "documentHighlightProvider"})
    EXPECT_TRUE(capabilities.contains(provider)) << provider;
  // 2 is the protocol's value for incremental changes, which the test of partial edits relies on.
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
  // Asked to watch the project's files, as the client allowed.
  json registration = server_.Next("client/registerCapability");
  // Read directly from the server, since Ask would skip this request as a message that is not its
  // answer.
  EXPECT_EQ(registration["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
}

TEST_F(FeaturesTest, HoversComeFromTheCompilersRecords) {
  struct Case {
    int line, character;
    std::vector<std::string> parts;
  };
  // Only parts of the hover are compared, so its layout may change. RATE shows its value and its
  // bits: 1.5e3 is 1500.0, as a single-precision float $44BB8000. In the last case character 8 is
  // just behind the "a" at 7, so the end of a name still belongs to it.
  for (const Case& c : {
           Case{1, 3, {"CON RATE = 1500.0 ($44BB8000)"}},
           Case{9, 12, {"PRI helper(a, b) : r", "Private helper's notes."}},
           Case{7, 17, {"PUB twice(x) : y", "Doubles x.", "From " + (project_ / "Kid.lumo").string()}},
           Case{8, 17, {"CON SCALE = 3 ($3)"}},
           Case{8, 28, {"PUB triple(n) : r", "Triples n."}},
           Case{4, 3, {"OBJ kid : \"Kid\"", "File: " + (project_ / "Kid.lumo").string()}},
           Case{15, 15, {"DAT :loop   jmp #:loop"}},
           Case{12, 8, {"(parameter) a"}},
       }) {
    std::string hover = HoverAt(c.line, c.character);
    for (const std::string& part : c.parts)
      EXPECT_NE(hover.find(part), std::string::npos) << c.line << ":" << c.character << " " << hover;
  }
  // No params at all: a plain error, not the JSON library's.
  server_.Send(Request(50, "textDocument/hover", nullptr));
  json answer = server_.Next("");
  // -32602 is JSON-RPC's code for invalid parameters.
  EXPECT_EQ(answer["error"]["code"], -32602);
  EXPECT_EQ(answer["error"]["message"].get<std::string>().find("json"), std::string::npos) << answer.dump();
}

TEST_F(FeaturesTest, DefinitionsReferencesAndHighlights) {
  // Shortens a location to file, line and character, such as "Kid.lumo:0:4", without the temporary
  // folder.
  auto where = [&](const json& location) {
    std::string uri = location["uri"];
    return uri.substr(uri.rfind('/') + 1) + ":" + std::to_string(location["range"]["start"]["line"].get<int>()) +
           ":" + std::to_string(location["range"]["start"]["character"].get<int>());
  };
  EXPECT_EQ(where(Ask("textDocument/definition", At("Top.lumo", 7, 17))["result"]), "Kid.lumo:0:4");
  // The label's position is that of its name, character 1, behind the colon.
  EXPECT_EQ(where(Ask("textDocument/definition", At("Top.lumo", 15, 15))["result"]), "Top.lumo:15:1");
  EXPECT_TRUE(Ask("textDocument/definition", At("Top.lumo", 8, 28))["result"].is_null());  // no source

  Open("Kid.lumo", kKid);
  // Asked from the child, the answer must also include the use in its parent.
  json references = Ask("textDocument/references", At("Kid.lumo", 0, 5, {{"context", {{"includeDeclaration", true}}}}));
  std::vector<std::string> places;
  for (const json& location : references["result"]) places.push_back(where(location));
  // Sorted because the protocol promises no order.
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<std::string>{"Kid.lumo:0:4", "Top.lumo:7:15"}));

  json highlights = Ask("textDocument/documentHighlight", At("Top.lumo", 6, 12));
  EXPECT_EQ(highlights["result"].size(), 5u) << highlights.dump();
}

TEST_F(FeaturesTest, RenameChangesEveryUseOrRefuses) {
  json renamed = Ask("textDocument/rename", At("Top.lumo", 9, 12, {{"newName", "assist"}}));
  json edits = renamed["result"]["changes"][Uri("Top.lumo")];
  ASSERT_EQ(edits.size(), 2u) << renamed.dump();
  EXPECT_EQ(edits[0]["newText"], "assist");
  std::vector<int> lines = {edits[0]["range"]["start"]["line"], edits[1]["range"]["start"]["line"]};
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<int>{9, 10}));
  // Refused in turn: a name the file already uses, a word of the language in lower case, a name
  // that starts with a digit and one with a blank.
  for (const char* refused : {"RATE", "repeat", "9lives", "two words"}) {
    json answer = Ask("textDocument/rename", At("Top.lumo", 2, 3, {{"newName", refused}}));
    EXPECT_TRUE(answer.contains("error")) << refused << ": " << answer.dump();
  }
  // Asked within the name at character 3, the range must begin at the name's start, 2.
  EXPECT_EQ(Ask("textDocument/prepareRename", At("Top.lumo", 2, 3))["result"]["start"]["character"], 2);
}

TEST_F(FeaturesTest, SignatureHelpNamesTheParameterBeingWritten) {
  // Character 25 is behind the comma in "helper(total, 2)", so the second parameter is active; the
  // index counts from 0.
  json help = Ask("textDocument/signatureHelp", At("Top.lumo", 9, 25));
  EXPECT_EQ(help["result"]["signatures"][0]["label"], "helper(a, b) : r");
  EXPECT_EQ(help["result"]["activeParameter"], 1);
  // Offsets into the label with the end excluded: in "helper(a, b) : r" the "b" is at 10.
  EXPECT_EQ(help["result"]["signatures"][0]["parameters"][1]["label"], json::parse("[10, 11]"));
  // A library method without its source: as its .TXT writes it.
  json library = Ask("textDocument/signatureHelp", At("Top.lumo", 8, 34));
  EXPECT_EQ(library["result"]["signatures"][0]["label"], "triple(n) : r") << library.dump();
  EXPECT_EQ(library["result"]["signatures"][0]["parameters"][0]["label"], json::parse("[7, 8]"));
  EXPECT_EQ(library["result"]["signatures"][0]["documentation"], " Triples n.");
}

TEST_F(FeaturesTest, SemanticTokensFullAndRange) {
  const json legend = initialize_["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  // Turns the protocol's packed integers into names by absolute position. Five numbers make a
  // token: line step, character step, length, type index and modifier bits, the last two read
  // through the server's own legend.
  auto decode = [&](const json& data) {
    std::map<std::pair<int, int>, std::string> tokens;  // (line, character) -> "type+modifiers"
    int line = 0, character = 0;
    for (size_t i = 0; i + 4 < data.size(); i += 5) {
      line += data[i].get<int>();
      // The character step counts from the previous token only on the same line. After a token at
      // (1, 2), the steps 0 and 7 lead to (1, 9); with a line step above 0 the character is
      // absolute.
      character = data[i].get<int>() == 0 ? character + data[i + 1].get<int>() : data[i + 1].get<int>();
      std::string name = legend["tokenTypes"][data[i + 3].get<int>()];
      for (int bit = 0; bit < 4; ++bit)
        if (data[i + 4].get<int>() >> bit & 1) name += "+" + legend["tokenModifiers"][bit].get<std::string>();
      tokens[{line, character}] = name;
    }
    return tokens;
  };
  auto full = decode(Ask("textDocument/semanticTokens/full", {{"textDocument", {{"uri", Uri("Top.lumo")}}}})["result"]["data"]);
  // Modifiers are appended from the lowest bit up, so the expected strings depend on the order of
  // the server's legend.
  EXPECT_EQ(full[std::make_pair(1, 2)], "enumMember+declaration+readonly");
  EXPECT_EQ(full[std::make_pair(1, 9)], "number");
  EXPECT_EQ(full[std::make_pair(7, 2)], "variable");
  EXPECT_EQ(full[std::make_pair(7, 11)], "namespace");
  EXPECT_EQ(full[std::make_pair(7, 15)], "method");
  EXPECT_EQ(full[std::make_pair(10, 11)], "parameter+declaration");
  EXPECT_EQ(full[std::make_pair(11, 0)], "comment+documentation");
  EXPECT_EQ(full[std::make_pair(14, 8)], "type");
  EXPECT_EQ(full[std::make_pair(15, 8)], "keyword");
  EXPECT_EQ(full[std::make_pair(4, 8)], "string");
  auto range = decode(Ask("textDocument/semanticTokens/range",
                          {{"textDocument", {{"uri", Uri("Top.lumo")}}},
                           {"range", {{"start", {{"line", 13}, {"character", 0}}}, {"end", {{"line", 16}, {"character", 0}}}}}})
                          ["result"]["data"]);
  ASSERT_FALSE(range.empty());
  EXPECT_EQ(range.begin()->first.first, 13);
  EXPECT_EQ(range[std::make_pair(15, 8)], "keyword");
}

TEST_F(FeaturesTest, FoldingRangesAndWorkspaceSymbols) {
  Open("Kid.lumo", kKid);
  json folds = Ask("textDocument/foldingRange", {{"textDocument", {{"uri", Uri("Kid.lumo")}}}});
  std::vector<std::string> seen;
  for (const json& fold : folds["result"])
    seen.push_back(std::to_string(fold["startLine"].get<int>()) + "-" + std::to_string(fold["endLine"].get<int>()) +
                   fold.value("kind", ""));
  // Written as first line, last line and kind, so the block comment reads "3-6comment".
  EXPECT_NE(std::find(seen.begin(), seen.end(), "3-6comment"), seen.end()) << folds.dump();
  json top_folds = Ask("textDocument/foldingRange", {{"textDocument", {{"uri", Uri("Top.lumo")}}}});
  // As many as the text has sections: CON, OBJ, PUB, PRI and DAT.
  EXPECT_EQ(top_folds["result"].size(), 5u) << top_folds.dump();

  // Part of a name is enough to find it.
  json symbols = Ask("workspace/symbol", {{"query", "twi"}});
  ASSERT_EQ(symbols["result"].size(), 1u) << symbols.dump();
  EXPECT_EQ(symbols["result"][0]["name"], "twice");
  EXPECT_EQ(symbols["result"][0]["location"]["uri"], Uri("Kid.lumo"));
}

TEST_F(FeaturesTest, IncrementalChangesAndCompletionByPlace) {
  server_.Send(Message("textDocument/didChange",
                       {{"textDocument", {{"uri", Uri("Top.lumo")}, {"version", 2}}},
                        {"contentChanges",
                         {{{"range", {{"start", {{"line", 2}, {"character", 10}}}, {"end", {{"line", 2}, {"character", 12}}}}},
                           {"text", "12"}}}}}));
  EXPECT_NE(HoverAt(2, 3).find("CON LIMIT = 12 ($C)"), std::string::npos);
  auto labels = [&](int line, int character) {
    std::vector<std::string> found;
    json answer = Ask("textDocument/completion", At("Top.lumo", line, character));
    for (const json& item : answer["result"]["items"]) found.push_back(item["label"]);
    std::sort(found.begin(), found.end());
    return found;
  };
  // After "lib#" and "lib.": what the library's object file publishes.
  server_.Send(Message("textDocument/didChange",
                       {{"textDocument", {{"uri", Uri("Top.lumo")}, {"version", 3}}},
                        {"contentChanges",
                         {{{"range", {{"start", {{"line", 9}, {"character", 27}}}, {"end", {{"line", 9}, {"character", 27}}}}},
                           {"text", "\n  lib#\n  lib."}}}}}));
  EXPECT_EQ(labels(10, 6), (std::vector<std::string>{"SCALE"}));
  EXPECT_EQ(labels(11, 6), (std::vector<std::string>{"triple"}));
  EXPECT_TRUE(labels(13, 10).empty());  // inside the '' comment
}

TEST_F(FeaturesTest, AChildChangedOnDiskChecksItsParentAgain) {
  // Waits until the first check is done, so that the diagnostics read later come from the change
  // on disk.
  EXPECT_TRUE(DiagnosticsOf("Top.lumo").empty());
  Write(project_ / "Kid.lumo", "PUB twice(x) : y\n  y := := 2\n");
  // Type 2 is the protocol's value for a changed file. The child is not open in the editor here,
  // so its text on disk is the one that counts.
  server_.Send(Message("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", Uri("Kid.lumo")}, {"type", 2}}}}}));
  json diagnostics = DiagnosticsOf("Top.lumo");
  ASSERT_EQ(diagnostics.size(), 1u);
  // The parent shows the error at its own line that names the child, and the related information
  // leads to the child's file.
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 4);
  EXPECT_EQ(diagnostics[0]["relatedInformation"][0]["location"]["uri"], Uri("Kid.lumo"));
}

}  // namespace
