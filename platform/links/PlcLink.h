// The link to the outside place-name program: chart extent, clicked positions and the program's
// mark and activity, in a POSIX shared-memory segment of the user ("/marivo-plclink-<uid>", or
// $MARIVO_PLCLINK_NAME for tests) that the place-name program creates. The chart program only
// opens it, and only when it is the user's own (owner and mode 0600): without the place-name
// program's segment the feature stays off.
//
// Two activity values are kept apart: the state the place-name program reports (_TGetActive;
// 2 while it is in use) and the chart program's request (_TPutActive; 3 announces a start). Kept
// in one field, a request for a program that then fails to start would read as "in use" forever.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace marivo_links {
class SharedSegment;
struct PlcLinkSegment;
}  // namespace marivo_links

class PlcLink {
public:
    // Opens the place-name program's segment when it exists; nullptr otherwise. Never creates it.
    static std::unique_ptr<PlcLink> OpenExisting();
    // Creates the segment, as the place-name program does (tests and stand-in programs).
    static std::unique_ptr<PlcLink> CreateForTest();
    static void Unlink();  // tests
    ~PlcLink();

    // Chart program side. Positions are in 1/10000 minute, longitude first.
    void _TPutLimit(int32_t north, int32_t south, int32_t west, int32_t east, int32_t scale);
    void _TPut_Cursor(int32_t lon, int32_t lat);
    void _TPutWPos(int32_t a, int32_t b);
    void _TGetMark(int32_t* lon, int32_t* lat) const;  // null pointers are skipped
    int32_t _TGetActive() const;
    void _TPutActive(int32_t state);

    // Place-name program side. Each Get returns how many puts there were so far (0: none), so a
    // repeated click on one spot is still noticed.
    uint32_t GetLimit(int32_t& north, int32_t& south, int32_t& west, int32_t& east, int32_t& scale) const;
    uint32_t GetCursor(int32_t& lon, int32_t& lat) const;
    uint32_t GetWPos(int32_t& a, int32_t& b) const;
    int32_t GetRequestedActive() const;
    void PutMark(int32_t lon, int32_t lat);
    void PutActiveState(int32_t state);

    const std::string& Name() const;
    // Another process shrank the segment: gets return 0, puts do nothing.
    bool Lost() const;

private:
    explicit PlcLink(std::unique_ptr<marivo_links::SharedSegment> segment);
    std::unique_ptr<marivo_links::SharedSegment> segment_;
    marivo_links::PlcLinkSegment* shared_;
};
