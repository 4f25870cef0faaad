// The state the chart program shares with the relief generator and viewer: one 124-byte record
// and three 32-bit status words, in a POSIX shared-memory segment of the user
// ("/marivo-shlink-<uid>", or $MARIVO_SHLINK_NAME for tests).
//
// Everything starts at zero when the first of the programs opens the link, and the segment is
// kept as long as one of them has it open. The status words are lock-free atomics; the record is
// copied whole-or-nothing: a reader never sees half of another process's write.
#pragma once

#include <cstdint>
#include <memory>

namespace marivo_links {
class SharedSegment;
struct ShLinkSegment;
}  // namespace marivo_links

constexpr int kShared3DRecordSize = 124;

class ShLink {
public:
    // Creates or opens the segment; nullptr when that is impossible (the link is then "missing").
    static std::unique_ptr<ShLink> Open();
    // Removes the segment's name (tests); processes that have it open keep their mapping.
    static void Unlink();
    ~ShLink();

    // Copy the first length bytes (clamped to 0..124) to or from the shared record. A put leaves
    // the bytes behind length as they were.
    void _tPutRec(const void* buffer, int length);
    void _tGetRec(void* buffer, int length) const;

    void _tPutStatA(uint32_t value);
    uint32_t _tGetStatA() const;
    void _tPutStatB(uint32_t value);
    uint32_t _tGetStatB() const;
    void _tPutStatC(uint32_t value);
    uint32_t _tGetStatC() const;

    // Atomic bit changes; each returns the word as it was before.
    uint32_t OrStatA(uint32_t bits);
    uint32_t AndStatA(uint32_t mask);
    uint32_t OrStatB(uint32_t bits);
    uint32_t AndStatB(uint32_t mask);
    uint32_t OrStatC(uint32_t bits);
    uint32_t AndStatC(uint32_t mask);

private:
    explicit ShLink(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::ShLinkSegment* shared_;
};
