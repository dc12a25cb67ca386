/*
 * Drives the serial terminal form on a fake port and checks what it shows, sends, keeps and saves.
 * Bytes given to Received go into a bounded log from which the text or hex view is made, while
 * SendLine adds the chosen line end and writes to the port. Other tests follow the port as it is
 * lent to a download, lost and reopened, with the status text telling its state. The last ones use
 * the whole editor to save the log and to carry the rate and line end over to a second form
 * through a settings file.
 */
#include "ide/serial_terminal.h"

#include <gtest/gtest.h>

#include "tests/ide/editor_support.h"

namespace {

// A port that records what is asked of it; opening fails while absent is set.
class FakeTerminalPort : public ide::TerminalPort {
 public:
  // Records the attempt before deciding on failure, so opens also counts the tries that did not
  // succeed.
  bool Open(int port_number, uint32_t baud, std::string& error) override {
    opens.push_back("COM" + std::to_string(port_number) + "@" + std::to_string(baud));
    if (absent) {
      error = "/dev/fake: No such file or directory";
      return false;
    }
    open = true;
    return true;
  }
  // Rate 7 stands for one the device refuses; it is recorded like the others before false is
  // returned.
  bool SetBaud(uint32_t baud) override { return (rates.push_back(baud), baud != 7); }
  bool Write(std::string_view bytes) override { return (written += bytes, open); }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  std::string DeviceName(int) const override { return "/dev/fake"; }

  bool open = false;
  bool absent = false;
  std::vector<std::string> opens;
  std::vector<uint32_t> rates;
  std::string written;
};

// The form uses platform and port, so both are declared before it and outlive it.
class SerialTerminal : public testing::Test {
 protected:
  editor_test::ScriptedPlatform platform;
  FakeTerminalPort port;
  ide::TSerialTerminalForm form{platform, port};
};

TEST_F(SerialTerminal, ShowsTextWithEveryLineEndAndControlCharactersOrHexRows) {
  form.Show(3);
  EXPECT_EQ(form.StatusText(), "COM3 (/dev/fake) at 115200 baud");
  // The pair \r\n makes one line break, and a lone \r or \n makes one each. Control bytes appear
  // in caret form, 07 as ^G and 7F as ^?, while E9 passes unchanged.
  form.Received("one\r\ntwo\rthree\nbell\a\x7f\xe9");
  EXPECT_EQ(form.ViewText(), "one\ntwo\nthree\nbell^G^?\xe9");
  form.SetHexView(true);
  // The 22 bytes fill one row of 16 and leave 6 for the row at offset 10 hex. Bytes outside
  // printable ASCII become dots on the right.
  EXPECT_EQ(form.ViewText(),
            "00000000  6F 6E 65 0D 0A 74 77 6F 0D 74 68 72 65 65 0A 62  one..two.three.b\n"
            "00000010  65 6C 6C 07 7F E9                                ell...\n");
  EXPECT_EQ(form.Log(), "one\r\ntwo\rthree\nbell\a\x7f\xe9");
  form.Clear();
  EXPECT_EQ(form.ViewText(), "");
}

TEST_F(SerialTerminal, SendsLinesWithTheChosenEndAndSetsTheRate) {
  form.Show(1);
  EXPECT_TRUE(form.SendLine("a"));
  form.SetLineEnd(serial::LineEnd::crlf);
  EXPECT_TRUE(form.SendLine("b"));
  form.SetLineEnd(serial::LineEnd::lf);
  EXPECT_TRUE(form.SendLine(""));
  // Each line carries the end chosen when it was sent: \r at first, then \r\n. The empty line
  // sends its \n alone.
  EXPECT_EQ(port.written, "a\rb\r\n\n");
  form.SetBaud(9600);
  EXPECT_EQ(form.StatusText(), "COM1 (/dev/fake) at 9600 baud");
  form.SetBaud(7);
  EXPECT_EQ(form.StatusText(), "COM1 (/dev/fake) does not take 7 baud");
  form.Hide();
  EXPECT_FALSE(form.SendLine("late"));
  EXPECT_EQ(form.StatusText(), "Not sent: COM1 (/dev/fake) is not open");
  // Three bytes more than the log holds: the oldest three are dropped, so "end" must still be
  // there.
  form.Received(std::string(ide::TSerialTerminalForm::kKeptBytes, 'x') + "end");
  EXPECT_EQ(form.Log().size(), ide::TSerialTerminalForm::kKeptBytes);
  EXPECT_EQ(form.Log().substr(form.Log().size() - 3), "end");
}

TEST_F(SerialTerminal, ADownloadBorrowsThePortAndTheTerminalResumesOnThePortItUsed) {
  form.ReleaseForDownload();  // not shown: nothing to lend
  form.ResumeAfterDownload(4);
  EXPECT_TRUE(port.opens.empty());
  form.Show(2);
  form.ReleaseForDownload();
  EXPECT_FALSE(port.open);
  EXPECT_EQ(form.StatusText(), "COM2 (/dev/fake) lent to the download");
  // A periodic retry must not take the port back while it is lent. The list of opens below shows
  // that it did not even try.
  form.TryReopen();  // the download has it
  EXPECT_FALSE(port.open);
  // The download may have ended on another port, so the terminal opens the one it is given, 5, and
  // not the 2 it had before.
  form.ResumeAfterDownload(5);
  EXPECT_TRUE(port.open);
  EXPECT_EQ(port.opens, (std::vector<std::string>{"COM2@115200", "COM5@115200"}));
}

TEST_F(SerialTerminal, AVanishedDeviceIsWaitedForAndOpenedWhenItReturns) {
  port.absent = true;
  form.Show(1);
  EXPECT_TRUE(form.WaitingForDevice());
  EXPECT_EQ(form.StatusText(), "COM1: /dev/fake: No such file or directory; waiting for it");
  port.absent = false;
  form.TryReopen();
  EXPECT_FALSE(form.WaitingForDevice());
  form.DeviceLost("Input/output error");
  EXPECT_FALSE(port.open);
  EXPECT_EQ(form.StatusText(), "COM1 (/dev/fake): Input/output error; waiting for it to return");
  port.absent = true;
  // A failed retry keeps the reason for the loss on display instead of replacing it with the open
  // error.
  form.TryReopen();
  EXPECT_EQ(form.StatusText(), "COM1 (/dev/fake): Input/output error; waiting for it to return");
  port.absent = false;
  form.TryReopen();
  EXPECT_EQ(form.StatusText(), "COM1 (/dev/fake) is back, at 115200 baud");
  form.Hide();
  EXPECT_FALSE(form.WaitingForDevice());
}

}  // namespace

