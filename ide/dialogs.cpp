/*
 * Works out what the information, port and progress dialogs show, leaving the drawing to others.
 * The information form takes its figures from the compiler's data when it is activated, so they
 * describe the latest compile. The port form passes each choice straight to the serial link and
 * reads the port's name back from it. The progress form keeps its texts and visibility and tells
 * the platform after each change.
 */
#include "ide/dialogs.h"

#include <algorithm>

#include "builder/files.h"
#include "builder/images.h"
#include "ide/keys.h"
#include "ide/platform.h"

namespace ide {
namespace {

// The RAM a Lumo program has, in longs, above the interpreter's own.
constexpr int64_t kRuntimeLongs = 8188;
// The header words count 16-byte units: four longs each.
constexpr int64_t kLongsPerUnit = 4;
// Wide enough for "8,188", all the RAM; the frequency width fits "80,000,000".
constexpr int kSizeWidth = 5;
constexpr int kFrequencyWidth = 10;
constexpr int kSpaceKey = ' ';

constexpr const char* kClockSources[] = {"XINPUT", "XTAL1", "XTAL2", "XTAL3"};
constexpr uint8_t kClockSourceShift = 3;
constexpr uint8_t kClockSourceMask = 3;
// The low three bits: 0 and 1 are the internal clocks, 2 the external one used directly, 3 to 7
// the PLL at 1, 2, 4, 8 and 16 times.
constexpr uint8_t kClockModeMask = 7;
constexpr uint8_t kClockRcFast = 0;
constexpr uint8_t kClockRcSlow = 1;
constexpr uint8_t kClockExternal = 2;

std::string Longs(int64_t value) { return FormatThousands(value, kSizeWidth) + " Longs"; }

std::string Hertz(uint32_t value) { return FormatThousands(value, kFrequencyWidth) + " Hz"; }

// A size's place on the bar; sizes beyond the RAM end at the bar's end.
int BarPosition(int64_t value) {
  // Multiplies before dividing, as value / kRuntimeLongs alone would be 0 for nearly every size.
  return static_cast<int>(std::clamp<int64_t>(TInfoForm::kMapWidth * value / kRuntimeLongs, 0, TInfoForm::kMapWidth));
}

}  // namespace

std::string FormatThousands(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits remains, except in front: 1234567 becomes
    // 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  if (value < 0) text.insert(0, "-");
  // The width is a minimum; longer texts are kept whole.
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

void TInfoForm::FormActivate() {
  const CompilerData& data = *GetCompilerData();
  caption = builder::UpperCase(builder::BinFile(builder::FilePart(orchestration_.CompileRootFile())));
  file_label = "Compiled: " + orchestration_.CompileRootFile();
  FillSizes(data);
  FillClock(data);
}

void TInfoForm::FillSizes(const CompilerData& data) {
  int64_t variables = kLongsPerUnit * builder::LittleEndianWord(data.Obj);
  int64_t program = kLongsPerUnit * builder::LittleEndianWord(data.Obj + 2);
  // Negative when the program does not fit: 8000 program and 400 variable longs leave -212, which
  // the label shows while the bar just ends full.
  int64_t free = kRuntimeLongs - variables - program;
  int x1 = BarPosition(program);
  int x2 = BarPosition(variables + program);
  // Each part reaches one pixel past its end, so neighbours share a column and an empty part is
  // still one pixel wide.
  map = {{{{0, 0, x1 + 1, kMapHeight + 1}, MapColor::red},
          {{x1, 0, x2 + 1, kMapHeight + 1}, MapColor::yellow},
          {{x2, 0, kMapWidth + 1, kMapHeight + 1}, MapColor::blue}}};
  program_label = Longs(program);
  variable_label = Longs(variables);
  stack_label = Longs(free);
}

void TInfoForm::FillClock(const CompilerData& data) {
  std::string source = kClockSources[(data.ClockMode >> kClockSourceShift) & kClockSourceMask];
  int mode = data.ClockMode & kClockModeMask;
  // The internal clocks have only a rough speed, so fixed texts replace ClockFreq.
  if (mode == kClockRcFast || mode == kClockRcSlow) {
    clock_label = mode == kClockRcFast ? "RCFAST" : "RCSLOW";
    freq_label = mode == kClockRcFast ? "~ 12 MHz" : "~ 20 KHz";
    input_freq_label = "<ignored>";
    return;
  }
  freq_label = Hertz(data.ClockFreq);
  if (mode == kClockExternal) {
    clock_label = source;
    input_freq_label = freq_label;
    return;
  }
  // Mode 6 gives a shift of 3, hence PLL8X; at 80,000,000 Hz the input is then 10,000,000 Hz.
  int pll_shift = mode - kClockExternal - 1;
  clock_label = source + " + PLL" + std::to_string(1 << pll_shift) + "X";
  input_freq_label = Hertz(data.ClockFreq >> pll_shift);
}

void TComForm::FormActivate() {
  port_position = link_.SelectedPort();
  com_label = link_.PortName();
}

void TComForm::PortUpDownClick(int position) {
  port_position = std::clamp(position, kMinPort, kMaxPort);
  SelectShownPort();
}

bool TComForm::FormKeyDown(int key) {
  // Steps wrap around at both ends, unlike a click's position, which is clamped.
  if (key == kSpaceKey || key == key_up) port_position = port_position == kMaxPort ? kMinPort : port_position + 1;
  else if (key == key_down) port_position = port_position == kMinPort ? kMaxPort : port_position - 1;
  SelectShownPort();
  // True only for Return; every key, Return included, has selected the shown port by then.
  return key == key_return;
}

void TComForm::SelectShownPort() {
  link_.SelectPort(port_position);
  // Read after the selection, since the name is that of the selected port.
  com_label = link_.PortName();
}

void TProgressForm::ShowProgress(std::string_view text) {
  caption = text;
  // The status of an earlier operation must not appear under the new caption.
  status_label.clear();
  visible = true;
  platform_.ProgressChanged(*this);
}

void TProgressForm::ShowStatus(std::string_view text) {
  status_label = text;
  platform_.ProgressChanged(*this);
}

void TProgressForm::HideProgress() {
  visible = false;
  platform_.ProgressChanged(*this);
}

void TProgressForm::ShowError(const std::string& text) { platform_.ShowError(text); }

void TProgressForm::ShowInformation(const std::string& text) { platform_.ShowInformation(text); }

}  // namespace ide
