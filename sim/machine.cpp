#include "sim/machine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace sim {
namespace {

using namespace compiler;  // the bytecodes

static_assert(std::endian::native == std::endian::little, "hub longs are copied as host longs");

constexpr uint32_t kInterpreterHeader = builder::kInterpreterStart;
constexpr uint32_t kHeaderLongs = 16;       // the four header longs stay; the interpreter's code does not
constexpr uint32_t kFrameBookkeeping = 12;  // the three longs below a frame's result
constexpr uint32_t kFrameStart = kFrameBookkeeping + 4;
constexpr uint32_t kTrue = 0xFFFFFFFF;

// Method pointers: the body and the variables, in 16-byte units from the
// first of each, and the method number.
constexpr uint32_t kPointerUnitBits = 13;
constexpr uint32_t kPointerUnitMask = (1u << kPointerUnitBits) - 1;
constexpr uint32_t kPointerMethodShift = 2 * kPointerUnitBits;
constexpr uint32_t kMaxPointedMethod = 63;

// A maximal-length 32-bit feedback polynomial; RNDF steps forward, RNDR back.
constexpr uint32_t kRandomTaps = 0x80200003;

enum Space : uint8_t { space_reg, space_aux, space_loc, space_hub };

bool IsUnaryOperator(uint8_t op) {
  return op == bc_not || op == bc_bit_not || op == bc_negate || op == bc_abs || op == bc_decode || op == bc_encode;
}

int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 15];
  return text;
}

// A run error: what stopped the run, raised where the bytecode runs.
struct RunFault {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw RunFault{std::move(message)}; }
[[noreturn]] void NotSimulated(const std::string& what) { Fail("not simulated: " + what); }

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

using OperatorTable = std::array<IntegerOperator, 256>;

const OperatorTable& Operators() {
  static const OperatorTable table = [] {
    OperatorTable t;
    for (uint32_t op = 0; op < t.size(); ++op) t[op] = IntegerOperatorFor(static_cast<uint8_t>(op));
    return t;
  }();
  return table;
}

// A bytecode decoded for the interpreter loop, or a few fused.
enum OpKind : uint8_t {
  op_checked,  // run by Step
  op_local_read,
  op_local_write,
  op_push,
  op_binary,
  op_local_constant_binary,
  op_local_constant_branch,
  op_jump,  // also the link from the end of a stretch to the code after it
  op_jump_if,
  op_frame,
  op_call_own,
  op_return,
  op_local_return,
  op_binary_return,
  op_frame_call,  // a frame, one argument as a local, constant and operator, and the call of an own method
  op_var_address,
  op_object_address,
  op_memory_read,
  op_memory_write,
  op_kind_count
};

struct Op {
  const void* handler;
  IntegerOperator compute;
  uint32_t pc;  // its first bytecode
  uint32_t next_pc;
  uint32_t target_pc;  // a branch's
  uint32_t a;          // a local's offset in its frame, a constant, whether a return has a value
  uint32_t b;          // the constant of a fused local and constant
  uint8_t kind;        // an OpKind
  uint8_t steps;       // the bytecodes it stands for
  uint8_t frame;       // a frame bytecode
  uint8_t method;      // a call's
  uint8_t size;        // a memory access's: 0 byte, 1 word, 2 long
  bool on_zero;        // a branch taken when the value is zero
  uint32_t call_pc;    // a call's bytecode
  // The op a call went to last, and where that was.
  Op* called = nullptr;
  uint32_t called_pc = 0;
  void Is(OpKind k, uint8_t bytecodes) {
    kind = k;
    steps = bytecodes;
  }
};

// A call frame: opened by a frame bytecode, active once its call is made.
struct Frame {
  uint32_t start;  // the stack's top before the frame, restored when it ends
  uint8_t kind;    // the frame bytecode
  bool active;
  uint32_t return_pc;
  Op* return_op;     // decoded at return_pc, when the interpreter loop made the call
  uint32_t call_pc;  // the call bytecode, for the error's call stack
  uint32_t fp, obj, var;
};

