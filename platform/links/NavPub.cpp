#include "platform/links/NavPub.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/links/SharedSegment.h"

namespace marivo_links {

constexpr uint32_t kNavPubMagic = 0x31504E4E;  // "NNP1"
constexpr size_t kPayloadBytes = 8 + 128;      // counter, length, record padded to whole words

struct NavPubSegment {
    SegmentHead head;
    uint32_t reserved[2];
    SeqHead seq;
    std::atomic<uint32_t> payload[kPayloadBytes / 4];
};
static_assert(offsetof(NavPubSegment, seq) == 16);

}  // namespace marivo_links

using namespace marivo_links;

namespace {

std::string Name() { return SegmentName("MARIVO_NAVPUB_NAME", "navpub"); }

}  // namespace

std::unique_ptr<NavPub> NavPub::Open()
{
    auto segment = SharedSegment::Attach(Name(), sizeof(NavPubSegment), kNavPubMagic, SharedSegment::Mode::CreateFresh,
                                         [](void* memory) { InitSeqHead((new (memory) NavPubSegment)->seq); });
    if (!segment) return nullptr;
    return std::unique_ptr<NavPub>(new NavPub(std::move(segment)));
}

void NavPub::Unlink() { ::shm_unlink(Name().c_str()); }

NavPub::NavPub(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<NavPubSegment*>(segment_->Data()))
{
}

NavPub::~NavPub() = default;

void NavPub::_BLPutRx(int counter, const void* record, int length)
{
    if (record == nullptr || length < 0) length = 0;
    if (length > kNavPubRecordMax) length = kNavPubRecordMax;
    unsigned char payload[kPayloadBytes] = {};
    const int32_t head[2] = {counter, length};
    std::memcpy(payload, head, sizeof head);
    if (length > 0) std::memcpy(payload + 8, record, static_cast<size_t>(length));
    SeqWrite(shared_->seq, shared_->payload, sizeof payload, payload);
}

std::unique_ptr<NavPubReader> NavPubReader::Open()
{
    auto segment = SharedSegment::Attach(Name(), sizeof(NavPubSegment), kNavPubMagic,
                                         SharedSegment::Mode::OpenExisting, [](void*) {});
    if (!segment) return nullptr;
    return std::unique_ptr<NavPubReader>(new NavPubReader(std::move(segment)));
}

NavPubReader::NavPubReader(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<NavPubSegment*>(segment_->Data()))
{
}

NavPubReader::~NavPubReader() = default;

uint32_t NavPubReader::Publications() const { return SeqWrites(shared_->seq); }

bool NavPubReader::Read(int& counter, std::vector<uint8_t>& record) const
{
    if (Publications() == 0) return false;
    unsigned char payload[kPayloadBytes];
    SeqRead(shared_->seq, shared_->payload, sizeof payload, payload);
    int32_t head[2];
    std::memcpy(head, payload, sizeof head);
    const int length = head[1] < 0 ? 0 : head[1] > kNavPubRecordMax ? kNavPubRecordMax : head[1];
    counter = head[0];
    record.assign(payload + 8, payload + 8 + length);
    return true;
}
