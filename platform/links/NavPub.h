// Publication of the own ship's navigation record to other programs on the machine: a counter
// and up to 125 bytes, in a POSIX shared-memory segment of the user ("/marivo-navpub-<uid>", or
// $MARIVO_NAVPUB_NAME for tests). Readers get whole publications only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace marivo_links {
class SharedSegment;
struct NavPubSegment;
}  // namespace marivo_links

constexpr int kNavPubRecordMax = 125;

class NavPub {
public:
    // Creates or opens the segment; nullptr when that is impossible (publication is then off).
    static std::unique_ptr<NavPub> Open();
    static void Unlink();  // tests
    ~NavPub();

    // Publishes the counter and the first length bytes of the record (length clamped to 0..125;
    // a null record publishes no bytes). Counter 0 tells the readers the position is lost.
    void _BLPutRx(int counter, const void* record, int length);

private:
    explicit NavPub(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::NavPubSegment* shared_;
};

// The receiving side, for other programs and tests.
class NavPubReader {
public:
    // Opens the publisher's segment; nullptr when it does not exist.
    static std::unique_ptr<NavPubReader> Open();
    ~NavPubReader();

    // The latest publication; false when nothing has been published yet.
    bool Read(int& counter, std::vector<uint8_t>& record) const;
    // Number of publications so far (to notice a new one with an unchanged counter).
    uint32_t Publications() const;

private:
    explicit NavPubReader(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::NavPubSegment* shared_;
};
