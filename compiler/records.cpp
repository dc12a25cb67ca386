// The tool records: declarations as the symbol table takes them, uses as the
// reader looks names up, and after the compile one more read of the source for
// its tokens and blocks.
#include "compiler/records.h"

#include <algorithm>
#include <map>

#include "compiler/error.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

// What the hooks keep between a compile's start and its end.
struct Recording {
  // Set by StartRecords and cleared at the end of FinishRecords; declarations and uses that arrive
  // outside that span are dropped.
  bool started = false;
  bool walking = false;       // the last read: names are not uses, comments are tokens
  // RecordUse ignores entries below this offset, so looking up an automatic symbol leaves no
  // record.
  uint32_t auto_fill = 0;     // the symbol table's first declared entry
  // Taken and emptied by the next RecordDeclaration, so an entry made without a CopyName gets an
  // empty extent, not the place of an older name.
  SourceExtent copied_name;   // the extent CopyName saw, for the next entry
  // The declaration each table entry holds now: locals reuse the entries of the
  // method before.
  std::map<uint32_t, uint32_t> declaration_at;
  std::map<uint32_t, SymbolUse> uses;  // by start; a later lookup of one place wins
  std::vector<SourceToken> comments;
};

Recording recording;

ToolRecords* Records() { return Data().Records; }

// Looks for a byte that cannot stand in a source name, which is how the suffix of a local label or
// an object's symbol shows up in a table entry.
bool HasSuffix(SymbolName name) {
  for (uint32_t i = 0; i < name.length; ++i)
    if (!IsWordChar(name.bytes[i])) return true;
  return false;
}

std::string PlainName(SymbolName name) {
  std::string plain;
  for (uint32_t i = 0; i < name.length && IsWordChar(name.bytes[i]); ++i) plain += static_cast<char>(name.bytes[i]);
  return plain;
}

// Gives a first kind from the entry's type alone. SortOutMethods later turns some pub_method
// symbols into pri_method and some locals into result or parameter, once the blocks are known.
DeclaredKind KindOfEntry(uint8_t type, bool suffixed) {
  switch (type) {
    case type_con:
      return DeclaredKind::constant;
    case type_con_float:
      return DeclaredKind::float_constant;
    case type_var_byte:
    case type_var_word:
    case type_var_long:
      return DeclaredKind::variable;
    case type_dat_byte:
    case type_dat_word:
    case type_dat_long:
    case type_dat_res:
      return suffixed ? DeclaredKind::local_label : DeclaredKind::dat_label;
    case type_obj:
      return DeclaredKind::object;
    case type_sub:
      return DeclaredKind::pub_method;  // PRI once its block is known
    case type_objpub:
      return DeclaredKind::object_method;
    case type_objcon:
      return DeclaredKind::object_constant;
    case type_objcon_float:
      return DeclaredKind::object_float_constant;
    default:
      return DeclaredKind::local;  // type_loc_long: sorted out by its method
  }
}

// The shift needs the byte, word and long type numbers to follow one another: distances 0, 1 and 2
// give sizes 1, 2 and 4. A type outside both ranges gets 0.
uint8_t SizeOfEntry(uint8_t type) {
  if (type >= type_var_byte && type <= type_var_long) return static_cast<uint8_t>(1u << (type - type_var_byte));
  if (type >= type_dat_byte && type <= type_dat_long) return static_cast<uint8_t>(1u << (type - type_dat_byte));
  return 0;
}

// The finish is exclusive, so a position where one block ends and the next begins belongs to the
// next alone.
bool Contains(SourceExtent outer, uint32_t at) { return at >= outer.start && at < outer.finish; }

void AddToken(ToolRecords& records, SourceExtent extent, TokenKind kind, BuiltinKind builtin = BuiltinKind::keyword,
              int32_t symbol = -1) {
  // The characters of one string arrive one element each.
  if (kind == TokenKind::string && !records.tokens.empty() && records.tokens.back().kind == TokenKind::string &&
      records.tokens.back().extent.finish == extent.start) {
    // Elements at 10..11 and 11..12 become one token 10..12. The extents must touch: two strings
    // with a gap between them stay two tokens.
    records.tokens.back().extent.finish = extent.finish;
    return;
  }
  records.tokens.push_back({extent, kind, builtin, symbol});
}

