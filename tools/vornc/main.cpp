// vornc: compiles a top file and its sub-objects from the command line, writing
// the same .obj and .TXT files as the IDE; also loads a program into the hardware's
// RAM and asks which hardware answers, with the IDE's messages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "builder/compile.h"
#include "builder/files.h"
#include "builder/images.h"
#include "builder/output_guard.h"
#include "compiler/compiler.h"
#include "platform/posix/ports.h"
#include "platform/posix/serial_port.h"
#include "serial/monitor.h"
#include "serial/serial.h"
#include "sim/machine.h"
#include "sim/source_map.h"
#include "sim/vcd.h"
#include "tools/vornc/monitor.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitError = 1;
// Also returned by RunLinkCommand when the loader key setting cannot be read, before any link is
// set up.
constexpr int kExitUsage = 2;
constexpr char kVersion[] = "vornc 0.1.0";
// Goes to standard output for --help and to standard error for a usage error. The default port
// named here repeats Options::port, so the two must change together.
constexpr char kUsage[] =
    "usage: vornc [--dat-only] [--list] [--bin] [--out DIR] [-L DIR] FILE\n"
    "       vornc --load [--port N] [--out DIR] [-L DIR] FILE\n"
    "       vornc --hardware [--port N]\n"
    "       vornc [--load FILE] --monitor [--port N | --device PATH] [--baud RATE] [--eol cr|lf|crlf]\n"
    "       vornc --list-ports\n"
    "       vornc --run [--steps N] [--vcd FILE] [--pins-in HEX] [--out DIR] [-L DIR] FILE\n"
    "       vornc --help | --version\n"
    "Compiles FILE and every sub-object it names, writing NAME.obj and NAME.TXT next to\n"
    "each compiled source. Sub-objects are searched for in the directory of FILE, then in\n"
    "the library file directory.\n"
    "  --dat-only  assembly-only compile (no object header, no PUB method required)\n"
    "  --list      also write the top file's listing to FILE.lst\n"
    "  --bin       also write the download image to FILE.BIN (with --dat-only, the loader image)\n"
    "  -L DIR      library file directory (default: the directory of vornc)\n"
    "  --out DIR   write every output (.obj, .TXT, .lst, .BIN, a relative --vcd) into DIR\n"
    "              instead of beside its source; DIR is made when missing\n"
    "  --load      assembly-only compile, then load the program into the hardware's RAM (F11)\n"
    "  --hardware  report which hardware answers\n"
    "  --run       compile, then run the first PUB method in the simulator; prints\n"
    "              \"result: N\" (exit 0) or \"aborted: N\" (an untrapped ABORT, exit 1)\n"
    "  --steps N   stop a run after N bytecodes (default 100000000)\n"
    "  --vcd FILE  write the run's pin trace to FILE (value change dump)\n"
    "  --pins-in HEX  what INB:INA read during a run, up to 16 hexadecimal digits\n"
    "  --port N    the COM port tried first, 1 to 9 (default 1); then COM9 down to COM1\n"
    "  --monitor   show what arrives on the port, send standard input a line at a time;\n"
    "              ends at end of input or on Ctrl+]; with --load, after the load\n"
    "  --device PATH  the monitor's device instead of a COM port\n"
    "  --baud RATE the monitor's rate in bits per second (default 115200)\n"
    "  --eol cr|lf|crlf  what each line sent ends with (default cr)\n"
    "  --list-ports  which device each COM port stands for, and the serial devices present\n"
    "  --help, --version\n"
    "Environment: VORN_COMn names the device of COMn (else the one chosen in the IDE's\n"
    "COM port dialog, else /dev/ttyUSB0 to /dev/ttyUSB8 for COM1 to COM9);\n"
    "VORN_LOADER_KEY is the loader key, 32 hexadecimal digits.\n"
    "Exit status: 0 success, 1 compile or load error, 2 usage error. See man vornc.\n";
// Replaces the carriage returns in the link's messages before they reach the terminal.
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;

