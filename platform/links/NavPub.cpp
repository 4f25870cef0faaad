/*
 * Passes the newest navigation record from one publisher to readers in other programs through a
 * shared-memory segment. The publisher packs counter, length and bytes into one fixed block and
 * writes it under a sequence head; a reader copies the block out and unpacks it only when the copy
 * was whole. There is no queue, so a slow reader gets the latest publication and misses those
 * between. Both sides ask the segment whether it is still usable before they touch the mapped
 * memory.
 */
#include "platform/links/NavPub.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/links/SharedSegment.h"

namespace marivo_links {

constexpr uint32_t kNavPubMagic = 0x31504E4E;  // "NNP1"
// The 125 bytes of the longest record and the 8 bytes before them make 133, rounded up to 136 so
// that the block is exactly 34 words of 4 bytes.
constexpr size_t kPayloadBytes = 8 + 128;      // counter, length, record padded to whole words

struct NavPubSegment {
    SegmentHead head;
    uint32_t reserved[2];
    SeqHead seq;
    std::atomic<uint32_t> payload[kPayloadBytes / 4];
};
// Other programs map this layout: it never changes.
static_assert(offsetof(NavPubSegment, seq) == 16 && offsetof(NavPubSegment, payload) == 64);
// 64 bytes before the payload plus its 136 bytes, with no padding at the end.
static_assert(sizeof(NavPubSegment) == 200);

}  // namespace marivo_links

using namespace marivo_links;

std::string NavPub::RequestedName() { return SegmentName("MARIVO_NAVPUB_NAME", "navpub"); }

std::unique_ptr<NavPub> NavPub::Open()
{
    // The initialiser constructs the segment object in the mapped memory before InitSeqHead uses
    // its sequence head.
    auto segment = SharedSegment::Attach(RequestedName(), sizeof(NavPubSegment), kNavPubMagic, SharedSegment::Mode::CreateFresh,
                                         [](void* memory) { InitSeqHead((new (memory) NavPubSegment)->seq); },
                                         /*removeNameOnClose=*/true);
    if (!segment) return nullptr;
    return std::unique_ptr<NavPub>(new NavPub(std::move(segment)));
}

// Removes the name only: programs that already mapped the segment keep their mapping. A segment
// that got a different name from the one asked for is not reached by this.
void NavPub::Unlink() { ::shm_unlink(RequestedName().c_str()); }

// `segment_` is declared before `shared_` and so is set first; Data() is then asked of the member,
// as the parameter is empty after the move.
NavPub::NavPub(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<NavPubSegment*>(segment_->Data()))
{
}

// Defined here because SharedSegment is only declared in the header, and unique_ptr needs the
// complete type to delete it.
NavPub::~NavPub() = default;

const std::string& NavPub::Name() const { return segment_->Name(); }
bool NavPub::Lost() const { return segment_->Lost(); }

void NavPub::_BLPutRx(int counter, const void* record, int length)
{
    if (!segment_->Usable()) return;
    if (record == nullptr || length < 0) length = 0;
    if (length > kNavPubRecordMax) length = kNavPubRecordMax;
    // Zeroed first, so the bytes behind a short record are zeros and not leftovers from the stack.
    // The whole block is written each time, which also clears the tail of a longer record before
    // it.
    unsigned char payload[kPayloadBytes] = {};
    const int32_t head[2] = {counter, length};
    std::memcpy(payload, head, sizeof head);
    if (length > 0) std::memcpy(payload + 8, record, static_cast<size_t>(length));
    SeqWrite(shared_->seq, shared_->payload, sizeof payload, payload);
}

std::unique_ptr<NavPubReader> NavPubReader::Open()
{
    // The initialiser is empty: a reader must leave the publisher's contents as they are.
    auto segment = SharedSegment::Attach(NavPub::RequestedName(), sizeof(NavPubSegment), kNavPubMagic,
                                         SharedSegment::Mode::OpenExisting, [](void*) {});
    if (!segment) return nullptr;
    return std::unique_ptr<NavPubReader>(new NavPubReader(std::move(segment)));
}

NavPubReader::NavPubReader(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<NavPubSegment*>(segment_->Data()))
{
}

NavPubReader::~NavPubReader() = default;

bool NavPubReader::Lost() const { return segment_->Lost(); }

uint32_t NavPubReader::Publications() const { return segment_->Usable() ? SeqWrites(shared_->seq) : 0; }

bool NavPubReader::Read(int& counter, std::vector<uint8_t>& record) const
{
    // Zero covers both cases, nothing published so far and a segment that is no longer usable.
    if (Publications() == 0) return false;
    unsigned char payload[kPayloadBytes];
    // The segment can be shrunk during the copy, so it is asked once more afterwards; the bytes
    // count only if it was still there.
    if (!SeqRead(shared_->seq, shared_->payload, sizeof payload, payload) || segment_->Lost()) return false;
    int32_t head[2];
    std::memcpy(head, payload, sizeof head);
    // The length comes from shared memory, so it is limited again on this side. A stored 500
    // becomes 125, and the end of the range stays within the local block: 8 + 125 = 133 of 136.
    const int length = head[1] < 0 ? 0 : head[1] > kNavPubRecordMax ? kNavPubRecordMax : head[1];
    counter = head[0];
    record.assign(payload + 8, payload + 8 + length);
    return true;
}
