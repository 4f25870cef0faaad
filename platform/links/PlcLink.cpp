/*
 * Exchanges small values between the chart program and the place-name program through one
 * shared-memory segment. The chart extent has five values and goes under a sequence head; the
 * positions are pairs that each fit one atomic word, and the two activity values are single
 * atomics. The put of one side is matched by a get of the other, and both work on the same segment
 * layout. Every access first asks whether the segment is usable; if not, puts are dropped and gets
 * give zeros.
 */
#include "platform/links/PlcLink.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/links/SharedSegment.h"

namespace marivo_links {

constexpr uint32_t kPlcLinkMagic = 0x314C4350;  // "PCL1"

// A pair of int32 in one atomic word, so a reader never gets the longitude of one put and the
// latitude of another; with the number of puts so far.
struct SharedPair {
    // The 64-bit value needs an address divisible by 8. With the count and the reserved word a
    // pair takes 16 bytes, so pairs can follow each other without gaps.
    std::atomic<uint64_t> value;
    std::atomic<uint32_t> puts;
    uint32_t reserved;
};

struct PlcLinkSegment {
    SegmentHead head;
    uint32_t reserved[2];
    SeqHead limitSeq;
    // The extent uses the first five words. The sixth brings the end to 64 + 24 = 88, a multiple
    // of 8, where the first pair can start.
    std::atomic<uint32_t> limit[6];  // north, south, west, east, scale, reserved
    SharedPair cursor;
    SharedPair wpos;
    SharedPair mark;
    std::atomic<int32_t> activeState;      // reported by the place-name program
    std::atomic<int32_t> requestedActive;  // put by the chart program
};
// The place-name program maps this layout: it never changes.
static_assert(offsetof(PlcLinkSegment, limitSeq) == 16 && offsetof(PlcLinkSegment, limit) == 64 &&
              offsetof(PlcLinkSegment, cursor) == 88 && offsetof(PlcLinkSegment, activeState) == 136);
// Three pairs from 88 end at 136, and the two activity words bring the total to 144.
static_assert(sizeof(PlcLinkSegment) == 144);

}  // namespace marivo_links

using namespace marivo_links;

namespace {

std::string RequestedName() { return SegmentName("MARIVO_PLCLINK_NAME", "plclink"); }

void Put(SharedPair& pair, int32_t a, int32_t b)
{
    // The cast to unsigned 32 bits comes before the widening, otherwise the sign of a negative `a`
    // would spread over the half that belongs to `b`. For a = -1 and b = 2 the word is
    // 0x00000002FFFFFFFF.
    pair.value.store(static_cast<uint64_t>(static_cast<uint32_t>(a)) | static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32);
    // Counted after the value is stored, so a reader that sees the new count also finds this value
    // or a later one.
    pair.puts.fetch_add(1);
}

void Get(const SharedPair& pair, int32_t& a, int32_t& b)
{
    const uint64_t v = pair.value.load();
    // Undoes the packing in Put: the low half of 0x00000002FFFFFFFF becomes -1 again and the high
    // half 2.
    a = static_cast<int32_t>(static_cast<uint32_t>(v));
    b = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
}

// Shared by both ways of opening, so that name, size, magic number and initialiser cannot differ
// between the two programs' sides.
std::unique_ptr<SharedSegment> AttachPlc(SharedSegment::Mode mode)
{
    return SharedSegment::Attach(RequestedName(), sizeof(PlcLinkSegment), kPlcLinkMagic, mode,
                                 [](void* memory) { InitSeqHead((new (memory) PlcLinkSegment)->limitSeq); });
}

}  // namespace

std::unique_ptr<PlcLink> PlcLink::OpenExisting()
{
    auto segment = AttachPlc(SharedSegment::Mode::OpenExisting);
    if (!segment) return nullptr;
    return std::unique_ptr<PlcLink>(new PlcLink(std::move(segment)));
}

