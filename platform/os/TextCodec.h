// Conversion between the program's byte strings (Windows-1252) and UTF-8 for display and for
// text that comes from the desktop.
#pragma once

#include <string>
#include <string_view>

// Every Windows-1252 byte has a character; the five bytes Windows leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same number, as Windows does.
std::string Cp1252ToUtf8(std::string_view text);

// A character with no Windows-1252 byte, and every byte of a malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view text);
