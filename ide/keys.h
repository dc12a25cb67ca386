// Keys as the editor sees them: virtual key codes (letters and digits are their
// upper-case characters) and the modifier set.
#pragma once

#include <cstdint>

namespace ide {

enum Key : int {
  key_none = 0,
  key_back = 8,
  key_tab = 9,
  key_return = 13,
  key_shift = 16,
  key_control = 17,
  key_escape = 27,
  key_prior = 33,
  key_next = 34,
  key_end = 35,
  key_home = 36,
  key_left = 37,
  key_up = 38,
  key_right = 39,
  key_down = 40,
  key_delete = 46,
  key_f1 = 112,  // key_f1 + n - 1 is Fn, up to F12
};

using ShiftState = uint8_t;
inline constexpr ShiftState shift_none = 0;
inline constexpr ShiftState shift_shift = 1;
inline constexpr ShiftState shift_ctrl = 2;
inline constexpr ShiftState shift_alt = 4;

enum class MouseButton { left, right, middle };

}  // namespace ide