// One read of the whole source with the compiler's reader.
void ReadTokens(ToolRecords& records) {
  const uint8_t* source = Data().Source;
  SetDocCopy(false);
  ResetElement();
  try {
    for (;;) {
      // Taken before GetElement, which moves the reader on. Without it the 5 in "5" would be
      // classed by its first character as a number.
      const bool in_string = ReaderPlace().string_state != 0;
      Element e = GetElement();
      // The reader leaves the place of the element it just read in the error marks, which is why
      // FinishRecords saves and restores them around this walk.
      SourceExtent extent{Data().ErrorStart, Data().ErrorFinish};
      if (e.end_of_source) break;
      if (extent.finish == extent.start) continue;
      uint8_t first = source[extent.start];
      // The finish stays 0 until the loop after the read, when the start of the next block is
      // known. The block's keyword still goes on to become a token below.
      if (e.type == type_block) records.blocks.push_back({static_cast<SourceBlockKind>(e.value), {extent.start, 0}});
      if (first == '\'') {
        bool doc = source[extent.start + 1] == '\'';
        // A carriage return at the end is left out of the token: an extent 40..52 whose last byte
        // is one becomes 40..51.
        AddToken(records, {extent.start, extent.finish - (source[extent.finish - 1] == kCr)},
                 doc ? TokenKind::doc_comment : TokenKind::comment);
      } else if (e.type == type_end) {
        continue;
      } else if (in_string || first == '"') {
        AddToken(records, extent, TokenKind::string);
      } else if ((first >= '0' && first <= '9') || ((first == '$' || first == '%') && e.type != type_here)) {
        // Asked by place before the element's own type is considered: the table entries of an
        // earlier method's locals may since have been reused, while the use noted during the
        // compile still names the right declaration.
        AddToken(records, extent, TokenKind::number);
      } else if (auto use = recording.uses.find(extent.start); use != recording.uses.end()) {
        AddToken(records, extent, TokenKind::symbol, BuiltinKind::keyword, static_cast<int32_t>(use->second.symbol));
      } else if (IsWordChar(first) && e.type == type_undefined) {
        AddToken(records, extent, TokenKind::unknown_name);
      } else {
        AddToken(records, extent, TokenKind::builtin, BuiltinKindOf(e.type, first));
      }
    }
  } catch (const CompileAbort&) {
    // A source that does not read to its end keeps the tokens before the fault.
  }
  // Each block runs to the start of the next. With starts at 0, 120 and 300, the first two finish
  // at 120 and 300, and the last at the mark left by the final read, whether that reached the end
  // or aborted.
  for (size_t i = 0; i < records.blocks.size(); ++i)
    records.blocks[i].extent.finish =
        i + 1 < records.blocks.size() ? records.blocks[i + 1].extent.start : static_cast<uint32_t>(Data().ErrorFinish);
  // Block comments were skipped between the tokens: merged in by their place.
  std::vector<SourceToken> merged;
  merged.reserve(records.tokens.size() + recording.comments.size());
  // Both lists must already be ordered by start, and they are because each was filled in reading
  // order. SortOutMethods depends on the merged order for its binary search.
  std::merge(records.tokens.begin(), records.tokens.end(), recording.comments.begin(), recording.comments.end(),
             std::back_inserter(merged),
             [](const SourceToken& a, const SourceToken& b) { return a.extent.start < b.extent.start; });
  records.tokens = std::move(merged);
}

// Returns null for a position in no block, such as one before the first block keyword.
const SourceBlock* BlockAt(const ToolRecords& records, uint32_t at) {
  for (const SourceBlock& block : records.blocks)
    if (Contains(block.extent, at)) return &block;
  return nullptr;
}

// Methods learn whether they are PRI, their documentation; locals their method.
void SortOutMethods(ToolRecords& records) {
  std::map<uint32_t, int32_t> method_of_block;  // by block start
  for (size_t i = 0; i < records.symbols.size(); ++i) {
    DeclaredSymbol& symbol = records.symbols[i];
    if (symbol.kind != DeclaredKind::pub_method) continue;
    const SourceBlock* block = BlockAt(records, symbol.extent.start);
    if (!block) continue;
    if (block->kind == SourceBlockKind::pri) symbol.kind = DeclaredKind::pri_method;
    method_of_block[block->extent.start] = static_cast<int32_t>(i);
    // The documentation comments after the header's line, up to the first element
    // that is not one.
    const uint8_t* source = Data().Source;
    // Starts after the method's name, so the rest of the header, such as its parameters, lies
    // before line_end. The scan also stops at the zero byte that ends the source.
    uint32_t line_end = symbol.extent.finish;
    while (source[line_end] != 0 && source[line_end] != kCr) ++line_end;
    auto token = std::lower_bound(records.tokens.begin(), records.tokens.end(), symbol.extent.finish,
                                  [](const SourceToken& t, uint32_t at) { return t.extent.start < at; });
    for (; token != records.tokens.end() && token->extent.start < block->extent.finish; ++token) {
      if (token->kind != TokenKind::doc_comment) {
        // Tokens of the header are stepped over, but past its line the first token of another
        // kind, a plain comment included, ends the documentation.
        if (token->extent.start < line_end) continue;  // the rest of the header
        break;
      }
      bool line = source[token->extent.start] == '\'';
      // Strips the marks: a line comment loses its two leading quotes, a block comment two
      // characters at either end, so a block at 50..56 is kept as 52..54.
      symbol.documentation.push_back({token->extent.start + 2, token->extent.finish - (line ? 0 : 2)});
    }
  }
  // A second pass, because a local can be matched to its method only after the first has filled
  // method_of_block.
  for (DeclaredSymbol& symbol : records.symbols) {
    if (symbol.kind != DeclaredKind::local) continue;
    const SourceBlock* block = BlockAt(records, symbol.extent.start);
    auto method = block ? method_of_block.find(block->extent.start) : method_of_block.end();
    if (method == method_of_block.end()) continue;
    symbol.owner = method->second;
    const DeclaredSymbol& owner = records.symbols[static_cast<size_t>(method->second)];
    // Slot 0 is the result and the parameters follow it. With two parameters, values 1 and 2 are
    // parameters and 3 stays a local.
    if (symbol.value == 0) symbol.kind = DeclaredKind::result;
    else if (symbol.value <= owner.parameter_count) symbol.kind = DeclaredKind::parameter;
  }
}

}  // namespace

