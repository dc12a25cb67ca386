/*
 * Answers the editor's questions about compiled documents: hover, definition, references, rename,
 * outline, completion, signature help, highlights, colouring, folds and symbol search. It works on
 * each FileModel's recorded tokens, uses, symbols and blocks, joined by byte offsets into the text
 * and by indexes into the symbol table. A position leads through the use under it to a symbol, and
 * Declaration follows an imported symbol into the sub-object's model that the caller's lookup
 * supplies. Where that model has no matching declaration, names and documentation come from the
 * sub-object's .TXT. The functions hold no state, and the SymbolRefs and Places they return point
 * into the models, which must outlive them.
 */
#include "tools/vorn-lsp/features.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

namespace lsp {
namespace {

// Inclusive: Rename accepts a name of 30 characters and refuses one of 31.
constexpr uint32_t kMaxNameLength = 30;

// Extents count bytes of the Latin-1 source, while the result is UTF-8 and can be longer. An
// offset into the source therefore can't be used in the returned string.
std::string TextOf(const FileModel& file, SourceExtent extent) {
  return Latin1ToUtf8(file.text.View().substr(extent.start, extent.finish - extent.start));
}

// The name as written where it is declared, else as the compiler keeps it.
std::string WrittenName(SymbolRef ref) {
  const DeclaredSymbol& symbol = ref.Get();
  // An empty extent means that the symbol has no text of its own in this file. Definition, Rename
  // and Outline use the same test to leave such symbols out.
  return symbol.extent.finish > symbol.extent.start ? TextOf(*ref.file, symbol.extent) : symbol.name;
}

bool IsMethod(DeclaredKind kind) { return kind == DeclaredKind::pub_method || kind == DeclaredKind::pri_method; }
// These three kinds belong to a method: their owner is that method's index in the symbol table,
// which is how MethodNames and Outline collect them.
bool IsLocal(DeclaredKind kind) {
  return kind == DeclaredKind::parameter || kind == DeclaredKind::result || kind == DeclaredKind::local;
}
// An imported symbol carries the number of the sub-object it comes from, and a file's own symbols
// have a negative number here. An OBJ declaration is one of the file's own symbols and keeps its
// sub-object number in value instead.
bool IsImported(const DeclaredSymbol& symbol) { return symbol.object >= 0; }

// Binary search, so the uses must be sorted by start. The first use that starts after the offset
// is found, and the one before it is the only candidate.
const SymbolUse* UseAt(const FileModel& file, uint32_t offset) {
  const std::vector<SymbolUse>& uses = file.records.uses;
  auto after = std::upper_bound(uses.begin(), uses.end(), offset,
                                [](uint32_t at, const SymbolUse& use) { return at < use.extent.start; });
  if (after == uses.begin()) return nullptr;
  const SymbolUse& use = *(after - 1);
  // The end is included so that a cursor just behind a name still finds it: a use at 10 to 14
  // answers for offset 14 but not for 15. Where another use starts at 14, the search above has
  // already picked that one.
  return offset <= use.extent.finish ? &use : nullptr;
}

// Gives the last token that starts at or before the offset, even if it ended long before, so the
// caller has to compare the token's finish. Null means that the offset lies before the first
// token. The tokens must be sorted by start.
const SourceToken* TokenAt(const FileModel& file, uint32_t offset) {
  const std::vector<SourceToken>& tokens = file.records.tokens;
  auto after = std::upper_bound(tokens.begin(), tokens.end(), offset,
                                [](uint32_t at, const SourceToken& token) { return at < token.extent.start; });
  if (after == tokens.begin()) return nullptr;
  return &*(after - 1);
}

// Takes the last block in the list that starts at or before the offset, which relies on the blocks
// being in source order. An offset behind a block's end still counts as that block, so only text
// before the first block gives null.
const SourceBlock* BlockAt(const FileModel& file, uint32_t offset) {
  const SourceBlock* found = nullptr;
  for (const SourceBlock& block : file.records.blocks)
    if (block.extent.start <= offset) found = &block;
  return found;
}

// The parameters, result and locals of a method, in the order of their longs.
std::vector<uint32_t> MethodNames(const FileModel& file, uint32_t method, DeclaredKind kind) {
  std::vector<uint32_t> names;
  for (uint32_t i = 0; i < file.records.symbols.size(); ++i)
    if (file.records.symbols[i].owner == static_cast<int32_t>(method) && file.records.symbols[i].kind == kind)
      names.push_back(i);
  // The value of these kinds is their position in the method, so sorting by it gives the calling
  // order whatever order the symbol table has.
  std::sort(names.begin(), names.end(),
            [&](uint32_t a, uint32_t b) { return file.records.symbols[a].value < file.records.symbols[b].value; });
  return names;
}

// "name(a, b) : r", with the parameters' extents within it.
std::string Signature(SymbolRef method, std::vector<SourceExtent>* parameters = nullptr) {
  const DeclaredSymbol& symbol = method.Get();
  std::string text = WrittenName(method);
  std::vector<uint32_t> params = MethodNames(*method.file, method.symbol, DeclaredKind::parameter);
  if (!params.empty() || (IsImported(symbol) && symbol.parameter_count > 0)) {
    text += "(";
    // An imported method may have only a parameter count and no names. With a count of 2 and no
    // names the text becomes "name(p1, p2)".
    for (uint32_t i = 0; i < std::max<size_t>(params.size(), symbol.parameter_count); ++i) {
      if (i > 0) text += ", ";
      // Measured on the finished UTF-8 text, so the extents index the returned label and not the
      // source. The separating comma and space stay outside them.
      uint32_t start = static_cast<uint32_t>(text.size());
      text += i < params.size() ? WrittenName({method.file, params[i]}) : "p" + std::to_string(i + 1);
      if (parameters) parameters->push_back({start, static_cast<uint32_t>(text.size())});
    }
    text += ")";
  }
  std::vector<uint32_t> result = MethodNames(*method.file, method.symbol, DeclaredKind::result);
  if (!result.empty()) text += " : " + WrittenName({method.file, result[0]});
  return text;
}

// Joins the documentation lines and trims blanks and line ends from the end only, so indentation
// at the start survives. Documentation that holds nothing but blanks comes back empty, and
// HoverText then adds no paragraph for it.
std::string Documentation(SymbolRef method) {
  std::string text;
  for (SourceExtent line : method.Get().documentation) text += TextOf(*method.file, line) + "\n";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string{} : text;
}

// Shows a value in decimal and in hex. An integer with all bits set gives "-1 ($FFFFFFFF)".
std::string ValueText(const DeclaredSymbol& symbol) {
  char text[64];
  bool is_float = symbol.kind == DeclaredKind::float_constant || symbol.kind == DeclaredKind::object_float_constant;
  if (is_float) {
    float number;
    // The value holds the bits of a single-precision float, so they are copied and not converted.
    // $3F800000 reads as 1, and nine digits are enough to tell any two such floats apart.
    std::memcpy(&number, &symbol.value, sizeof number);
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(number));
    std::string shown = text;
    // A whole number gets ".0" so that it doesn't look like an integer: "1" becomes "1.0
    // ($3F800000)". The letters in the search leave exponents such as "1e+10", and also "inf" and
    // "nan", as they are.
    if (shown.find_first_of(".en") == std::string::npos) shown += ".0";
    std::snprintf(text, sizeof text, " ($%08" PRIX32 ")", symbol.value);
    return shown + text;
  }
  std::snprintf(text, sizeof text, "%" PRId32 " ($%" PRIX32 ")", static_cast<int32_t>(symbol.value), symbol.value);
  return text;
}

// Lines in the model's text end with a carriage return, so the search runs to the nearest one on
// either side, or to the ends of the text. The indentation is dropped for display.
std::string DeclarationLine(SymbolRef ref) {
  const FileModel& file = *ref.file;
  uint32_t start = ref.Get().extent.start, end = start;
  while (start > 0 && file.text[start - 1] != kCr) --start;
  while (end < file.text.Size() && file.text[end] != kCr) ++end;
  std::string line = TextOf(file, {start, end});
  size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? line : line.substr(first);
}

// The object number indexes the file's list of sub-object paths. A negative number, one past the
// list or a path without a model gives null, so test the result before use.
const FileModel* ChildOf(const FileModel& file, int32_t object, const ModelLookup& lookup) {
  if (object < 0 || static_cast<size_t>(object) >= file.sub_objects.size()) return nullptr;
  return lookup(file.sub_objects[static_cast<size_t>(object)]);
}

// Maps the kind a symbol has in the parent to the kind it has in the child's own table. Only meant
// for imported kinds, since everything that isn't a method or integer constant falls to
// float_constant.
DeclaredKind OwnKindOf(DeclaredKind imported) {
  switch (imported) {
    case DeclaredKind::object_method:
      return DeclaredKind::pub_method;
    case DeclaredKind::object_constant:
      return DeclaredKind::constant;
    default:
      return DeclaredKind::float_constant;
  }
}

// The comparison is exact, so the caller must pass the name through UpperName first.
bool IsBuiltinName(std::string_view upper) {
  for (uint32_t i = 0; i < BuiltinNameCount(); ++i)
    if (GetBuiltinName(i).name == upper) return true;
  return false;
}

CompletionKind CompletionKindOf(DeclaredKind kind) {
  switch (kind) {
    case DeclaredKind::constant:
    case DeclaredKind::float_constant:
    case DeclaredKind::object_constant:
    case DeclaredKind::object_float_constant:
      return CompletionKind::constant;
    case DeclaredKind::object:
      return CompletionKind::object;
    case DeclaredKind::pub_method:
    case DeclaredKind::pri_method:
    case DeclaredKind::object_method:
      return CompletionKind::method;
    case DeclaredKind::dat_label:
    case DeclaredKind::local_label:
      return CompletionKind::label;
    default:
      return CompletionKind::variable;
  }
}

const char* Designator(DeclaredKind kind) {
  switch (kind) {
    case DeclaredKind::constant:
    case DeclaredKind::float_constant:
    case DeclaredKind::object_constant:
    case DeclaredKind::object_float_constant:
      return "CON";
    case DeclaredKind::variable:
      return "VAR";
    case DeclaredKind::dat_label:
    case DeclaredKind::local_label:
      return "DAT";
    case DeclaredKind::object:
      return "OBJ";
    case DeclaredKind::pub_method:
    case DeclaredKind::object_method:
      return "PUB";
    case DeclaredKind::pri_method:
      return "PRI";
    case DeclaredKind::parameter:
      return "parameter";
    case DeclaredKind::result:
      return "result";
    case DeclaredKind::local:
      return "local";
  }
  return "";
}

// Imported kinds would land in the default as labels, but Outline skips imported symbols before it
// asks.
OutlineKind OutlineKindOf(DeclaredKind kind) {
  switch (kind) {
    case DeclaredKind::constant:
    case DeclaredKind::float_constant:
      return OutlineKind::constant;
    case DeclaredKind::variable:
      return OutlineKind::variable;
    case DeclaredKind::object:
      return OutlineKind::object;
    case DeclaredKind::pub_method:
    case DeclaredKind::pri_method:
      return OutlineKind::method;
    case DeclaredKind::parameter:
      return OutlineKind::parameter;
    case DeclaredKind::result:
      return OutlineKind::result;
    case DeclaredKind::local:
      return OutlineKind::local;
    default:
      return OutlineKind::label;
  }
}

// The extent runs from the start of the line that holds the name to its end, without the carriage
// return. Unlike DeclarationLine it keeps the indentation, because the result is a place in the
// source and not text to show.
SourceExtent LineOf(const FileModel& file, SourceExtent name) {
  uint32_t start = name.start, end = name.finish;
  while (start > 0 && file.text[start - 1] != kCr) --start;
  while (end < file.text.Size() && file.text[end] != kCr) ++end;
  return {start, end};
}

// The word being typed before offset, and what stands before it.
struct TypedWord {
  // Equal to the offset asked about when no word character stands before it.
  uint32_t start;
  char qualifier;       // '.', '#' or 0
  std::string object;  // the name before the qualifier
};
// Walks back over word characters, then over one qualifier and the name before it. For "ser.tx"
// with the cursor at the end, start is at the "t", the qualifier is '.' and the object is "SER".
TypedWord WordBefore(const FileModel& file, uint32_t offset) {
  std::string_view text = file.text.View();
  offset = std::min<uint32_t>(offset, file.text.Size());
  uint32_t start = offset;
  while (start > 0 && IsWordChar(static_cast<uint8_t>(text[start - 1]))) --start;
  TypedWord word{start, 0, {}};
  if (start > 0 && (text[start - 1] == '.' || text[start - 1] == '#')) {
    uint32_t object_end = start - 1, object_start = object_end;
    while (object_start > 0 && IsWordChar(static_cast<uint8_t>(text[object_start - 1]))) --object_start;
    // A qualifier counts only with a name directly before it. In a range such as "0..n" the
    // character before the last dot is another dot, so the word stays unqualified and gets the
    // ordinary completions.
    if (object_start < object_end) {
      word.qualifier = text[start - 1];
      word.object = UpperName(text.substr(object_start, object_end - object_start));
    }
  }
  return word;
}

// Returns the index of the first own symbol with this name and a wanted kind. Symbol names are
// compared as they are stored, so the name passed in must be in upper case.
std::optional<uint32_t> FindOwn(const FileModel& file, std::string_view upper, bool (*wanted)(DeclaredKind)) {
  for (uint32_t i = 0; i < file.records.symbols.size(); ++i) {
    const DeclaredSymbol& symbol = file.records.symbols[i];
    if (!IsImported(symbol) && symbol.name == upper && wanted(symbol.kind)) return i;
  }
  return std::nullopt;
}

bool IsObject(DeclaredKind kind) { return kind == DeclaredKind::object; }

}  // namespace

