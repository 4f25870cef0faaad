// The state the chart program shares with the relief generator and viewer: one 124-byte record
// and three 32-bit status words, in a POSIX shared-memory segment of the user
// ("/marivo-shlink-<uid>", or $MARIVO_SHLINK_NAME for tests). When someone else holds that name
// the link takes a fresh one; Name() tells it to the relief programs we start.
//
// Everything starts at zero when the first of the programs opens the link, and the segment is
// kept as long as one of them has it open; the process that created the name removes it when it
// closes the link. The status words are lock-free atomics; the record is copied whole-or-nothing:
// a reader never sees half of another process's write. Once another process shrinks the segment
// the link is lost: gets return 0 or nothing, puts do nothing.
#pragma once

#include <cstdint>
#include <atomic>
#include <memory>
#include <string>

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
    // The name asked for; Name() differs when someone else held it.
    static std::string RequestedName();
    ~ShLink();

    // Copy the first length bytes (clamped to 0..124) to or from the shared record. A put leaves
    // the bytes behind length as they were. A get that finds no whole record (the link is lost,
    // or a writer kept it busy) leaves the buffer as it was and returns false.
    void _tPutRec(const void* buffer, int length);
    bool _tGetRec(void* buffer, int length) const;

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

    // The segment's name in use, for the relief programs we start.
    const std::string& Name() const;
    // Another process shrank the segment: nothing is exchanged any more.
    bool Lost() const;

private:
    std::atomic<uint32_t>* Stat(int index) const;
    explicit ShLink(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::ShLinkSegment* shared_;
};