// Every frame holds at least kFrameStart bytes of hub stack, so the stack's
// own end bounds how many there can be.
class FrameStack {
 public:
  static constexpr size_t kCapacity = kHubSize / kFrameStart + 2;
  FrameStack() : frames_(std::make_unique_for_overwrite<Frame[]>(kCapacity)) {}
  // The rest of the frame is filled when its call is made.
  void Open(uint32_t start, uint8_t kind) {
    Frame& frame = frames_[count_++];
    frame.start = start;
    frame.kind = kind;
    frame.active = false;
  }
  void pop_back() { --count_; }
  // The interpreter loop keeps the count while it runs.
  Frame* data() { return frames_.get(); }
  void Resize(size_t count) { count_ = count; }
  Frame& back() { return frames_[count_ - 1]; }
  const Frame& operator[](size_t i) const { return frames_[i]; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  std::unique_ptr<Frame[]> frames_;
  size_t count_ = 0;
};

bool ResultUsed(uint8_t kind) { return kind == bc_frame_value || kind == bc_frame_trap_value; }
bool Traps(uint8_t kind) { return kind == bc_frame_trap_statement || kind == bc_frame_trap_value; }

// Where a read, write or modify lands: hub memory of a size, or a register,
// perhaps only a bit field of it.
struct Target {
  bool reg;
  uint8_t size;  // hub: 0 byte, 1 word, 2 long
  uint32_t where;
  bool field;
  uint32_t hi, lo;
};

uint32_t FieldMask(const Target& t) { return t.hi - t.lo == 31 ? kTrue : ((1u << (t.hi - t.lo + 1)) - 1) << t.lo; }

uint32_t IntegerSqrt(uint32_t x) {
  uint32_t root = 0;
  for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

uint32_t RandomForward(uint32_t x) { return (x >> 1) ^ ((x & 1) ? kRandomTaps : 0); }
uint32_t RandomReverse(uint32_t x) { return (x & 0x80000000) ? ((x ^ kRandomTaps) << 1) | 1 : x << 1; }

class Machine {
 public:
  Machine(const CompilerData& data, const RunSettings& settings)
      : hub_(std::make_unique<builder::ImageBuffer>()), settings_(settings) {
    builder::ComposeLumoImage(*hub_, data);
    std::fill(hub_->begin() + kInterpreterHeader + kHeaderLongs, hub_->begin() + builder::kObjectStart, 0);
    var_size_ = 16 * (data.Obj[0] | data.Obj[1] << 8);
  }

  RunOutcome Run() {
    RunOutcome outcome;
    outcome.pins.push_back({0, 0, 0});
    outcome_ = &outcome;
    try {
      Start();
      Execute();
    } catch (const RunFault& fault) {
      outcome.end = RunEnd::failed;
      outcome.message = fault.message;
      outcome.call_stack.push_back({obj_, op_pc_ - obj_});
      for (size_t i = frames_.size(); i-- > 0;)
        if (frames_[i].active && i > 0)
          outcome.call_stack.push_back({frames_[i].obj, frames_[i].call_pc - frames_[i].obj});
    }
    outcome.steps = steps_;
    return outcome;
  }

 private:
  // ---- hub memory

  void CheckRange(uint64_t address, uint64_t bytes) const {
    if (address + bytes > kHubSize)
      Fail("address " + Hex(static_cast<uint32_t>(address), 5) + " is outside hub memory");
  }

  uint32_t Load(uint64_t address, uint8_t size) const {
    CheckRange(address, 1u << size);
    const uint8_t* p = hub_->data() + address;
    if (size == 0) return p[0];
    if (size == 1) return p[0] | p[1] << 8;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  void Store(uint64_t address, uint8_t size, uint32_t value) {
    CheckRange(address, 1u << size);
    if (address < stack_floor_) NoteCodeWrite(address, 1u << size);
    uint8_t* p = hub_->data() + address;
    if (size == 0) p[0] = static_cast<uint8_t>(value);
    else if (size == 1) p[0] = static_cast<uint8_t>(value), p[1] = static_cast<uint8_t>(value >> 8);
    else std::memcpy(p, &value, 4);
  }

  uint32_t LoadLong(uint64_t address) const { return Load(address, 2); }

  // ---- the code and the stack

  uint8_t Fetch() {
    if (pc_ >= kHubSize) Fail("address " + Hex(pc_, 5) + " is outside hub memory");
    return (*hub_)[pc_++];
  }

  uint32_t FetchPacked() {
    return ReadPacked([this] { return Fetch(); });
  }

  // The target of the branch `opcode`, whose operand comes next.
  uint32_t FetchBranch(uint8_t opcode) {
    uint32_t distance = FetchPacked();
    return BranchTarget(pc_, distance, BranchesBack(opcode));
  }

  // The big-endian operand of a constant push.
  uint32_t FetchConstant(uint8_t opcode) {
    uint32_t operand = 0;
    for (uint32_t i = ConstantOperandBytes(opcode); i > 0; --i) operand = operand << 8 | Fetch();
    return ConstantValue(opcode, operand);
  }

  void Push(uint32_t value) {
    if (sp_ > kHubSize - 4) Fail("the stack has run past the end of hub memory");
    std::memcpy(hub_->data() + sp_, &value, 4);
    sp_ += 4;
  }

  uint32_t Pop() {
    if (sp_ < stack_floor_ + 4) Fail("the stack has no value to take");
    sp_ -= 4;
    uint32_t value;
    std::memcpy(&value, hub_->data() + sp_, 4);
    return value;
  }

  // Long n below the top (0 the top); the loop blocks keep their values there.
  uint32_t Peek(uint32_t n) const {
    if (sp_ < stack_floor_ + 4 * (n + 1)) Fail("the stack has no value to take");
    uint32_t value;
    std::memcpy(&value, hub_->data() + sp_ - 4 * (n + 1), 4);
    return value;
  }

  void Poke(uint32_t n, uint32_t value) {
    Peek(n);
    std::memcpy(hub_->data() + sp_ - 4 * (n + 1), &value, 4);
  }

  void Drop(uint32_t longs) {
    if (sp_ < stack_floor_ + 4ull * longs) Fail("the stack has no value to take");
    sp_ -= 4 * longs;
  }

  void Reserve(uint32_t bytes) {
    if (sp_ > kHubSize - bytes) Fail("the stack has run past the end of hub memory");
    std::memset(hub_->data() + sp_, 0, bytes);
    sp_ += bytes;
  }

  // ---- registers and pins

  uint32_t CheckedRegister(uint32_t number) const {
    if (number >= kRegisterCount) Fail("register " + std::to_string(number) + " is outside the register file");
    return number;
  }

  uint32_t ReadRegister(uint32_t number) const {
    const PortRegisters& ports = Ports();
    number = CheckedRegister(number);
    if (Signed(number) == ports.ina) return static_cast<uint32_t>(settings_.pins_in);
    if (Signed(number) == ports.inb) return static_cast<uint32_t>(settings_.pins_in >> 32);
    return registers_[number];
  }

  void WriteRegister(uint32_t number, uint32_t value) {
    const PortRegisters& ports = Ports();
    number = CheckedRegister(number);
    if (Signed(number) == ports.ina || Signed(number) == ports.inb) return;  // inputs come from the pins
    if (registers_[number] == value) return;
    registers_[number] = value;
    const int32_t n = Signed(number);
    if (n == ports.outa || n == ports.outb || n == ports.dira || n == ports.dirb) RecordPins();
  }

  void RecordPins() {
    const PortRegisters& ports = Ports();
    auto pair = [this](int32_t low, int32_t high) {
      return registers_[low] | static_cast<uint64_t>(registers_[high]) << 32;
    };
    if (outcome_->pins.size() == kMaxPinChanges) {
      if (!outcome_->pins_cut) outcome_->pins_cut_step = steps_;
      outcome_->pins_cut = true;
      return;
    }
    outcome_->pins.push_back({steps_, pair(ports.outa, ports.outb), pair(ports.dira, ports.dirb)});
  }

  // ---- access targets

  uint32_t LocalAddress(uint64_t number) const {
    uint64_t address = fp_ + 4 * number;
    CheckRange(address, 4);
    return static_cast<uint32_t>(address);
  }

  Target Hub(uint64_t address, uint8_t size) const {
    CheckRange(address, 1u << size);
    return {false, size, static_cast<uint32_t>(address), false, 0, 0};
  }

  Target Register(uint32_t number) const { return {true, 2, CheckedRegister(number), false, 0, 0}; }

  // The bounds were pushed after the variable's base: the lower one last.
  Target WithField(Target t, uint32_t hi, uint32_t lo) const {
    hi &= 31;
    lo &= 31;
    if (hi < lo) NotSimulated("a bit field whose upper bit number is below its lower one");
    t.field = true;
    t.hi = hi;
    t.lo = lo;
    return t;
  }

  Target PopField(Target (Machine::*base)(uint32_t) const) {
    uint32_t lo = Pop();
    uint32_t hi = Pop();
    return WithField((this->*base)(Pop()), hi, lo);
  }

  Target LocalTarget(uint32_t number) const { return Hub(LocalAddress(number), 2); }

  uint32_t Read(const Target& t) const {
    uint32_t whole = t.reg ? ReadRegister(t.where) : Load(t.where, t.size);
    return t.field ? (whole & FieldMask(t)) >> t.lo : whole;
  }

  void Write(const Target& t, uint32_t value) {
    if (t.field) {
      uint32_t whole = t.reg ? ReadRegister(t.where) : Load(t.where, t.size);
      value = (whole & ~FieldMask(t)) | ((value << t.lo) & FieldMask(t));
    }
    if (t.reg) WriteRegister(t.where, value);
    else Store(t.where, t.size, value);
  }

  // mode 0 read, 1 write, 2 modify
  void Access(const Target& t, uint32_t mode) {
    if (mode == 0) return Push(Read(t));
    if (mode == 1) return Write(t, Pop());
    Modify(t);
  }

  uint32_t Operate(uint8_t op, uint32_t a, uint32_t b) const {
    IntegerOperator compute = operators_[op];
    if (!compute) NotSimulated("bytecode " + Hex(op, 2) + " as an operator");
    uint32_t result;
    const char* refused;
    if (!compute(a, b, result, refused)) Fail(refused);
    return result;
  }

  void Modify(const Target& t) {
    uint8_t sub = Fetch();
    uint32_t old = Read(t);
    switch (sub) {
      case sub_assign_value: {
        uint32_t v = Pop();
        Write(t, v);
        return Push(v);
      }
      case sub_loop_step:
        return LoopStep(t, old);
      case sub_clear_value:
        Write(t, 0);
        return Push(old);
      case sub_set_value:
        Write(t, kTrue);
        return Push(old);
      case sub_bit_not_value:
        Write(t, ~old);
        return Push(old);
      case sub_increment:
        return Write(t, old + 1);
      case sub_pre_increment_value:
        Write(t, old + 1);
        return Push(Read(t));
      case sub_post_increment_value:
        Write(t, old + 1);
        return Push(old);
      case sub_decrement:
        return Write(t, old - 1);
      case sub_pre_decrement_value:
        Write(t, old - 1);
        return Push(Read(t));
      case sub_post_decrement_value:
        Write(t, old - 1);
        return Push(old);
      default:
        break;
    }
    uint8_t op = InPlaceOperator(sub);
    switch (InPlaceForm(sub)) {
      case sub_in_place:
        if (op == bc_sqrt) return Write(t, IntegerSqrt(old));
        if (op == bc_rndf) return Write(t, RandomForward(old));
        if (op == bc_rndr) return Write(t, RandomReverse(old));
        if (!IsUnaryOperator(op)) break;
        return Write(t, Operate(op, old, 0));
      case sub_operator_statement:
        return Write(t, Operate(op, old, Pop()));
      case sub_operator_value:
        Write(t, Operate(op, old, Pop()));
        return Push(Read(t));
      default:
        break;
    }
    NotSimulated("sub-operation " + Hex(sub, 2));
  }

  // REPEAT ... FROM keeps the top's address, the first value, the last value
  // and the step on the stack; the variable runs from the first toward the last.
  void LoopStep(const Target& t, uint32_t old) {
    int32_t step = Signed(Peek(0));
    int32_t last = Signed(Peek(1));
    int32_t first = Signed(Peek(2));
    uint32_t top = Peek(3);
    bool up = first <= last;
    int64_t next = static_cast<int64_t>(Signed(old)) + (up ? step : -static_cast<int64_t>(step));
    Write(t, static_cast<uint32_t>(next));
    bool inside = up ? next >= first && next <= last : next <= first && next >= last;
    if (inside) pc_ = top;
    else Drop(4);
  }

  // ---- calls

  // RESULT starts at 0; the three bookkeeping longs below it are the host's.
  void OpenFrame(uint8_t kind) {
    if (sp_ > kHubSize - kFrameStart) Fail("the stack has run past the end of hub memory");
    frames_.Open(sp_, kind);
    Store(sp_ + kFrameBookkeeping, 2, 0);
    sp_ += kFrameStart;
  }

  void Call(uint64_t obj, uint64_t var, uint64_t method) {
    uint32_t entry = LoadLong(obj + 4 * method);
    if (frames_.empty() || frames_.back().active) Fail("a call without a call frame");
    Frame& frame = frames_.back();
    uint32_t frame_longs = entry >> 24;
    uint32_t arguments = (sp_ - frame.start - kFrameStart) / 4;
    if (frame_longs < 4) Fail("a call to the method entry " + Hex(entry, 8) + ", which holds no frame");
    if (frame_longs < 4 + arguments)
      Fail("the call passes " + std::to_string(arguments) + " arguments to a method with room for " +
           std::to_string(frame_longs - 4));
    CheckRange(var, 0);
    frame.active = true;
    frame.return_pc = pc_;
    frame.return_op = nullptr;
    frame.call_pc = op_pc_;
    frame.fp = fp_;
    frame.obj = obj_;
    frame.var = var_;
    Reserve(4 * (frame_longs - 4 - arguments));
    fp_ = frame.start + kFrameBookkeeping;
    obj_ = static_cast<uint32_t>(obj);
    var_ = static_cast<uint32_t>(var);
    pc_ = static_cast<uint32_t>(obj + (entry & 0xFFFFFF));
  }

  // An object-table entry: the body's and the variables' offsets in 16-byte units.
  void SubObject(uint64_t entry_number, uint64_t& obj, uint64_t& var) const {
    uint32_t entry = LoadLong(obj_ + 4 * entry_number);
    obj = obj_ + 16ull * (entry & 0xFFFF);
    var = var_ + 16ull * (entry >> 16);
  }

  void CallObject(uint64_t entry_number, uint64_t method) {
    uint64_t obj, var;
    SubObject(entry_number, obj, var);
    Call(obj, var, method);
  }

  uint32_t Descriptor(uint64_t obj, uint64_t var) const {
    uint64_t body = (obj - object_start_) / 16;
    uint64_t vars = (var - var_start_) / 16;
    if (obj < object_start_ || var < var_start_ || body > kPointerUnitMask || vars > kPointerUnitMask)
      Fail("a method pointer to an object beyond what a pointer holds");
    return static_cast<uint32_t>(body | vars << kPointerUnitBits);
  }

  void CompletePointer(uint64_t method) {
    if (method > kMaxPointedMethod) Fail("a method pointer to method " + std::to_string(method) + ", beyond the 63rd");
    Push(Pop() | static_cast<uint32_t>(method) << kPointerMethodShift);
  }

  void CallPointer(uint32_t pointer) {
    Call(object_start_ + 16ull * (pointer & kPointerUnitMask),
         var_start_ + 16ull * ((pointer >> kPointerUnitBits) & kPointerUnitMask), pointer >> kPointerMethodShift);
  }

  // Frames opened for calls not yet made end with the method that opened them.
  void Leave(uint32_t value) {
    Frame frame = frames_.back();
    frames_.pop_back();
    sp_ = frame.start;
    if (frames_.empty()) {
      outcome_->end = RunEnd::returned;
      outcome_->value = value;
      running_ = false;
      return;
    }
    pc_ = frame.return_pc;
    fp_ = frame.fp;
    obj_ = frame.obj;
    var_ = frame.var;
    if (ResultUsed(frame.kind)) Push(value);
  }

  void Return(uint32_t value) {
    while (!frames_.back().active) frames_.pop_back();
    Leave(value);
  }

  void Abort(uint32_t value) {
    while (!frames_.empty() && !(frames_.back().active && Traps(frames_.back().kind))) frames_.pop_back();
    if (!frames_.empty()) return Leave(value);
    outcome_->end = RunEnd::aborted;
    outcome_->value = value;
    running_ = false;
  }

  void Start() {
    object_start_ = LoadLong(kInterpreterHeader + 4);
    var_start_ = LoadLong(kInterpreterHeader);
    stack_floor_ = var_start_ + var_size_;
    if (stack_floor_ + kFrameStart > kHubSize) Fail("the variables do not fit in hub memory");
    decoded_ = std::make_unique<Op*[]>(stack_floor_);
    covered_.assign(stack_floor_, false);
    sp_ = stack_floor_;
    obj_ = object_start_;
    var_ = var_start_;
    OpenFrame(bc_frame_value);
    frames_.back().active = true;
    fp_ = frames_.back().start + kFrameBookkeeping;
    uint32_t frame_longs = 255 - (LoadLong(kInterpreterHeader + 12) & 0xFF);
    Reserve(4 * (frame_longs > 4 ? frame_longs - 4 : 0));  // the first method's parameters read 0
    pc_ = LoadLong(kInterpreterHeader + 8);
  }

  // ---- built-in operations

  void Quotient64(uint8_t op) {
    uint32_t divisor = Pop();
    uint32_t low = Pop();
    uint32_t high = Pop();
    uint64_t dividend = static_cast<uint64_t>(high) << 32 | low;
    if (divisor == 0) Fail("Divide by zero");
    bool is_signed = op == bc_quo64 || op == bc_rem64;
    bool remainder = op == bc_rem64 || op == bc_rem64u;
    if (!is_signed) {
      uint64_t q = dividend / divisor;
      if (!remainder && q > 0xFFFFFFFF) Fail("Division overflow");
      return Push(static_cast<uint32_t>(remainder ? dividend % divisor : q));
    }
    // Wide enough that no quotient of 64 by 32 bits traps.
    __int128 n = static_cast<int64_t>(dividend);
    __int128 d = Signed(divisor);
    __int128 q = n / d;
    if (!remainder && (q > INT32_MAX || q < INT32_MIN)) Fail("Division overflow");
    Push(static_cast<uint32_t>(static_cast<int64_t>(remainder ? n % d : q)));
  }

  // One long of a long-addressed space: registers, aux, the frame's locals, hub memory.
  uint32_t SpaceCell(uint8_t space, uint64_t base, uint64_t i) const {
    switch (space) {
      case space_reg:
        return CheckedRegister(static_cast<uint32_t>(std::min<uint64_t>(base + i, kRegisterCount)));
      case space_aux:
        if (base + i >= kAuxCount) Fail("aux long " + std::to_string(base + i) + " is outside aux memory");
        return static_cast<uint32_t>(base + i);
      case space_loc:
        return LocalAddress(base + i);
      default:
        CheckRange(base + 4 * i, 4);
        return static_cast<uint32_t>(base + 4 * i);
    }
  }

  uint32_t ReadCell(uint8_t space, uint32_t cell) const {
    if (space == space_reg) return ReadRegister(cell);
    if (space == space_aux) return aux_[cell];
    return LoadLong(cell);
  }

  void WriteCell(uint8_t space, uint32_t cell, uint32_t value) {
    if (space == space_reg) WriteRegister(cell, value);
    else if (space == space_aux) aux_[cell] = value;
    else Store(cell, 2, value);
  }

  // Moves copy as if through a buffer, so overlapping ranges come out whole.
  void MoveLongs(uint8_t from, uint8_t to) {
    uint32_t count = Pop();
    uint32_t source = Pop();
    uint32_t destination = Pop();
    if (count == 0) return;
    SpaceCell(from, source, count - 1ull);
    SpaceCell(to, destination, count - 1ull);
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = ReadCell(from, SpaceCell(from, source, i));
    for (uint32_t i = 0; i < count; ++i) WriteCell(to, SpaceCell(to, destination, i), values[i]);
  }

  void FillLongs(uint8_t space) {
    uint32_t count = Pop();
    uint32_t value = Pop();
    uint32_t destination = Pop();
    if (count == 0) return;
    SpaceCell(space, destination, count - 1ull);
    for (uint32_t i = 0; i < count; ++i) WriteCell(space, SpaceCell(space, destination, i), value);
  }

  // BYTE, WORD, LONG and WIDE (32 bytes) units of hub memory.
  static uint32_t UnitBytes(uint8_t unit) { return unit == 3 ? 32 : 1u << unit; }

  void MoveHub(uint8_t unit) {
    uint64_t bytes = static_cast<uint64_t>(Pop()) * UnitBytes(unit);
    uint32_t source = Pop();
    uint32_t destination = Pop();
    if (bytes == 0) return;
    CheckRange(source, bytes);
    CheckRange(destination, bytes);
    NoteCodeWrite(destination, bytes);
    std::memmove(hub_->data() + destination, hub_->data() + source, bytes);
  }

  void FillHub(uint8_t unit) {
    uint32_t count = Pop();
    uint32_t value = Pop();
    uint32_t destination = Pop();
    if (count == 0) return;
    uint32_t size = unit == 3 ? 2 : unit;
    uint32_t step = 1u << size;
    uint64_t units = static_cast<uint64_t>(count) * UnitBytes(unit) / step;
    CheckRange(destination, units * step);
    for (uint64_t i = 0; i < units; ++i) Store(destination + i * step, static_cast<uint8_t>(size), value);
  }

  uint32_t StringEnd(uint32_t address) const {
    for (uint32_t a = address;; ++a)
      if (Load(a, 0) == 0) return a;
  }

  uint32_t StringCompare(uint32_t a, uint32_t b) const {
    for (;; ++a, ++b) {
      uint32_t x = Load(a, 0);
      if (x != Load(b, 0)) return 0;
      if (x == 0) return kTrue;
    }
  }

  // ---- CASE and LOOKUP

  // A range a..b holds the values between its bounds, in either order.
  static bool InRange(uint32_t v, uint32_t a, uint32_t b) {
    int32_t low = std::min(Signed(a), Signed(b));
    int32_t high = std::max(Signed(a), Signed(b));
    return Signed(v) >= low && Signed(v) <= high;
  }

  static uint64_t RangeLength(uint32_t a, uint32_t b) {
    return static_cast<uint64_t>(std::abs(static_cast<int64_t>(Signed(b)) - Signed(a))) + 1;
  }

  // The stack holds the end's address, the index and the running base.
  void LookupFound(uint32_t value) {
    uint32_t end = Peek(2);
    Drop(3);
    Push(value);
    pc_ = end;
  }

  void LookupValue() {
    uint32_t v = Pop();
    if (Peek(1) == Peek(0)) return LookupFound(v);
    Poke(0, Peek(0) + 1);
  }

  void LookupRange() {
    uint32_t b = Pop();
    uint32_t a = Pop();
    int64_t position = static_cast<int64_t>(Signed(Peek(1))) - Signed(Peek(0));
    uint64_t length = RangeLength(a, b);
    if (position >= 0 && static_cast<uint64_t>(position) < length) {
      int64_t direction = Signed(a) <= Signed(b) ? 1 : -1;
      return LookupFound(static_cast<uint32_t>(Signed(a) + direction * position));
    }
    Poke(0, Peek(0) + static_cast<uint32_t>(length));
  }

  void LookdownValue() {
    uint32_t v = Pop();
    if (v == Peek(1)) return LookupFound(Peek(0));
    Poke(0, Peek(0) + 1);
  }

  void LookdownRange() {
    uint32_t b = Pop();
    uint32_t a = Pop();
    uint32_t index = Peek(1);
    if (InRange(index, a, b))
      return LookupFound(Peek(0) + static_cast<uint32_t>(std::abs(static_cast<int64_t>(Signed(index)) - Signed(a))));
    Poke(0, Peek(0) + static_cast<uint32_t>(RangeLength(a, b)));
  }

  // ---- the decoded code

  // The common bytecodes are decoded once into ops (operands read, operators
  // looked up, a local, a constant, an operator and a branch fused into one),
  // and run from there; the rest, and every case that could fail, go through
  // the checked Step one bytecode at a time. Only code below the stack floor
  // is decoded, so that pushes never touch it; a write into decoded bytes
  // drops all decoded code, which is decoded again from the bytes as written.
  static constexpr uint32_t kStretchOps = 64;  // decoded at one go, then a link
  static constexpr uint32_t kChunkOps = 4096;

  // A byte of code: none at or above the floor, where nothing is decoded.
  bool CodeByte(uint32_t address, uint8_t& byte) const {
    if (address >= stack_floor_) return false;
    byte = (*hub_)[address];
    return true;
  }

  // A packed operand at p, as FetchPacked reads it; p ends after it.
  bool PackedAt(uint32_t& p, uint32_t& value) const {
    bool whole = true;
    value = ReadPacked([&] {
      uint8_t b = 0;
      whole = whole && CodeByte(p++, b);
      return b;
    });
    return whole;
  }

  // A branch at `at`: its target, counted from its operand's end.
  bool BranchAt(uint32_t at, uint32_t& next, uint32_t& target) const {
    uint8_t op = 0;
    uint32_t p = at + 1, distance;
    if (!CodeByte(at, op) || !IsJump(op) || !PackedAt(p, distance)) return false;
    next = p;
    target = BranchTarget(p, distance, BranchesBack(op));
    return true;
  }

  static bool BranchOnZero(uint8_t op) { return op == bc_jump_if_zero || op == bc_jump_back_if_zero; }
  static bool ConditionalBranch(uint8_t op) { return op >= bc_jump_if_zero && op <= bc_jump_back_if_not_zero; }

  // A constant of one of the short forms at `at`.
  bool SmallConstantAt(uint32_t at, uint32_t& next, uint32_t& value) const {
    uint8_t op = 0;
    if (!CodeByte(at, op)) return false;
    if (!IsConstantPush(op) || ConstantOperandBytes(op) > 1 || op == bc_push_bit_pattern) return false;
    uint8_t operand = 0;
    if (ConstantOperandBytes(op) == 1 && !CodeByte(at + 1, operand)) return false;
    value = ConstantValue(op, operand);
    next = at + 1 + ConstantOperandBytes(op);
    return true;
  }

  IntegerOperator BinaryAt(uint32_t at) const {
    uint8_t op = 0;
    if (!CodeByte(at, op) || op < bc_logical_and || op > bc_greater_equal) return nullptr;
    return operators_[op];
  }

  // Decodes the op at op.pc; true when the code after it is not reached from it.
  bool DecodeOne(Op& op) {
    const uint32_t p = op.pc;
    uint8_t code = 0;
    CodeByte(p, code);
    op.next_pc = p + 1;
    uint8_t following = 0;
    bool has_following = CodeByte(p + 1, following);
    if (IsNearLocal(code) && NearLocalAccess(code) == 0) {
      op.a = 4 * NearLocalNumber(code);
      uint32_t after, constant, branch_end, target;
      if (SmallConstantAt(p + 1, after, constant) && (op.compute = BinaryAt(after))) {
        op.b = constant;
        if (BranchAt(after + 1, branch_end, target) && ConditionalBranch((*hub_)[after + 1])) {
          op.on_zero = BranchOnZero((*hub_)[after + 1]);
          op.target_pc = target;
          op.next_pc = branch_end;
          op.Is(op_local_constant_branch, 4);
          return false;
        }
        op.next_pc = after + 1;
        op.Is(op_local_constant_binary, 3);
        return false;
      }
      if (has_following && following == bc_return + 1) {
        op.next_pc = p + 2;
        op.Is(op_local_return, 2);
        return true;
      }
      op.Is(op_local_read, 1);
      return false;
    }
    if (IsNearLocal(code) && NearLocalAccess(code) == 1 && code != bc_address_of_address) {  // "@@" shares it
      op.a = 4 * NearLocalNumber(code);
      op.Is(op_local_write, 1);
      return false;
    }
    uint32_t after;
    if (SmallConstantAt(p, after, op.a)) {
      op.next_pc = after;
      op.Is(op_push, 1);
      return false;
    }
    if ((op.compute = BinaryAt(p))) {
      if (has_following && following == bc_return + 1) {
        op.next_pc = p + 2;
        op.Is(op_binary_return, 2);
        return true;
      }
      op.Is(op_binary, 1);
      return false;
    }
    if (BranchAt(p, op.next_pc, op.target_pc)) {
      if (code == bc_jump || code == bc_jump_back) {
        op.Is(op_jump, 1);
        return true;
      }
      if (ConditionalBranch(code)) {
        op.on_zero = BranchOnZero(code);
        op.Is(op_jump_if, 1);
        return false;
      }
    }
    if (code >= bc_frame_statement && code <= bc_frame_trap_value) {
      Op argument{};
      argument.pc = p + 1;
      if (has_following && IsNearLocal(following) && NearLocalAccess(following) == 0) DecodeOne(argument);
      uint8_t call, method;
      if (argument.kind == op_local_constant_binary && CodeByte(argument.next_pc, call) && call == bc_call_own &&
          CodeByte(argument.next_pc + 1, method)) {
        op = argument;
        op.pc = p;
        op.frame = code;
        op.method = method;
        op.call_pc = argument.next_pc;
        op.next_pc = argument.next_pc + 2;
        op.Is(op_frame_call, 5);
        return false;
      }
      op.frame = code;
      op.next_pc = p + 1;
      op.Is(op_frame, 1);
      return false;
    }
    if (code == bc_call_own && has_following) {
      op.method = following;
      op.call_pc = p;
      op.next_pc = p + 2;
      op.Is(op_call_own, 1);
      return false;
    }
    if (code == bc_var_address || code == bc_object_address) {
      op.next_pc = p + 1;
      if (PackedAt(op.next_pc, op.a)) {
        op.Is(code == bc_var_address ? op_var_address : op_object_address, 1);
        return false;
      }
    }
    if (code >= bc_memory && code < bc_memory_field && MemoryAccess(bc_memory, code) < 2) {  // modify needs Step
      op.size = MemorySize(bc_memory, code);
      op.next_pc = p + 1;
      op.Is(MemoryAccess(bc_memory, code) == 0 ? op_memory_read : op_memory_write, 1);
      return false;
    }
    if (code == bc_return || code == bc_return + 1) {
      op.a = code == bc_return + 1;
      op.next_pc = p + 1;
      op.Is(op_return, 1);
      return true;
    }
    op.next_pc = p + 1;
    op.Is(op_checked, 1);
    return true;  // Step finds where it goes
  }

  // A stretch of ops from `start` (not yet decoded) to the first that does not
  // go on to the next, to code already decoded, or to kStretchOps.
  Op* Decode(uint32_t start, const void* const* handlers) {
    if (chunk_ == 0 || chunk_used_ + kStretchOps + 1 > kChunkOps) {
      if (++chunk_ > chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<Op[]>(kChunkOps));
      chunk_used_ = 0;
    }
    Op* const first = &chunks_[chunk_ - 1][chunk_used_];
    Op* op = first;
    uint32_t p = start;
    for (;;) {
      *op = Op{};
      op->pc = p;
      if (op != first && (op - first == kStretchOps || p >= stack_floor_ || decoded_[p])) {
        op->Is(op_jump, 0);
        op->target_pc = p;
        op->handler = handlers[op_jump];
        break;
      }
      bool ends = DecodeOne(*op);
      op->handler = handlers[op->kind];
      decoded_[p] = op;
      if (op->kind != op_checked)  // Step reads its bytes as they are
        for (uint32_t q = p; q < op->next_pc; ++q) covered_[q] = true;
      if (ends) break;
      p = op->next_pc;
      ++op;
    }
    chunk_used_ += static_cast<uint32_t>(op - first) + 1;
    return first;
  }

  // Every decoded op goes; the chunks stay for the code decoded next.
  void DropDecoded() {
    std::fill_n(decoded_.get(), stack_floor_, nullptr);
    std::fill(covered_.begin(), covered_.end(), false);
    chunk_ = 0;
    chunk_used_ = 0;
    code_written_ = false;
    for (size_t i = 0; i < frames_.size(); ++i) frames_.data()[i].return_op = nullptr;
  }

  bool WritesDecoded(uint64_t address, uint64_t bytes) const {
    for (uint64_t a = address; a < address + bytes && a < stack_floor_; ++a)
      if (covered_[a]) return true;
    return false;
  }

  // Hub writes below the floor come here: decoded code written is stale.
  void NoteCodeWrite(uint64_t address, uint64_t bytes) {
    if (WritesDecoded(address, bytes)) code_written_ = true;
  }

  void Execute() {
    uint8_t* const hub = hub_->data();
    const uint64_t limit = settings_.step_limit;
    const uint32_t floor = stack_floor_;
    Op* const* const decoded = decoded_.get();
    // The machine's registers live here while ops run: hub stores could
    // otherwise change the members for all the compiler knows.
    uint32_t pc = pc_, sp = sp_, fp = fp_, obj = obj_, var = var_;
    Frame* const frames = frames_.data();
    size_t depth = frames_.size();
    auto open_frame = [frames, &depth](uint32_t start, uint8_t kind) {
      Frame& frame = frames[depth++];
      frame.start = start;
      frame.kind = kind;
      frame.active = false;
    };
    // The program's own frame, and frames left open by a call not made, end
    // on the checked path.
    auto fast_return = [frames, &depth] { return depth >= 2 && frames[depth - 1].active; };
    uint64_t steps = steps_;
    Op* op = nullptr;
    auto load = [hub](uint32_t address) {
      uint32_t v;
      std::memcpy(&v, hub + address, 4);
      return v;
    };
    auto store = [hub](uint32_t address, uint32_t v) { std::memcpy(hub + address, &v, 4); };
    uint32_t result;
    const char* refused;
    uint32_t returned = 0;  // the value a return hands to the caller

    static const void* const handlers[op_kind_count] = {&&undo,
                                                        &&local_read,
                                                        &&local_write,
                                                        &&push,
                                                        &&binary,
                                                        &&local_constant_binary,
                                                        &&local_constant_branch,
                                                        &&jump,
                                                        &&jump_if,
                                                        &&frame,
                                                        &&call_own,
                                                        &&return_,
                                                        &&local_return,
                                                        &&binary_return,
                                                        &&frame_call,
                                                        &&var_address,
                                                        &&object_address,
                                                        &&memory_read,
                                                        &&memory_write};

#define VORN_DISPATCH()                          \
  do {                                           \
    if (limit - steps < op->steps) goto checked; \
    steps += op->steps;                          \
    goto * op->handler;                          \
  } while (0)
#define VORN_NEXT()  \
  do {               \
    ++op;            \
    VORN_DISPATCH(); \
  } while (0)
    // An op whose checks fail runs as bytecodes, from its first.
#define VORN_UNDO() goto undo
#define VORN_GO_TO(address)                            \
  do {                                                 \
    pc = (address);                                    \
    if (pc >= floor || !(op = decoded[pc])) goto find; \
    VORN_DISPATCH();                                   \
  } while (0)

    goto find;

  local_read : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp > kHubSize - 4) VORN_UNDO();
    store(sp, load(address));
    sp += 4;
    VORN_NEXT();
  }
  local_write : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp < floor + 4) VORN_UNDO();
    sp -= 4;
    store(address, load(sp));
    VORN_NEXT();
  }
  push:
    if (sp > kHubSize - 4) VORN_UNDO();
    store(sp, op->a);
    sp += 4;
    VORN_NEXT();
  binary:
    if (sp < floor + 8 || !op->compute(load(sp - 8), load(sp - 4), result, refused)) VORN_UNDO();
    sp -= 4;
    store(sp - 4, result);
    VORN_NEXT();
  // A local, a small constant and an operator, as in "n - 1" or "i < 10",
  // leaving the stack's memory as the three bytecodes would.
  local_constant_binary : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp > kHubSize - 8 || !op->compute(load(address), op->b, result, refused)) VORN_UNDO();
    store(sp, result);
    store(sp + 4, op->b);
    sp += 4;
    VORN_NEXT();
  }
  // And the IF that tests it, as in "IF n < 2".
  local_constant_branch : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp > kHubSize - 8 || !op->compute(load(address), op->b, result, refused)) VORN_UNDO();
    store(sp, result);
    store(sp + 4, op->b);
    if ((result == 0) == op->on_zero) VORN_GO_TO(op->target_pc);
    VORN_NEXT();
  }
  var_address:
    if (sp > kHubSize - 4) VORN_UNDO();
    store(sp, var + op->a);
    sp += 4;
    VORN_NEXT();
  object_address:
    if (sp > kHubSize - 4) VORN_UNDO();
    store(sp, obj + op->a);
    sp += 4;
    VORN_NEXT();
  memory_read : {
    if (sp < floor + 4) VORN_UNDO();
    uint32_t address = load(sp - 4);
    if (address > kHubSize - 4) VORN_UNDO();
    uint32_t v = load(address);
    store(sp - 4, op->size == 2 ? v : v & (op->size == 1 ? 0xFFFF : 0xFF));
    VORN_NEXT();
  }
  // Writes into decoded code take the checked path, which drops it.
  memory_write : {
    if (sp < floor + 8) VORN_UNDO();
    uint32_t address = load(sp - 4);
    uint32_t bytes = 1u << op->size;
    if (address > kHubSize - bytes || (address < floor && WritesDecoded(address, bytes))) VORN_UNDO();
    uint32_t v = load(sp - 8);
    std::memcpy(hub + address, &v, bytes);
    sp -= 8;
    VORN_NEXT();
  }
  jump:
    VORN_GO_TO(op->target_pc);
  jump_if:
    if (sp < floor + 4) VORN_UNDO();
    sp -= 4;
    if ((load(sp) == 0) == op->on_zero) VORN_GO_TO(op->target_pc);
    VORN_NEXT();
  frame:
    if (sp > kHubSize - kFrameStart) VORN_UNDO();
    open_frame(sp, op->frame);
    store(sp + kFrameBookkeeping, 0);  // as OpenFrame
    sp += kFrameStart;
    VORN_NEXT();
  // "f(n - 1)": the argument left in the stack's memory as the bytecodes would.
  frame_call : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp > kHubSize - kFrameStart - 8 ||
        !op->compute(load(address), op->b, result, refused))
      VORN_UNDO();
    open_frame(sp, op->frame);
    store(sp + kFrameBookkeeping, 0);
    store(sp + kFrameStart, result);
    store(sp + kFrameStart + 4, op->b);
    sp += kFrameStart + 4;
    goto call_own;
  }
  // When the call cannot be made here, the checked path makes it, the bytecodes
  // before it in the op done.
  call_own : {
    uint32_t entry_address = obj + 4 * op->method;
    if (entry_address > kHubSize - 4 || depth == 0 || frames[depth - 1].active) goto checked_call;
    uint32_t entry = load(entry_address);
    Frame& frame = frames[depth - 1];
    uint32_t frame_longs = entry >> 24;
    uint32_t arguments = (sp - frame.start - kFrameStart) / 4;
    if (frame_longs < 4 + arguments) goto checked_call;
    uint32_t locals = 4 * (frame_longs - 4 - arguments);
    if (sp + locals > kHubSize) goto checked_call;
    frame.active = true;
    frame.return_pc = op->next_pc;
    frame.return_op = op + 1;
    frame.call_pc = op->call_pc;
    frame.fp = fp;
    frame.obj = obj;
    frame.var = var;
    if (locals) std::memset(hub + sp, 0, locals);
    sp += locals;
    fp = frame.start + kFrameBookkeeping;
    pc = obj + (entry & 0xFFFFFF);
    if (pc != op->called_pc || !op->called) {
      if (pc >= floor || !decoded[pc]) goto find;
      op->called = decoded[pc];
      op->called_pc = pc;
    }
    op = op->called;
    VORN_DISPATCH();
  }
  return_:
    if (!fast_return()) VORN_UNDO();
    if (op->a ? sp < floor + 4 : fp > kHubSize - 4) VORN_UNDO();
    returned = load(op->a ? sp - 4 : fp);
    goto leave_frame;
  // "RETURN n" at one go.
  local_return : {
    uint32_t address = fp + op->a;
    if (address > kHubSize - 4 || sp > kHubSize - 4 || !fast_return()) VORN_UNDO();
    returned = load(address);
    store(sp, returned);
    goto leave_frame;
  }
  // "RETURN a + b" at one go.
  binary_return:
    if (sp < floor + 8 || !fast_return() || !op->compute(load(sp - 8), load(sp - 4), result, refused)) VORN_UNDO();
    store(sp - 8, result);
    returned = result;
    goto leave_frame;
  leave_frame : {
    const Frame& frame = frames[depth - 1];
    sp = frame.start;
    fp = frame.fp;
    obj = frame.obj;
    var = frame.var;
    uint32_t back = frame.return_pc;
    Op* resume = frame.return_op;
    if (ResultUsed(frame.kind)) {
      store(sp, returned);
      sp += 4;
    }
    --depth;
    if (!resume) VORN_GO_TO(back);
    op = resume;
    VORN_DISPATCH();
  }

  checked_call:
    steps -= 1;
    pc = op->call_pc;
    goto step;
  undo:
    steps -= op->steps;
  checked:  // one bytecode through Step, the step counted there
    pc = op->pc;
  step:
    op_pc_ = pc;
    pc_ = pc;
    sp_ = sp;
    fp_ = fp;
    obj_ = obj;
    var_ = var;
    frames_.Resize(depth);
    steps_ = steps;
    if (steps == limit) Fail("step limit of " + std::to_string(limit) + " bytecodes reached");
    steps_ = ++steps;
    Step(Fetch());
    if (!running_) return;
    pc = pc_;
    sp = sp_;
    fp = fp_;
    obj = obj_;
    var = var_;
    depth = frames_.size();
    if (code_written_) DropDecoded();
  find:  // the op at pc, decoded if it is not yet; above the floor, bytecodes
    if (pc >= floor) goto step;
    op = decoded[pc];
    if (!op) op = Decode(pc, handlers);
    if (op->kind == op_checked) goto step;  // one bytecode after another through Step
    VORN_DISPATCH();
