// The automatic symbol table: every built-in name of both languages, in the
// order it is entered. Order matters: the first entry of a spelling wins.
#include <string_view>

#include "compiler/bytecode.h"
#include "compiler/compiler.h"
#include "compiler/operators.h"
#include "compiler/symbol_values.h"
#include "compiler/symbols.h"
#include "compiler/types.h"

namespace compiler {

// The instruction rows name their operand class and effects unqualified.
using enum OperandClass;
using enum Effects;

// Holds the built-in spellings, each with a value and a type code, and derives two things from
// them: a kind for each row and a compact index of the symbol spellings. Operator values are
// packed by OperatorValue, built-in calls by BuiltinValue and instructions by InstructionValue,
// while other rows hold a plain number or code. AND, OR, XOR and NOT each stand twice, as an
// operator and further down as an instruction, so a search from the top meets the operator first.
// The index is built during compilation, and the two functions at the end hand out rows by number.
constexpr std::array<AutoSymbol, kAutoSymbolCount> kAutoSymbols{{
    // punctuation
    {"(", 0, type_left},
    {")", 0, type_right},
    {"[", 0, type_leftb},
    {"]", 0, type_rightb},
    {",", 0, type_comma},
    {"=", 0, type_equal},
    {"#", 0, type_pound},
    {"?", 0, type_question},
    {":", 0, type_colon},
    {"\\", 0, type_back},
    {".", 0, type_dot},
    {"..", 0, type_dotdot},
    {"@", 0, type_at},
    {"@@", 0, type_atat},
    {"~", 0, type_tilde},
    {"~~", 0, type_tiltil},
    {"++", 0, type_inc},
    {"--", 0, type_dec},
    {":=", 0, type_assign},

    // operators
    {"||", OperatorValue(oper_abs, 0, bc_abs), type_unary},
    {"*", OperatorValue(oper_multiply, 4, bc_multiply), type_binary},
    {"/", OperatorValue(oper_divide, 4, bc_divide), type_binary},
    {"+", OperatorValue(oper_add, 5, bc_add), type_binary},
    {"-", OperatorValue(oper_subtract, 5, bc_subtract), type_binary},
    {"#>", OperatorValue(oper_limit_minimum, 6, bc_limit_minimum), type_binary},
    {"<#", OperatorValue(oper_limit_maximum, 6, bc_limit_maximum), type_binary},
    {"<", OperatorValue(oper_less, 7, bc_less), type_binary},
    {">", OperatorValue(oper_greater, 7, bc_greater), type_binary},
    {"<>", OperatorValue(oper_not_equal, 7, bc_not_equal), type_binary},
    {"==", OperatorValue(oper_equal, 7, bc_equal), type_binary},
    {"=<", OperatorValue(oper_less_equal, 7, bc_less_equal), type_binary},
    {"<=", OperatorValue(oper_less_equal, 7, bc_less_equal), type_binary},
    {"=>", OperatorValue(oper_greater_equal, 7, bc_greater_equal), type_binary},
    {">=", OperatorValue(oper_greater_equal, 7, bc_greater_equal), type_binary},
    {"NOT", OperatorValue(oper_not, 8, bc_not), type_unary},
    {"!", OperatorValue(oper_bit_not, 0, bc_bit_not), type_unary},
    {">|", OperatorValue(oper_encode, 0, bc_encode), type_unary},
    {"|<", OperatorValue(oper_decode, 0, bc_decode), type_unary},
    {"->", OperatorValue(oper_rotate_right, 1, bc_rotate_right), type_binary},
    {"<-", OperatorValue(oper_rotate_left, 1, bc_rotate_left), type_binary},
    {">>", OperatorValue(oper_shift_right, 1, bc_shift_right), type_binary},
    {"<<", OperatorValue(oper_shift_left, 1, bc_shift_left), type_binary},
    {"~>", OperatorValue(oper_shift_right_signed, 1, bc_shift_right_signed), type_binary},
    {"<~", OperatorValue(oper_shift_left_signed, 1, bc_shift_left_signed), type_binary},
    {"><", OperatorValue(oper_reverse, 1, bc_reverse), type_binary},
    {"&!", OperatorValue(oper_and_not, 2, bc_and_not), type_binary},
    {"&", OperatorValue(oper_bit_and, 2, bc_bit_and), type_binary},
    {"|", OperatorValue(oper_bit_or, 3, bc_bit_or), type_binary},
    {"^", OperatorValue(oper_bit_xor, 3, bc_bit_xor), type_binary},
    {"//", OperatorValue(oper_remainder, 4, bc_remainder), type_binary},
    {"**", OperatorValue(oper_multiply_high, 4, bc_multiply_high), type_binary},
    {"*/", OperatorValue(oper_fraction, 4, bc_fraction), type_binary},
    {"AND", OperatorValue(oper_logical_and, 9, bc_logical_and), type_binary},
    {"OR", OperatorValue(oper_logical_or, 10, bc_logical_or), type_binary},
    {"XOR", OperatorValue(oper_logical_xor, 10, bc_logical_xor), type_binary},

    // constant-expression words
    {"FLOAT", 0, type_float},
    {"ROUND", 0, type_round},
    {"TRUNC", 0, type_trunc},
    {"CONSTANT", 0, type_constant},
    {"STRING", 0, type_string},

    // block designators
    {"CON", block_con, type_block},
    {"VAR", block_var, type_block},
    {"DAT", block_dat, type_block},
    {"OBJ", block_obj, type_block},
    {"PUB", block_pub, type_block},
    {"PRI", block_pri, type_block},
    {"DEV", block_dev, type_block},

    // sizes
    {"BYTE", 0, type_size},
    {"WORD", 1, type_size},
    {"LONG", 2, type_size},

    {"PRECOMPILE", 0, type_precompile},
    {"ARCHIVE", 0, type_archive},
    {"FILE", 0, type_file},

    // statement keywords
    {"IF", 0, type_if},
    {"IFNOT", 0, type_ifnot},
    {"ELSEIF", 0, type_elseif},
    {"ELSEIFNOT", 0, type_elseifnot},
    {"ELSE", 0, type_else},
    {"CASE", 0, type_case},
    {"OTHER", 0, type_other},
    {"REPEAT", 0, type_repeat},
    {"WHILE", 0, type_while},
    {"UNTIL", 0, type_until},
    {"FROM", 0, type_from},
    {"TO", 0, type_to},
    {"STEP", 0, type_step},
    {"NEXT", 0, type_nextquit},
    {"QUIT", 1, type_nextquit},
    {"RETURN", bc_return, type_abortreturn},
    {"ABORT", bc_abort, type_abortreturn},
    {"LOOKUPZ", 0, type_lookup},
    {"LOOKUP", 1, type_lookup},
    {"LOOKDOWNZ", 2, type_lookup},
    {"LOOKDOWN", 3, type_lookup},

    {"SQRT", BuiltinValue(0, bc_sqrt), type_math},
    {"RNDF", BuiltinValue(0, bc_rndf), type_math},
    {"RNDR", BuiltinValue(0, bc_rndr), type_math},

    {"QUO64", BuiltinValue(3, bc_quo64), type_i_value},
    {"QUO64U", BuiltinValue(3, bc_quo64u), type_i_value},
    {"REM64", BuiltinValue(3, bc_rem64), type_i_value},
    {"REM64U", BuiltinValue(3, bc_rem64u), type_i_value},
    {"NEGB", BuiltinValue(2, bc_negb), type_i_value},
    {"MUXB", BuiltinValue(3, bc_muxb), type_i_value},
    {"STRSIZE", BuiltinValue(1, bc_strsize), type_i_value},
    {"STRCOMP", BuiltinValue(2, bc_strcomp), type_i_value},

    {"REG2REG", BuiltinValue(3, bc_reg2reg), type_i_statement},
    {"REG2AUX", BuiltinValue(3, bc_reg2aux), type_i_statement},
    {"REG2LOC", BuiltinValue(3, bc_reg2loc), type_i_statement},
    {"REG2HUB", BuiltinValue(3, bc_reg2hub), type_i_statement},
    {"AUX2REG", BuiltinValue(3, bc_aux2reg), type_i_statement},
    {"AUX2AUX", BuiltinValue(3, bc_aux2aux), type_i_statement},
    {"AUX2LOC", BuiltinValue(3, bc_aux2loc), type_i_statement},
    {"AUX2HUB", BuiltinValue(3, bc_aux2hub), type_i_statement},
    {"LOC2REG", BuiltinValue(3, bc_loc2reg), type_i_statement},
    {"LOC2AUX", BuiltinValue(3, bc_loc2aux), type_i_statement},
    {"LOC2LOC", BuiltinValue(3, bc_loc2loc), type_i_statement},
    {"LOC2HUB", BuiltinValue(3, bc_loc2hub), type_i_statement},
    {"HUB2REG", BuiltinValue(3, bc_hub2reg), type_i_statement},
    {"HUB2AUX", BuiltinValue(3, bc_hub2aux), type_i_statement},
    {"HUB2LOC", BuiltinValue(3, bc_hub2loc), type_i_statement},
    {"BYTEMOVE", BuiltinValue(3, bc_bytemove), type_i_statement},
    {"WORDMOVE", BuiltinValue(3, bc_wordmove), type_i_statement},
    {"LONGMOVE", BuiltinValue(3, bc_longmove), type_i_statement},
    {"WIDEMOVE", BuiltinValue(3, bc_widemove), type_i_statement},
    {"REGFILL", BuiltinValue(3, bc_regfill), type_i_statement},
    {"AUXFILL", BuiltinValue(3, bc_auxfill), type_i_statement},
    {"LOCFILL", BuiltinValue(3, bc_locfill), type_i_statement},
    {"BYTEFILL", BuiltinValue(3, bc_bytefill), type_i_statement},
    {"WORDFILL", BuiltinValue(3, bc_wordfill), type_i_statement},
    {"LONGFILL", BuiltinValue(3, bc_longfill), type_i_statement},
    {"WIDEFILL", BuiltinValue(3, bc_widefill), type_i_statement},

    // directives
    {"ORGH", 0, type_asm_dir},
    {"ORG", 1, type_asm_dir},
    {"ORGF", 2, type_asm_dir},
    {"RES", 3, type_asm_dir},
    {"FIT", 4, type_asm_dir},

    // conditions: the code is the truth table over (C, Z)
    {"IF_NEVER", 0x0, type_asm_cond},
    {"IF_0000", 0x0, type_asm_cond},
    {"IF_NC_AND_NZ", 0x1, type_asm_cond},
    {"IF_NZ_AND_NC", 0x1, type_asm_cond},
    {"IF_A", 0x1, type_asm_cond},
    {"IF_00", 0x1, type_asm_cond},
    {"IF_0001", 0x1, type_asm_cond},
    {"IF_NC_AND_Z", 0x2, type_asm_cond},
    {"IF_Z_AND_NC", 0x2, type_asm_cond},
    {"IF_10", 0x2, type_asm_cond},
    {"IF_0010", 0x2, type_asm_cond},
    {"IF_NC", 0x3, type_asm_cond},
    {"IF_AE", 0x3, type_asm_cond},
    {"IF_X0", 0x3, type_asm_cond},
    {"IF_0011", 0x3, type_asm_cond},
    {"IF_C_AND_NZ", 0x4, type_asm_cond},
    {"IF_NZ_AND_C", 0x4, type_asm_cond},
    {"IF_01", 0x4, type_asm_cond},
    {"IF_0100", 0x4, type_asm_cond},
    {"IF_NZ", 0x5, type_asm_cond},
    {"IF_NE", 0x5, type_asm_cond},
    {"IF_0X", 0x5, type_asm_cond},
    {"IF_0101", 0x5, type_asm_cond},
    {"IF_C_NE_Z", 0x6, type_asm_cond},
    {"IF_Z_NE_C", 0x6, type_asm_cond},
    {"IF_DIFF", 0x6, type_asm_cond},
    {"IF_0110", 0x6, type_asm_cond},
    {"IF_NC_OR_NZ", 0x7, type_asm_cond},
    {"IF_NZ_OR_NC", 0x7, type_asm_cond},
    {"IF_NOT_11", 0x7, type_asm_cond},
    {"IF_0111", 0x7, type_asm_cond},
    {"IF_C_AND_Z", 0x8, type_asm_cond},
    {"IF_Z_AND_C", 0x8, type_asm_cond},
    {"IF_11", 0x8, type_asm_cond},
    {"IF_1000", 0x8, type_asm_cond},
    {"IF_C_EQ_Z", 0x9, type_asm_cond},
    {"IF_Z_EQ_C", 0x9, type_asm_cond},
    {"IF_SAME", 0x9, type_asm_cond},
    {"IF_1001", 0x9, type_asm_cond},
    {"IF_Z", 0xA, type_asm_cond},
    {"IF_E", 0xA, type_asm_cond},
    {"IF_1X", 0xA, type_asm_cond},
    {"IF_1010", 0xA, type_asm_cond},
    {"IF_NC_OR_Z", 0xB, type_asm_cond},
    {"IF_Z_OR_NC", 0xB, type_asm_cond},
    {"IF_NOT_01", 0xB, type_asm_cond},
    {"IF_1011", 0xB, type_asm_cond},
    {"IF_C", 0xC, type_asm_cond},
    {"IF_B", 0xC, type_asm_cond},
    {"IF_X1", 0xC, type_asm_cond},
    {"IF_1100", 0xC, type_asm_cond},
    {"IF_C_OR_NZ", 0xD, type_asm_cond},
    {"IF_NZ_OR_C", 0xD, type_asm_cond},
    {"IF_NOT_10", 0xD, type_asm_cond},
    {"IF_1101", 0xD, type_asm_cond},
    {"IF_C_OR_Z", 0xE, type_asm_cond},
    {"IF_Z_OR_C", 0xE, type_asm_cond},
    {"IF_BE", 0xE, type_asm_cond},
    {"IF_NOT_00", 0xE, type_asm_cond},
    {"IF_1110", 0xE, type_asm_cond},
    {"IF_ALWAYS", 0xF, type_asm_cond},
    {"IF_1111", 0xF, type_asm_cond},

    // instructions, by operand class
    {"ROR", InstructionValue(reg_source, 0x000, wcwz), type_asm_inst},
    {"ROL", InstructionValue(reg_source, 0x004, wcwz), type_asm_inst},
    {"SHR", InstructionValue(reg_source, 0x008, wcwz), type_asm_inst},
    {"SHL", InstructionValue(reg_source, 0x00C, wcwz), type_asm_inst},
    {"RCR", InstructionValue(reg_source, 0x010, wcwz), type_asm_inst},
    {"RCL", InstructionValue(reg_source, 0x014, wcwz), type_asm_inst},
    {"SAR", InstructionValue(reg_source, 0x018, wcwz), type_asm_inst},
    {"SAL", InstructionValue(reg_source, 0x01C, wcwz), type_asm_inst},
    {"ADD", InstructionValue(reg_source, 0x020, wcwz), type_asm_inst},
    {"ADDX", InstructionValue(reg_source, 0x024, wcwz), type_asm_inst},
    {"ADDS", InstructionValue(reg_source, 0x028, wcwz), type_asm_inst},
    {"ADDSX", InstructionValue(reg_source, 0x02C, wcwz), type_asm_inst},
    {"SUB", InstructionValue(reg_source, 0x030, wcwz), type_asm_inst},
    {"SUBX", InstructionValue(reg_source, 0x034, wcwz), type_asm_inst},
    {"SUBS", InstructionValue(reg_source, 0x038, wcwz), type_asm_inst},
    {"SUBSX", InstructionValue(reg_source, 0x03C, wcwz), type_asm_inst},
    {"CMP", InstructionValue(reg_source, 0x040, wcwz), type_asm_inst},
    {"CMPX", InstructionValue(reg_source, 0x044, wcwz), type_asm_inst},
    {"CMPS", InstructionValue(reg_source, 0x048, wcwz), type_asm_inst},
    {"CMPSX", InstructionValue(reg_source, 0x04C, wcwz), type_asm_inst},
    {"CMPR", InstructionValue(reg_source, 0x050, wcwz), type_asm_inst},
    {"CMPM", InstructionValue(reg_source, 0x054, wcwz), type_asm_inst},
    {"SUBR", InstructionValue(reg_source, 0x058, wcwz), type_asm_inst},
    {"CMPSUB", InstructionValue(reg_source, 0x05C, wcwz), type_asm_inst},
    {"MIN", InstructionValue(reg_source, 0x060, wcwz), type_asm_inst},
    {"MAX", InstructionValue(reg_source, 0x064, wcwz), type_asm_inst},
    {"MINS", InstructionValue(reg_source, 0x068, wcwz), type_asm_inst},
    {"MAXS", InstructionValue(reg_source, 0x06C, wcwz), type_asm_inst},
    {"SUMC", InstructionValue(reg_source, 0x070, wcwz), type_asm_inst},
    {"SUMNC", InstructionValue(reg_source, 0x074, wcwz), type_asm_inst},
    {"SUMZ", InstructionValue(reg_source, 0x078, wcwz), type_asm_inst},
    {"SUMNZ", InstructionValue(reg_source, 0x07C, wcwz), type_asm_inst},
    {"ISOB", InstructionValue(reg_source, 0x080, wcwz), type_asm_inst},
    {"NOTB", InstructionValue(reg_source, 0x084, wcwz), type_asm_inst},
    {"CLRB", InstructionValue(reg_source, 0x088, wcwz), type_asm_inst},
    {"SETB", InstructionValue(reg_source, 0x08C, wcwz), type_asm_inst},
    {"SETBC", InstructionValue(reg_source, 0x090, wcwz), type_asm_inst},
    {"SETBNC", InstructionValue(reg_source, 0x094, wcwz), type_asm_inst},
    {"SETBZ", InstructionValue(reg_source, 0x098, wcwz), type_asm_inst},
    {"SETBNZ", InstructionValue(reg_source, 0x09C, wcwz), type_asm_inst},
    {"ANDN", InstructionValue(reg_source, 0x0A0, wcwz), type_asm_inst},
    {"AND", InstructionValue(reg_source, 0x0A4, wcwz), type_asm_inst},
    {"OR", InstructionValue(reg_source, 0x0A8, wcwz), type_asm_inst},
    {"XOR", InstructionValue(reg_source, 0x0AC, wcwz), type_asm_inst},
    {"MUXC", InstructionValue(reg_source, 0x0B0, wcwz), type_asm_inst},
    {"MUXNC", InstructionValue(reg_source, 0x0B4, wcwz), type_asm_inst},
    {"MUXZ", InstructionValue(reg_source, 0x0B8, wcwz), type_asm_inst},
    {"MUXNZ", InstructionValue(reg_source, 0x0BC, wcwz), type_asm_inst},
    {"MOV", InstructionValue(reg_source, 0x0C0, wcwz), type_asm_inst},
    {"NOT", InstructionValue(reg_source, 0x0C4, wcwz), type_asm_inst},
    {"ABS", InstructionValue(reg_source, 0x0C8, wcwz), type_asm_inst},
    {"NEG", InstructionValue(reg_source, 0x0CC, wcwz), type_asm_inst},
    {"NEGC", InstructionValue(reg_source, 0x0D0, wcwz), type_asm_inst},
    {"NEGNC", InstructionValue(reg_source, 0x0D4, wcwz), type_asm_inst},
    {"NEGZ", InstructionValue(reg_source, 0x0D8, wcwz), type_asm_inst},
    {"NEGNZ", InstructionValue(reg_source, 0x0DC, wcwz), type_asm_inst},
    {"ALTDS", InstructionValue(reg_source, 0x0E0, wcwz), type_asm_inst},
    {"DECOD", InstructionValue(reg_source, 0x0E4, wcwz), type_asm_inst},
    {"TOPONE", InstructionValue(reg_source, 0x0E8, wcwz), type_asm_inst},
    {"BOTONE", InstructionValue(reg_source, 0x0EC, wcwz), type_asm_inst},
    {"INCMOD", InstructionValue(reg_source, 0x0F0, wcwz), type_asm_inst},
    {"DECMOD", InstructionValue(reg_source, 0x0F4, wcwz), type_asm_inst},
    {"MUL", InstructionValue(reg_source, 0x0F8, wcwz), type_asm_inst},
    {"MULS", InstructionValue(reg_source, 0x0FC, wcwz), type_asm_inst},
    {"TESTN", InstructionValue(reg_source, 0x140, wcwz), type_asm_inst},
    {"TEST", InstructionValue(reg_source, 0x144, wcwz), type_asm_inst},
    {"ANYB", InstructionValue(reg_source, 0x148, wcwz), type_asm_inst},
    {"TESTB", InstructionValue(reg_source, 0x14C, wcwz), type_asm_inst},
    {"ADDCNT", InstructionValue(reg_source, 0x150, wcwz), type_asm_inst},
    {"RDLUT", InstructionValue(reg_source, 0x158, wcwz), type_asm_inst},
    {"MSGIN", InstructionValue(reg_source, 0x15C, wcwz), type_asm_inst},
    {"SETBYTS", InstructionValue(reg_source, 0x12A, none), type_asm_inst},
    {"MOVBYTS", InstructionValue(reg_source, 0x12B, none), type_asm_inst},
    {"SPLITB", InstructionValue(reg_source, 0x12C, none), type_asm_inst},
    {"MERGEB", InstructionValue(reg_source, 0x12D, none), type_asm_inst},
    {"SPLITW", InstructionValue(reg_source, 0x12E, none), type_asm_inst},
    {"MERGEW", InstructionValue(reg_source, 0x12F, none), type_asm_inst},
    {"SEUSSF", InstructionValue(reg_source, 0x130, none), type_asm_inst},
    {"SEUSSR", InstructionValue(reg_source, 0x131, none), type_asm_inst},
    {"REV", InstructionValue(reg_source, 0x132, none), type_asm_inst},
    {"SETI", InstructionValue(reg_source, 0x133, none), type_asm_inst},
    {"SETD", InstructionValue(reg_source, 0x134, none), type_asm_inst},
    {"GETD", InstructionValue(reg_source, 0x135, none), type_asm_inst},
    {"SETS", InstructionValue(reg_source, 0x136, none), type_asm_inst},
    {"GETS", InstructionValue(reg_source, 0x137, none), type_asm_inst},

    {"SETNIB", InstructionValue(nibble, 0x100, none), type_asm_inst},
    {"GETNIB", InstructionValue(nibble, 0x108, none), type_asm_inst},
    {"ROLNIB", InstructionValue(nibble, 0x110, none), type_asm_inst},

    {"SETBYTE", InstructionValue(byte, 0x118, none), type_asm_inst},
    {"GETBYTE", InstructionValue(byte, 0x11C, none), type_asm_inst},
    {"ROLBYTE", InstructionValue(byte, 0x120, none), type_asm_inst},

    {"SETWORD", InstructionValue(word, 0x124, none), type_asm_inst},
    {"GETWORD", InstructionValue(word, 0x126, none), type_asm_inst},
    {"ROLWORD", InstructionValue(word, 0x128, none), type_asm_inst},

    {"DJZ", InstructionValue(reg_branch, 0x138, none), type_asm_inst},
    {"DJNZ", InstructionValue(reg_branch, 0x139, none), type_asm_inst},
    {"DJS", InstructionValue(reg_branch, 0x13A, none), type_asm_inst},
    {"DJNS", InstructionValue(reg_branch, 0x13B, none), type_asm_inst},
    {"TJZ", InstructionValue(reg_branch, 0x13C, none), type_asm_inst},
    {"TJNZ", InstructionValue(reg_branch, 0x13D, none), type_asm_inst},
    {"TJS", InstructionValue(reg_branch, 0x13E, none), type_asm_inst},
    {"TJNS", InstructionValue(reg_branch, 0x13F, none), type_asm_inst},

    {"SETPAE", InstructionValue(dest_source, 0x178, none), type_asm_inst},
    {"SETPAN", InstructionValue(dest_source, 0x17A, none), type_asm_inst},
    {"SETPBE", InstructionValue(dest_source, 0x17C, none), type_asm_inst},
    {"SETPBN", InstructionValue(dest_source, 0x17E, none), type_asm_inst},
    {"WRLUT", InstructionValue(dest_source, 0x184, none), type_asm_inst},
    {"MSGOUT", InstructionValue(dest_source, 0x186, none), type_asm_inst},
    {"RDFAST", InstructionValue(dest_source, 0x18E, none), type_asm_inst},
    {"WRFAST", InstructionValue(dest_source, 0x190, none), type_asm_inst},
    {"FBLOCK", InstructionValue(dest_source, 0x192, none), type_asm_inst},
    {"XINIT", InstructionValue(dest_source, 0x194, none), type_asm_inst},
    {"XZERO", InstructionValue(dest_source, 0x196, none), type_asm_inst},
    {"XCONT", InstructionValue(dest_source, 0x198, none), type_asm_inst},
    {"COGINIT", InstructionValue(dest_source, 0x19C, wc), type_asm_inst},
    {"QMUL", InstructionValue(dest_source, 0x1A0, none), type_asm_inst},
    {"QDIV", InstructionValue(dest_source, 0x1A2, none), type_asm_inst},
    {"QFRAC", InstructionValue(dest_source, 0x1A4, none), type_asm_inst},
    {"QSQRT", InstructionValue(dest_source, 0x1A6, none), type_asm_inst},
    {"QROTATE", InstructionValue(dest_source, 0x1A8, none), type_asm_inst},
    {"QVECTOR", InstructionValue(dest_source, 0x1AA, none), type_asm_inst},

    {"JP", InstructionValue(dest_branch, 0x180, none), type_asm_inst},
    {"JNP", InstructionValue(dest_branch, 0x182, none), type_asm_inst},

    {"RDBYTE", InstructionValue(reg_pointer, 0x160, wcwz), type_asm_inst},
    {"RDWORD", InstructionValue(reg_pointer, 0x164, wcwz), type_asm_inst},
    {"RDLONG", InstructionValue(reg_pointer, 0x168, wcwz), type_asm_inst},

    {"WRBYTE", InstructionValue(dest_pointer, 0x188, none), type_asm_inst},
    {"WRWORD", InstructionValue(dest_pointer, 0x18A, none), type_asm_inst},
    {"WRLONG", InstructionValue(dest_pointer, 0x18C, none), type_asm_inst},

    {"REP", InstructionValue(repeat, 0x19A, none), type_asm_inst},
    {"JMP", InstructionValue(jump, 0x1B0, none), type_asm_inst},
    {"CALL", InstructionValue(call, 0x1B4, none), type_asm_inst},
    {"CALLA", InstructionValue(call, 0x1B8, none), type_asm_inst},
    {"CALLB", InstructionValue(call, 0x1BC, none), type_asm_inst},
    {"CALLD", InstructionValue(call_d, 0x1C0, none), type_asm_inst},
    {"LOC", InstructionValue(loc, 0x1D0, none), type_asm_inst},
    {"AUGS", InstructionValue(augment, 0x1E0, none), type_asm_inst},
    {"AUGD", InstructionValue(augment, 0x1F0, none), type_asm_inst},

    // from reg_only on, the opcode is a sub-opcode or a pattern number
    {"LOCKNEW", InstructionValue(reg_only, 0x04, wcwz), type_asm_inst},
    {"RFBYTE", InstructionValue(reg_only, 0x10, wcwz), type_asm_inst},
    {"RFWORD", InstructionValue(reg_only, 0x11, wcwz), type_asm_inst},
    {"RFLONG", InstructionValue(reg_only, 0x12, wcwz), type_asm_inst},
    {"GETQX", InstructionValue(reg_only, 0x18, wcwz), type_asm_inst},
    {"GETQY", InstructionValue(reg_only, 0x19, wcwz), type_asm_inst},
    {"POP", InstructionValue(reg_only, 0x2C, wcwz), type_asm_inst},
    {"GETCNT", InstructionValue(reg_only, 0x1A, none), type_asm_inst},
    {"GETXCOS", InstructionValue(reg_only, 0x1E, none), type_asm_inst},
    {"GETXSIN", InstructionValue(reg_only, 0x1F, none), type_asm_inst},

    {"GETRND", InstructionValue(random, 0x1B, wcwz), type_asm_inst},

    {"CLKSET", InstructionValue(immediate_d, 0x00, wcwz), type_asm_inst},
    {"COGID", InstructionValue(immediate_d, 0x01, wcwz), type_asm_inst},
    {"SETCZ", InstructionValue(immediate_d, 0x30, wcwz), type_asm_inst},
    {"LOCKCLR", InstructionValue(immediate_d, 0x06, wc), type_asm_inst},
    {"LOCKSET", InstructionValue(immediate_d, 0x07, wc), type_asm_inst},
    {"COGSTOP", InstructionValue(immediate_d, 0x03, none), type_asm_inst},
    {"LOCKRET", InstructionValue(immediate_d, 0x05, none), type_asm_inst},
    {"QLOG", InstructionValue(immediate_d, 0x0E, none), type_asm_inst},
    {"QEXP", InstructionValue(immediate_d, 0x0F, none), type_asm_inst},
    {"WFBYTE", InstructionValue(immediate_d, 0x13, none), type_asm_inst},
    {"WFWORD", InstructionValue(immediate_d, 0x14, none), type_asm_inst},
    {"WFLONG", InstructionValue(immediate_d, 0x15, none), type_asm_inst},
    {"SETQ", InstructionValue(immediate_d, 0x16, none), type_asm_inst},
    {"SETQ2", InstructionValue(immediate_d, 0x17, none), type_asm_inst},
    {"SETXDAC", InstructionValue(immediate_d, 0x1C, none), type_asm_inst},
    {"SETXFRQ", InstructionValue(immediate_d, 0x1D, none), type_asm_inst},
    {"SETEDG", InstructionValue(immediate_d, 0x20, none), type_asm_inst},
    {"SETRDL", InstructionValue(immediate_d, 0x21, none), type_asm_inst},
    {"SETWRL", InstructionValue(immediate_d, 0x22, none), type_asm_inst},
    {"SETINT1", InstructionValue(immediate_d, 0x24, none), type_asm_inst},
    {"SETINT2", InstructionValue(immediate_d, 0x25, none), type_asm_inst},
    {"SETINT3", InstructionValue(immediate_d, 0x26, none), type_asm_inst},
    {"PUSH", InstructionValue(immediate_d, 0x28, none), type_asm_inst},
    {"WAITX", InstructionValue(immediate_d, 0x31, none), type_asm_inst},
    {"SETBRK", InstructionValue(immediate_d, 0x32, none), type_asm_inst},

    {"RET", InstructionValue(no_operands, 0x2D, wcwz), type_asm_inst},
    {"RETA", InstructionValue(no_operands, 0x2E, wcwz), type_asm_inst},
    {"RETB", InstructionValue(no_operands, 0x2F, wcwz), type_asm_inst},

    {"POLLINT", InstructionValue(event, 0, wc), type_asm_inst},
    {"POLLCNT", InstructionValue(event, 1, wc), type_asm_inst},
    {"POLLPAT", InstructionValue(event, 2, wc), type_asm_inst},
    {"POLLEDG", InstructionValue(event, 3, wc), type_asm_inst},
    {"POLLRDL", InstructionValue(event, 4, wc), type_asm_inst},
    {"POLLWRL", InstructionValue(event, 5, wc), type_asm_inst},
    {"POLLXRO", InstructionValue(event, 6, wc), type_asm_inst},
    {"POLLFBW", InstructionValue(event, 7, wc), type_asm_inst},
    {"WAITINT", InstructionValue(event, 8, wc), type_asm_inst},
    {"WAITCNT", InstructionValue(event, 9, wc), type_asm_inst},
    {"WAITPAT", InstructionValue(event, 10, wc), type_asm_inst},
    {"WAITEDG", InstructionValue(event, 11, wc), type_asm_inst},
    {"WAITRDL", InstructionValue(event, 12, wc), type_asm_inst},
    {"WAITWRL", InstructionValue(event, 13, wc), type_asm_inst},
    {"WAITXRO", InstructionValue(event, 14, wc), type_asm_inst},
    {"WAITFBW", InstructionValue(event, 15, wc), type_asm_inst},

    {"PUSHA", InstructionValue(stack, 0, none), type_asm_inst},
    {"PUSHB", InstructionValue(stack, 1, none), type_asm_inst},
    {"POPA", InstructionValue(stack, 2, wcwz), type_asm_inst},
    {"POPB", InstructionValue(stack, 3, wcwz), type_asm_inst},

    {"RETI0", InstructionValue(fixed, 0, none), type_asm_inst},
    {"RETI1", InstructionValue(fixed, 1, none), type_asm_inst},
    {"RETI2", InstructionValue(fixed, 2, none), type_asm_inst},
    {"ALLOWI", InstructionValue(fixed, 4, none), type_asm_inst},
    {"STALLI", InstructionValue(fixed, 5, none), type_asm_inst},

    {"NOP", InstructionValue(nop, 0, none), type_asm_inst},

    // effects
    {"WC", 2, type_asm_effect},
    {"WZ", 1, type_asm_effect},

    // registers
    {"REG", 0, type_register},
    {"INA", 0, type_register},
    {"INB", 4, type_register},
    {"OUTA", 8, type_register},
    {"OUTB", 12, type_register},
    {"DIRA", 16, type_register},
    {"DIRB", 20, type_register},
    {"PTRA", 24, type_register},
    {"PTRB", 28, type_register},
    {"ADRA", 32, type_register},
    {"ADRB", 36, type_register},
    {"IRET1", 40, type_register},
    {"IJMP1", 44, type_register},
    {"IRET2", 48, type_register},
    {"IJMP2", 52, type_register},
    {"IRET3", 56, type_register},
    {"IJMP3", 60, type_register},

    {"RESULT", 0, type_loc_long},

    // constants
    {"FALSE", 0, type_con},
    {"TRUE", 0xFFFFFFFF, type_con},
    {"NEGX", 0x80000000, type_con},
    {"POSX", 0x7FFFFFFF, type_con},
    {"PI", 0x40490FDB, type_con_float},
}};
// Too many rows fail to compile; too few leave the last one empty.
static_assert(kAutoSymbols.back().name != nullptr);

// Maps a row's type code to the coarser kind that GetBuiltinName reports. The type alone decides,
// except for operators, where the first character of the spelling separates words from signs.
// Types with a case of their own are settled there; the rest fall to the default, which splits
// them by their numeric order. A new type code therefore needs a look here, because without a case
// it gets no error, just the punctuation or keyword kind. For example, LONG gives size, WC gives
// effect and REPEAT gives keyword.
BuiltinKind BuiltinKindOf(uint8_t type, uint8_t first) {
  switch (type) {
    case type_unary:
    case type_binary:
      // Both operator types hold words as well as signs, so the type cannot tell them apart and
      // the first character has to. NOT is unary like !, and AND is binary like &; the letters N
      // and A lead to operator_word, the signs to operator_symbol. One character is enough because
      // no operator spelling in the table mixes letters with signs.
      return IsWordChar(first) ? BuiltinKind::operator_word : BuiltinKind::operator_symbol;
    case type_block:
      return BuiltinKind::block;
    // A constant-expression word such as FLOAT, a math function such as SQRT, a value call such as
    // STRSIZE and a statement call such as BYTEMOVE all come out as the same kind. Code that must
    // know which of these a name is needs the row's type, since the kind has dropped the
    // difference.
    case type_float:
    case type_round:
    case type_trunc:
    case type_constant:
    case type_string:
    case type_math:
    case type_i_value:
    case type_i_statement:
      return BuiltinKind::operation;
    // BYTE, WORD and LONG carry 0, 1 and 2, the power of two of their length in bytes. The kind
    // keeps none of that, so the length has to come from the row's value.
    case type_size:
      return BuiltinKind::size;
    case type_asm_dir:
      return BuiltinKind::directive;
    // Several spellings share one code here, such as IF_Z, IF_E and IF_1X, which are all 0xA. Bit
    // 2*C+Z of the code says whether the condition holds: 0xA has bits 1 and 3 set, the two states
    // with Z set, whatever C is. In the two-digit names Z comes first, so IF_10 is 0x2, with Z set
    // and C clear.
    case type_asm_cond:
      return BuiltinKind::condition;
    // AND, OR, XOR and NOT reach this case through their second rows only. Their first rows have
    // an operator type, so the same spelling has two kinds, depending on which row's type is
    // passed in.
    case type_asm_inst:
      return BuiltinKind::instruction;
    case type_asm_effect:
      return BuiltinKind::effect;
    case type_register:
      return BuiltinKind::register_name;
    // RESULT is typed as a long local and not as a number, yet it shares this kind with FALSE,
    // POSX and PI. The kind alone therefore does not tell that a name stands for a numeric
    // constant; the type does.
    case type_con:
    case type_con_float:
    case type_loc_long:
      return BuiltinKind::constant;
    default:
      // This line relies on the order of the type codes: type_assign has to be the last of the
      // punctuation codes, and the keyword codes must be greater. The comparison then gives
      // punctuation for ( or := and keyword for IF or LOOKUP. PRECOMPILE, ARCHIVE and FILE also
      // arrive here and count as keywords. Moving a code across type_assign, or adding a
      // punctuation code after it, changes the kind of names without a compile error. Codes with a
      // case above are not affected, wherever they stand in that order.
      return type <= type_assign ? BuiltinKind::punctuation : BuiltinKind::keyword;
  }
}

constexpr OperatorRows MakeOperatorRows() {
  // The empty initialiser matters: a character that is no symbol by itself, such as a letter, is
  // not written to single below, and its entry keeps this starting state. A reader of the index
  // then finds a defined value there.
  OperatorRows rows{};
  // Tells whether a row is the one a search by spelling would find, so that the index agrees with
  // the rule that the first entry wins. It walks the table from the top and stops at whichever
  // comes first, the row itself or an earlier row spelled the same. The argument must be an
  // element of kAutoSymbols, passed by reference: a copy has another address and would meet its
  // own original as an earlier duplicate.
  auto first_row = [](const AutoSymbol& row) {  // of its spelling
    for (const AutoSymbol& earlier : kAutoSymbols) {
      // The address test has to come before the spelling test, because a row equals itself in
      // spelling. The other way round, each row would be rejected and the index would stay empty.
      if (&earlier == &row) return true;
      // The string_view makes this a comparison of characters, where comparing the two name
      // pointers would only compare addresses. For the instruction row AND, the walk would meet
      // the operator row AND here and give false. Word spellings are filtered out before the
      // lambda is called, though, so in practice it guards against a sign that is entered twice.
      if (std::string_view(earlier.name) == row.name) return false;
    }
    // A row of the table does not get this far, since the loop stops at the row itself at the
    // latest; the return completes the function for other arguments.
    return true;
  };
  // Counts the pairs stored so far over all leads, and so is also the index of the next free place
  // in pairs. It is not reset between characters, which makes the runs lie end to end. With the
  // present table it finishes at 28.
  uint32_t pairs = 0;
  // The outer loop runs over character codes and not over rows, because the runs must be laid down
  // in order of their lead and the table is not sorted that way: / and // stand far apart, with
  // other leads between them. A symbol whose lead is kCharacters or higher would match no round
  // and be left out.
  for (uint32_t first = 0; first < OperatorRows::kCharacters; ++first) {
    rows.pair_start[first] = static_cast<uint8_t>(pairs);
    for (const AutoSymbol& row : kAutoSymbols) {
      // For a one-character name, name[1] is the terminating zero, which is how the length is told
      // below without measuring the string. An empty name has no such element, so each row needs
      // at least one character. The casts give non-negative codes, so that lead compares correctly
      // with the unsigned first even where char is signed.
      const auto lead = static_cast<uint8_t>(row.name[0]), second = static_cast<uint8_t>(row.name[1]);
      // The tests run from cheap to costly: the duplicate search walks the table and is done only
      // for a symbol row with the right lead, which saves evaluation steps during compilation.
      // IsWordChar keeps out names such as AND or IF_Z, which would otherwise be cut to their
      // first two characters. It looks at the lead only, so a row that starts with a sign counts
      // as a symbol whatever follows.
      if (lead != first || IsWordChar(lead) || !first_row(row)) continue;
      // A one-character spelling needs no search, because its character is the index. The same
      // lead can also have a run of pairs, as < does with <=, <> and <<, so a reader that wants
      // the longest match has to try the run before it settles for this entry.
      if (second == 0) rows.single[first] = {row.type, row.value};
      // Only the second character is stored, since the lead is implied by the run the entry lies
      // in. A third character would be dropped unnoticed, so symbol spellings are limited to two.
      // Should pairs be too small for a new operator, the write past its end stops the build,
      // because the function is evaluated as a constant expression. For <= the entry under < holds
      // the character = and the row's type and value; =< has the same type and value, but lies
      // under = with the character <.
      if (second != 0) rows.pairs[pairs++] = {second, {row.type, row.value}};
    }
  }
  // One more start than there are characters closes the last run, so the end of a run can be read
  // as the next start for the highest character code too, without a special case. The value is the
  // total number of pairs, and pair_start must hold kCharacters + 1 elements.
  rows.pair_start[OperatorRows::kCharacters] = static_cast<uint8_t>(pairs);
  return rows;
}

// Being constexpr forces the whole index to be built during compilation, so there is no work at
// start-up and no initialisation order to respect. Whatever a constant expression does not allow,
// such as an index out of range, becomes a compile error. A changed table row reaches the index by
// recompiling alone.
constexpr OperatorRows kOperatorRows = MakeOperatorRows();

}  // namespace compiler

// Gives the bound for GetBuiltinName: valid indexes run from 0 to one below this count. It counts
// rows and not distinct spellings, so AND, OR, XOR and NOT contribute two each.
uint32_t BuiltinNameCount() { return compiler::kAutoSymbolCount; }

// Returns one row as a name with its kind, in table order, so a caller can list the built-in names
// by counting up from 0. A spelling that stands in two rows comes up twice with different kinds:
// AND first as operator_word, later as instruction. A caller that wants one kind for each spelling
// should keep the first, in line with the rule for lookups.
BuiltinName GetBuiltinName(uint32_t index) {
  // The caller must keep index below BuiltinNameCount(), as the subscript does no check of its
  // own.
  const compiler::AutoSymbol& row = compiler::kAutoSymbols[index];
  // The first character goes along because the type alone cannot classify an operator. The name is
  // a string literal in the table, so its characters stay valid for the whole run of the program.
  return {row.name, compiler::BuiltinKindOf(row.type, static_cast<uint8_t>(row.name[0]))};
}
