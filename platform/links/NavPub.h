// Publication of the own ship's navigation record to other programs on the machine: a counter
// and up to 125 bytes, in a POSIX shared-memory segment of the user ("/marivo-navpub-<uid>", or
// $MARIVO_NAVPUB_NAME for tests; a fresh name when someone else holds that one). Readers get
// whole publications only. The publisher removes the name when it closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
    // The name asked for; Name() differs when someone else held it.
    static std::string RequestedName();
    ~NavPub();

    // Publishes the counter and the first length bytes of the record (length clamped to 0..125;
    // a null record publishes no bytes). Counter 0 tells the readers the position is lost.
    // Does nothing once the segment is lost.
    void _BLPutRx(int counter, const void* record, int length);

    // The segment's name in use, for the programs we start.
    const std::string& Name() const;
    // Another process shrank the segment: publication has stopped for good.
    bool Lost() const;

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

    // The latest publication; false when nothing has been published yet, when no whole
    // publication could be read, or when the segment is lost.
    bool Read(int& counter, std::vector<uint8_t>& record) const;
    // Number of publications so far (to notice a new one with an unchanged counter); 0 when lost.
    uint32_t Publications() const;
    // Another process shrank the segment: nothing can be read any more.
    bool Lost() const;

private:
    explicit NavPubReader(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::NavPubSegment* shared_;
};