#undef VORN_DISPATCH
#undef VORN_NEXT
#undef VORN_UNDO
#undef VORN_GO_TO
  }

  void Step(uint8_t op) {
    if (IsNearLocal(op)) return StepLocal(op);
    if (op >= bc_logical_and && op <= bc_greater_equal) {
      uint32_t b = Pop();
      uint32_t a = Pop();
      return Push(Operate(op, a, b));
    }
    switch (op) {
      case bc_not:
      case bc_bit_not:
      case bc_negate:
      case bc_abs:
      case bc_decode:
      case bc_encode:
        return Push(Operate(op, Pop(), 0));
      case bc_sqrt:
        NotSimulated("SQRT in an expression");
      case bc_rndf:
        NotSimulated("RNDF in an expression");
      case bc_rndr:
        NotSimulated("RNDR in an expression");
      case bc_quo64:
      case bc_quo64u:
      case bc_rem64:
      case bc_rem64u:
        return Quotient64(op);
      case bc_negb: {
        uint32_t negate = Pop();
        uint32_t v = Pop();
        return Push(negate ? 0u - v : v);
      }
      case bc_muxb: {
        uint32_t bits = Pop();
        uint32_t mask = Pop();
        uint32_t v = Pop();
        return Push((v & ~mask) | (bits & mask));
      }
      case bc_push_minus_one:
      case bc_push_zero:
      case bc_push_one:
      case bc_push_byte:
      case bc_push_byte_plus_256:
      case bc_push_inverted_byte:
      case bc_push_bit_pattern:
      case bc_push_word:
      case bc_push_inverted_word:
      case bc_push_long:
        return Push(FetchConstant(op));
      case bc_register:
      case bc_register + 1:
      case bc_register + 2:
        return Access(Register(Pop()), op - bc_register);
      case bc_register_field:
      case bc_register_field + 1:
      case bc_register_field + 2:
        return Access(PopField(&Machine::Register), op - bc_register_field);
      case bc_string: {
        uint8_t high = Fetch();
        return Push(obj_ + StringAddress(high, Fetch()));
      }
      case bc_local_far:
      case bc_local_far + 1:
      case bc_local_far + 2:
        return Access(LocalTarget(Fetch()), op - bc_local_far);
      case bc_local_indexed:
      case bc_local_indexed + 1:
      case bc_local_indexed + 2: {
        uint32_t n = Fetch();
        return Access(LocalTarget(n + static_cast<uint64_t>(Pop())), op - bc_local_indexed);
      }
      case bc_local_field:
      case bc_local_field + 1:
      case bc_local_field + 2:
        return Access(PopField(&Machine::LocalTarget), op - bc_local_field);
      case bc_local_address:
        return Push(LocalAddress(FetchPacked()));
      case bc_var_address:
        return Push(var_ + FetchPacked());
      case bc_object_address:
        return Push(obj_ + FetchPacked());
      case bc_scale_index:
      case bc_scale_index + 1:
      case bc_scale_index + 2: {
        uint32_t index = Pop();
        return Push(Pop() + (index << (op - bc_scale_index)));
      }
      case bc_jump:
      case bc_jump_back:
        pc_ = FetchBranch(op);
        return;
      case bc_jump_if_zero:
      case bc_jump_if_not_zero:
      case bc_jump_back_if_zero:
      case bc_jump_back_if_not_zero: {
        uint32_t target = FetchBranch(op);
        if ((Pop() == 0) == BranchOnZero(op)) pc_ = target;
        return;
      }
      case bc_repeat_count: {
        uint32_t end = FetchBranch(op);
        if (Peek(0) == 0) {
          Drop(1);
          pc_ = end;
        }
        return;
      }
      case bc_repeat_count_next: {
        uint32_t top = FetchBranch(op);
        Poke(0, Peek(0) - 1);
        if (Peek(0) != 0) pc_ = top;
        else Drop(1);
        return;
      }
      case bc_frame_statement:
      case bc_frame_value:
      case bc_frame_trap_statement:
      case bc_frame_trap_value:
        return OpenFrame(op);
      case bc_call_object: {
        uint32_t entry = Fetch();
        return CallObject(entry, Fetch());
      }
      case bc_call_object + 1: {
        uint32_t entry = Fetch();
        uint64_t method = Fetch() + static_cast<uint64_t>(Pop());
        return CallObject(entry, method);
      }
      case bc_call_object + 2: {
        uint64_t entry = Fetch() + static_cast<uint64_t>(Pop());
        return CallObject(entry, Fetch());
      }
      case bc_call_object + 3: {
        uint64_t entry = Fetch() + static_cast<uint64_t>(Pop());
        uint64_t method = Fetch() + static_cast<uint64_t>(Pop());
        return CallObject(entry, method);
      }
      case bc_call_own:
        return Call(obj_, var_, Fetch());
      case bc_call_own + 1: {
        uint64_t method = Fetch() + static_cast<uint64_t>(Pop());
        return Call(obj_, var_, method);
      }
      case bc_call_pointer:
        return CallPointer(Pop());
      case bc_return:
        return Return(LoadLong(fp_));
      case bc_return + 1:
        return Return(Pop());
      case bc_abort:
        return Abort(LoadLong(fp_));
      case bc_abort + 1:
        return Abort(Pop());
      case bc_pointer_own:
        return Push(Descriptor(obj_, var_));
      case bc_pointer_object:
      case bc_pointer_object_indexed: {
        uint64_t entry = Fetch() + (op == bc_pointer_object_indexed ? static_cast<uint64_t>(Pop()) : 0);
        uint64_t obj, var;
        SubObject(entry, obj, var);
        return Push(Descriptor(obj, var));
      }
      case bc_pointer_method:
        return CompletePointer(Fetch());
      case bc_pointer_method + 1: {
        uint64_t method = Fetch() + static_cast<uint64_t>(Pop());
        return CompletePointer(method);
      }
      case bc_case_value: {
        uint32_t target = FetchBranch(op);
        uint32_t v = Pop();
        if (v == Peek(0)) pc_ = target;
        return;
      }
      case bc_case_range: {
        uint32_t target = FetchBranch(op);
        uint32_t b = Pop();
        uint32_t a = Pop();
        if (InRange(Peek(0), a, b)) pc_ = target;
        return;
      }
      case bc_case_done:
        Drop(1);
        pc_ = Pop();
        return;
      case bc_lookup_value:
        return LookupValue();
      case bc_lookup_value + 1:
        return LookupRange();
      case bc_lookup_value + 2:
        return LookdownValue();
      case bc_lookup_value + 3:
        return LookdownRange();
      case bc_lookup_end:
        Drop(3);
        return Push(0);
      case bc_strsize: {
        uint32_t start = Pop();
        return Push(StringEnd(start) - start);
      }
      case bc_strcomp: {
        uint32_t b = Pop();
        return Push(StringCompare(Pop(), b));
      }
      case bc_conditional: {
        uint32_t otherwise = Pop();
        uint32_t then = Pop();
        return Push(Pop() != 0 ? then : otherwise);
      }
      case bc_single_bit: {
        uint32_t bit = Pop();
        Push(bit);
        return Push(bit);
      }
      case bc_drop:
        return Drop(Fetch());
      default:
        break;
    }
    if (op >= bc_reg2reg && op < bc_bytemove) return MoveLongs((op - bc_reg2reg) / 4, (op - bc_reg2reg) % 4);
    if (op >= bc_bytemove && op < bc_regfill) return MoveHub(op - bc_bytemove);
    if (op >= bc_regfill && op < bc_bytefill) return FillLongs(op - bc_regfill);
    if (op >= bc_bytefill && op < bc_register) return FillHub(op - bc_bytefill);
    if (op >= bc_memory && op < bc_memory_field)
      return Access(Hub(Pop(), MemorySize(bc_memory, op)), MemoryAccess(bc_memory, op));
    if (op >= bc_memory_field && op < bc_local_address) {
      uint8_t m = MemoryAccess(bc_memory_field, op), size = MemorySize(bc_memory_field, op);
      uint32_t lo = Pop();
      uint32_t hi = Pop();
      return Access(WithField(Hub(Pop(), size), hi, lo), m);
    }
    NotSimulated("bytecode " + Hex(op, 2));
  }

  // The locals below 8 have bytecodes of their own, the hot path of most methods.
  void StepLocal(uint8_t op) {
    uint32_t address = fp_ + 4 * NearLocalNumber(op);
    if (address > kHubSize - 4) CheckRange(address, 4);
    if (NearLocalAccess(op) == 0) {
      uint32_t v;
      std::memcpy(&v, hub_->data() + address, 4);
      return Push(v);
    }
    if (NearLocalAccess(op) == 1) {
      if (op == bc_address_of_address && pc_ < kHubSize && (*hub_)[pc_] == 0) NotSimulated("@@");
      uint32_t v = Pop();
      std::memcpy(hub_->data() + address, &v, 4);
      return;
    }
    Modify(Hub(address, 2));
  }

  std::unique_ptr<builder::ImageBuffer> hub_;
  const OperatorTable& operators_ = Operators();
  RunSettings settings_;
  RunOutcome* outcome_ = nullptr;
  uint32_t registers_[kRegisterCount] = {};
  uint32_t aux_[kAuxCount] = {};
  FrameStack frames_;
  uint32_t var_size_ = 0;
  uint32_t object_start_ = 0, var_start_ = 0, stack_floor_ = 0;
  uint32_t pc_ = 0, op_pc_ = 0, sp_ = 0, fp_ = 0, obj_ = 0, var_ = 0;
  uint64_t steps_ = 0;
  bool running_ = true;
  // The decoded code: the op decoded at each address below the floor, the
  // bytes that decoded ops were read from, and the chunks holding the ops.
  std::unique_ptr<Op*[]> decoded_;
  std::vector<bool> covered_;
  bool code_written_ = false;
  std::vector<std::unique_ptr<Op[]>> chunks_;
  size_t chunk_ = 0;  // chunks in use
  uint32_t chunk_used_ = 0;
};

}  // namespace

RunOutcome Run(const CompilerData& data, const RunSettings& settings) { return Machine(data, settings).Run(); }

}  // namespace sim
