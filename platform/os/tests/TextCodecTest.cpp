/*
 * Checks conversion between Windows-1252 and UTF-8 in both directions: the special range 0x80 to
 * 0x9F, the Latin-1 range, a round trip of all 256 bytes, and the replacement of what cannot be
 * converted by question marks.
 */
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, HighControlRangeMapsLikeWindows)
{
    // Every byte 0x80..0x9F with its UTF-8 form.
    const char* const expected[32] = {
        "\u20AC", "\u0081", "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
        "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "\u008D", "\u017D", "\u008F",
        "\u0090", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
        "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "\u009D", "\u017E", "\u0178",
    };
    for (int i = 0; i < 32; ++i) {
        const std::string byte(1, static_cast<char>(0x80 + i));
        EXPECT_EQ(Cp1252ToUtf8(byte), expected[i]) << std::hex << 0x80 + i;
        EXPECT_EQ(Utf8ToCp1252(expected[i]), byte) << std::hex << 0x80 + i;
    }
}

TEST(TextCodec, EveryByteRoundTrips)
{
    // Works because the five bytes without a Windows character, such as 0x81, map to the control
    // code of the same number and back. The string also contains a zero byte, so lengths must be
    // respected.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(TextCodec, LatinOneRangeAndDegreeSign)
{
    EXPECT_EQ(Cp1252ToUtf8("59\xB0 30.5' N"), "59\u00B0 30.5' N");
    EXPECT_EQ(Utf8ToCp1252("59\u00B0 30.5' N"), "59\xB0 30.5' N");
    EXPECT_EQ(Cp1252ToUtf8("\xC6\xD8\xC5\xFF"), "\u00C6\u00D8\u00C5\u00FF");
    // The explicit length keeps the zero byte; a plain literal would end after "a".
    EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextCodec, UnmappableAndMalformedInputBecomesQuestionMarks)
{
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // A well-formed character without a match gives one mark however many bytes it has, as the
    // four-byte ship shows. Malformed input gives one mark per rejected byte, so the surrogate
    // gives three, and decoding resumes at the next byte, which keeps the "(" after a lone 0xC3.
    const Case cases[] = {
        {"\u0100", "?"},                    // no Windows-1252 byte
        {"\u0080", "?"},                    // a C1 control Windows does not map
        {"\U0001F6A2 ship", "? ship"},      // beyond the BMP
        {"\xFF", "?"},                      // never valid
        {"\xC3", "?"},                      // truncated at the end
        {"\xC3(", "?("},                    // bad continuation
        {"\xC0\xB0", "??"},                 // overlong
        {"\xED\xA0\x80", "???"},            // surrogate
        {"\xF4\x90\x80\x80", "????"},       // above U+10FFFF
        {"\x80x", "?x"},                    // stray continuation
        {"ok \xE2\x82\xAC", "ok \x80"},     // euro sign
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