// Changes only the letters a to z and depends on no locale. Other bytes pass through unchanged, so
// the length stays the same.
std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

namespace {

// The line of underscores above each PUB's heading.
bool IsRule(std::string_view line) { return !line.empty() && line.find_first_not_of('_') == line.npos; }

// The lines of a .TXT and where the heading of the PUB's documentation stands.
struct TxtMethod {
  // Views into the caller's bytes, valid only as long as that vector lives and isn't changed.
  std::vector<std::string_view> lines;
  // An index into lines, set only once the method is found.
  size_t heading;  // the "PUB  name(...)" line after the rule
};

std::optional<TxtMethod> FindTxtMethod(const std::vector<uint8_t>& txt, std::string_view method) {
  std::string_view text(reinterpret_cast<const char*>(txt.data()), txt.size());
  TxtMethod found;
  // The condition allows start to equal the size, so text ending in a carriage return yields a
  // last empty line. Without a further carriage return, end becomes the size and start moves past
  // it, which ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\r', start), text.size());
    found.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i + 1 < found.lines.size(); ++i) {
    std::string_view pub = found.lines[i + 1];
    // The rule above the heading is required as well, so a line in the documentation that merely
    // begins with "PUB  " isn't taken for a heading.
    if (!IsRule(found.lines[i]) || pub.substr(0, 5) != "PUB  ") continue;
    // The name runs from column 5 to the first bracket, blank or colon, or to the end of the line.
    // "PUB  start(pin) : ok" is compared as "START", so case makes no difference.
    if (UpperName(pub.substr(5, pub.find_first_of("( :", 5) - 5)) != UpperName(method)) continue;
    found.heading = i + 1;
    return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MethodHeading(const std::vector<uint8_t>& txt, std::string_view method) {
  std::optional<TxtMethod> found = FindTxtMethod(txt, method);
  if (!found) return std::nullopt;
  // Cuts off the five characters of "PUB  ", which leaves for example "start(pin) : ok". Callers
  // put their own "PUB " in front.
  return Latin1ToUtf8(found->lines[found->heading].substr(5));
}

std::optional<std::string> MethodDocumentation(const std::vector<uint8_t>& txt, std::string_view method) {
  std::optional<TxtMethod> found = FindTxtMethod(txt, method);
  if (!found) return std::nullopt;
  const std::vector<std::string_view>& lines = found->lines;
  // The documentation runs to the next rule or, for the last method, to the end of the text. If a
  // rule follows the heading at once, end drops back to the heading itself and the copying loop
  // below does nothing.
  size_t end = found->heading + 1;
  while (end < lines.size() && !IsRule(lines[end])) ++end;
  if (end < lines.size()) --end;  // the empty line before the next rule
  std::string documentation;
  for (size_t k = found->heading + 1; k < end; ++k) documentation += std::string(lines[k]) + "\n";
  while (!documentation.empty() && documentation.back() == '\n') documentation.pop_back();
  return Latin1ToUtf8(documentation);
}

// The result is already resolved: a use of a sub-object's method gives the child's own symbol when
// the child's model has it, so the returned file can differ from the one asked about.
std::optional<SymbolRef> SymbolAt(const FileModel& file, uint32_t offset, const ModelLookup& lookup) {
  const SymbolUse* use = UseAt(file, offset);
  if (!use) return std::nullopt;
  return Declaration({&file, use->symbol}, lookup);
}

// Falls back to the reference it was given when the child has no model or no symbol of that name
// and kind. The result can therefore still be imported, and callers that need source text must
// check for it.
SymbolRef Declaration(SymbolRef ref, const ModelLookup& lookup) {
  const DeclaredSymbol& symbol = ref.Get();
  if (!IsImported(symbol)) return ref;
  const FileModel* child = ChildOf(*ref.file, symbol.object, lookup);
  if (!child) return ref;
  DeclaredKind wanted = OwnKindOf(symbol.kind);
  for (uint32_t i = 0; i < child->records.symbols.size(); ++i) {
    const DeclaredSymbol& own = child->records.symbols[i];
    // The kind must match too, since the child may use the name for something it doesn't export as
    // this kind. The child's own imports are passed over, so the search goes down one level only.
    if (own.name == symbol.name && own.kind == wanted && !IsImported(own)) return {child, i};
  }
  return ref;
}

// Builds a code line in a fenced block, then the documentation or file, then the origin if the
// symbol lives elsewhere. An imported constant needs no child model for its value, as the parent's
// symbol carries it.
std::string HoverText(SymbolRef ref, const FileModel& asking, const ModelLookup& lookup) {
  const DeclaredSymbol& symbol = ref.Get();
  std::string code, more;
  switch (symbol.kind) {
    case DeclaredKind::constant:
    case DeclaredKind::float_constant:
    case DeclaredKind::object_constant:
    case DeclaredKind::object_float_constant:
      code = "CON " + WrittenName(ref) + " = " + ValueText(symbol);
      break;
    case DeclaredKind::pub_method:
    case DeclaredKind::pri_method:
      code = std::string(Designator(symbol.kind)) + " " + Signature(ref);
      more = Documentation(ref);
      break;
    case DeclaredKind::object_method: {
      code = "PUB " + Signature(ref);
      // A reference still imported at this point wasn't found in the child's symbols, so the
      // child's .TXT is asked. Its heading has the real parameter names in place of p1, p2.
      if (const FileModel* child = ChildOf(*ref.file, symbol.object, lookup)) {
        if (std::optional<std::string> heading = MethodHeading(child->txt, symbol.name)) code = "PUB " + *heading;
        more = MethodDocumentation(child->txt, symbol.name).value_or("");
      }
      break;
    }
    case DeclaredKind::object: {
      code = "OBJ " + DeclarationLine(ref);
      // An empty path in the list means there is no file to name, and the line is left out.
      if (symbol.value < ref.file->sub_objects.size() && !ref.file->sub_objects[symbol.value].empty())
        more = "File: " + ref.file->sub_objects[symbol.value];
      break;
    }
    case DeclaredKind::variable:
    case DeclaredKind::dat_label:
    case DeclaredKind::local_label:
      code = std::string(Designator(symbol.kind)) + " " + DeclarationLine(ref);
      break;
    default:
      code = "(" + std::string(Designator(symbol.kind)) + ") " + WrittenName(ref);
      break;
  }
  std::string text = "```lumo\n" + code + "\n```";
  if (!more.empty()) text += "\n\n" + more;
  if (IsImported(symbol)) {
    // The reference still points into the parent here, so the origin has to be looked up as the
    // child's path.
    if (const FileModel* child = ChildOf(*ref.file, symbol.object, lookup)) text += "\n\nFrom " + child->path;
  } else if (ref.file != &asking) {
    text += "\n\nFrom " + ref.file->path;
  }
  return text;
}

// Gives nothing for a symbol without source text, such as one known only from a .TXT, since there
// is no place to jump to.
std::optional<Place> Definition(SymbolRef ref, const ModelLookup& lookup) {
  SymbolRef declaration = Declaration(ref, lookup);
  const DeclaredSymbol& symbol = declaration.Get();
  if (symbol.extent.finish <= symbol.extent.start) return std::nullopt;
  return Place{declaration.file, symbol.extent};
}

std::vector<Place> References(SymbolRef declaration, const std::vector<const FileModel*>& files,
                              const ModelLookup& lookup) {
  std::vector<Place> places;
  for (const FileModel* file : files)
    for (const SymbolUse& use : file->records.uses) {
      // Each use is resolved first, so a parent's use of a child's method counts as a use of the
      // child's declaration. The comparison is by model address and index, which means lookup must
      // hand out the same model objects that the files list holds.
      SymbolRef named = Declaration({file, use.symbol}, lookup);
      if (named.file == declaration.file && named.symbol == declaration.symbol) places.push_back({file, use.extent});
    }
  return places;
}

// Checks the new name first and collects edits only when nothing stands against it. A refused
// rename carries a message and no edits.
RenameResult Rename(SymbolRef declaration, std::string_view new_name, const std::vector<const FileModel*>& files,
                    const ModelLookup& lookup) {
  RenameResult result;
  std::string upper = UpperName(new_name);
  bool valid = !new_name.empty() && new_name.size() <= kMaxNameLength && !(new_name[0] >= '0' && new_name[0] <= '9');
  for (char c : new_name) valid = valid && IsWordChar(static_cast<uint8_t>(c));
  // The language ignores case in its own words, so the upper-case form is tested against them.
  if (!valid || IsBuiltinName(upper)) {
    result.refused = std::string(new_name) + " is not a valid symbol name";
    return result;
  }
  const DeclaredSymbol& symbol = declaration.Get();
  if (symbol.extent.finish <= symbol.extent.start) {
    result.refused = symbol.name + " has no source to rename it in";
    return result;
  }
  // A name the file knows where this one is known: its own names, and the
  // locals of any method (a local may not repeat another name).
  for (const DeclaredSymbol& other : declaration.file->records.symbols) {
    // Skipping the symbol itself, by address, permits a change of case alone, as from "Start" to
    // "start". Imported names don't clash because they are reached through their object's name.
    if (IsImported(other) || other.name != upper || &other == &symbol) continue;
    bool other_local = IsLocal(other.kind), this_local = IsLocal(symbol.kind);
    bool local_label_apart = (other.kind == DeclaredKind::local_label) != (symbol.kind == DeclaredKind::local_label);
    // A local label is compared with other local labels only, as it is written with a colon and
    // kept apart from ordinary names.
    if (local_label_apart) continue;
    // Two methods may each have a local "i". A local still clashes with the names of its own
    // method and with those declared outside methods.
    if (other_local && this_local && other.owner != symbol.owner) continue;
    result.refused = std::string(new_name) + " is already declared";
    return result;
  }
  // The edits cover only the files passed in, grouped by document. A parent missing from the list
  // would keep the old name.
  for (const Place& place : References(declaration, files, lookup))
    result.edits[place.file->uri].push_back(place);
  return result;
}

// Lists the file's own declarations, with the parameters, results and locals nested under their
// method instead of at the top level. Symbols without source text are left out because an entry
// needs a place to select.
std::vector<OutlineEntry> Outline(const FileModel& file) {
  std::vector<OutlineEntry> entries;
  const std::vector<DeclaredSymbol>& symbols = file.records.symbols;
  for (uint32_t i = 0; i < symbols.size(); ++i) {
    const DeclaredSymbol& symbol = symbols[i];
    if (IsImported(symbol) || IsLocal(symbol.kind) || symbol.extent.finish <= symbol.extent.start) continue;
    OutlineEntry entry{WrittenName({&file, i}), OutlineKindOf(symbol.kind), Designator(symbol.kind),
                       LineOf(file, symbol.extent), symbol.extent, {}};
    if (symbol.kind == DeclaredKind::local_label) entry.name = ":" + entry.name;
    if (IsMethod(symbol.kind)) {
      entry.detail += " " + Signature({&file, i});
      // A method covers its whole block and not just its heading line, so a position in the body
      // belongs to the entry.
      if (const SourceBlock* block = BlockAt(file, symbol.extent.start)) entry.extent = block->extent;
      for (uint32_t k = 0; k < symbols.size(); ++k)
        if (symbols[k].owner == static_cast<int32_t>(i))
          entry.children.push_back({WrittenName({&file, k}), OutlineKindOf(symbols[k].kind),
                                    Designator(symbols[k].kind), symbols[k].extent, symbols[k].extent, {}});
    }
    entries.push_back(std::move(entry));
  }
  // Put in source order at the end, because the symbol table's order needn't follow the text.
  std::sort(entries.begin(), entries.end(),
            [](const OutlineEntry& a, const OutlineEntry& b) { return a.name_extent.start < b.name_extent.start; });
  return entries;
}

// Works out from the position what can stand there. Comments and strings get nothing, a word after
// "object." or "object#" gets only that object's members, and other words get the names that suit
// the kind of block.
std::vector<CompletionItem> Completion(const FileModel& file, uint32_t offset, const ModelLookup& lookup) {
  std::vector<CompletionItem> items;
  if (const SourceToken* token = TokenAt(file, offset)) {
    // Nothing inside a comment (a line comment reaches to its line end) or a string.
    bool line_comment = file.text[token->extent.start] == '\'';
    bool comment = token->kind == TokenKind::comment || token->kind == TokenKind::doc_comment;
    bool after_start = offset > token->extent.start;
    // The end of a line comment still belongs to it, since typing there extends it. Behind the
    // closing brace of a block comment the cursor is outside, and completion works again.
    if (comment && after_start && (offset < token->extent.finish || (line_comment && offset == token->extent.finish)))
      return items;
    if (token->kind == TokenKind::string && after_start && offset < token->extent.finish) return items;
  }
  TypedWord word = WordBefore(file, offset);
  const std::vector<DeclaredSymbol>& symbols = file.records.symbols;
  if (word.qualifier) {
    // The name before the qualifier must be one of the file's own objects. If it isn't, the list
    // stays empty and doesn't fall back to general names, which couldn't follow a qualifier.
    std::optional<uint32_t> object = FindOwn(file, word.object, IsObject);
    if (!object) return items;
    int32_t number = static_cast<int32_t>(symbols[*object].value);
    for (uint32_t i = 0; i < symbols.size(); ++i) {
      const DeclaredSymbol& symbol = symbols[i];
      if (symbol.object != number) continue;
      bool method = symbol.kind == DeclaredKind::object_method;
      // A dot selects methods and '#' selects constants, so a symbol is skipped when its kind and
      // the qualifier disagree.
      if (method != (word.qualifier == '.')) continue;
      SymbolRef declared = Declaration({&file, i}, lookup);
      std::string label = WrittenName(declared), detail = method ? "PUB " + Signature(declared) : "CON = " + ValueText(symbol);
      // A library object without its source: the names as its .TXT writes them.
      const FileModel* child = ChildOf(file, number, lookup);
      if (method && child && child->from_object_file)
        if (std::optional<std::string> heading = MethodHeading(child->txt, symbol.name)) {
          // Only the name is offered as the label: "start(pin) : ok" gives "start", with the full
          // heading as the detail.
          label = heading->substr(0, heading->find_first_of("( :"));
          detail = "PUB " + *heading;
        }
      items.push_back({label, CompletionKindOf(symbol.kind), detail});
    }
    return items;
  }
  const SourceBlock* block = BlockAt(file, offset);
  uint32_t line_start = word.start;
  while (line_start > 0 && file.text[line_start - 1] != kCr) --line_start;
  // True when the word being typed begins in the first column, where a new block can be opened.
  const bool at_line_start = line_start == word.start;
  auto add_builtins = [&](std::initializer_list<BuiltinKind> kinds) {
    for (uint32_t i = 0; i < BuiltinNameCount(); ++i) {
      BuiltinName builtin = GetBuiltinName(i);
      if (std::find(kinds.begin(), kinds.end(), builtin.kind) == kinds.end()) continue;
      CompletionKind kind = builtin.kind == BuiltinKind::instruction ? CompletionKind::instruction
                                                                     : CompletionKind::keyword;
      // A name that the table lists under two of the wanted kinds is offered once. The check sees
      // only what is already in the list, so the order of the calls matters.
      if (std::none_of(items.begin(), items.end(), [&](const CompletionItem& item) { return item.label == builtin.name; }))
        items.push_back({std::string(builtin.name), kind, ""});
    }
  };
  if (!block || at_line_start) add_builtins({BuiltinKind::block});
  if (!block) return items;
  auto add_symbols = [&](bool (*wanted)(DeclaredKind), int32_t method) {
    for (uint32_t i = 0; i < symbols.size(); ++i) {
      const DeclaredSymbol& symbol = symbols[i];
      if (IsImported(symbol) || !wanted(symbol.kind)) continue;
      // Locals of other methods are hidden. With -1 for the method no local matches, because an
      // owner is a method's index.
      if (IsLocal(symbol.kind) && symbol.owner != method) continue;
      std::string label = WrittenName({&file, i});
      std::string detail = Designator(symbol.kind);
      if (IsMethod(symbol.kind)) detail += " " + Signature({&file, i});
      items.push_back({label, CompletionKindOf(symbol.kind), detail});
    }
  };
  switch (block->kind) {
    case SourceBlockKind::pub:
    case SourceBlockKind::pri: {
      // The block doesn't name its method, so the method is found by its declaration lying inside
      // the block. If none does, for example while the heading is still being typed, the index
      // stays -1 and no locals are offered.
      int32_t method = -1;
      for (uint32_t i = 0; i < symbols.size(); ++i)
        if (IsMethod(symbols[i].kind) && symbols[i].extent.start >= block->extent.start &&
            symbols[i].extent.start < block->extent.finish)
          method = static_cast<int32_t>(i);
      add_builtins({BuiltinKind::keyword, BuiltinKind::operation, BuiltinKind::operator_word, BuiltinKind::size,
                    BuiltinKind::constant, BuiltinKind::register_name});
      add_symbols([](DeclaredKind kind) { return kind != DeclaredKind::local_label; }, method);
      break;
    }
    case SourceBlockKind::dat:
      add_builtins({BuiltinKind::instruction, BuiltinKind::condition, BuiltinKind::effect, BuiltinKind::directive,
                    BuiltinKind::size, BuiltinKind::register_name, BuiltinKind::constant});
      // Assembly code refers to constants and labels, so variables, objects and methods are left
      // out here.
      add_symbols(
          [](DeclaredKind kind) {
            return kind == DeclaredKind::constant || kind == DeclaredKind::float_constant ||
                   kind == DeclaredKind::dat_label || kind == DeclaredKind::local_label;
          },
          -1);
      break;
    case SourceBlockKind::con:
    case SourceBlockKind::var:
      add_builtins({BuiltinKind::operation, BuiltinKind::operator_word, BuiltinKind::constant, BuiltinKind::size});
      add_symbols(
          [](DeclaredKind kind) { return kind == DeclaredKind::constant || kind == DeclaredKind::float_constant; }, -1);
      break;
    default:
      break;
  }
  return items;
}

// Finds the open call around the position from the text itself, then describes its method from the
// symbols or, for an imported one, from the child's .TXT.
std::optional<SignatureHelp> SignatureAt(const FileModel& file, uint32_t offset, const ModelLookup& lookup) {
  std::string_view text = file.text.View();
  offset = std::min<uint32_t>(offset, file.text.Size());
  // Back to the bracket that the position is inside, on the same line.
  uint32_t depth = 0, commas = 0, at = offset;
  bool found = false;
  // Scans backwards, counting closed brackets so that inner calls are skipped. In "f(a, g(1, 2), "
  // with the cursor at the end, the comma inside g is seen at depth 1 and ignored. Two commas
  // remain for f, which makes its third parameter the active one.
  while (!found && at > 0 && text[at - 1] != '\r') {
    char c = text[--at];
    if (c == ')') ++depth;
    else if (c == '(' && depth == 0) found = true;
    else if (c == '(') --depth;
    else if (c == ',' && depth == 0) ++commas;
  }
  if (!found) return std::nullopt;
  // Here at is the index of the open bracket, so the word before it is the name being called. The
  // name must touch the bracket.
  TypedWord word = WordBefore(file, at);
  std::string name = UpperName(text.substr(word.start, at - word.start));
  std::optional<SymbolRef> method;
  if (word.qualifier == '.') {
    std::optional<uint32_t> object = FindOwn(file, word.object, IsObject);
    for (uint32_t i = 0; object && i < file.records.symbols.size(); ++i) {
      const DeclaredSymbol& symbol = file.records.symbols[i];
      if (symbol.object == static_cast<int32_t>(file.records.symbols[*object].value) && symbol.name == name &&
          symbol.kind == DeclaredKind::object_method)
        method = Declaration({&file, i}, lookup);
    }
  } else if (std::optional<uint32_t> own = FindOwn(file, name, IsMethod)) {
    method = SymbolRef{&file, *own};
  }
  if (!method) return std::nullopt;
  SignatureHelp help;
  help.label = Signature(*method, &help.parameters);
  help.active_parameter = commas;
  help.documentation = IsImported(method->Get()) ? "" : Documentation(*method);
  // A library object without its source: the heading and documentation of its .TXT.
  const FileModel* child = IsImported(method->Get()) ? ChildOf(file, method->Get().object, lookup) : nullptr;
  std::optional<std::string> heading = child ? MethodHeading(child->txt, method->Get().name) : std::nullopt;
  if (heading) {
    help.label = *heading;
    // The extents gathered by Signature belong to the old label and would mark the wrong
    // characters in the heading.
    help.parameters.clear();
    size_t open = heading->find('('), close = heading->find(')');
    // Each round starts on the open bracket or a comma and ends on the next comma or the closing
    // bracket. For "start(pin, mode) : ok" it gives 6 to 9 for "pin" and 11 to 15 for "mode".
    for (size_t at = open; open != std::string::npos && close != std::string::npos && at < close;) {
      size_t start = heading->find_first_not_of(" ", at + 1);
      size_t end = std::min(heading->find(',', start), close);
      help.parameters.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(heading->find_last_not_of(" ", end - 1) + 1)});
      at = end;
    }
    help.documentation = MethodDocumentation(child->txt, method->Get().name).value_or("");
  }
  return help;
}

