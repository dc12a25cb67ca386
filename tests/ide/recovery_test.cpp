// Recovery files of unsaved text: kept while the text is modified, removed by a
// save, offered at the start and opened, kept or given up as the user answers.
#include <filesystem>

#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using ide::Answer;
namespace fs = std::filesystem;

class RecoveryTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    form.recovery = ide::Recovery((temp / "state/").string());
    doc = WriteFile("Doc.lumo", "old\r\n");
    form.LoadEditorFile(doc);
  }
  std::string Kept() const {
    return fs::exists(form.recovery.PathFor(doc)) ? ReadFile(form.recovery.PathFor(doc)) : "";
  }
  std::string doc;
};

TEST_F(RecoveryTest, UnsavedTextIsKeptUntilItIsSaved) {
  form.RecoveryTimerTick();
  EXPECT_EQ(Kept(), "") << "nothing unsaved";
  Type("new ");
  form.RecoveryTimerTick();
  EXPECT_EQ(Kept(), "new old\r\n");
  EXPECT_EQ(fs::status(temp / "state").permissions(), fs::perms::owner_all);
  Key('S', ide::shift_ctrl);
  EXPECT_FALSE(fs::exists(form.recovery.PathFor(doc)));
  EXPECT_EQ(ReadFile(doc), "new old\r\n");
}

TEST_F(RecoveryTest, TheStartOffersTheRecoveryAndDoesAsAnswered) {
  const struct {
    Answer answer;
    std::string text;  // in the editor afterwards
    bool modified;
    bool kept;
  } cases[] = {
      {Answer::yes, "typed old\n", true, true},
      {Answer::cancel, "old\n", false, true},
      {Answer::no, "old\n", false, false},
  };
  for (const auto& c : cases) {
    Type("typed ");
    form.WriteRecovery();
    form.document.modified = false;
    platform.answers = {c.answer};
    platform.questions.clear();
    form.FormShow({doc});
    ASSERT_EQ(platform.questions.size(), 1u);
    EXPECT_EQ(platform.questions[0].rfind(doc + " has unsaved text", 0), 0u) << platform.questions[0];
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(form.document.current_file_name, doc);
    EXPECT_EQ(form.document.modified, c.modified);
    EXPECT_EQ(fs::exists(form.recovery.PathFor(doc)), c.kept);
    form.recovery.Remove(doc);
    form.LoadEditorFile(doc);
  }
}

// Cancel keeps the recovery for later: editing the file again must not replace it.
TEST_F(RecoveryTest, ARecoveryKeptForLaterOutlivesTheNextEdits) {
  Type("earlier ");
  form.WriteRecovery();
  form.document.modified = false;
  platform.answers = {Answer::cancel};
  form.FormShow({doc});
  Type("later ");
  form.RecoveryTimerTick();
  std::vector<std::string> recoveries = form.recovery.RecoveriesOf(doc);
  ASSERT_EQ(recoveries.size(), 2u);
  EXPECT_EQ(ReadFile(recoveries[0]), "later old\r\n");
  EXPECT_EQ(ReadFile(recoveries[1]), "earlier old\r\n");

  // The next start offers both, this run's first; the one opened goes on as the run's own.
  form.recovery = ide::Recovery((temp / "state/").string());
  form.document.modified = false;
  platform.answers = {Answer::no, Answer::yes};
  platform.questions.clear();
  form.FormShow({doc});
  EXPECT_EQ(platform.questions.size(), 2u);
  EXPECT_EQ(Text(), "earlier old\n");
  EXPECT_TRUE(form.document.modified);
  EXPECT_EQ(form.recovery.RecoveriesOf(doc), std::vector<std::string>{form.recovery.PathFor(doc)});
  EXPECT_EQ(Kept(), "earlier old\r\n");
}

}  // namespace
}  // namespace editor_test
