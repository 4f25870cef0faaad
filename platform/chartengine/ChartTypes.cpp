// Identifier texts and the well-known identifiers.
#include "platform/chartengine/ChartTypes.h"

#include <cstdio>

namespace {

// The three numbers are stored low byte first and the last eight bytes are copied as given, so
// 0x4c0d7c80 becomes 80 7c 0d 4c. GuidToText and GuidFromText turn this order around through
// kTextOrder.
constexpr Guid MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4)
{
    Guid g;
    for (int i = 0; i < 4; ++i)
        g.bytes[i] = static_cast<uint8_t>(d1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g.bytes[4 + i] = static_cast<uint8_t>(d2 >> (8 * i));
        g.bytes[6 + i] = static_cast<uint8_t>(d3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        g.bytes[8 + i] = d4[i];
    return g;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Byte order of the text's 16 hex pairs: the first three groups are little-endian numbers.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

const Guid kChartTopic = MakeGuid(0x4c0d7c80, 0xbe95, 0x11d2, {0x8d, 0x71, 0x00, 0x80, 0x48, 0xc2, 0x19, 0xd3});
const Guid IID_IUnknown = MakeGuid(0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
const Guid IID_IGeoDatabaseQueryFilter =
    MakeGuid(0x253F1311, 0x4BA6, 0x11D1, {0xD0, 0xD3, 0xD1, 0xC8, 0x2D, 0xCC, 0xDD, 0xCF});

bool Guid::IsNull() const
{
    for (uint8_t b : bytes)
        if (b)
            return false;
    return true;
}

std::string GuidToText(const Guid& guid)
{
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        char buf[3];
        // kTextOrder[0] is 3, so the first pair printed is the high byte of the first number. The
        // buffer holds two digits and the terminator.
        std::snprintf(buf, sizeof buf, "%02X", guid.bytes[kTextOrder[i]]);
        out += buf;
    }
    out += '}';
    return out;
}

std::optional<Guid> GuidFromText(std::string_view text)
{
    // {8-4-4-4-12}: 38 characters.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    Guid g;
    size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos] != '-')
                return std::nullopt;
            ++pos;
        }
        // The length check keeps pos + 1 inside the text: 32 digits, 4 dashes and 2 braces make up
        // the 38 characters, and pos ends on the closing brace.
        const int hi = HexValue(text[pos]), lo = HexValue(text[pos + 1]);
        // HexValue gives -1 for anything but a hex digit, so a dash or brace out of place ends the
        // parse here.
        if (hi < 0 || lo < 0)
            return std::nullopt;
        g.bytes[kTextOrder[i]] = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    return g;
}

ObjectId MakeObjectId(uint16_t agen, uint32_t fidn, uint16_t fids, std::string_view cellStem)
{
    ObjectId id;
    id.bytes[0] = static_cast<uint8_t>(agen);
    id.bytes[1] = static_cast<uint8_t>(agen >> 8);
    for (int i = 0; i < 4; ++i)
        id.bytes[2 + i] = static_cast<uint8_t>(fidn >> (8 * i));
    id.bytes[6] = static_cast<uint8_t>(fids);
    id.bytes[7] = static_cast<uint8_t>(fids >> 8);
    // A stem longer than eight characters is cut; a shorter one leaves the zeros that bytes starts
    // with, which CellStemOf reads as its end.
    for (size_t i = 0; i < 8 && i < cellStem.size(); ++i)
        id.bytes[8 + i] = static_cast<uint8_t>(cellStem[i]);
    return id;
}

// Works on object ids and cell keys alike, since both hold the stem from byte 8. A full
// eight-character stem has no zero after it, so the index bound ends the loop.
std::string CellStemOf(const Guid& idOrKey)
{
    std::string stem;
    for (int i = 8; i < 16 && idOrKey.bytes[i]; ++i)
        stem += static_cast<char>(idOrKey.bytes[i]);
    return stem;
}

CellKey MakeCellKey(uint32_t index, std::string_view cellStem)
{
    // The zero long name leaves bytes 4..7 zero; the index then fills bytes 0..3, so index 258 is
    // stored as 02 01 00 00.
    CellKey key = MakeObjectId(0, 0, 0, cellStem);
    for (int i = 0; i < 4; ++i)
        key.bytes[i] = static_cast<uint8_t>(index >> (8 * i));
    return key;
}

uint32_t CellIndexOf(const CellKey& key)
{
    // Each byte is widened to unsigned 32 bits before its shift, as a top byte of 0x80 or more
    // would otherwise reach the sign bit of an int.
    return static_cast<uint32_t>(key.bytes[0]) | static_cast<uint32_t>(key.bytes[1]) << 8 |
           static_cast<uint32_t>(key.bytes[2]) << 16 | static_cast<uint32_t>(key.bytes[3]) << 24;
}
