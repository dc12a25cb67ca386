// The ROM tools of the Run menu: each writes its text through the editor, so the
// result is also left on screen.
#include "ide/rom_commands.h"

#include "ide/editor_form.h"

namespace ide {
namespace {

class EditorWriter : public rom::TextWriter {
 public:
  explicit EditorWriter(TEditorForm& form) : form_(form) {}
  void EditInsert(uint8_t c) override { form_.EditInsert(c); }

 private:
  TEditorForm& form_;
};

// FileNew names the empty editor in the process's current directory; the new
// file goes there too.
void NewRomFile(TEditorForm& form, const std::string& name) {
  form.FileNew();
  form.SetFilename(builder::DirectoryOf(form.document.current_file_name) + name);
}

// Compose ROM's compile writes the booter's object next to its source in the
// library file directory; that is the object to compose, not any file of the
// same name in the current directory.
std::string BooterSource() { return builder::ExecutableDirectory() + rom::kBooterName; }

std::string BooterObject() { return builder::ChangeExt(BooterSource(), "obj"); }

void ComposeRom(builder::ImageBuffer& image) { rom::ComposeROM(image, BooterObject(), rom::kRomFileName); }

// The caret stays where it was drawn until the whole text area is redrawn.
template <class Write>
void WriteThroughEditor(TEditorForm& form, Write write) {
  EditorWriter writer(form);
  write(writer);
  form.Refresh(TEditorForm::Redraw::everything);
}

[[noreturn]] void BitmapError(Platform& platform, const std::string& text) {
  platform.ShowError(text);
  throw builder::CommandAbort{};
}

}  // namespace

rom::Bitmap LoadFontBitmap(Platform& platform, const std::string& bitmap_file) {
  std::string path = builder::FindFile(bitmap_file).value_or(bitmap_file);
  std::optional<rom::Bitmap> bitmap = platform.LoadBitmap(path);
  if (!bitmap) {
    // A missing or unreadable file gets the platform's own message.
    builder::InputFile probe(path);
    BitmapError(platform, path + ": not a bitmap this desktop can read");
  }
  if (!rom::FitsFontCells(*bitmap))
    BitmapError(platform, path + ": smaller than the " + std::to_string(rom::kFontBitmapWidth) + " x " +
                              std::to_string(rom::kFontBitmapHeight) + " pixels of 128 glyph cells");
  return *std::move(bitmap);
}

void TEditorForm::RunComposeRom() {
  FileNew();
  LoadEditorFile(BooterSource());
  Compile(builder::SearchFrom::current, true);
  FileNew();
  ComposeRom(*image);
}

void TEditorForm::RunMapRom() {
  NewRomFile(*this, rom::kTextMapName);
  ComposeRom(*image);
  WriteThroughEditor(*this, [this](rom::TextWriter& writer) { rom::WriteTextMap(*image, writer); });
}

void TEditorForm::RunLakerRom() {
  ComposeRom(*image);
  for (int bank = 0; bank < rom::kBanks; ++bank) {
    NewRomFile(*this, rom::LakerFileName(bank));
    WriteThroughEditor(*this, [this, bank](rom::TextWriter& writer) { rom::WriteLakerScript(*image, bank, writer); });
    SaveEditorFile(document.current_file_name);
  }
}

void TEditorForm::RunInterpreter() {
  Compile(builder::SearchFrom::current, true);
  builder::ComposeRAMRaw(*image, *GetCompilerData());
  NewRomFile(*this, rom::kInterpreterUnitName);
  WriteThroughEditor(*this, [this](rom::TextWriter& writer) {
    rom::WriteInterpreterUnit(*image, GetCompilerData()->ObjLength, writer);
  });
  SaveEditorFile(document.current_file_name);
}

void TEditorForm::RunMakeFont() {
  rom::Bitmap bitmap = LoadFontBitmap(platform, rom::kFontBitmapName);
  FileNew();
  WriteThroughEditor(*this, [&bitmap](rom::TextWriter& writer) { rom::Make8x12Font(bitmap, writer); });
}

}  // namespace ide