// Compares symbol indexes within the one file, so no lookup is needed and uses of an imported name
// are marked as well.
std::vector<SourceExtent> Highlights(const FileModel& file, uint32_t offset) {
  std::vector<SourceExtent> extents;
  const SymbolUse* use = UseAt(file, offset);
  if (!use) return extents;
  for (const SymbolUse& other : file.records.uses)
    if (other.symbol == use->symbol) extents.push_back(other.extent);
  return extents;
}

std::vector<SemanticToken> SemanticTokens(const FileModel& file, SourceExtent range) {
  std::vector<SemanticToken> out;
  for (const SourceToken& token : file.records.tokens) {
    // Both extents exclude their end. For a range of 10 to 20 a token at 5 to 10 is skipped, while
    // one at 5 to 11 is kept whole.
    if (token.extent.finish <= range.start || token.extent.start >= range.finish) continue;
    SemanticType type = SemanticType::keyword;
    uint32_t modifiers = 0;
    switch (token.kind) {
      case TokenKind::comment:
        type = SemanticType::comment;
        break;
      case TokenKind::doc_comment:
        type = SemanticType::comment;
        modifiers = kDocumentation;
        break;
      case TokenKind::string:
        type = SemanticType::string;
        break;
      case TokenKind::number:
        type = SemanticType::number;
        break;
      // A name the compiler couldn't place gets no token, which leaves its colour to the editor's
      // own grammar.
      case TokenKind::unknown_name:
        continue;
      case TokenKind::builtin:
        switch (token.builtin) {
          case BuiltinKind::punctuation:  // the grammar colours ( ) , := as operators too
          case BuiltinKind::operator_symbol:
          case BuiltinKind::operator_word:
            type = SemanticType::operator_;
            break;
          case BuiltinKind::size:
            type = SemanticType::type;
            break;
          case BuiltinKind::operation:
            type = SemanticType::function;
            modifiers = kDefaultLibrary;
            break;
          case BuiltinKind::register_name:
            type = SemanticType::variable;
            modifiers = kDefaultLibrary;
            break;
          case BuiltinKind::constant:
            type = SemanticType::enum_member;
            modifiers = kDefaultLibrary | kReadonly;
            break;
          default:
            type = SemanticType::keyword;
            break;
        }
        break;
      case TokenKind::symbol: {
        // The token's symbol is an index into the table and is read only for this kind of token.
        const DeclaredSymbol& symbol = file.records.symbols[static_cast<size_t>(token.symbol)];
        // The token that starts where the symbol's own extent starts is the declaration, and later
        // uses start elsewhere.
        if (symbol.extent.start == token.extent.start) modifiers |= kDeclaration;
        switch (symbol.kind) {
          case DeclaredKind::constant:
          case DeclaredKind::float_constant:
          case DeclaredKind::object_constant:
          case DeclaredKind::object_float_constant:
            type = SemanticType::enum_member;
            modifiers |= kReadonly;
            break;
          case DeclaredKind::pub_method:
          case DeclaredKind::pri_method:
          case DeclaredKind::object_method:
            type = SemanticType::method;
            break;
          case DeclaredKind::object:
            type = SemanticType::namespace_;
            break;
          case DeclaredKind::parameter:
            type = SemanticType::parameter;
            break;
          case DeclaredKind::dat_label:
          case DeclaredKind::local_label:
            type = SemanticType::property;
            break;
          default:
            type = SemanticType::variable;
            break;
        }
        break;
      }
    }
    out.push_back({token.extent, type, modifiers});
  }
  return out;
}