// What the command line asked for. ParseArguments fills it and ChosenCommand checks which parts
// may stand together; the command functions then read it without checking again. The two *_option
// flags remember that a dependent option was given, so that --steps without --run or --baud
// without --monitor can be refused even when the value equals the default.
struct Options {
  bool dat_only = false;
  bool list = false;
  bool bin = false;
  bool load = false;
  bool hardware = false;
  bool run = false;
  bool run_option = false;  // --steps, --vcd or --pins-in
  sim::RunSettings run_settings;
  std::string vcd_file;
  // Where the search for the board starts for a link command; for the monitor without a load, the
  // very port to open.
  int port = 1;
  bool monitor = false;
  bool list_ports = false;
  bool monitor_option = false;  // --device, --baud or --eol
  vornc::MonitorOptions monitor_settings;
  std::string usage_problem;                     // said instead of the whole usage
  std::string out_directory;                     // --out: every output there, not beside its source
  std::optional<std::string> library_directory;  // -L; else the directory of vornc
  std::string file;
};

// The single outcome of the command line. Each value has its own case in main, and load_monitor
// stands for --load together with --monitor.
enum class Command { compile, load, hardware, run, monitor, load_monitor, list_ports, help, version, usage_error };

bool ParsePort(std::string_view text, int& port) {
  // One digit only, so "0", "10" and an empty text are refused. The comparison with a single
  // character holds only while kPortCount is at most 9. port keeps its old value on failure.
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + serial::kPortCount) return false;
  port = text[0] - '0';
  return true;
}

bool ParseNumber(std::string_view text, int base, uint64_t& value) {
  // The length limits rule out overflow before any arithmetic: 16 hexadecimal digits are exactly
  // 64 bits, and the largest 19-digit decimal number is still below 2 to the 64th. Leading zeros
  // count towards the limit.
  if (text.empty() || text.size() > (base == 16 ? 16u : 19u)) return false;
  value = 0;
  for (char c : text) {
    // Gives -1 for a character that is no digit in this base. For "1f" in base 16 the value goes
    // 1, then 1 * 16 + 15 = 31.
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : -1;
    // By now value may hold the digits read so far, so a caller must not use it after false.
    if (digit < 0) return false;
    value = value * base + digit;
  }
  return true;
}

// The monitor's options go with --monitor alone; --device not with --load, which
// finds the board on the COM ports.
Command MonitorCommand(const Options& options, bool port_given) {
  bool compile_only = options.dat_only || options.list || options.bin;
  // An empty path can stand for "not given" because ParseArguments refuses an empty --device
  // argument.
  bool device_given = !options.monitor_settings.device.empty();
  // The last comparison is true in two cases, both wrong: --load without a file, and a file
  // without --load.
  if (options.hardware || options.run || options.run_option || options.list_ports || compile_only ||
      (device_given && (port_given || options.load)) || options.load == options.file.empty())
    return Command::usage_error;
  return options.load ? Command::load_monitor : Command::monitor;
}

// --load, --hardware and --run exclude each other and the compile-only options.
Command ChosenCommand(const Options& options, bool port_given) {
  // The monitor is settled first because it is the one mode that may be joined with --load. The
  // tests below rely on this order: each one leaves out what an earlier return has already dealt
  // with.
  if (options.monitor) return MonitorCommand(options, port_given);
  if (options.monitor_option) return Command::usage_error;
  bool compile_only = options.dat_only || options.list || options.bin;
  if (options.list_ports)
    return compile_only || options.load || options.hardware || options.run || options.run_option || port_given ||
                   !options.file.empty()
               ? Command::usage_error
               : Command::list_ports;
  if (options.run)
    return options.load || options.hardware || compile_only || port_given || options.file.empty() ? Command::usage_error
                                                                                                  : Command::run;
  // A run has returned above, so a run option that gets here came without --run.
  if (options.run_option) return Command::usage_error;
  // port_given is not tested, since --port is allowed here; a file is refused because nothing is
  // compiled.
  if (options.hardware)
    return options.load || compile_only || !options.file.empty() ? Command::usage_error : Command::hardware;
  // A plain compile has no use for a port, and --load brings its own assembly-only mode, so it
  // takes none of the compile-only options.
  if (options.file.empty() || (options.load && compile_only) || (!options.load && port_given))
    return Command::usage_error;
  return options.load ? Command::load : Command::compile;
}

