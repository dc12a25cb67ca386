// Every error text the compiler can raise, exactly as the user sees it.
#pragma once

namespace compiler {

// Holds the compiler's diagnostics as named character arrays, so that code which detects an error
// hands a constant to Raise, as methods.cpp and listing.cpp do, rather than spelling the text at
// the call. Being inline, an array can be defined in this header and included by several source
// files without clashing at link time. The arrays last for the whole run, so a pointer to one
// stays valid after the function that raised it has been left. Names follow the wording, with
// punctuation spelled out, and no declaration depends on its place in the list.
inline constexpr char msg_close_brace_must_be_preceeded_by_open_brace_to_form_a_comment[] =
    "\"}\" must be preceeded by \"{\" to form a comment";
inline constexpr char msg_block_designator_must_be_in_first_column[] = "Block designator must be in first column";
inline constexpr char msg_bitfield_not_allowed_for_at[] = "Bitfield not allowed for \"@\"";
inline constexpr char msg_blocknest_stack_overflow[] = "Blocknest stack overflow";
// The largest unsigned value that fits is 4294967295, or $FFFFFFFF; 4294967296 needs a 33rd bit.
inline constexpr char msg_constant_exceeds_32_bits[] = "Constant exceeds 32 bits";
// In these texts "$" is the hexadecimal prefix of the source language: $400 is 1024, so $3FF is
// the last address the wording admits.
inline constexpr char msg_cog_lut_address_must_be_below_400[] = "Cog/LUT address must be below $400";
// A long is 4 bytes, the same unit WriteSizeLine divides by, so an aligned byte address is a
// multiple of 4: $104 qualifies and $106 does not.
inline constexpr char msg_cog_lut_address_must_be_long_aligned[] = "Cog/LUT address must be long-aligned";
inline constexpr char msg_cog_label_must_be_long_aligned[] = "Cog label must be long-aligned";
// The range is that of nine unsigned bits, 2^9 - 1 = 511; 512 would need a tenth.
inline constexpr char msg_constant_must_be_from_0_to_511[] = "Constant must be from 0 to 511";
inline constexpr char msg_cog_origin_exceeds_limit[] = "Cog origin exceeds limit";
inline constexpr char msg_cog_origin_exceeds_400_limit[] = "Cog origin exceeds $400 limit";
inline constexpr char msg_clkfreq_or_xinfreq_must_be_specified[] = "_CLKFREQ or _XINFREQ must be specified";
inline constexpr char msg_clkfreq_xinfreq_not_allowed_with_rcfast_rcslow[] =
    "_CLKFREQ/_XINFREQ not allowed with RCFAST/RCSLOW";
inline constexpr char msg_clkfreq_xinfreq_specified_without_clkmode[] = "_CLKFREQ/_XINFREQ specified without _CLKMODE";
inline constexpr char msg_divide_by_zero[] = "Divide by zero";
inline constexpr char msg_division_overflow[] = "Division overflow";
inline constexpr char msg_expected_an_assembly_effect_or_end_of_line[] = "Expected an assembly effect or end of line";
inline constexpr char msg_expected_an_assembly_effect[] = "Expected an assembly effect";
inline constexpr char msg_expected_an_assembly_instruction[] = "Expected an assembly instruction";
inline constexpr char msg_expected_a_constant_name[] = "Expected a constant name";
inline constexpr char msg_expected_a_constant_unary_operator_or_left[] =
    "Expected a constant, unary operator, or \"(\"";
inline constexpr char msg_expected_a_dat_symbol[] = "Expected a DAT symbol";
inline constexpr char msg_expected_an_expression_term[] = "Expected an expression term";
inline constexpr char msg_expected_an_instruction_or_variable[] = "Expected an instruction or variable";
inline constexpr char msg_expected_a_local_symbol[] = "Expected a local symbol";
inline constexpr char msg_expected_a_subroutine_name[] = "Expected a subroutine name";
inline constexpr char msg_expected_a_subroutine_object_name_or_tilde[] = "Expected a subroutine, object name, or ~";
inline constexpr char msg_expected_a_terminating_quote[] = "Expected a terminating quote";
inline constexpr char msg_expected_a_unique_object_name[] = "Expected a unique object name";
inline constexpr char msg_expected_a_variable[] = "Expected a variable";
inline constexpr char msg_expected_a_unique_constant_name_or_pound[] = "Expected a unique constant name or \"#\"";
inline constexpr char msg_expected_a_unique_name_byte_word_long_or_assembly_instruction[] =
    "Expected a unique name, BYTE, WORD, LONG, or assembly instruction";
// Raised in both passes. Pass 1 enters no parameter names, so f(a, a) gets through ScanParameters;
// pass 2 enters the first a before it reads the second, which is then no longer undefined and
// fails in EnterLocal.
inline constexpr char msg_expected_a_unique_parameter_name[] = "Expected a unique parameter name";
// The word RESULT is accepted as well as a new name, since it already denotes local 0. Reusing a
// parameter's name fails in pass 2, because parameters are numbered from 1 and so do not match
// that exception.
inline constexpr char msg_expected_a_unique_result_name[] = "Expected a unique result name";
// ScanMethodHeader enters each method's symbol before the next header is read, and PUBs are swept
// before PRIs. A PRI that repeats a PUB's name is therefore reported at the PRI, even if it stands
// earlier in the source.
inline constexpr char msg_expected_a_unique_subroutine_name[] = "Expected a unique subroutine name";
// Locals follow the same two-pass rule as parameters: a clash with an existing symbol shows in
// pass 1, a clash within one header only in pass 2.
inline constexpr char msg_expected_a_unique_variable_name[] = "Expected a unique variable name";
inline constexpr char msg_expected_byte_word_or_long[] = "Expected BYTE, WORD, or LONG";
inline constexpr char msg_expected_comma_or_end_of_line[] = "Expected \",\" or end of line";
inline constexpr char msg_expected_colon[] = "Expected \":\"";
inline constexpr char msg_expected_comma[] = "Expected \",\"";
inline constexpr char msg_expected_comma_or_right[] = "Expected \",\" or \")\"";
inline constexpr char msg_either_clkfreq_or_xinfreq_must_be_specified_but_not_both[] =
    "Either _CLKFREQ or _XINFREQ must be specified, but not both";
inline constexpr char msg_expected_dot[] = "Expected \".\"";
inline constexpr char msg_expected_dotdot[] = "Expected \"..\"";
inline constexpr char msg_expected_end_of_line[] = "Expected end of line";
inline constexpr char msg_expected_equal_leftb_comma_or_end_of_line[] = "Expected \"=\" \"[\" \",\" or end of line";
inline constexpr char msg_expected_from[] = "Expected FROM";
inline constexpr char msg_expression_is_too_complex[] = "Expression is too complex";
// In the constant names left and right are parentheses, while leftb and rightb are square
// brackets. A method header without a parameter list is no error: when CheckLeft returns false,
// the parameter scan is skipped.
inline constexpr char msg_expected_left[] = "Expected \"(\"";
inline constexpr char msg_expected_leftb[] = "Expected \"[\"";
inline constexpr char msg_expected_precompile_or_archive[] = "Expected PRECOMPILE or ARCHIVE";
inline constexpr char msg_expected_pound_or_at[] = "Expected \"#\" or \"@\"";
// A method header is read in the order parameters, result, locals, as in f(a) : r | x, so the pipe
// is looked for only after the other two.
inline constexpr char msg_expected_pipe_or_end_of_line[] = "Expected \"|\" or end of line";
inline constexpr char msg_expected_pound[] = "Expected \"#\"";
inline constexpr char msg_expected_close_brace[] = "Expected \"}\"";
inline constexpr char msg_expected_close_doc[] = "Expected \"}}\"";
inline constexpr char msg_expected_right[] = "Expected \")\"";
inline constexpr char msg_expected_rightb[] = "Expected \"]\"";
inline constexpr char msg_empty_string[] = "Empty string";
inline constexpr char msg_expected_step_or_end_of_line[] = "Expected STEP or end of line";
inline constexpr char msg_expected_to[] = "Expected TO";
inline constexpr char msg_filename_too_long[] = "Filename too long";
// The "pm" of the name is the "+/-" of the text. The bound is the largest finite single-precision
// value, about 3.4028e+38, rounded down for display.
inline constexpr char msg_floating_point_constant_must_be_within_pm_3_4e_38[] =
    "Floating-point constant must be within +/- 3.4e+38";
inline constexpr char msg_floating_point_not_allowed_in_integer_expression[] =
    "Floating-point not allowed in integer expression";
inline constexpr char msg_floating_point_overflow[] = "Floating-point overflow";
inline constexpr char msg_hub_origin_already_exceeds_target[] = "Hub origin already exceeds target";
// $80000 is 524288, or 512 times 1024.
inline constexpr char msg_hub_origin_exceeds_80000_limit[] = "Hub origin exceeds $80000 limit";
inline constexpr char msg_invalid_binary_number[] = "Invalid binary number";
inline constexpr char msg_invalid_clkmode_specified[] = "Invalid _CLKMODE specified";
inline constexpr char msg_invalid_double_binary_number[] = "Invalid double-binary number";
inline constexpr char msg_internal_dat_file_not_found[] = "Internal DAT file not found";
inline constexpr char msg_invalid_filename_character[] = "Invalid filename character";
inline constexpr char msg_invalid_filename_use_filename_in_quotes[] = "Invalid filename, use \"FilenameInQuotes\"";
inline constexpr char msg_integer_not_allowed_in_floating_point_expression[] =
    "Integer not allowed in floating-point expression";
inline constexpr char msg_internal[] = "Internal";
inline constexpr char msg_integer_operator_not_allowed_in_floating_point_expression[] =
    "Integer operator not allowed in floating-point expression";
inline constexpr char msg_limit_of_64_cases_exceeded[] = "Limit of 64 cases exceeded";
inline constexpr char msg_limit_of_8_nested_blocks_exceeded[] = "Limit of 8 nested blocks exceeded";
inline constexpr char msg_limit_of_32_unique_objects_exceeded[] = "Limit of 32 unique objects exceeded";
inline constexpr char msg_limit_of_32_unique_dat_files_exceeded[] = "Limit of 32 unique DAT files exceeded";
inline constexpr char msg_limit_of_32_unique_precompile_files_exceeded[] =
    "Limit of 32 unique PRECOMPILE files exceeded";
inline constexpr char msg_limit_of_32_unique_archive_files_exceeded[] = "Limit of 32 unique ARCHIVE files exceeded";
// Raised by OutChar at the limit and by CountedOnly, so text that is merely counted meets the same
// limit as text that is kept. OutBytes falls back to single characters when a piece does not fit:
// with limit 100 and length 98, a 5-byte text adds two bytes and the third raises this, leaving
// the buffer filled to its limit.
inline constexpr char msg_list_is_too_large[] = "List is too large";
inline constexpr char msg_limit_of_1024_dat_symbols_exceeded[] = "Limit of 1024 DAT symbols exceeded";
inline constexpr char msg_limit_of_16_elseif_elseifnots_exceeded[] = "Limit of 16 ELSEIF/ELSEIFNOTs exceeded";
inline constexpr char msg_limit_of_15_parameters_exceeded[] = "Limit of 15 parameters exceeded";
// CheckLocalLimit compares against kMaxLocals, while the number here is plain text, so a changed
// limit needs both edited. It runs after every parameter too, so a header with too many parameters
// and no locals also gets this message. An array size above the limit is replaced by one just over
// it before the cast to a byte; otherwise a size of 256 would become 0 and pass.
inline constexpr char msg_limit_of_15_parameters_plus_local_variables_exceeded[] =
    "Limit of 15 parameters plus local variables exceeded";
// Checked before a method's table entry is emitted. The entry's index, ObjLength / 4, shares the
// symbol value with the parameter count, as params * 256 + index, so an index of 256 would be read
// as one more parameter.
inline constexpr char msg_limit_of_256_subroutines_objects_exceeded[] = "Limit of 256 subroutines + objects exceeded";
inline constexpr char msg_no_cases_encountered[] = "No cases encountered";
// Raised after the PUB sweep and before the PRI sweep, so a source with only PRI methods fails
// here. An assembly-only compile is exempt.
inline constexpr char msg_no_pub_routines_found[] = "No PUB routines found";
inline constexpr char msg_origin_already_exceeds_target[] = "Origin already exceeds target";
inline constexpr char msg_object_count_must_be_from_1_to_255[] = "Object count must be from 1 to 255";
inline constexpr char msg_object_distiller_overflow[] = "Object distiller overflow";
inline constexpr char msg_origin_exceeds_fit_limit[] = "Origin exceeds FIT limit";
inline constexpr char msg_object_exceeds_128k[] = "Object exceeds 128k";
inline constexpr char msg_here_is_not_allowed_here[] = "\"$\" is not allowed here";
inline constexpr char msg_orgf_is_not_allowed_in_orgh_mode[] = "ORGF is not allowed in ORGH mode";
inline constexpr char msg_other_must_be_last_case[] = "OTHER must be last case";
// For methods, only a PUB adds to this list: its name and then a byte with its parameter count. A
// PRI takes no room in it.
inline constexpr char msg_pub_con_list_overflow[] = "PUB/CON list overflow";
// This range is what five bits hold in two's complement. The two texts after it differ only in
// their bounds, so a caller must pick the one that matches the range it tests.
inline constexpr char msg_ptra_ptrb_index_constant_must_range_from_minus_16_to_15[] =
    "PTRA/PTRB index constant must range from -16 to 15";
inline constexpr char msg_ptra_ptrb_index_constant_must_range_from_0_to_15[] =
    "PTRA/PTRB index constant must range from 0 to 15";
inline constexpr char msg_ptra_ptrb_index_constant_must_range_from_0_to_16[] =
    "PTRA/PTRB index constant must range from 0 to 16";
inline constexpr char msg_relative_address_is_not_aligned_with_instruction[] =
    "Relative address is not aligned with instruction";
inline constexpr char msg_relative_address_is_out_of_range[] = "Relative address is out of range";
inline constexpr char msg_register_address_must_be_long_aligned[] = "Register address must be long-aligned";
// $1FF is 511, the top of the same nine-bit range that the constant message above gives in
// decimal.
inline constexpr char msg_register_cannot_exceed_1ff[] = "Register cannot exceed $1FF";
inline constexpr char msg_rep_block_end_is_out_of_range[] = "REP block end is out of range";
inline constexpr char msg_register_is_not_allowed_here[] = "Register is not allowed here";
inline constexpr char msg_res_is_not_allowed_in_orgh_mode[] = "RES is not allowed in ORGH mode";
inline constexpr char msg_register_must_be_ptra_ptrb_adra_adrb[] = "Register must be PTRA/PTRB/ADRA/ADRB";
inline constexpr char msg_rep_not_allowed_in_orgh_mode[] = "REP not allowed in ORGH mode";
inline constexpr char msg_symbols_clkmode_clkfreq_xinfreq_can_only_be_used_as_integer_constants[] =
    "Symbols _CLKMODE, _CLKFREQ, _XINFREQ can only be used as integer constants";
inline constexpr char msg_string_characters_must_range_from_1_to_255[] = "String characters must range from 1 to 255";
inline constexpr char msg_symbol_debug_can_only_be_used_as_an_integer_constant[] =
    "Symbol _DEBUG can only be used as an integer constant";
inline constexpr char msg_symbol_exceeds_30_characters[] = "Symbol exceeds 30 characters";
// Method headers do not use this text for a name already taken; they raise the "Expected a unique
// ..." message for the kind of name they were reading.
inline constexpr char msg_symbol_is_already_defined[] = "Symbol is already defined";
// The three selector ranges are those of one, two and three bits.
inline constexpr char msg_selector_must_be_0_to_1[] = "Selector must be 0 to 1";
inline constexpr char msg_selector_must_be_0_to_3[] = "Selector must be 0 to 3";
inline constexpr char msg_selector_must_be_0_to_7[] = "Selector must be 0 to 7";
inline constexpr char msg_string_not_allowed_here[] = "STRING not allowed here";
// ScanMethods numbers every PUB before the first PRI, whatever their order in the source: with 60
// PUBs, the third PRI is the 63rd method.
inline constexpr char msg_subroutine_pointed_to_must_be_1st_63rd_pub_pri[] =
    "Subroutine pointed to must be 1st..63rd PUB/PRI";
// Parameters, results and locals take room only while their own method is compiled, because
// CompileMethod restores the fill mark it saved at the start. Method names are entered in pass 1
// and stay.
inline constexpr char msg_symbol_table_is_full[] = "Symbol table is full";
inline constexpr char msg_this_directive_cannot_be_preceded_by_a_symbol[] =
    "This directive cannot be preceded by a symbol";
inline constexpr char msg_this_effect_is_not_allowed_for_this_instruction[] =
    "This effect is not allowed for this instruction";
inline constexpr char msg_this_instruction_is_only_allowed_within_a_repeat_block[] =
    "This instruction is only allowed within a REPEAT block";
inline constexpr char msg_too_many_string_constants[] = "Too many string constants";
inline constexpr char msg_too_many_string_constant_characters[] = "Too many string constant characters";
inline constexpr char msg_too_much_variable_space_is_declared[] = "Too much variable space is declared";
inline constexpr char msg_unrecognized_character[] = "Unrecognized character";
// Method headers need the opposite: a new name must read as type_undefined, and any other type is
// the error.
inline constexpr char msg_undefined_symbol[] = "Undefined symbol";
inline constexpr char msg_variable_needs_an_operator[] = "Variable needs an operator";

// Composed in the listing buffer, followed by the sub-object name and ".OBJ".
inline constexpr char msg_invalid_object_file[] = "Invalid object file: ";

}  // namespace compiler
