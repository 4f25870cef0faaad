// The record the chart program shares with the relief generator and viewer: 31 little-endian
// int32 values back to back, 124 bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

// The shared layout follows from the position of a field: its byte offset is its index times 4.
// DepthFrom, with index 9, starts at byte 36.
struct TShared3DRecord {
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    int32_t OwnShipX = 0;
    int32_t OwnShipY = 0;
    int32_t VectorEndX = 0;
    int32_t VectorEndY = 0;
    // Holds bytes 32 to 35. Removing it would shift every later field by four bytes against the
    // other programs.
    int32_t Reserved32 = 0;
    // In hundredths, negative downwards: -200 is converted to -2.0.
    int32_t DepthFrom = 0;
    int32_t DepthTo = 0;
    // In ten-thousandths: 750 is converted to 0.075.
    int32_t VerticalScale = 0;
    // In hundredths, and 0 means no contours.
    int32_t ContourInterval = 0;
    int32_t ColourScheme = 0;
    int32_t ContourColour = 0;
    int32_t PictureKind = 0;
    int32_t ViewerFlags = 0;
    int32_t Reserved68 = 0;
    int32_t ChartMark = 0;
    int32_t GeneratorResident = 0;
    int32_t ViewerWidth = 0;
    int32_t ViewerHeight = 0;
    int32_t ViewerLeft = 0;
    int32_t ViewerTop = 0;
    int32_t CameraDirX = 0;
    int32_t CameraDirY = 0;
    int32_t CameraDirZ = 0;
    int32_t Reserved108 = 0;
    int32_t Reserved112 = 0;
    int32_t CursorX = 0;
    int32_t CursorY = 0;
};
constexpr std::size_t kShared3DRecordBytes = 124;
// Also fails if padding appears or a field is added without changing the size.
static_assert(sizeof(TShared3DRecord) == kShared3DRecordBytes);

// In wire order.
inline constexpr int32_t TShared3DRecord::* kShared3DRecordFields[] = {
    &TShared3DRecord::PictureWidth,
    &TShared3DRecord::PictureHeight,
    &TShared3DRecord::AreaWidth,
    &TShared3DRecord::AreaHeight,
    &TShared3DRecord::OwnShipX,
    &TShared3DRecord::OwnShipY,
    &TShared3DRecord::VectorEndX,
    &TShared3DRecord::VectorEndY,
    &TShared3DRecord::Reserved32,
    &TShared3DRecord::DepthFrom,
    &TShared3DRecord::DepthTo,
    &TShared3DRecord::VerticalScale,
    &TShared3DRecord::ContourInterval,
    &TShared3DRecord::ColourScheme,
    &TShared3DRecord::ContourColour,
    &TShared3DRecord::PictureKind,
    &TShared3DRecord::ViewerFlags,
    &TShared3DRecord::Reserved68,
    &TShared3DRecord::ChartMark,
    &TShared3DRecord::GeneratorResident,
    &TShared3DRecord::ViewerWidth,
    &TShared3DRecord::ViewerHeight,
    &TShared3DRecord::ViewerLeft,
    &TShared3DRecord::ViewerTop,
    &TShared3DRecord::CameraDirX,
    &TShared3DRecord::CameraDirY,
    &TShared3DRecord::CameraDirZ,
    &TShared3DRecord::Reserved108,
    &TShared3DRecord::Reserved112,
    &TShared3DRecord::CursorX,
    &TShared3DRecord::CursorY,
};
// Catches a field missing from the table, but not two entries in the wrong order, which would swap
// their values on the wire.
static_assert(std::size(kShared3DRecordFields) * 4 == kShared3DRecordBytes);

using Shared3DRecordBytes = std::array<uint8_t, kShared3DRecordBytes>;

// Goes through the field table byte by byte, so the result does not depend on the byte order of
// the machine. -200 is 0xffffff38 and becomes 38 ff ff ff.
inline Shared3DRecordBytes EncodeShared3DRecord(const TShared3DRecord& record)
{
    Shared3DRecordBytes bytes{};
    for (std::size_t i = 0; i < std::size(kShared3DRecordFields); ++i) {
        const auto v = static_cast<uint32_t>(record.*kShared3DRecordFields[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return bytes;
}

// Lays `bytes` over the record: a prefix changes only the fields it covers whole.
inline void DecodeShared3DRecord(std::span<const uint8_t> bytes, TShared3DRecord& record)
{
    // Bytes past 124 are ignored and a partial field is dropped by the division: 14 bytes change
    // three fields.
    const std::size_t count = std::min(bytes.size(), kShared3DRecordBytes) / 4;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        // Widened to unsigned before the shift, because a top byte of 0x80 or more would overflow
        // a signed int.
        for (int b = 0; b < 4; ++b) v |= uint32_t{bytes[i * 4 + b]} << (8 * b);
        record.*kShared3DRecordFields[i] = static_cast<int32_t>(v);
    }
}