std::unique_ptr<PlcLink> PlcLink::CreateForTest()
{
    auto segment = AttachPlc(SharedSegment::Mode::CreateFresh);
    if (!segment) return nullptr;
    return std::unique_ptr<PlcLink>(new PlcLink(std::move(segment)));
}

// Takes away the name only; links that are already open keep working on their mapping.
void PlcLink::Unlink() { ::shm_unlink(RequestedName().c_str()); }

PlcLink::PlcLink(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<PlcLinkSegment*>(segment_->Data()))
{
}

PlcLink::~PlcLink() = default;

const std::string& PlcLink::Name() const { return segment_->Name(); }
bool PlcLink::Lost() const { return segment_->Lost(); }

void PlcLink::_TPutLimit(int32_t north, int32_t south, int32_t west, int32_t east, int32_t scale)
{
    if (!segment_->Usable()) return;
    // GetLimit unpacks by position, so the order here and there must stay the same.
    const int32_t values[5] = {north, south, west, east, scale};
    SeqWrite(shared_->limitSeq, shared_->limit, sizeof values, values);
}

void PlcLink::_TPut_Cursor(int32_t lon, int32_t lat)
{
    if (segment_->Usable()) Put(shared_->cursor, lon, lat);
}

void PlcLink::_TPutWPos(int32_t a, int32_t b)
{
    if (segment_->Usable()) Put(shared_->wpos, a, b);
}

// A mark at 0, 0 and an unusable segment look alike to the caller. The count that Put keeps for
// the mark is not passed on here.
void PlcLink::_TGetMark(int32_t* lon, int32_t* lat) const
{
    int32_t a = 0, b = 0;
    if (segment_->Usable()) Get(shared_->mark, a, b);
    if (lon) *lon = a;
    if (lat) *lat = b;
}

// An unusable segment reads as 0, which is different from the 2 that means in use.
int32_t PlcLink::_TGetActive() const { return segment_->Usable() ? shared_->activeState.load() : 0; }

void PlcLink::_TPutActive(int32_t state)
{
    if (segment_->Usable()) shared_->requestedActive.store(state);
}

uint32_t PlcLink::GetLimit(int32_t& north, int32_t& south, int32_t& west, int32_t& east, int32_t& scale) const
{
    // Starts as zeros, so with an unusable segment the caller gets five zeros together with the
    // count 0.
    int32_t values[5] = {};
    uint32_t puts = 0;
    if (segment_->Usable()) {
        SeqRead(shared_->limitSeq, shared_->limit, sizeof values, values);
        puts = SeqWrites(shared_->limitSeq);
    }
    north = values[0], south = values[1], west = values[2], east = values[3], scale = values[4];
    return puts;
}

// A put that arrives between the two loads gives its position with the count before it, for
// example the fifth click with count 4. The next call then returns 5 with the same position: the
// click may be seen early, but a caller that compares counts does not miss it.
uint32_t PlcLink::GetCursor(int32_t& lon, int32_t& lat) const
{
    lon = lat = 0;
    if (!segment_->Usable()) return 0;
    const uint32_t puts = shared_->cursor.puts.load();  // count first: a count is never newer than the value
    Get(shared_->cursor, lon, lat);
    return puts;
}

uint32_t PlcLink::GetWPos(int32_t& a, int32_t& b) const
{
    a = b = 0;
    if (!segment_->Usable()) return 0;
    const uint32_t puts = shared_->wpos.puts.load();  // count first: a count is never newer than the value
    Get(shared_->wpos, a, b);
    return puts;
}

int32_t PlcLink::GetRequestedActive() const { return segment_->Usable() ? shared_->requestedActive.load() : 0; }

// Counterpart of _TGetMark, called by the place-name program; both halves change in one store, so
// the chart never draws a mark mixed from two puts.
void PlcLink::PutMark(int32_t lon, int32_t lat)
{
    if (segment_->Usable()) Put(shared_->mark, lon, lat);
}

// Writes the reported state and leaves the chart program's request untouched.
void PlcLink::PutActiveState(int32_t state)
{
    if (segment_->Usable()) shared_->activeState.store(state);
}