// Gives one fold for each block and one for each brace comment. The flag is true for comments, so
// the two can be told apart.
std::vector<Fold> FoldingRanges(const FileModel& file) {
  std::vector<Fold> folds;
  for (const SourceBlock& block : file.records.blocks) {
    // The trim stops at the block's start, so a block of nothing but blanks gives an empty fold
    // and the index never runs below the block.
    uint32_t finish = block.extent.finish;
    // Not over the blank lines before the next block.
    while (finish > block.extent.start && (file.text[finish - 1] == kCr || file.text[finish - 1] == ' ')) --finish;
    folds.push_back({{block.extent.start, finish}, false});
  }
  for (const SourceToken& token : file.records.tokens)
    if ((token.kind == TokenKind::comment || token.kind == TokenKind::doc_comment) &&
        file.text[token.extent.start] == '{')
      folds.push_back({token.extent, true});
  return folds;
}

// Matches the query anywhere in a name, ignoring case, and an empty query matches every entry.
// Only the top level of each outline is searched, so parameters and locals aren't found. A local
// label is matched with its leading colon.
std::vector<WorkspaceSymbol> WorkspaceSymbols(const std::vector<const FileModel*>& files, std::string_view query) {
  std::vector<WorkspaceSymbol> found;
  std::string wanted = UpperName(query);
  for (const FileModel* file : files)
    for (OutlineEntry& entry : Outline(*file))
      if (UpperName(entry.name).find(wanted) != std::string::npos) found.push_back({file, std::move(entry)});
  return found;
}

}  // namespace lsp
