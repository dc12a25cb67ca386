// The compiler's one public interface: the record it shares with the host and
// the entry operations that drive it.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/bytecode.h"  // what the compiler emits, for those who run it

inline constexpr uint32_t kObjCapacity = 524288;  // Obj, ObjData, DatData
inline constexpr uint32_t kMaxObjFiles = 32;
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
};

// The one record, for the life of the program.
CompilerData* GetCompilerData();

// Pass 1 learns the sub-object and data-file lists; pass 2 compiles. The result
// and any error are in CompilerData.
void CompilePass1();
void CompilePass2();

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
