// The compiler's one public interface: the record it shares with the host and
// the entry operations that drive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/bytecode.h"  // what the compiler emits, for those who run it

inline constexpr uint32_t kObjCapacity = 524288;  // Obj, ObjData, DatData
inline constexpr uint32_t kMaxObjFiles = 32;
inline constexpr uint32_t kMaxObjInstances = 255;  // object-table entries of one object
inline constexpr uint32_t kMaxDatFiles = 32;
inline constexpr uint32_t kFileNameSlot = 256;

// The end of a line in the compiler's source and in the editor's text: CR alone.
inline constexpr uint8_t kCr = 13;

// The characters of a name, for the compiler and the editor's word selection.
// Inline: the reader asks it for every character of every name.
inline constexpr bool IsWordChar(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The column after character c of a line, counting from 0, as error positions,
// the editor and the printout count them: a tab moves to the next multiple of 8.
inline int NextColumn(int column, uint8_t c) { return (c == '\t' ? column | 7 : column) + 1; }

struct ToolRecords;

struct CompilerData {
  uint8_t Error;             // 1 while a pass runs and after a failed pass
  const char* ErrorMessage;  // the failed pass's message
  uint8_t DatOnly;           // 1: assembly-only compile
  const uint8_t* Source;     // zero-terminated, lines end in CR alone
  uint32_t ErrorStart;
  uint32_t ErrorFinish;
  uint8_t* ListBuffer;
  uint32_t ListLimit;
  uint32_t ListLength;
  uint8_t SkipListing;  // 1: no listing is kept (ListLength stays 0), though its size limit still holds
  uint8_t* DocBuffer;
  uint32_t DocLimit;
  uint32_t DocLength;
  uint8_t Obj[kObjCapacity];
  uint32_t ObjLength;
  uint32_t ObjFileCount;
  char ObjFileNames[kMaxObjFiles][kFileNameSlot];
  uint32_t ObjFileNameStart[kMaxObjFiles];
  uint32_t ObjFileNameFinish[kMaxObjFiles];
  uint32_t ObjFileOffsets[kMaxObjFiles];
  uint32_t ObjFileLengths[kMaxObjFiles];
  // For each object-table entry of the compiled object (as many as its header
  // counts), the sub-object file (ObjFileNames) it was declared with: identical
  // sub-objects share one body, so the table itself no longer tells them apart.
  uint8_t ObjInstanceFiles[kMaxObjInstances];
  uint8_t ObjData[kObjCapacity];
  char SourceFileName[kFileNameSlot];
  uint32_t DatFileCount;
  char DatFileNames[kMaxDatFiles][kFileNameSlot];
  uint32_t DatFileOffsets[kMaxDatFiles];
  uint32_t DatFileLengths[kMaxDatFiles];
  uint8_t DatData[kObjCapacity];
  uint8_t ClockMode;
  uint32_t ClockFreq;
  // When the host sets it (kObjCapacity entries), each byte emitted at Obj offset
  // i leaves in entry i the source offset of the statement it was compiled for,
  // so that a program's run errors can name a source line.
  uint32_t* ObjSource;
  // When a tool sets it, each compile fills it with what the compiler's tables
  // knew of the source (see ToolRecords); null, nothing is recorded.
  ToolRecords* Records;
};

// The one record, for the life of the program.
CompilerData* GetCompilerData();

// Pass 1 learns the sub-object and data-file lists; pass 2 compiles. The result
// and any error are in CompilerData.
void CompilePass1();
void CompilePass2();
// The tool records of a compile that the host stopped between the passes (a
// sub-object was not found, say): pass 1's records with the tokens and blocks.
// Does nothing when the records are complete.
void FinishToolRecords();

// The constant resolver's own integer operator for a bytecode, or null for a
// byte that names none; a unary one ignores b. Where the resolver refuses (a
// division), it returns false with the resolver's message in `refused`.
using IntegerOperator = bool (*)(uint32_t a, uint32_t b, uint32_t& result, const char*& refused);
IntegerOperator IntegerOperatorFor(uint8_t bytecode);

// The number of a register name of the automatic symbol table ("OUTA"), or -1.
int32_t RegisterNumber(const char* name);

// The built-in names of both languages, grouped for tools outside the compiler
// (editor highlighting, completion) so that their word lists come from the one table.
enum class BuiltinKind : uint8_t {
  punctuation,      // ( ) , := and the like
  operator_symbol,  // + - >> and the other operators written with symbols
  operator_word,    // AND OR XOR NOT
  block,            // CON VAR DAT OBJ PUB PRI DEV
  size,             // BYTE WORD LONG
  keyword,          // statements: IF, REPEAT, RETURN and the like
  operation,        // built-in operations: FLOAT, STRING, SQRT, STRSIZE, BYTEMOVE and the like
  directive,        // ORG ORGH ORGF RES FIT
  condition,        // IF_...
  instruction,
  effect,  // WC WZ
  register_name,
  constant,  // FALSE TRUE NEGX POSX PI, and RESULT
};

struct BuiltinName {
  std::string_view name;  // upper case
  BuiltinKind kind;
};

// The automatic symbol table's rows in the order they are entered; index below BuiltinNameCount().
uint32_t BuiltinNameCount();
BuiltinName GetBuiltinName(uint32_t index);

// ---- What a tool reads after a compile, from the compiler's own tables.

struct SourceExtent {
  uint32_t start = 0;
  uint32_t finish = 0;  // just past the last character
};

enum class DeclaredKind : uint8_t {
  constant,
  float_constant,
  variable,
  dat_label,
  local_label,  // :name in DAT, known between two ordinary labels
  object,
  pub_method,
  pri_method,
  parameter,
  result,
  local,
  // Names a sub-object publishes, as its parent sees them.
  object_method,
  object_constant,
  object_float_constant,
};

enum class SourceBlockKind : uint8_t { con, var, dat, obj, pub, pri, dev };

struct DeclaredSymbol {
  std::string name;  // upper case, as the compiler compares names
  DeclaredKind kind;
  // Constants: the integer, or the float's bits. Variables: the offset in the
  // variable space; DAT labels: the compiler's label value; methods: their
  // number; parameters, result, locals: the local long; objects: the number of
  // the sub-object's file (CompilerData::ObjFileNames); imported methods: the
  // number of the PUB within its object.
  uint32_t value;
  uint8_t size;         // variables and DAT labels: bytes of one item (1, 2 or 4); RES labels 0
  SourceExtent extent;  // the name where it is declared; empty for an imported name
  int32_t owner;        // parameters, result and locals: the index of their method; else -1
  int32_t object;       // imported names: the sub-object file number; else -1
  uint32_t parameter_count;  // methods and imported methods
  // Methods: the documentation comments ('' lines, {{ }} blocks) that follow
  // the header, each without its marks.
  std::vector<SourceExtent> documentation;
};

// A name in the source and the declared symbol it stands for.
struct SymbolUse {
  SourceExtent extent;
  uint32_t symbol;  // index into ToolRecords::symbols
};

enum class TokenKind : uint8_t { builtin, symbol, unknown_name, number, string, comment, doc_comment };

// One element as the compiler's reader reads it, for colouring.
struct SourceToken {
  SourceExtent extent;
  TokenKind kind;
  BuiltinKind builtin;  // for builtin tokens
  int32_t symbol;       // for symbol tokens: index into ToolRecords::symbols; else -1
};

struct SourceBlock {
  SourceBlockKind kind;
  SourceExtent extent;  // from its designator to the next designator or the end
};

struct ToolRecords {
  std::vector<DeclaredSymbol> symbols;  // in the order they were entered
  std::vector<SymbolUse> uses;          // in source order, declarations included
  std::vector<SourceToken> tokens;      // in source order
  std::vector<SourceBlock> blocks;      // in source order
};
