// The small windows of the Run and Help menus as plain C++: what each shows and
// how it answers keys. The platform renders them and shows them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/compile.h"
#include "ide/canvas.h"
#include "serial/serial.h"

namespace ide {

class Platform;

// The object information dialog: RAM usage and clock settings of the last compile.
class TInfoForm {
 public:
  static constexpr int kMapWidth = 281;
  static constexpr int kMapHeight = 25;

  enum class MapColor { red, yellow, blue };
  struct MapRect {
    Rect rect;
    MapColor color;
  };

  explicit TInfoForm(const builder::CompileOrchestration& orchestration) : orchestration_(orchestration) {}
  void FormActivate();

  std::string caption;
  std::string file_label;  // the file the compile started from
  std::string program_label;
  std::string variable_label;
  std::string stack_label;
  std::string clock_label;
  std::string freq_label;
  std::string input_freq_label;
  // Program, variables, then stack and free space, drawn in this order.
  std::array<MapRect, 3> map{};

 private:
  void FillSizes(const CompilerData& data);
  void FillClock(const CompilerData& data);

  const builder::CompileOrchestration& orchestration_;
};

// The COM port chooser.
class TComForm {
 public:
  static constexpr int kMinPort = 1;
  static constexpr int kMaxPort = serial::kPortCount;

  explicit TComForm(serial::SerialLink& link) : link_(link) {}
  void FormActivate();
  void PortUpDownClick(int position);
  // True when the key closes the dialog with the OK result.
  bool FormKeyDown(int key);

  int port_position = kMinPort;
  std::string com_label;

 private:
  void SelectShownPort();

  serial::SerialLink& link_;
};

// The about box with the three search directories.
struct TAboutForm {
  std::string top_path_label;
  std::string current_path_label;
  std::string library_path_label;
};

// The modeless progress window of compiles, hardware searches and downloads, and
// the dialogs a download shows.
class TProgressForm : public builder::ProgressSink, public serial::LinkDisplay {
 public:
  explicit TProgressForm(Platform& platform) : platform_(platform) {}
  void ShowProgress(std::string_view caption) override;
  void ShowStatus(std::string_view text) override;
  void HideProgress() override;
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;

  std::string caption;
  std::string status_label;
  bool visible = false;

 private:
  Platform& platform_;
};

// A whole number with thousands separators, right-aligned in at least width characters.
std::string FormatThousands(int64_t value, int width);

}  // namespace ide
