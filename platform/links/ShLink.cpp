#include "platform/links/ShLink.h"

#include <cstddef>
#include <new>
#include <sys/mman.h>

#include "platform/links/SharedSegment.h"

namespace marivo_links {

constexpr uint32_t kShLinkMagic = 0x314C5348;  // "HSL1"
constexpr uint32_t kShLinkVersion = 1;
constexpr size_t kRecordWords = (kShared3DRecordSize + 3) / 4;

struct ShLinkSegment {
    SegmentHead head;
    uint32_t version;
    uint32_t recordSize;
    std::atomic<uint32_t> stat[3];  // StatA, StatB, StatC
    uint32_t reserved;
    SeqHead seq;
    std::atomic<uint32_t> record[kRecordWords];
};
static_assert(offsetof(ShLinkSegment, stat) == 16 && offsetof(ShLinkSegment, seq) == 32);
static_assert(kRecordWords * 4 == kShared3DRecordSize);

}  // namespace marivo_links

using namespace marivo_links;

namespace {

std::string Name() { return SegmentName("MARIVO_SHLINK_NAME", "shlink"); }

int Clamp(int length) { return length < 0 ? 0 : length > kShared3DRecordSize ? kShared3DRecordSize : length; }

}  // namespace

std::unique_ptr<ShLink> ShLink::Open()
{
    auto segment = SharedSegment::Attach(Name(), sizeof(ShLinkSegment), kShLinkMagic, SharedSegment::Mode::CreateFresh,
                                         [](void* memory) {
                                             auto* s = new (memory) ShLinkSegment;
                                             s->version = kShLinkVersion;
                                             s->recordSize = kShared3DRecordSize;
                                             InitSeqHead(s->seq);
                                         });
    if (!segment) return nullptr;
    const auto* s = static_cast<const ShLinkSegment*>(segment->Data());
    if (s->version != kShLinkVersion || s->recordSize != kShared3DRecordSize) return nullptr;
    return std::unique_ptr<ShLink>(new ShLink(std::move(segment)));
}

void ShLink::Unlink() { ::shm_unlink(Name().c_str()); }

ShLink::ShLink(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<ShLinkSegment*>(segment_->Data()))
{
}

ShLink::~ShLink() = default;

void ShLink::_tPutRec(const void* buffer, int length)
{
    SeqWrite(shared_->seq, shared_->record, static_cast<size_t>(Clamp(length)), buffer);
}

void ShLink::_tGetRec(void* buffer, int length) const
{
    SeqRead(shared_->seq, shared_->record, static_cast<size_t>(Clamp(length)), buffer);
}

void ShLink::_tPutStatA(uint32_t value) { shared_->stat[0].store(value); }
uint32_t ShLink::_tGetStatA() const { return shared_->stat[0].load(); }
void ShLink::_tPutStatB(uint32_t value) { shared_->stat[1].store(value); }
uint32_t ShLink::_tGetStatB() const { return shared_->stat[1].load(); }
void ShLink::_tPutStatC(uint32_t value) { shared_->stat[2].store(value); }
uint32_t ShLink::_tGetStatC() const { return shared_->stat[2].load(); }

uint32_t ShLink::OrStatA(uint32_t bits) { return shared_->stat[0].fetch_or(bits); }
uint32_t ShLink::AndStatA(uint32_t mask) { return shared_->stat[0].fetch_and(mask); }
uint32_t ShLink::OrStatB(uint32_t bits) { return shared_->stat[1].fetch_or(bits); }
uint32_t ShLink::AndStatB(uint32_t mask) { return shared_->stat[1].fetch_and(mask); }
uint32_t ShLink::OrStatC(uint32_t bits) { return shared_->stat[2].fetch_or(bits); }
uint32_t ShLink::AndStatC(uint32_t mask) { return shared_->stat[2].fetch_and(mask); }