// Reads the arguments from left to right, so --help or --version wins over whatever follows it,
// but not over an earlier argument that was already refused. The trace path is joined to the
// output directory after the loop, so --out and --vcd may come in either order.
Command ParseArguments(int argc, char** argv, Options& options) {
  bool port_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") return Command::help;
    if (arg == "--version") return Command::version;
    // Options with a value step i inside their condition. When the value is missing or does not
    // parse, the chain goes on with arg unchanged and ends at the test for a leading '-', which
    // makes it a usage error; that i may have moved no longer matters then. The same last test
    // refuses a second file name.
    if (arg == "--dat-only") options.dat_only = true;
    else if (arg == "--list") options.list = true;
    else if (arg == "--bin") options.bin = true;
    else if (arg == "--load") options.load = true;
    else if (arg == "--hardware") options.hardware = true;
    else if (arg == "--run") options.run = true;
    else if (arg == "--steps" && i + 1 < argc && ParseNumber(argv[++i], 10, options.run_settings.step_limit))
      options.run_option = true;
    else if (arg == "--pins-in" && i + 1 < argc && ParseNumber(argv[++i], 16, options.run_settings.pins_in))
      options.run_option = true;
    else if (arg == "--vcd" && i + 1 < argc && argv[i + 1][0] != 0)
      options.vcd_file = argv[++i], options.run_option = true;
    else if (arg == "-L" && i + 1 < argc) options.library_directory = argv[++i];
    else if (arg == "--out" && i + 1 < argc && argv[i + 1][0] != 0) options.out_directory = argv[++i];
    else if (arg == "--port" && i + 1 < argc && ParsePort(argv[++i], options.port)) port_given = true;
    else if (arg == "--monitor") options.monitor = true;
    else if (arg == "--list-ports") options.list_ports = true;
    else if (arg == "--device" && i + 1 < argc && argv[i + 1][0] != 0)
      options.monitor_settings.device = argv[++i], options.monitor_option = true;
    else if (arg == "--baud" && i + 1 < argc) {
      // Once --baud has its argument, this branch is taken whatever the value is, so a bad rate
      // can be named in a message of its own instead of the whole usage.
      std::optional<uint32_t> baud = serial::ParseBaud(argv[++i]);
      if (!baud) {
        options.usage_problem =
            "--baud: '" + std::string(argv[i]) + "' is not a rate (bits per second, such as 115200)";
        return Command::usage_error;
      }
      options.monitor_settings.baud = *baud, options.monitor_option = true;
    } else if (arg == "--eol" && i + 1 < argc) {
      // Handled like --baud: the message names the refused text, and main prints it in place of
      // the usage.
      std::optional<serial::LineEnd> line_end = serial::ParseLineEnd(argv[++i]);
      if (!line_end) {
        options.usage_problem = "--eol: '" + std::string(argv[i]) + "' is not cr, lf or crlf";
        return Command::usage_error;
      }
      options.monitor_settings.line_end = *line_end, options.monitor_option = true;
    } else if (arg.empty() || arg[0] == '-' || !options.file.empty()) return Command::usage_error;
    else options.file = arg;
  }
  // A relative trace goes with the other outputs.
  if (!options.out_directory.empty() && !options.vcd_file.empty() && options.vcd_file[0] != '/')
    options.vcd_file = builder::WithDelimiter(options.out_directory) + options.vcd_file;
  return ChosenCommand(options, port_given);
}

