/*
 * Walks a scanf-style format and the input side by side, storing converted fields through typed
 * targets. Cursor keeps the input position; for a number, a length helper first measures the
 * characters that form it, then ToInt or ToFloat converts exactly that slice. A target is written
 * only after its field has converted, so a failed field leaves its variable as it was. Each early
 * return gives the count of fields stored up to there.
 */
#include "navinput/NmeaScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// ' ', '\t', '\n', '\v', '\f' and '\r'.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A view and an offset into it: the text is not copied, so it must outlive the cursor. Peek gives
// NUL beyond the end, which lets the length helpers look ahead without testing the size
// themselves.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    }
    size_t Pos() const { return pos_; }
    void Advance(size_t n) { pos_ += n; }
    // Length of the run of non-blank characters at the cursor (up to a NUL), within `width`.
    size_t WordLength(size_t width) const
    {
        const char* const from = text_.data() + pos_;
        // The end is the smaller of the width and what is left, so the huge width that stands for
        // no limit cannot carry the pointer past the text.
        const char* const end = from + std::min(width, text_.size() - pos_);
        const char* p = from;
        while (p < end && *p != '\0' && !IsBlank(*p)) ++p;
        return static_cast<size_t>(p - from);
    }
    std::string_view Slice(size_t from, size_t to) const { return text_.substr(from, to - from); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Length of the longest run at the cursor that forms a decimal integer, within `width`.
size_t IntegerLength(const Cursor& in, size_t width)
{
    size_t n = 0;
    // The sign counts against the width. With width 1, "-5" leaves no room for a digit and is no
    // integer.
    if (n < width && (in.Peek() == '+' || in.Peek() == '-')) ++n;
    const size_t digitsFrom = n;
    while (n < width && IsDigit(in.Peek(n))) ++n;
    return n > digitsFrom ? n : 0;
}

// Length of a decimal floating-point number at the cursor, within `width`; 0 when there is none.
size_t FloatLength(const Cursor& in, size_t width)
{
    size_t n = 0;
    if (n < width && (in.Peek() == '+' || in.Peek() == '-')) ++n;
    size_t digits = 0;
    while (n < width && IsDigit(in.Peek(n))) ++n, ++digits;
    if (n < width && in.Peek(n) == '.') {
        ++n;
        while (n < width && IsDigit(in.Peek(n))) ++n, ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, while "." or "-"
    // alone is not.
    if (digits == 0) return 0;
    // An exponent counts only with its digits, so "12E" reads as 12 followed by "E".
    if (n < width && (in.Peek(n) == 'e' || in.Peek(n) == 'E')) {
        size_t m = n + 1;
        if (m < width && (in.Peek(m) == '+' || in.Peek(m) == '-')) ++m;
        if (m < width && IsDigit(in.Peek(m))) {
            while (m < width && IsDigit(in.Peek(m))) ++m;
            n = m;
        }
    }
    return n;
}

bool ToInt(std::string_view text, int32_t& out)
{
    // std::from_chars takes a minus but no leading plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond 32 bits gives an error code, and an unconverted rest also fails. In both
    // cases out stays untouched.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool ToFloat(std::string_view text, float& out)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Read in double precision so that the range can be tested before narrowing: 1e39 is a finite
    // double but too large for a float, and is refused.
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(value);
    return true;
}

}  // namespace

// For example, "%2d%f" on "4807.038" stores 48, then 7.038 from the remaining "07.038", and
// returns 2. Targets are matched to the conversions by order alone.
int ScanNmeaFields(std::string_view input, const char* format, std::initializer_list<NmeaScanTarget> targets)
{
    Cursor in(input);
    const NmeaScanTarget* next = targets.begin();
    int stored = 0;
    for (const char* f = format; *f != '\0';) {
        if (IsBlank(*f)) {
            while (IsBlank(*f)) ++f;
            in.SkipBlanks();
            continue;
        }
        if (*f != '%') {
            // A literal must match at the cursor exactly, with no blanks skipped before it unless
            // the format has a blank there.
            if (in.AtEnd() || in.Peek() != *f) return stored;
            in.Advance(1);
            ++f;
            continue;
        }
        ++f;
        const bool skip = *f == '*';
        if (skip) ++f;
        size_t width = 0;
        while (IsDigit(*f)) width = width * 10 + static_cast<size_t>(*f++ - '0');
        // No width, or a width of 0, means no limit.
        if (width == 0) width = std::numeric_limits<size_t>::max();
        while (*f == 'l' || *f == 'h') ++f;
        const char conversion = *f;
        if (conversion == '\0') return stored;
        ++f;

        const NmeaScanTarget* target = nullptr;
        // A skipped field uses up no target and is not counted, but it must still be present and
        // convert, or the scan ends there.
        if (!skip) {
            if (next == targets.end()) return stored;
            target = next++;
        }
        // Leading blanks are passed over before every conversion, %s included, and do not count
        // against its width.
        in.SkipBlanks();
        if (in.AtEnd()) return stored;

        const size_t from = in.Pos();
        switch (conversion) {
        case 'd': {
            const size_t n = IntegerLength(in, width);
            if (n == 0) return stored;
            int32_t value = 0;
            if (!ToInt(in.Slice(from, from + n), value)) return stored;
            in.Advance(n);
            if (target) {
                // The kind is checked before the cast, because the target holds only an untyped
                // pointer.
                if (target->kind() != NmeaScanTarget::kInt) return stored;
                *static_cast<int32_t*>(target->target()) = value;
            }
            break;
        }
        case 'f':
        case 'e':
        case 'g': {
            const size_t n = FloatLength(in, width);
            if (n == 0) return stored;
            float value = 0.0f;
            if (!ToFloat(in.Slice(from, from + n), value)) return stored;
            in.Advance(n);
            if (target) {
                if (target->kind() != NmeaScanTarget::kFloat) return stored;
                *static_cast<float*>(target->target()) = value;
            }
            break;
        }
        case 's': {
            const size_t n = in.WordLength(width);
            if (n == 0) return stored;
            if (target) {
                if (target->kind() != NmeaScanTarget::kText || target->size() == 0) return stored;
                char* text = static_cast<char*>(target->target());
                // One place is kept for the terminator. The cursor later moves past the whole word
                // even when the buffer took less: "ABCDE" into a 3-byte buffer stores "AB", and
                // the next field starts after the "E".
                const size_t kept = n < target->size() - 1 ? n : target->size() - 1;
                in.Slice(from, from + kept).copy(text, kept);
                text[kept] = '\0';
            }
            in.Advance(n);
            break;
        }
        // Any other conversion letter ends the scan, "%%" included.
        default:
            return stored;
        }
        if (target) ++stored;
    }
    return stored;
}
