// Golden byte images written as hex text ("11 02 0a ...").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> HexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ' ') {
            continue;
        }
        // Two hex digits give one byte, "0a" gives 10. The extra step of i passes the second
        // digit, and the loop bound drops a lone last digit.
        bytes.push_back(static_cast<uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        ++i;
    }
    return bytes;
}
