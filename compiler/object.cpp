// The object image: emitters, the PUB/CON list, and the pass-2 steps that
// import, place, distill and finish it.
#include "compiler/object.h"

#include <algorithm>
#include <cstring>

#include "compiler/error.h"
#include "compiler/messages.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace compiler {
namespace {

constexpr uint32_t kUnitBytes = 16;
constexpr uint32_t kBodyAlign = 32;
constexpr uint32_t kUnitFieldMask = 0x1FFF;  // unit counts in headers and object tables are 13 bits
constexpr uint32_t kHeaderReservedBits = 0xE000E000;
constexpr uint8_t kChecksumTarget = 0x30;
constexpr uint8_t kMaxPubMarker = 0x0F;
constexpr uint8_t kConIntMarker = 0x10;
constexpr uint8_t kConFloatMarker = 0x11;
// An imported name carries a suffix byte and still has to fit a 31-byte symbol name.
constexpr uint32_t kMaxImportedName = 30;
constexpr uint16_t kDistillMark = 0x8000;
constexpr uint16_t kDistillIdMask = 0x7FFF;
constexpr uint32_t kRecordHeaderWords = 3;  // id, offset, child count

uint32_t ReadLong(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void WriteLong(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

uint8_t ByteSum(const uint8_t* bytes, uint32_t length) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum += bytes[i];
  return sum;
}

uint32_t LowUnits(uint32_t header) { return header & kUnitFieldMask; }
uint32_t HighUnits(uint32_t header) { return (header >> 16) & kUnitFieldMask; }

// A unit count for a 13-bit field. A full image that cannot express it would
// get a corrupt header, so it fails; an assembly-only image keeps the cut.
uint32_t UnitField(uint32_t units) {
  if (units > kUnitFieldMask && !Data().DatOnly) Raise(msg_object_exceeds_128k);
  return units & kUnitFieldMask;
}

// A body as its header describes it, in bytes from the start of its image.
struct Body {
  uint32_t start;
  uint32_t own_length;
  uint32_t table_index;  // in longs from the body start
  uint32_t table_count;
};

// False when the body, or its object table, reaches past limit or the table
// would overlap the body header.
bool ReadBody(const uint8_t* image, uint32_t start, uint32_t limit, Body& body) {
  if (start > limit || limit - start < 4) return false;
  uint32_t header = ReadLong(image + start);
  body = {start, (header & 0xFFFF) * kUnitBytes, (header >> 16) & 0xFF, header >> 24};
  if (body.own_length < 4 || body.own_length > limit - start) return false;
  if (body.table_count == 0) return true;
  return body.table_index >= 1 && (body.table_index + body.table_count) * 4 <= body.own_length;
}

uint32_t EntryPosition(const Body& body, uint32_t j) { return body.start + (body.table_index + j) * 4; }

// --- Sub-object images -------------------------------------------------------

struct SubImage {
  const uint8_t* bytes;
  uint32_t length;
};

SubImage SubImageOf(uint32_t file) {
  const CompilerData& data = Data();
  return {data.ObjData + data.ObjFileOffsets[file], data.ObjFileLengths[file]};
}

bool SubImageInObjData(uint32_t file) {
  const CompilerData& data = Data();
  return data.ObjFileOffsets[file] <= kObjCapacity &&
         data.ObjFileLengths[file] <= kObjCapacity - data.ObjFileOffsets[file];
}

uint32_t CodeLength(SubImage image) { return HighUnits(ReadLong(image.bytes)) * kUnitBytes; }

// The file header is sound and its body, with the bodies its object table
// names directly, lies inside the code length.
bool HeaderAndBodyFit(SubImage image) {
  if (image.length < 4 || (ReadLong(image.bytes) & kHeaderReservedBits)) return false;
  uint32_t code_length = CodeLength(image);
  if (code_length + 5 > image.length) return false;  // header and checksum byte
  const uint8_t* code = image.bytes + 4;
  Body top, child;
  if (!ReadBody(code, 0, code_length, top)) return false;
  for (uint32_t j = 0; j < top.table_count; ++j) {
    uint32_t child_start = (ReadLong(code + EntryPosition(top, j)) & 0xFFFF) * kUnitBytes;
    if (!ReadBody(code, child_start, code_length, child)) return false;
  }
  return true;
}

// Reads one name of word characters into symbol_name, suffixed with the file
// number; returns its end, or 0 when the name is empty, too long or unended.
uint32_t ReadImportedName(SubImage image, uint32_t pos, uint32_t file) {
  auto& name = State().symbols.symbol_name;
  uint32_t length = 0;
  for (; pos < image.length && IsWordChar(image.bytes[pos]); ++pos) {
    if (length == kMaxImportedName) return 0;
    uint8_t c = image.bytes[pos];
    name[length++] = char(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  }
  if (length == 0 || pos == image.length) return 0;
  name[length] = char(file + 1);
  name[length + 1] = 0;
  return pos;
}

// Enters every published name of the image; false on any violation.
bool ImportPubConList(SubImage image, uint32_t file) {
  uint32_t pos = 4 + CodeLength(image) + 1;
  uint32_t pub_number = 1;
  while (pos < image.length) {
    pos = ReadImportedName(image, pos, file);
    if (pos == 0) return false;
    uint8_t marker = image.bytes[pos++];
    if (marker <= kMaxPubMarker) {
      EnterAndListSymbol(type_objpub, pub_number++ + 256 * marker);
    } else if (marker == kConIntMarker || marker == kConFloatMarker) {
      if (image.length - pos < 4) return false;
      EnterAndListSymbol(marker == kConIntMarker ? type_objcon : type_objcon_float, ReadLong(image.bytes + pos));
      pos += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The one composed message: it lives in the listing buffer, kept or not.
[[noreturn]] void RaiseInvalidObjectFile(uint32_t file) {
  SetOutput(Data().ListBuffer, Data().ListLimit);
  OutText(msg_invalid_object_file);
  OutName(Data().ObjFileNames[file], kFileNameSlot);
  OutText(".OBJ");
  OutChar(0);
  Raise(reinterpret_cast<const char*>(Data().ListBuffer));
}

bool SubImageValid(uint32_t file) {
  if (!SubImageInObjData(file)) return false;
  SubImage image = SubImageOf(file);
  return ByteSum(image.bytes, image.length) == kChecksumTarget && HeaderAndBodyFit(image) &&
         ImportPubConList(image, file);
}

// --- Distiller records -------------------------------------------------------
// A record is: id, body offset in units, child count c, then c child ids.

uint16_t* Records() { return State().object.distill_table.data(); }
uint32_t RecordWords() { return State().object.distill_words; }
uint32_t RecordSize(uint32_t r) { return kRecordHeaderWords + Records()[r + 2]; }
uint16_t RecordId(uint32_t r) { return Records()[r]; }
uint16_t& RecordOffset(uint32_t r) { return Records()[r + 1]; }
uint16_t RecordChildCount(uint32_t r) { return Records()[r + 2]; }
uint16_t& RecordChild(uint32_t r, uint32_t j) { return Records()[r + kRecordHeaderWords + j]; }

void AppendRecordWord(uint32_t word) {
  ObjectState& object = State().object;
  if (object.distill_words >= object.distill_table.size()) Raise(msg_object_distiller_overflow);
  object.distill_table[object.distill_words++] = uint16_t(word);
}

// Bodies in the image being distilled are not checked by the import, so any
// that reaches outside it ends the distiller.
Body ImageBody(uint32_t offset_units, uint32_t limit) {
  Body body;
  if (!ReadBody(Data().Obj, offset_units * kUnitBytes, limit, body)) Raise(msg_object_distiller_overflow);
  return body;
}

uint32_t EntryUnits(const Body& body, uint32_t j) { return ReadLong(Data().Obj + EntryPosition(body, j)) & 0xFFFF; }

// Cycles in a crafted image end here too: every record takes table space.
void RecordBody(uint32_t id, uint32_t offset_units, uint32_t& next_id) {
  Body body = ImageBody(offset_units, Data().ObjLength);
  AppendRecordWord(id);
  AppendRecordWord(offset_units);
  AppendRecordWord(body.table_count);
  uint32_t first_child = next_id;
  for (uint32_t j = 0; j < body.table_count; ++j) AppendRecordWord(next_id++);
  for (uint32_t j = 0; j < body.table_count; ++j)
    RecordBody(first_child + j, offset_units + EntryUnits(body, j), next_id);
}

// Bodies that differ only in where their sub-objects lie must compare equal.
void ClearSubObjectOffsets(uint32_t limit) {
  for (uint32_t r = 0; r < RecordWords(); r += RecordSize(r)) {
    Body body = ImageBody(RecordOffset(r), limit);
    for (uint32_t j = 0; j < body.table_count; ++j) {
      uint8_t* entry = Data().Obj + EntryPosition(body, j);
      WriteLong(entry, ReadLong(entry) & 0xFFFF0000);
    }
  }
}

bool ChildrenMerged(uint32_t r) {
  for (uint32_t j = 0; j < RecordChildCount(r); ++j)
    if (!(RecordChild(r, j) & kDistillMark)) return false;
  return true;
}

bool RecordsMatch(uint32_t a, uint32_t b, uint32_t limit) {
  if (RecordChildCount(a) != RecordChildCount(b)) return false;
  for (uint32_t j = 0; j < RecordChildCount(a); ++j)
    if (RecordChild(a, j) != RecordChild(b, j)) return false;
  Body body_a = ImageBody(RecordOffset(a), limit);
  Body body_b = ImageBody(RecordOffset(b), limit);
  return body_a.own_length == body_b.own_length &&
         std::memcmp(Data().Obj + body_a.start, Data().Obj + body_b.start, body_a.own_length) == 0;
}

// Every reference to a or b now names b, marked as merged.
void UnifyIds(uint16_t a_id, uint16_t b_id) {
  for (uint32_t r = 0; r < RecordWords(); r += RecordSize(r))
    for (uint32_t j = 0; j < RecordChildCount(r); ++j) {
      uint16_t& child = RecordChild(r, j);
      if ((child & kDistillIdMask) == a_id || (child & kDistillIdMask) == b_id) child = b_id | kDistillMark;
    }
}

void DeleteRecord(uint32_t r) {
  uint32_t size = RecordSize(r);
  std::memmove(Records() + r, Records() + r + size, (RecordWords() - r - size) * sizeof(uint16_t));
  State().object.distill_words -= size;
}

bool MergeOnePair(uint32_t limit) {
  for (uint32_t a = 0; a < RecordWords(); a += RecordSize(a)) {
    if (!ChildrenMerged(a)) continue;
    for (uint32_t b = a + RecordSize(a); b < RecordWords(); b += RecordSize(b)) {
      if (!RecordsMatch(a, b, limit)) continue;
      UnifyIds(RecordId(a), RecordId(b));
      DeleteRecord(a);
      return true;
    }
  }
  return false;
}

void CompactBodies(uint32_t limit) {
  ObjectState& object = State().object;
  uint32_t running = 0;
  for (uint32_t r = 0; r < RecordWords(); r += RecordSize(r)) {
    Body body = ImageBody(RecordOffset(r), limit);
    if (body.own_length > kObjCapacity - running) Raise(msg_object_distiller_overflow);
    std::memcpy(object.distill_buffer.data() + running, Data().Obj + body.start, body.own_length);
    RecordOffset(r) = uint16_t(running / kUnitBytes);
    running += body.own_length;
  }
  Data().ObjLength = running;
  std::memcpy(Data().Obj, object.distill_buffer.data(), running);
}

uint32_t FindRecord(uint16_t id) {
  uint32_t r = 0;
  while (r < RecordWords() && RecordId(r) != id) r += RecordSize(r);
  if (r >= RecordWords()) Raise(msg_internal);
  return r;
}

void Relink(uint32_t r) {
  Body body = ImageBody(RecordOffset(r), Data().ObjLength);
  if (body.table_count != RecordChildCount(r)) Raise(msg_object_distiller_overflow);
  for (uint32_t j = 0; j < body.table_count; ++j) {
    uint32_t child = FindRecord(RecordChild(r, j) & kDistillIdMask);
    uint8_t* entry = Data().Obj + EntryPosition(body, j);
    uint32_t distance = UnitField(uint32_t(RecordOffset(child) - RecordOffset(r)));
    WriteLong(entry, (ReadLong(entry) & 0xFFFF0000) | distance);
    Relink(child);
  }
}

void ListDistilledWides(uint32_t removed_bytes) {
  OutCR();
  OutText("Distilled wides: ");
  OutDec(removed_bytes / kBodyAlign);
  OutCR();
}

// --- Placement ---------------------------------------------------------------

void PadToBodyAlign() {
  while (Data().ObjLength % kBodyAlign) EmitByte(0);
}

// A full method table leaves the table index at 256, with no entries; cut to
// its byte it cannot spill into the entry count.
void WriteBodyHeader() {
  const BlockState& blocks = State().blocks;
  uint32_t table_index = (blocks.obj_table_start / 4) & 0xFF;
  WriteLong(Data().Obj, UnitField(Data().ObjLength / kUnitBytes) | table_index << 16 | blocks.obj_instance_count << 24);
}

void AppendSubObjectBodies() {
  ObjectState& object = State().object;
  for (uint32_t file = 0; file < Data().ObjFileCount; ++file) {
    SubImage image = SubImageOf(file);
    object.obj_placement[file] = Data().ObjLength;
    object.obj_var_size[file] = LowUnits(ReadLong(image.bytes)) * kUnitBytes;
    uint32_t code_length = CodeLength(image);
    for (uint32_t i = 0; i < code_length; ++i) EmitByte(image.bytes[4 + i]);
  }
}

// Instances of one file share its body but each gets its own variables.
void LinkInstances() {
  ObjectState& object = State().object;
  BlockState& blocks = State().blocks;
  for (uint32_t k = 0; k < blocks.obj_instance_count; ++k) {
    uint8_t* entry = Data().Obj + blocks.obj_table_start + 4 * k;
    uint32_t file = ReadLong(entry);
    Data().ObjInstanceFiles[k] = uint8_t(file);
    WriteLong(entry, UnitField(object.obj_placement[file] / kUnitBytes) | UnitField(blocks.var_size / kUnitBytes)
                                                                              << 16);
    blocks.var_size += object.obj_var_size[file];
    if (blocks.var_size > kVarSpaceLimit) Raise(msg_too_much_variable_space_is_declared);
  }
}

}  // namespace

void EmitByte(uint8_t b) {
  CompilerData& data = Data();
  if (data.ObjLength >= kObjCapacity) Raise(msg_object_exceeds_128k);
  if (data.ObjSource) data.ObjSource[data.ObjLength] = State().nest.statement_start;
  data.Obj[data.ObjLength++] = b;
}

bool EmitItemsWhole(uint32_t count, uint32_t value, uint32_t size) {
  CompilerData& data = Data();
  const uint64_t bytes = uint64_t{count} * size;
  if (bytes > kObjCapacity - data.ObjLength) return false;
  if (data.ObjSource) std::fill_n(data.ObjSource + data.ObjLength, bytes, State().nest.statement_start);
  uint8_t* at = data.Obj + data.ObjLength;
  for (uint32_t item = 0; item < count; ++item)
    for (uint32_t i = 0; i < size; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
  data.ObjLength += static_cast<uint32_t>(bytes);
  return true;
}

void EmitWord(uint16_t w) {
  EmitByte(uint8_t(w));
  EmitByte(uint8_t(w >> 8));
}

void EmitLong(uint32_t l) {
  EmitWord(uint16_t(l));
  EmitWord(uint16_t(l >> 16));
}

void ClearPubConList() { State().object.pubcon_length = 0; }

void AddPubConName() {
  const auto& name = State().symbols.symbol_name;
  for (uint32_t i = 0; i < name.size() && name[i]; ++i) AddPubConByte(uint8_t(name[i]));
}

void AddPubConByte(uint8_t b) {
  ObjectState& object = State().object;
  if (object.pubcon_length >= kPubConListSize) Raise(msg_pub_con_list_overflow);
  object.pubcon_list[object.pubcon_length++] = b;
}

void ImportObjects() {
  for (uint32_t file = 0; file < Data().ObjFileCount; ++file)
    if (!SubImageValid(file)) RaiseInvalidObjectFile(file);
}

void PlaceObjects() {
  PadToBodyAlign();
  if (!Data().DatOnly) WriteBodyHeader();
  AppendSubObjectBodies();
  LinkInstances();
}

void DistillObjects() {
  uint32_t noted_length = Data().ObjLength;
  State().object.distill_words = 0;
  uint32_t next_id = 1;
  RecordBody(0, 0, next_id);
  ClearSubObjectOffsets(noted_length);
  while (MergeOnePair(noted_length)) {
  }
  CompactBodies(noted_length);
  Relink(0);
  ListDistilledWides(noted_length - Data().ObjLength);
}

void FinishObject() {
  CompilerData& data = Data();
  const ObjectState& object = State().object;
  uint32_t body_length = data.ObjLength;
  uint32_t header = UnitField(body_length / kUnitBytes) << 16 | UnitField(State().blocks.var_size / kUnitBytes);
  EmitByte(0);  // the checksum's place
  for (uint32_t i = 0; i < object.pubcon_length; ++i) EmitByte(object.pubcon_list[i]);
  EmitLong(0);
  std::memmove(data.Obj + 4, data.Obj, data.ObjLength - 4);
  WriteLong(data.Obj, header);
  data.Obj[4 + body_length] = uint8_t(kChecksumTarget - ByteSum(data.Obj, data.ObjLength));
}

}  // namespace compiler
