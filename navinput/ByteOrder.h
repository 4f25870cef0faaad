// Little-endian field access for the fixed records that leave the program. The codecs go through
// these so that the bytes never depend on the host or on the in-memory struct layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace byteorder {

template <typename T>
using BitsOf = std::conditional_t<
    sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

template <typename T>
void Put(std::span<uint8_t> out, size_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8 && std::has_single_bit(sizeof(T)));
    const auto bits = std::bit_cast<BitsOf<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(bits) >> (8 * i));
    }
}

template <typename T>
T Get(std::span<const uint8_t> in, size_t offset) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8 && std::has_single_bit(sizeof(T)));
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<uint64_t>(in[offset + i]) << (8 * i);
    }
    return std::bit_cast<T>(static_cast<BitsOf<T>>(bits));
}

}  // namespace byteorder
