/*
 * Carries the out-of-line work of a run: raising its errors, pausing it between slices, and
 * reading and writing registers with a record of pin changes. Errors are thrown as RunFault with a
 * place copied from the core, so control never returns to the caller. Register reads and writes
 * pass the same bounds check, and a write that changes an output or direction register adds a
 * snapshot to the run's outcome, stamped with its step count.
 */
#include "sim/core.h"

namespace sim {

void Fail(FaultPlace place, std::string message) { throw RunFault{std::move(message), place}; }
void OutsideHub(FaultPlace place, uint64_t address) {
  Fail(place, "address " + Hex(static_cast<uint32_t>(address), 5) + " is outside hub memory");
}

uint64_t SliceEnd(const RunSettings& settings, uint64_t steps) {
  const uint64_t end = settings.step_limit;
  if (!settings.stop && !settings.progress) return end;
  // Subtracting first avoids overflow in steps + kWatchedSlice when the limit is huge; steps must
  // not exceed the limit, or the difference wraps.
  return end - steps > kWatchedSlice ? steps + kWatchedSlice : end;
}

void Pause(Core& c) {
  const RunSettings& settings = c.store->settings;
  // Equality is enough, since SliceEnd never sets c.limit past the step limit.
  if (c.steps == settings.step_limit)
    Fail(PlaceOf(c), "step limit of " + std::to_string(settings.step_limit) + " bytecodes reached");
  if (settings.progress) settings.progress->store(c.steps, std::memory_order_relaxed);
  if (settings.stop && settings.stop->load(std::memory_order_relaxed)) Fail(PlaceOf(c), kStoppedMessage);
  c.limit = SliceEnd(settings, c.steps);
}
void StackOverrun(FaultPlace place) { Fail(place, "the stack has run past the end of hub memory"); }
void StackEmpty(FaultPlace place) { Fail(place, "the stack has no value to take"); }

// Digits run from the highest down, zero-padded: Hex(0x2A, 4) gives "$002A".
std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 15];
  return text;
}

namespace {

// Register numbers of the automatic symbol table.
struct PortRegisters {
  int32_t ina = RegisterNumber("INA");
  int32_t inb = RegisterNumber("INB");
  int32_t outa = RegisterNumber("OUTA");
  int32_t outb = RegisterNumber("OUTB");
  int32_t dira = RegisterNumber("DIRA");
  int32_t dirb = RegisterNumber("DIRB");
};

const PortRegisters& Ports() {
  static const PortRegisters ports;
  return ports;
}

void RecordPins(MachineStore& store, uint64_t steps) {
  const PortRegisters& ports = Ports();
  const uint32_t* registers = store.registers;
  auto pair = [registers](int32_t low, int32_t high) {
    return registers[low] | static_cast<uint64_t>(registers[high]) << 32;
  };
  RunOutcome& outcome = *store.outcome;
  if (outcome.pins.size() == kMaxPinChanges) {
    // Only the first change refused by a full list sets the step; later ones leave it.
    if (!outcome.pins_cut) outcome.pins_cut_step = steps;
    outcome.pins_cut = true;
    return;
  }
  outcome.pins.push_back({steps, pair(ports.outa, ports.outb), pair(ports.dira, ports.dirb)});
}

}  // namespace

uint32_t CheckedRegister(FaultPlace place, uint32_t number) {
  if (number >= kRegisterCount) Fail(place, "register " + std::to_string(number) + " is outside the register file");
  return number;
}

uint32_t ReadRegister(const MachineStore& store, FaultPlace place, uint32_t number) {
  const PortRegisters& ports = Ports();
  number = CheckedRegister(place, number);
  // Inputs are read from the settings, 32 bits each, never from their register cells.
  if (Signed(number) == ports.ina) return static_cast<uint32_t>(store.settings.pins_in);
  if (Signed(number) == ports.inb) return static_cast<uint32_t>(store.settings.pins_in >> 32);
  return store.registers[number];
}

void WriteRegister(MachineStore& store, FaultPlace place, uint32_t number, uint32_t value) {
  const PortRegisters& ports = Ports();
  number = CheckedRegister(place, number);
  const int32_t n = Signed(number);
  if (n == ports.ina || n == ports.inb) return;  // inputs come from the pins
  uint32_t& cell = store.registers[number];
  // An unchanged value records nothing. The cell is updated before RecordPins, which reads the
  // registers back.
  if (cell == value) return;
  cell = value;
  if (n == ports.outa || n == ports.outb || n == ports.dira || n == ports.dirb) RecordPins(store, place.steps);
}

}  // namespace sim
