/*
 * Runs the language server through direct calls on a Session, so requests, notifications and
 * compiles happen at points the test picks. Opening or changing a document only hands the server
 * its text; CompileAll then does the compiling and returns a count, and Diagnostics gives what was
 * published for a URI, so those checks come after it. Requests return their answer at once, and
 * Sent keeps the outgoing messages for the tests that count them. The fixture works on scratch
 * copies with an initialized server, while the lifecycle test starts from a bare Session because
 * it needs one that is not yet initialized.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/lsp/lsp_support.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lsp_test::At;
using lsp_test::json;
using lsp_test::Session;

// Binary mode keeps the CR LF line ends, so the server gets the bytes as they are on disk. A file
// that cannot be opened gives an empty string, just as an empty file does.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example project and the fixtures in a scratch directory, opened by a server
// whose library file directory is the project's lib/.
class ServerTest : public ::testing::Test {
 protected:
  // Both folders land in one flat directory, so a file name may occur in only one of them:
  // fs::copy throws when the target exists.
  void SetUp() override {
    // The sources alone: a compile in the source tree leaves its outputs beside them.
    for (const fs::path& folder :
         {fs::path(SOURCE_DIR "/examples/blinker"), fs::path(SOURCE_DIR "/tests/fixtures/lsp")})
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".lumo") fs::copy(entry.path(), dir_);
    session_.Initialize(SOURCE_DIR "/lib");
  }

  // The file need not exist: several tests open a document under a name that is nowhere on disk.
  std::string Uri(const std::string& name) const { return lsp::PathToUri((dir_ / name).string()); }
  void OpenFile(const std::string& name) { session_.Open(Uri(name), ReadText(dir_ / name)); }

  // The order of these members matters. dir_ is initialized from temp_dir_, and destruction runs
  // in reverse, so the session is gone before the directory it works in.
  test_temp::TempDir temp_dir_;
  fs::path dir_ = temp_dir_.path();
  Session session_;
};

TEST_F(ServerTest, TheExampleCompilesCleanAndLeavesTheProjectAsItWas) {
  OpenFile("Blinker.lumo");
  OpenFile("Blink.lumo");  // TWAM alone, no PUB: compiled assembly-only
  EXPECT_EQ(session_.CompileAll(), 2);
  EXPECT_EQ(session_.Diagnostics(Uri("Blinker.lumo")), json::array());
  EXPECT_EQ(session_.Diagnostics(Uri("Blink.lumo")), json::array());
  // An output written beside the sources would show up here as a file with another extension.
  for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().extension(), ".lumo") << entry.path();
}

// Only the parent is opened at first, so the child's text has to come from disk and its error
// still has to be published under the child's own URI.
TEST_F(ServerTest, AnErrorInASubObjectIsPublishedOnItsFileAndClearedWhenMended) {
  OpenFile("Top.lumo");
  session_.CompileAll();
  json diagnostics = session_.Diagnostics(Uri("Broken.lumo"));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["message"], "Expected an expression term");
  // Lines and characters count from 0 and the end is exclusive, so 10 to 11 marks a single
  // character on the fifth line.
  EXPECT_EQ(diagnostics[0]["range"],
            json::parse(R"({"start":{"line":4,"character":10},"end":{"line":4,"character":11}})"));
  // The parent says so at its OBJ line, pointing into the child.
  json parent = session_.Diagnostics(Uri("Top.lumo"));
  ASSERT_EQ(parent.size(), 1u);
  EXPECT_EQ(parent[0]["message"], "Error in Broken.lumo: Expected an expression term");
  EXPECT_EQ(parent[0]["range"]["start"]["line"], 2);
  EXPECT_EQ(parent[0]["relatedInformation"][0]["location"]["uri"], Uri("Broken.lumo"));
  EXPECT_EQ(parent[0]["relatedInformation"][0]["location"]["range"], diagnostics[0]["range"]);

  // Opened and mended in the editor, unsaved: the open text is what compiles.
  OpenFile("Broken.lumo");
  session_.Change(Uri("Broken.lumo"), "CON\r\n  limit = 10\r\n\r\nPUB go(x)\r\n  x := x * limit\r\n");
  // Its parent is checked again without being touched.
  EXPECT_EQ(session_.CompileAll(), 2);
  // An editor keeps showing a file's diagnostics until a new list replaces them, so both files
  // need an empty one.
  EXPECT_EQ(session_.Diagnostics(Uri("Broken.lumo")), json::array());
  EXPECT_EQ(session_.Diagnostics(Uri("Top.lumo")), json::array());
}

TEST_F(ServerTest, ErrorRangesCountTabsAndHighBytesAsOneCharacter) {
  // A tab and é are one unit each: the string after the tab runs from unit 1 to unit 4.
  session_.Open(Uri("New.lumo"), "PUB main | x\n  x := 1 ' \xC3\xA9\n\t\"\xC3\xA9\" 7\n");
  session_.CompileAll();
  json diagnostics = session_.Diagnostics(Uri("New.lumo"));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["range"]["start"], json::parse(R"({"line":2,"character":1})"));
  // In UTF-8 é takes two bytes, so counting bytes would put the end at 5: tab 0, quote 1, é 2 and
  // 3, quote 4.
  EXPECT_EQ(diagnostics[0]["range"]["end"], json::parse(R"({"line":2,"character":4})"));
}

TEST_F(ServerTest, ANewerChangeSupersedesOneNotYetCompiled) {
  OpenFile("Led.lumo");
  session_.Change(Uri("Led.lumo"), "PUB x\n  }\n");
  session_.Change(Uri("Led.lumo"), ReadText(dir_ / "Led.lumo"));
  // Three texts were handed over, one by the open and two by the changes, yet one compile runs.
  // The middle text has a stray brace, so the empty list below also shows that the last text won.
  EXPECT_EQ(session_.CompileAll(), 1);
  EXPECT_EQ(session_.Diagnostics(Uri("Led.lumo")), json::array());
}

TEST_F(ServerTest, SymbolsHoverDefinitionAndCompletion) {
  // With a use of a library object's constant on line 22.
  session_.Open(Uri("Blinker.lumo"), ReadText(dir_ / "Blinker.lumo") + "    blinks += timing#loops_per_ms\r\n");
  session_.CompileAll();
  ASSERT_EQ(session_.Diagnostics(Uri("Blinker.lumo")), json::array());
  json symbols = session_.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", Uri("Blinker.lumo")}}}});
  std::vector<std::string> names;
  for (const json& symbol : symbols["result"]) names.push_back(symbol["name"]);
  // Comparing whole vectors fixes the order of the symbols as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"led_pin", "blink_ms", "blinks", "led", "timing", "main"}));

  struct Case {
    int line, character;
    std::string hover;       // a part of the hover text
    std::string definition;  // file:line of the definition
  };
  // Positions are zero-based and tied to the layout of the example: a line added to or removed
  // from Blinker.lumo shifts the cases below it.
  for (const Case& c : {
           Case{16, 7, "PUB start(led_pin)\n```\n\n Makes led_pin (32 to 63", "Led.lumo:4"},  // led.start
           Case{16, 13, "CON led_pin = 56 ($38)", "Blinker.lumo:4"},
           Case{11, 3, "File: " + (dir_ / "Led.lumo").string(), "Blinker.lumo:11"},
           Case{20, 12, "PUB pause_ms(", "Timing.lumo:"},
           Case{21, 5, "VAR long blinks", "Blinker.lumo:8"},
           Case{22, 24, "CON loops_per_ms = 4000 ($FA0)", "Timing.lumo:3"},
       }) {
    json hover = session_.Request("textDocument/hover", At(Uri("Blinker.lumo"), c.line, c.character));
    EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find(c.hover), std::string::npos) << hover.dump();
    json definition = session_.Request("textDocument/definition", At(Uri("Blinker.lumo"), c.line, c.character));
    std::string where = definition["result"]["uri"].get<std::string>();
    where = where.substr(where.rfind('/') + 1) + ":" +
            std::to_string(definition["result"]["range"]["start"]["line"].get<int>());
    // Only the beginning is compared, so "Timing.lumo:" accepts a definition on any line of that
    // file.
    EXPECT_EQ(where.substr(0, c.definition.size()), c.definition);
  }

  // Completion after "led." offers Led's public methods; elsewhere the file's names and keywords.
  session_.Change(Uri("Blinker.lumo"), ReadText(dir_ / "Blinker.lumo") + "    led.\r\n");
  // Four spaces and "led." make eight characters, so 8 is just behind the dot. Nothing is compiled
  // after the change: completion has to cope with the unfinished line as it stands.
  json methods = session_.Request("textDocument/completion", At(Uri("Blinker.lumo"), 22, 8));
  std::vector<std::string> labels;
  for (const json& item : methods["result"]["items"]) labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"start", "toggle", "pattern"}));
  // By place: a method's words and names, TWAM in DAT, block names at a line's
  // start, nothing inside a comment.
  session_.Change(Uri("Blinker.lumo"), ReadText(dir_ / "Blinker.lumo") + "DAT\r\n    \r\n\r\n");
  struct Place {
    int line, character;
    std::vector<const char*> offered, not_offered;
  };
  // The words are searched for in the dumped JSON with their quotes, so that a short one such as
  // WC matches a whole string and not a part of a longer word.
  for (const Place& place : {Place{17, 4, {"\"blink_ms\"", "\"REPEAT\"", "\"main\""}, {"\"WAITX\"", "\"IF_Z\""}},
                             Place{22, 4, {"\"WAITX\"", "\"IF_Z\"", "\"WC\"", "\"led_pin\""}, {"\"REPEAT\""}},
                             Place{23, 0, {"\"PUB\"", "\"DAT\""}, {}},
                             Place{15, 6, {}, {"\"REPEAT\"", "\"blink_ms\""}}}) {
    json words = session_.Request("textDocument/completion", At(Uri("Blinker.lumo"), place.line, place.character));
    std::string all = words["result"].dump();
    for (const char* expected : place.offered)
      EXPECT_NE(all.find(expected), std::string::npos) << place.line << ": " << expected;
    for (const char* unexpected : place.not_offered)
      EXPECT_EQ(all.find(unexpected), std::string::npos) << place.line << ": " << unexpected;
  }
}

// No compile runs here. A scanner that went back to the open comment would never return, so
// getting any array is the point.
TEST_F(ServerTest, ACommentLeftOpenGetsAnAnswerInsteadOfReadingItAgain) {
  session_.Open(Uri("Open.lumo"), "CON a = 1\r\n{{ never closed\r\nCON b = 2\r\n");
  json symbols = session_.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", Uri("Open.lumo")}}}});
  EXPECT_TRUE(symbols["result"].is_array());
}

TEST_F(ServerTest, BadInputGetsAnErrorAndTheServerGoesOn) {
  struct Case {
    std::string body;
    int code;  // 0: no answer
  };
  // The codes are those of JSON-RPC: -32700 unparsable, -32600 no valid request, -32601 unknown
  // method, -32602 bad parameters. A message without an id is a notification and gets no answer
  // even when it is wrong. The last body is a string holding half of a UTF-8 sequence, which
  // already fails as JSON.
  for (const Case& c :
       {Case{"{\"jsonrpc\":\"2.0\",\"id\":", -32700}, Case{"[1,2]", -32600},
        Case{"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"no/such\"}", -32601},
        Case{"{\"jsonrpc\":\"2.0\",\"method\":\"no/such\"}", 0},
        Case{"{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"textDocument/hover\",\"params\":{\"x\":1}}", -32602},
        Case{"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"textDocument/hover\",\"params\":[]}", -32602},
        Case{"{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":5}}", 0},
        Case{"{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didChange\",\"params\":{\"textDocument\":"
             "{\"uri\":\"file:///not/open.lumo\"},\"contentChanges\":[{\"text\":\"\"}]}}",
             0},
        Case{"\"\xC3\"", -32700}}) {
    // Counting from here tells silence from an answer, and one answer from several.
    size_t before = session_.Sent().size();
    session_.Raw(c.body);
    if (c.code == 0) {
      EXPECT_EQ(session_.Sent().size(), before) << c.body;
    } else {
      ASSERT_EQ(session_.Sent().size(), before + 1) << c.body;
      EXPECT_EQ(session_.Sent().back()["error"]["code"], c.code) << c.body;
    }
  }
  // Nesting so deep that copying it would overflow the stack.
  std::string deep = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":" + std::string(100000, '[') +
                     std::string(100000, ']') + "}";
  // The brackets balance, so this is well-formed JSON and is refused as a request, not as a parse
  // error.
  session_.Raw(deep);
  EXPECT_EQ(session_.Sent().back()["error"]["code"], -32600);
  // Hands over what the reader reports for a broken header, since Raw passes only a body.
  session_.Server().Handle({lsp::ReadStatus::bad_header, "no Content-Length"});
  EXPECT_EQ(session_.Sent().back()["error"]["code"], -32700);

  // Any bytes as a document, and one beyond the editor's 10,000,000 bytes: a diagnostic.
  std::string noise;
  // 7919 is odd, so each run of 128 steps gives every value from 0 to 127 once, in a scattered
  // order: 0, 111, 94 and so on. NUL and the other control characters are among them.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919) % 128);
  session_.Open(Uri("Noise.lumo"), noise);
  session_.Open(Uri("Huge.lumo"), std::string(10'000'001, ' '));
  session_.CompileAll();
  EXPECT_EQ(session_.Diagnostics(Uri("Noise.lumo")).size(), 1u);
  json huge = session_.Diagnostics(Uri("Huge.lumo"));
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_NE(huge[0]["message"].get<std::string>().find("too large"), std::string::npos) << huge.dump();

  // After all of the above the server still answers, even about the document of noise.
  json still = session_.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", Uri("Noise.lumo")}}}});
  EXPECT_TRUE(still.contains("result"));
}

// -32002 is the protocol's code for a server that is not initialized; after shutdown the same
// request is merely invalid.
TEST(ServerLifecycleTest, RequestsBeforeInitializeAndAfterShutdownAreRefused) {
  Session session;
  EXPECT_EQ(session.Request("textDocument/hover", {})["error"]["code"], -32002);
  session.Initialize(SOURCE_DIR "/lib");
  EXPECT_TRUE(session.Request("shutdown", nullptr)["result"].is_null());
  EXPECT_EQ(session.Request("textDocument/hover", {})["error"]["code"], -32600);
  // Shutdown alone does not end the server; the exit notification does, and the code is 0 because
  // shutdown came first.
  EXPECT_FALSE(session.Server().Exited());
  session.Notify("exit", nullptr);
  EXPECT_TRUE(session.Server().Exited());
  EXPECT_EQ(session.Server().ExitCode(), 0);
}

}  // namespace