// Has to run when the table holds the automatic symbols and nothing declared yet, since the fill
// at this moment becomes the border between the two.
void StartRecords() {
  ToolRecords* records = Records();
  if (!records) return;
  *records = {};
  recording = {};
  recording.started = true;
  recording.auto_fill = State().symbols.symbol_fill;
}

void NoteCopiedName() {
  if (Records()) recording.copied_name = {Data().ErrorStart, Data().ErrorFinish};
}

// EnterSymbol calls this after writing the entry, because the name is read back from the table.
void RecordDeclaration(uint32_t offset, uint8_t type, uint32_t value) {
  ToolRecords* records = Records();
  if (!records || !recording.started) return;
  SymbolName name = EntryName(offset);
  bool suffixed = HasSuffix(name);
  DeclaredSymbol symbol{PlainName(name), KindOfEntry(type, suffixed), value, SizeOfEntry(type),
                        recording.copied_name, -1, -1, 0, {}};
  recording.copied_name = {};
  // A method's value packs its parameter count in bits 15..8 and its number in bits 7..0: 0x0203
  // gives two parameters and number 3.
  if (type == type_sub || type == type_objpub) symbol.parameter_count = value >> 8 & 0xFF;
  if (type == type_sub || type == type_objpub) symbol.value = value & 0xFF;
  if (type == type_obj) symbol.value = value >> 8;
  // The last byte of an object symbol's name is its file number plus one, as FindObjectSymbol
  // appends it, so a suffix of 3 means object 2.
  if (type == type_objpub || type == type_objcon || type == type_objcon_float)
    symbol.object = static_cast<uint8_t>(name.bytes[name.length - 1]) - 1;
  if (type == type_objpub) symbol.value = value & 0xFF;
  // Overwrites what an earlier method's local left at this offset. Uses are therefore resolved at
  // lookup time; resolving them at the end would tie them to the wrong local.
  recording.declaration_at[offset] = static_cast<uint32_t>(records->symbols.size());
  // The declaring name counts as a use of itself, so ReadTokens marks it as a symbol too.
  if (symbol.extent.finish > symbol.extent.start)
    recording.uses[symbol.extent.start] = {symbol.extent, static_cast<uint32_t>(records->symbols.size())};
  records->symbols.push_back(std::move(symbol));
}

void RecordUse(SymbolName name, uint32_t start, uint32_t finish) {
  if (!Records() || !recording.started || recording.walking) return;
  std::optional<uint32_t> offset = FindSymbolOffset(name);
  if (!offset || *offset < recording.auto_fill) return;
  auto declaration = recording.declaration_at.find(*offset);
  if (declaration == recording.declaration_at.end()) return;
  recording.uses[start] = {{start, finish}, declaration->second};
}

// Works during the last read alone; the compile may read the same text repeatedly and would add a
// comment each time.
void RecordComment(uint32_t start, uint32_t finish) {
  if (!Records() || !recording.walking) return;
  bool doc = Data().Source[start + 1] == '{';
  recording.comments.push_back({{start, finish}, doc ? TokenKind::doc_comment : TokenKind::comment,
                                BuiltinKind::keyword, -1});
}

// Order matters: ReadTokens supplies the blocks and sorted tokens that SortOutMethods searches.
// The error fields are saved first because the extra read overwrites the marks and may itself
// abort.
void FinishRecords() {
  ToolRecords* records = Records();
  if (!records || !recording.started) return;
  CompilerData& data = Data();
  const uint8_t error = data.Error;
  const char* message = data.ErrorMessage;
  const uint32_t error_start = data.ErrorStart, error_finish = data.ErrorFinish;
  recording.walking = true;
  ReadTokens(*records);
  recording.walking = false;
  SortOutMethods(*records);
  records->uses.reserve(recording.uses.size());
  // The map is ordered by start, so the uses come out in source order.
  for (const auto& [start, use] : recording.uses) records->uses.push_back(use);
  recording.started = false;
  data.Error = error;
  data.ErrorMessage = message;
  data.ErrorStart = error_start;
  data.ErrorFinish = error_finish;
}

}  // namespace compiler