// A place in a source as people read it: line and column count from 1, while line_start is the
// offset from 0 of the line's first character, which PrintUnderlinedLine needs to cut the line
// out.
struct SourcePosition {
  uint32_t line = 1;
  uint32_t column = 1;
  size_t line_start = 0;
};

// Columns as the compiler counts them: a tab moves to the next multiple of 8.
SourcePosition Locate(std::string_view text, size_t offset) {
  SourcePosition position;
  int count = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    // Lines end in a carriage return alone in the compiler's text, so no line feed is looked for.
    // An offset beyond the text stops at its end.
    if (text[i] == kCr) {
      ++position.line;
      position.line_start = i + 1;
      count = 0;
    } else {
      count = NextColumn(count, static_cast<uint8_t>(text[i]));
    }
  }
  position.column = static_cast<uint32_t>(count) + 1;
  return position;
}

void PrintUnderlinedLine(std::string_view text, const SourcePosition& position, size_t start, size_t finish) {
  size_t line_end = text.find(static_cast<char>(kCr), position.line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  // An error may start at or beyond the line's end, for example at the carriage return; it is then
  // marked just behind the last character.
  start = std::min(start, line_end);
  std::string line(text.substr(position.line_start, line_end - position.line_start));
  std::string underline;
  // Tabs are copied rather than turned into spaces, so the terminal widens both lines alike and
  // the carets stay below the text they mark.
  for (size_t i = position.line_start; i < start; ++i) underline += text[i] == kTab ? '\t' : ' ';
  // An error that runs over several lines is marked on its first line only.
  size_t end = std::clamp(finish, start, line_end);
  // At least one caret, even for an empty range. With line_start 10, start 14 and finish 17 the
  // line gets four blanks and three carets.
  underline.append(std::max<size_t>(1, end - start), '^');
  std::fprintf(stderr, "%s\n%s\n", line.c_str(), underline.c_str());
}

// Prints each error as path, line, column and message, followed by the marked source line when
// there is a source. It also keeps the latest report, from which Compile decides whether to add
// its hint.
class StderrReporter : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport& report) override {
    last = report;
    // Without a source the text is empty, so the position becomes 1:1 and no line is printed below
    // the message. With one, the text runs up to its terminating zero.
    std::string_view text = report.source ? reinterpret_cast<const char*>(report.source) : "";
    SourcePosition position = Locate(text, report.error_start);
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", report.path.c_str(), position.line, position.column,
                 report.message.c_str());
    if (report.source) PrintUnderlinedLine(text, position, report.error_start, report.error_finish);
  }
  std::optional<builder::ErrorReport> last;
};

// CompileFile announces the listing under this name and SaveListing writes it under the same one;
// both must go through here so that they agree.
std::string ListingFile(const std::string& file) { return builder::ChangeExt(file, "lst"); }

void SaveListing(const std::string& file, const CompilerData& data, builder::OutputGuard& guard) {
  // The listing is turned into a file's form first; Save may throw a FileError, which CompileFile
  // catches.
  std::vector<uint8_t> listing = builder::InsertLineFeeds(data.ListBuffer, data.ListLength);
  guard.Save(ListingFile(file), listing.data(), listing.size());
}

// The .BIN that the IDE writes after the same compile, named after the compile root file.
void SaveImage(const std::string& file, const CompilerData& data, bool dat_only, builder::OutputGuard& guard) {
  auto image = std::make_unique<builder::ImageBuffer>();
  // dat_only must be the value the data was compiled with, since it picks which kind of image is
  // composed; CompileFile passes the same value to both steps.
  if (dat_only) builder::ComposeRAMLoader(*image, data, file, guard);
  else builder::ComposeRAMLumo(*image, data, file, guard);
}

