/*
 * Turns objects into the blocks of a backup member and reads them back, tells the two depth record
 * sizes apart, and composes the description text. Writer and reader share one layout: the id
 * record, the points where the type has them, a two-byte note length with the low byte first, then
 * the note. The reader's only state is the position of its stream, so reading must start at a
 * block boundary, and it cannot be resumed after a damaged block.
 */
#include "userdata/BackupRecords.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "core/DateTexts.h"
#include "core/NavHelpers.h"
#include "core/TextFormat.h"
#include "navinput/ByteOrder.h"

namespace {

// A short read is a failure; `nothing` tells the caller whether not even one byte came, which
// separates a member that ends between blocks from one cut inside a block.
bool ReadExactly(std::FILE* file, uint8_t* data, size_t n, bool* nothing)
{
    const size_t got = std::fread(data, 1, n, file);
    if (nothing) *nothing = got == 0;
    return got == n;
}

// Writer and reader both ask this, so they agree on whether points follow the id record.
bool HasPoints(uint16_t type) { return type >= otTrack && type <= otLine; }

// Expects bare line feeds; a text that already has CR LF would get a second CR.
std::string Crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::tm LocalOf(int32_t t)
{
    const std::time_t time = t;
    std::tm out{};
    localtime_r(&time, &out);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeObjectBlock(const TObjectBlock& block)
{
    const TObjectIdBytes head = EncodeObjectIdRecord(block.object);
    std::vector<uint8_t> out(head.begin(), head.end());
    if (HasPoints(block.object.Type)) {
        for (const TObjectPointRecord& p : block.points) {
            const TObjectPointBytes b = EncodeObjectPointRecord(p);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    // A longer note is cut here, because the reader refuses the whole block above this limit.
    const size_t length = std::min(block.note.size(), kObjectInfoTextLimit);
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), block.note.begin(), block.note.begin() + static_cast<std::ptrdiff_t>(length));
    return out;
}

TBlockRead TObjectBlockReader::Next(TObjectBlock& block)
{
    // Clears the points and note of the previous block, so one object can be reused in a loop. Its
    // content counts only when the result is Ok; other results can leave it partly filled.
    block = TObjectBlock{};
    TObjectIdBytes head{};
    bool nothing = false;
    if (!ReadExactly(file_, head.data(), head.size(), &nothing)) return nothing ? TBlockRead::End : TBlockRead::Truncated;
    block.object = DecodeObjectIdRecord(head);
    if (block.object.Type < otTrack || block.object.Type > otField) return TBlockRead::BadType;
    if (HasPoints(block.object.Type)) {
        // At most 65535 points of 38 bytes: the count cannot ask for more than the member holds
        // without the read running short.
        block.points.reserve(block.object.PointCount);
        for (int i = 0; i < block.object.PointCount; ++i) {
            TObjectPointBytes p{};
            if (!ReadExactly(file_, p.data(), p.size(), nullptr)) return TBlockRead::Truncated;
            block.points.push_back(DecodeObjectPointRecord(p));
        }
    }
    uint8_t length[2];
    if (!ReadExactly(file_, length, 2, nullptr)) return TBlockRead::Truncated;
    // Bytes C0 12 give 192 + 18 * 256 = 4800, the longest note accepted; 4801 is refused before
    // any memory is taken for it.
    const size_t l = length[0] | (size_t{length[1]} << 8);
    if (l > kObjectInfoTextLimit) return TBlockRead::NoteTooLong;
    block.note.resize(l);
    if (l > 0 && !ReadExactly(file_, reinterpret_cast<uint8_t*>(block.note.data()), l, nullptr)) return TBlockRead::Truncated;
    return TBlockRead::Ok;
}

int DepthMemberRecordSize(const std::vector<uint8_t>& head)
{
    // Without 14 bytes there is no second value to compare.
    if (head.size() < 14) return 10;
    const std::span<const uint8_t> b(head);
    const int64_t first = byteorder::Get<int32_t>(b, 0);
    const int64_t second = byteorder::Get<int32_t>(b, 10);
    // In 10-byte records offset 10 is the next sounding's x, usually close to the first: 2000000
    // and 2000300 differ by 300, giving 10. In 14-byte records it falls on the unused bytes:
    // 2000000 against 0 gives 14. The 64-bit values keep the difference from overflowing.
    return std::llabs(first - second) > 100000 ? 14 : 10;
}

TDepthMemberRecord DecodeDepthMemberRecord(const uint8_t* record)
{
    const std::span<const uint8_t> b(record, 10);
    return {byteorder::Get<int32_t>(b, 0), byteorder::Get<int32_t>(b, 4), byteorder::Get<uint16_t>(b, 8)};
}

std::filesystem::path BackupDescriptionPath(const std::filesystem::path& archive)
{
    std::string s = archive.string();
    // The dot stays, so "a.zip" becomes "a." and then "a.txt"; a name under three characters
    // becomes just "txt".
    s.resize(s.size() >= 3 ? s.size() - 3 : 0);
    return s + "txt";
}

std::string SelectionSummary(bool displaySelection, const TTimeWindow& window, uint32_t colourMask)
{
    std::string s;
    if (displaySelection) {
        const std::tm a = LocalOf(window.From), b = LocalOf(window.To), c = LocalOf(window.After);
        s += FormatText("%02d/%02d-%d->", a.tm_mday, a.tm_mon + 1, a.tm_year + 1900);
        s += FormatText("%02d/%02d-%d", b.tm_mday, b.tm_mon + 1, b.tm_year + 1900);
        s += FormatText("+%02d/%02d-%d", c.tm_mday, c.tm_mon + 1, c.tm_year + 1900);
        // The position in the table is the bit number: mask 5 (bits 0 and 2) adds ",red,green".
        static const char* const kColours[] = {",red", ",blue", ",green", ",yellow", ",violet", ",black"};
        for (int bit = 0; bit < 6; ++bit)
            if (colourMask & (1u << bit)) s += kColours[bit];
    }
    return s + "\n";
}

std::string BackupDescriptionText(const TBackupDescription& d)
{
    std::string s = "Marivo V backup " + LongDateText(d.today) + ": \n--> " + d.path.string();
    if (d.password) s += " (Password !)";
    s += "\n";
    if (d.limitedArea) {
        s += "\nFrom area:\n";
        s += FormatLatLon(d.south, false) + "-" + FormatLatLon(d.north, false) + "\n";
        s += FormatLatLon(d.west, true) + "-" + FormatLatLon(d.east, true) + "\n\n";
    }
    if (!d.displaySelection) s += "\nAll after " + LongDateText(d.fromDate) + "\n\n";
    if (d.tracks) s += FormatText("%d tracks, ", d.trackCount) + SelectionSummary(d.displaySelection, d.trackWindow, d.trackColours);
    if (d.routes) {
        if (d.displaySelection && d.routeCount == 1) s += "1 route " + d.routeName + "\n";
        else s += FormatText("%d routes\n", d.routeCount);
    }
    if (d.symbols)
        s += FormatText("%d symbols, ", d.symbolCount) + SelectionSummary(d.displaySelection, d.objectWindow, d.objectColours);
    if (d.lines)
        s += FormatText("%d lines, ", d.lineCount) + SelectionSummary(d.displaySelection, d.objectWindow, d.objectColours);
    if (d.depths) s += FormatText("%d depths", d.depthCount);
    // Line ends are converted once, after all parts are joined. The zero byte needs the counted
    // constructor, since appending the literal "\0" would add nothing.
    return Crlf(s) + std::string(1, '\0');
}
