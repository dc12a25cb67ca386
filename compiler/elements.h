// The element reader: the compiler's only access to the source text, and the
// parse operations built on it.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/element.h"

namespace compiler {

// Where a read can start: a position and whether it is inside a string.
struct SourcePlace {
  uint32_t position;
  uint8_t string_state;  // 0 outside a string, 1 before a separator, 2 after one
};

// One place BackElement can return to.
struct BackSlot {
  SourcePlace place;
  uint32_t stamp;  // the reader's read count when this slot was written
};

struct ElementState {
  SourcePlace at;
  std::array<BackSlot, 4> back_ring;
  uint8_t back_index;
  uint32_t reads;                     // slots written so far, for their stamps
  std::array<char, 32> element_name;  // upper case, zero-terminated, room for suffix bytes
  bool name_written;                  // the running read wrote element_name
  bool doc_copy;                      // copy documentation comments to the output channel
  bool doc_seen;                      // a documentation comment was skipped
  bool scanning;                      // a scan for designators: see ReadName
};

// Everything a later read depends on: where the reader stands, the places
// BackElement returns to, and the marked extent of the last element.
struct SavedReader {
  SourcePlace at;
  decltype(ElementState::back_ring) back_ring;
  uint8_t back_index;
  uint32_t reads;
  uint32_t error_start;
  uint32_t error_finish;
};

inline constexpr uint32_t kMaxFilenameLength = 253;

struct Filename {
  std::array<char, 256> name;
  uint32_t length;
  uint32_t start;
  uint32_t finish;
};

void ResetElement();
Element GetElement();
void BackElement();

SavedReader SaveReader();
void RestoreReader(const SavedReader& saved);
// Does to the reader again what reading from `before` to `after` did: the
// place, the marks, and the back slots written on the way, moved to where the
// reader's back index stands now. The reader must stand where `before` stood.
void RepeatReads(const SavedReader& before, const SavedReader& after);
SourcePlace ReaderPlace();
uint32_t ReaderPosition();
void SeekReader(SourcePlace place);
// The column, counted from 1 with tabs to multiples of 8, where the last element starts.
uint32_t ElementColumn();
// The name or operator of the last element read, for looking it up.
std::array<char, 32>& ElementName();
// Documentation comments read from now on are copied to the output channel.
void SetDocCopy(bool copy);
void ClearDocSeen();
// A documentation comment was read or skipped since ClearDocSeen.
bool DocSeen();
// False (end of source) when no designator of block n remains.
bool FindBlock(uint8_t block);
// Skips to the next FILE word or block designator, or to the end of the source.
Element FindFileOrBlock();

void ExpectLeft();
void ExpectRight();
void ExpectLeftB();
void ExpectRightB();
void ExpectComma();
void ExpectPound();
void ExpectColon();
void ExpectDot();
void ExpectDotDot();
void ExpectFrom();
void ExpectTo();
void ExpectEnd();

// True for "more", false for "done".
bool GetCommaOrRight();
bool GetCommaOrEnd();
bool GetStepOrEnd();
bool GetPipeOrEnd();

bool CheckLeft();
bool CheckLeftB();
bool CheckComma();
bool CheckPound();
bool CheckColon();
bool CheckDot();
bool CheckDotDot();
bool CheckAt();
bool CheckAtAt();
bool CheckInc();
bool CheckDec();
bool CheckEnd();

void GetFilename(Filename& out);

}  // namespace compiler