// A file error of the command, as the compile reports its own: at the source whose
// output could not be written, with the platform's message naming the file; a
// refusal to overwrite a source is that source's.
void ReportFileError(const std::string& source, const builder::FileError& error) {
  bool refused_source = error.reason == builder::kIsSourceReason;
  // The null source makes the reporter print the message at 1:1 without a source line. It is a
  // fresh reporter, so the session's last report stays as the compile left it.
  StderrReporter().ReportError({error.Message(), refused_source ? error.path : source, nullptr, 0, 0, true});
}

// What one compile of the command line works with; its guard then sees every
// further file the command writes.
struct CompileSession {
  // Members are built in the order they are declared, whatever this list says. orchestration is
  // given buffer, progress and reporter, so it has to stay behind them; it is then also the first
  // to be destroyed.
  CompileSession() : areas(*GetCompilerData()), orchestration(buffer, progress, reporter) {}
  builder::TextAreas areas;
  builder::PlainTextBuffer buffer;
  builder::NoProgress progress;  // a command-line compile is quiet unless it fails
  StderrReporter reporter;
  builder::CompileOrchestration orchestration;
};

// Compiles FILE as the top file or, for a load, as the current file; false after
// the error has been reported.
bool CompileFile(const Options& options, builder::SearchFrom start, bool dat_only, CompileSession& session,
                 builder::CompiledFileSink* sink = nullptr) {
  CompilerData& data = *GetCompilerData();
  // Set on every compile, since the compiler data is reached through GetCompilerData and not made
  // anew here.
  data.SkipListing = options.list ? 0 : 1;  // only --list writes it
  builder::CompileOrchestration& orchestration = session.orchestration;
  orchestration.SetDirectories(options.file, options.file, options.library_directory);
  orchestration.SetOutputDirectory(options.out_directory);
  // Asked for after the output directory is set, so that the listing and the image are named where
  // --out wants them.
  std::string stem = orchestration.OutputStem(options.file);
  // The files this function will write after the compile. CompileTree gets their names beforehand,
  // so an output added below must be added here too, under the same condition.
  std::vector<std::string> further_outputs;
  if (options.list) further_outputs.push_back(ListingFile(stem));
  if (options.bin) further_outputs.push_back(builder::BinFile(stem));
  // Null except for a run, where the source map takes in the compiled files. It has to be set
  // before CompileTree.
  orchestration.SetCompiledFileSink(sink);
  // Saving stands inside the try as well, so a listing or image that cannot be written is reported
  // like any other file error and fails the command.
  try {
    orchestration.CompileTree(options.file, start, dat_only, further_outputs);
    if (options.list) SaveListing(stem, data, orchestration.Outputs());
    if (options.bin) SaveImage(stem, data, dat_only, orchestration.Outputs());
  } catch (const builder::CommandAbort&) {
    // Nothing is printed here, because the reporter has already shown the error.
    return false;
  } catch (const builder::FileError& error) {
    ReportFileError(options.file, error);
    return false;
  }
  return true;
}

// The compiler's own message, which an assembly-only file without --dat-only meets.
constexpr char kNoPubRoutinesMessage[] = "No PUB routines found";

int Compile(const Options& options) {
  CompileSession session;
  if (CompileFile(options, builder::SearchFrom::top, options.dat_only, session)) return kExitSuccess;
  const std::optional<builder::ErrorReport>& error = session.reporter.last;
  // The path is compared too, so that a sub-object without PUB methods does not bring up a hint
  // meant for the top file. The message must match the compiler's text exactly, otherwise the hint
  // just does not appear.
  if (!options.dat_only && error && error->message == kNoPubRoutinesMessage && error->path == options.file)
    std::fprintf(stderr, "vornc: hint: an assembly-only file (DAT blocks, no PUB method) compiles with --dat-only\n");
  return kExitError;
}

// The IDE's dialogs, as lines on standard error; the progress window shows nothing here.
class StderrLinkDisplay : public serial::LinkDisplay {
 public:
  // Progress and status stay silent, so standard error carries nothing but errors and information.
  void ShowProgress(std::string_view) override {}
  void ShowStatus(std::string_view) override {}
  void HideProgress() override {}
  void ShowError(const std::string& text) override { PrintLines(text); }
  void ShowInformation(const std::string& text) override { PrintLines(text); }

