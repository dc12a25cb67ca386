// Writing through the editor, and the interpreter unit.
#include <cstdio>

#include "rom/rom.h"

namespace rom {
namespace {

// Lines of the data break where the address ends in hexadecimal F.
constexpr uint32_t kLineEndMask = 0xF;

// Zeros pad the text to at least the given digits; a larger value is written in full.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

std::string LakerFileName(int bank) { return "ROMCODE" + std::to_string(bank) + ".ASC"; }

void TextWriter::Insert(std::string_view text) {
  for (char c : text) EditInsert(static_cast<uint8_t>(c));
}

void TextWriter::LakerString(std::string_view text) {
  Insert(text);
  EditInsert(kCr);
}

void WriteInterpreterUnit(const builder::ImageBuffer& image, uint32_t obj_length, TextWriter& editor) {
  std::string end = Hex(obj_length, 4);
  for (const std::string& line :
       {std::string("unit InterpreterUnit;"), std::string("interface"), std::string("const"),
        "InterpreterEnd = $" + end + ";", "InterpreterData: array [$E80..$" + end + "] of byte = ("})
    editor.LakerString(line);
  std::string line;
  // Stops at the object's end or the image's, whichever comes first.
  for (uint32_t address = builder::kInterpreterStart; address < obj_length && address < image.size(); ++address) {
    line += "$" + Hex(image[address], 2) + ",";
    if ((address & kLineEndMask) == kLineEndMask) {
      editor.LakerString(line);
      line.clear();
    }
  }
  if (!line.empty()) editor.LakerString(line);
  // Each byte left a comma behind, so a closing 0 completes the list and fills the inclusive upper
  // bound: a length of $E82 gives two bytes and this 0 for $E80 to $E82.
  for (const char* closing : {"0);", "implementation", "end."}) editor.LakerString(closing);
}

}  // namespace rom
