// Keys as the chart's key handler and the stored key codes of event marks know them: one table
// from Qt's keys to the virtual-key codes (F1 = 112, Page Up = 33, the keypad's + = 107 ...).
#pragma once

#include <Qt>

namespace vk {
inline constexpr int Return = 13, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, Multiply = 106,
                     Add = 107, Subtract = 109, F1 = 112, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118,
                     F8 = 119, F9 = 120, F10 = 121, F11 = 122, F12 = 123;
}

// The virtual-key code of a key; digits and letters are their upper-case characters ('0' = 48,
// 'A' = 65); keys that have none give 0.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