namespace {

using SerialTerminalLog = editor_test::EditorTest;

// The log is the bytes as they came, and never goes over the file being edited.
TEST_F(SerialTerminalLog, SavesTheBytesAsTheyCameButNeverOverTheSource) {
  std::string source = WriteFile("Hello.lumo", "DAT\r\n");
  form.document.current_file_name = source;
  form.serial_terminal_form.Received("Hello\r\n\x01");
  std::string log = (temp / "session.log").string();
  // The two saves take these in order: first a separate log file, then the source itself, which
  // must be refused with an error and left unchanged.
  platform.chosen_files = {log, source};
  form.SaveTerminalLog();
  EXPECT_EQ(ReadFile(log), "Hello\r\n\x01");
  form.SaveTerminalLog();
  EXPECT_EQ(ReadFile(source), "DAT\r\n");
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_EQ(platform.errors[0], source + ": " + builder::kIsSourceReason);
}

}  // namespace

namespace {

class SettingsPlatform : public editor_test::ScriptedPlatform {
 public:
  std::optional<std::string> SettingsPath() override { return settings_path; }
  std::optional<std::string> settings_path;
};

// The rate and line end chosen are where the next start's terminal begins.
TEST(SerialTerminalSettings, TheRateAndLineEndChosenStayForTheNextStart) {
  test_temp::TempDir dir;
  editor_test::RecordingCanvas canvas;
  SettingsPlatform platform;
  platform.settings_path = dir / "vorn.conf";
  {
    // The inner scope destroys the first form before the second is built, so the choices can reach
    // the second one only through the settings file.
    ide::TEditorForm form(canvas, platform);
    form.FormShow({});
    form.RunSerialTerminal();
    EXPECT_EQ(form.serial_terminal_form.Baud(), serial::kMonitorBaud);
    form.ChooseTerminalBaud(9600);
    form.ChooseTerminalLineEnd(serial::LineEnd::crlf);
  }
  ide::TEditorForm form(canvas, platform);
  form.FormShow({});
  form.RunSerialTerminal();
  EXPECT_EQ(form.serial_terminal_form.Baud(), 9600u);
  EXPECT_EQ(form.serial_terminal_form.ChosenLineEnd(), serial::LineEnd::crlf);
  EXPECT_EQ(builder::Settings(*platform.settings_path).GetString("terminal.line_end", ""), "crlf");
}

}  // namespace