 private:
  // Takes a copy because it changes the text: the messages separate their lines with carriage
  // returns, which on a terminal would write one line over another.
  static void PrintLines(std::string text) {
    std::replace(text.begin(), text.end(), static_cast<char>(kCr), static_cast<char>(kLf));
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};

// Runs one link command from the chosen port; the exit code is 1 after a shown error.
template <typename LinkCommand>
int RunLinkCommand(const Options& options, LinkCommand command) {
  // Read before the device and the link are made, so a malformed key ends the command without
  // touching a port. It counts as a usage error, not as a load error.
  std::optional<serial::LoaderKey> key = serial::LoaderKeySetting();
  if (!key) {
    std::fprintf(stderr, "vornc: %s must be 32 hexadecimal digits\n", serial::kLoaderKeyVariable);
    return kExitUsage;
  }
  posix::PosixSerialDevice device;
  posix::MonotonicTicks ticks;
  StderrLinkDisplay display;
  // The link is handed the device, the ticks and the display, so they are declared before it and
  // outlive it.
  serial::SerialLink link(device, ticks, display, *key);
  // This is where the search starts, not necessarily where the board is found; SelectedPort tells
  // that afterwards.
  link.SelectPort(options.port);
  try {
    command(link);
  } catch (const builder::CommandAbort&) {
    // The display has shown the reason by now; only the exit code is left to give.
    return kExitError;
  }
  return kExitSuccess;
}

// As "Compile Current + Load TWAM Application"; found_port gets the port where the board answered.
int Load(const Options& options, int* found_port = nullptr) {
  CompileSession session;
  // Always assembly-only, whatever options.dat_only says, and compiled as the current file rather
  // than the top file.
  if (!CompileFile(options, builder::SearchFrom::current, true, session)) return kExitError;
  auto image = std::make_unique<builder::ImageBuffer>();
  builder::ComposeRAMRaw(*image, *GetCompilerData());
  // The lambda captures by reference, which holds because RunLinkCommand calls it before it
  // returns and does not keep it.
  return RunLinkCommand(options, [&](serial::SerialLink& link) {
    link.LoadRAM(*image);
    // Reached only when LoadRAM returns. If it throws, the caller's port keeps its old value.
    if (found_port) *found_port = link.SelectedPort();
  });
}

// Compiles the top file and runs it; a run error reads like a compile error. The
// trace's file is checked before the run, so that a long run is not lost to a refusal.
int Run(const Options& options) {
  CompilerData& data = *GetCompilerData();
  // Declared before the session, because the orchestration is given its address as the sink; the
  // map is thus destroyed after it. It is filled during the compile and used at the end to place a
  // run error in the source.
  sim::SourceMap map(data);
  CompileSession session;
  if (!CompileFile(options, builder::SearchFrom::top, false, session, &map)) return kExitError;
  // The guard of the finished compile, so the trace is checked against the files that this very
  // compile read and wrote.
  builder::OutputGuard& guard = session.orchestration.Outputs();
  try {
    if (!options.vcd_file.empty()) guard.Check(options.vcd_file);
  } catch (const builder::FileError& error) {
    ReportFileError(options.file, error);
    return kExitError;
  }
  sim::RunOutcome outcome = sim::Run(data, options.run_settings);
  // The trace is written before the outcome is looked at, so an aborted or failed run leaves one
  // too.
  if (!options.vcd_file.empty()) {
    std::string vcd = sim::VcdText(outcome);
    try {
      guard.Save(options.vcd_file, reinterpret_cast<const uint8_t*>(vcd.data()), vcd.size());
    } catch (const builder::FileError& error) {
      ReportFileError(options.file, error);
      return kExitError;
    }
    // A cut trace is a warning: the exit code still follows from how the run ended.
    if (outcome.pins_cut)
      std::fprintf(stderr, "%s: warning: %s\n", options.vcd_file.c_str(), sim::PinsCutText(outcome).c_str());
  }
  switch (outcome.end) {
    case sim::RunEnd::returned:
      // Printed as a signed number: with all 32 bits set the result reads -1.
      std::printf("result: %d\n", static_cast<int32_t>(outcome.value));
      return kExitSuccess;
    case sim::RunEnd::aborted:
      std::printf("aborted: %d\n", static_cast<int32_t>(outcome.value));
      // An abort gives exit code 1 although its value goes to standard output, so a script can
      // tell it from a result.
      return kExitError;
    case sim::RunEnd::failed:
      break;
  }
  // A run error that can be placed in a source is shown like a compile error; otherwise the
  // message names the file alone, without line or column.
  if (std::optional<builder::ErrorReport> report = sim::RunErrorReport(map, data, outcome))
    StderrReporter().ReportError(*report);
  else std::fprintf(stderr, "%s: error: %s\n", options.file.c_str(), outcome.message.c_str());
  return kExitError;
}

int Hardware(const Options& options) {
  // Needs neither a compile nor an image, so the lambda captures nothing.
  return RunLinkCommand(options, [](serial::SerialLink& link) { link.QueryHardwareVersion(); });
}

// Takes the options by value, since it may fill in the device. A path from --device comes first;
// the port matters only when there is none.
int MonitorPort(Options options, int port) {
  if (options.monitor_settings.device.empty()) options.monitor_settings.device = posix::DevicePath(port);
  return vornc::Monitor(options.monitor_settings);
}

// As F11, then the monitor on the port where the board answered.
int LoadAndMonitor(const Options& options) {
  // Starts as the chosen port and is replaced by the one where the board answered, so the monitor
  // does not search again.
  int port = options.port;
  int loaded = Load(options, &port);
  // Load has returned by now and its serial device is gone, so the monitor can open the port
  // itself. After a failure the load's own exit code is passed on, 1 or 2.
  return loaded == kExitSuccess ? MonitorPort(options, port) : loaded;
}

int ListPorts() {
  // One settings object serves the whole loop; each port's device may come from it, from the
  // environment or from the default.
  builder::Settings settings;
  for (int port = 1; port <= serial::kPortCount; ++port) {
    posix::PortDevice device = posix::PortDeviceOf(port, settings);
    std::printf("COM%d  %s  (%s)\n", port, device.path.c_str(), posix::PortSourceText(port, device.source).c_str());
  }
  std::vector<posix::PresentDevice> present = posix::SerialDevicesPresent();
  // The heading is printed even when nothing is there, with "none" on the same line.
  std::printf("serial devices present:%s\n", present.empty() ? " none" : "");
  for (const posix::PresentDevice& device : present)
    std::printf("  %s%s\n", device.path.c_str(), device.stands_for.empty() ? "" : (" -> " + device.stands_for).c_str());
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // There is no default case, so the compiler can warn when a new Command has no case here.
  switch (ParseArguments(argc, argv, options)) {
    case Command::help:
      std::fputs(kUsage, stdout);
      return kExitSuccess;
    case Command::version:
      std::puts(kVersion);
      return kExitSuccess;
    case Command::usage_error:
      // A problem with one value is told in a single line; the whole usage is for command lines
      // that do not fit together.
      if (options.usage_problem.empty()) std::fputs(kUsage, stderr);
      else std::fprintf(stderr, "vornc: %s\n", options.usage_problem.c_str());
      return kExitUsage;
    case Command::monitor:
      return MonitorPort(options, options.port);
    case Command::load_monitor:
      return LoadAndMonitor(options);
    case Command::list_ports:
      return ListPorts();
    case Command::load:
      return Load(options);
    case Command::hardware:
      return Hardware(options);
    case Command::run:
      return Run(options);
    // Leaves the switch rather than returning, so that main ends in a return on every path.
    case Command::compile:
      break;
  }
  return Compile(options);
}
