// printf-style formatting into a std::string, for the texts of records, lists and sentences.
#pragma once

#include <cstdarg>
#include <string>

// The text `format` makes of the arguments, whatever its length; empty when the format is bad.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for the arguments of a caller that takes them itself.
std::string FormatTextV(const char* format, va_list args);
