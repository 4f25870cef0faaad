// AIS payloads built bit by bit, and the sentences that carry them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class AisBitWriter {
public:
    // Appends the lowest `width` bits, highest first: UInt(5, 6) adds 000101. Higher bits of the
    // value are dropped without notice, so the caller must keep it in range.
    AisBitWriter& UInt(uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            bits_.push_back(i < 64 && ((value >> i) & 1));  // wider fields are zero-extended
        }
        return *this;
    }
    // The cast keeps the two's complement pattern, so the low bits are the signed field: Int(-3,
    // 8) adds 11111101.
    AisBitWriter& Int(int64_t value, int width) { return UInt(static_cast<uint64_t>(value), width); }
    // 6-bit text, padded with '@' to `chars` characters.
    AisBitWriter& Text(const std::string& text, int chars) {
        // Longer text is cut to `chars`. The mask turns 'A' (0x41) into 1 and '@' into 0, but 'a'
        // (0x61) into 33, the code of '!', so texts must be in capitals.
        for (int i = 0; i < chars; ++i) {
            const char c = i < static_cast<int>(text.size()) ? text[i] : '@';
            UInt(static_cast<uint8_t>(c) & 0x3F, 6);
        }
        return *this;
    }
    int Bits() const { return static_cast<int>(bits_.size()); }
    // The number of zero bits Armour adds at the end: 40 bits leave 4 over and need 2. The outer
    // remainder turns 6 into 0 when the length is already a multiple of six.
    int FillBits() const { return (6 - Bits() % 6) % 6; }

    std::string Armour() const {
        std::string out;
        for (size_t i = 0; i < bits_.size(); i += 6) {
            int v = 0;
            for (size_t j = i; j < i + 6; ++j) {
                v = (v << 1) | (j < bits_.size() ? bits_[j] : 0);
            }
            // The alphabet has a gap after 'W': 39 gives 87, 'W', and 40 gives 96, the backquote.
            out.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

// Common fields of a class A position report (types 1 to 3).
struct PositionReport {
    int type = 1;
    uint32_t mmsi = 244123456;
    uint32_t navStatus = 0;
    int rot = 0;
    // Tenths of a knot: 123 is 12.3 knots. The course below is in tenths of a degree.
    uint32_t sog = 123;
    uint32_t accuracy = 1;
    // One degree is 60 minutes of 10000 units, hence 600000.
    int64_t lon = 2 * 600000;   // 1/10000 minute
    int64_t lat = 50 * 600000;
    uint32_t cog = 456;
    uint32_t heading = 47;
    uint32_t second = 30;

    // The fields have no labels, so order and widths alone give them their meaning. They add up to
    // 168 bits, 28 characters without fill bits.
    std::string Payload() const {
        AisBitWriter w;
        w.UInt(type, 6).UInt(0, 2).UInt(mmsi, 30).UInt(navStatus, 4).Int(rot, 8).UInt(sog, 10).UInt(accuracy, 1);
        w.Int(lon, 28).Int(lat, 27).UInt(cog, 12).UInt(heading, 9).UInt(second, 6);
        w.UInt(0, 2).UInt(0, 3).UInt(0, 1).UInt(0, 19);  // manoeuvre, spare, RAIM, radio
        return w.Armour();
    }
};

struct ClassBPosition {
    uint32_t mmsi = 235000001;
    uint32_t sog = 55;
    uint32_t accuracy = 0;
    // West is negative, so the position must go through Int.
    int64_t lon = -3 * 600000;
    int64_t lat = 51 * 600000;
    uint32_t cog = 2700;
    uint32_t heading = 269;
    uint32_t second = 12;

    // Also 168 bits, but 8 bits stand where class A has 12 for status and rate of turn, so speed
    // and all that follows lie 4 bits earlier.
    std::string Payload() const {
        AisBitWriter w;
        w.UInt(18, 6).UInt(0, 2).UInt(mmsi, 30).UInt(0, 8).UInt(sog, 10).UInt(accuracy, 1);
        w.Int(lon, 28).Int(lat, 27).UInt(cog, 12).UInt(heading, 9).UInt(second, 6);
        w.UInt(0, 2).UInt(0, 6).UInt(0, 1).UInt(0, 20);  // spare, flags, RAIM, radio
        return w.Armour();
    }
};

struct StaticVoyage {
    uint32_t mmsi = 244123456;
    uint32_t imo = 9134270;
    std::string callSign = "PBAB";
    std::string name = "NORTHERN STAR";
    uint32_t shipType = 70;
    uint32_t bow = 120, stern = 30, port = 10, starboard = 12;
    uint32_t epfd = 1;
    uint32_t month = 5, day = 15, hour = 14, minute = 30;
    // In tenths of a metre: 122 is 12.2 m.
    uint32_t draught = 122;
    std::string destination = "ROTTERDAM";
    uint32_t dte = 1;

    // 424 bits in all, so the 71 characters end with 2 fill bits.
    std::string Payload() const {
        AisBitWriter w;
        w.UInt(5, 6).UInt(0, 2).UInt(mmsi, 30).UInt(0, 2).UInt(imo, 30).Text(callSign, 7).Text(name, 20);
        w.UInt(shipType, 8).UInt(bow, 9).UInt(stern, 9).UInt(port, 6).UInt(starboard, 6).UInt(epfd, 4);
        w.UInt(month, 4).UInt(day, 5).UInt(hour, 5).UInt(minute, 6).UInt(draught, 8).Text(destination, 20);
        w.UInt(dte, 1).UInt(0, 1);
        return w.Armour();
    }
};

// The two bits before the name are the part number, 0 for part A. With 160 bits the payload ends
// in 2 fill bits.
inline std::string ClassBStaticA(uint32_t mmsi, const std::string& name) {
    AisBitWriter w;
    w.UInt(24, 6).UInt(0, 2).UInt(mmsi, 30).UInt(0, 2).Text(name, 20);
    return w.Armour();
}

// The part number is an argument, so a test can also send a value other than 1.
inline std::string ClassBStaticB(uint32_t mmsi, uint32_t part, uint32_t shipType, const std::string& vendor,
                                 const std::string& callSign, uint32_t bow, uint32_t stern, uint32_t port,
                                 uint32_t starboard) {
    AisBitWriter w;
    w.UInt(24, 6).UInt(0, 2).UInt(mmsi, 30).UInt(part, 2).UInt(shipType, 8).Text(vendor, 7).Text(callSign, 7);
    w.UInt(bow, 9).UInt(stern, 9).UInt(port, 6).UInt(starboard, 6).UInt(0, 6);
    return w.Armour();
}

// The head is 72 bits, a multiple of six, so no text length leads to fill bits.
inline std::string AddressedSafety(uint32_t source, uint32_t destination, const std::string& text) {
    AisBitWriter w;
    w.UInt(12, 6).UInt(0, 2).UInt(source, 30).UInt(0, 2).UInt(destination, 30).UInt(0, 1).UInt(0, 1);
    w.Text(text, static_cast<int>(text.size()));
    return w.Armour();
}

// Broadcast text: 40 header bits, so the payload ends with 2 fill bits.
inline std::string BroadcastSafety(uint32_t source, const std::string& text) {
    AisBitWriter w;
    w.UInt(14, 6).UInt(0, 2).UInt(source, 30).UInt(0, 2).Text(text, static_cast<int>(text.size()));
    return w.Armour();
}

// "!AIVDM,count,number,seq,channel,payload,fill*hh" with a correct checksum, no line end.
inline std::string AisSentence(const std::string& head, int count, int number, const std::string& sequence,
                               const std::string& channel, const std::string& payload, int fill) {
    // The leading '!' is taken off first because the checksum covers only what stands between it
    // and the star. `fill` must match the payload, as AisBitWriter::FillBits gives it.
    std::string body = head.substr(1) + "," + std::to_string(count) + "," + std::to_string(number) + "," + sequence +
                       "," + channel + "," + payload + "," + std::to_string(fill);
    unsigned checksum = 0;
    for (char c : body) {
        checksum ^= static_cast<unsigned char>(c);
    }
    char tail[8];
    // An exclusive-or of bytes stays below 256, so two digits suffice; the leading zero is kept.
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return head.substr(0, 1) + body + tail;
}
