/*
 * Formats in two passes, the first measuring the text and the second writing it.
 */
#include "core/TextFormat.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args)
{
    // A va_list can be walked only once, so measuring uses a copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        // The extra byte is the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    return text;
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}
