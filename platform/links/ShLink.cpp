/*
 * Shares one fixed-size record and three status words with the relief programs through a
 * shared-memory segment. The record is written and read under a sequence head, while each status
 * word is an atomic of its own. A status change is therefore not tied to a record: the two can be
 * seen in either combination. All access asks first whether the segment is usable, and a lost one
 * turns writes into nothing and reads into false or 0.
 */
#include "platform/links/ShLink.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/links/SharedSegment.h"

namespace marivo_links {

constexpr uint32_t kShLinkMagic = 0x314C5348;  // "HSL1"
constexpr uint32_t kShLinkVersion = 1;
// Rounds up to whole words; the assertion below then demands that nothing was rounded, so the word
// array and the record have the same size.
constexpr size_t kRecordWords = (kShared3DRecordSize + 3) / 4;

// The 16 bytes up to `stat`, three status words and a reserved one put the sequence head at 32.
// The record begins at 80 and its 128 bytes end the segment at 208.
struct ShLinkSegment {
    SegmentHead head;
    uint32_t version;
    uint32_t recordSize;
    std::atomic<uint32_t> stat[3];  // StatA, StatB, StatC
    uint32_t reserved;
    SeqHead seq;
    std::atomic<uint32_t> record[kRecordWords];
};
// The relief programs map this layout: it never changes.
static_assert(offsetof(ShLinkSegment, stat) == 16 && offsetof(ShLinkSegment, seq) == 32 &&
              offsetof(ShLinkSegment, record) == 80);
static_assert(sizeof(ShLinkSegment) == 208);
static_assert(kRecordWords * 4 == kShared3DRecordSize);

}  // namespace marivo_links

using namespace marivo_links;

std::string ShLink::RequestedName() { return SegmentName("MARIVO_SHLINK_NAME", "shlink"); }

namespace {

// Limits a caller's length to the record: -5 becomes 0 and 200 becomes 128. Both directions use
// it, so neither reaches past the shared array.
int Clamp(int length) { return length < 0 ? 0 : length > kShared3DRecordSize ? kShared3DRecordSize : length; }

}  // namespace

std::unique_ptr<ShLink> ShLink::Open()
{
    auto segment = SharedSegment::Attach(
        RequestedName(), sizeof(ShLinkSegment), kShLinkMagic, SharedSegment::Mode::CreateFresh,
        [](void* memory) {
            auto* s = new (memory) ShLinkSegment;
            // Version and record size are stored so that a program mapping the segment can compare
            // them with its own.
            s->version = kShLinkVersion;
            s->recordSize = kShared3DRecordSize;
            InitSeqHead(s->seq);
        },
        /*removeNameOnClose=*/true,
        [](const void* memory) {
            // Gives Attach a test beyond the magic number: a segment with another version or
            // record size has a layout this code does not match.
            const auto* s = static_cast<const ShLinkSegment*>(memory);
            return s->version == kShLinkVersion && s->recordSize == kShared3DRecordSize;
        });
    if (!segment) return nullptr;
    return std::unique_ptr<ShLink>(new ShLink(std::move(segment)));
}

// Works on the name asked for, which can differ from Name() of an open link.
void ShLink::Unlink() { ::shm_unlink(RequestedName().c_str()); }

ShLink::ShLink(std::unique_ptr<SharedSegment> segment)
    : segment_(std::move(segment)), shared_(static_cast<ShLinkSegment*>(segment_->Data()))
{
}

ShLink::~ShLink() = default;

const std::string& ShLink::Name() const { return segment_->Name(); }
bool ShLink::Lost() const { return segment_->Lost(); }

void ShLink::_tPutRec(const void* buffer, int length)
{
    if (!segment_->Usable()) return;
    SeqWrite(shared_->seq, shared_->record, static_cast<size_t>(Clamp(length)), buffer);
}

bool ShLink::_tGetRec(void* buffer, int length) const
{
    const auto n = static_cast<size_t>(Clamp(length));
    if (buffer == nullptr || !segment_->Usable()) return false;
    // The record is read into a local copy first, so a failed read leaves the caller's buffer
    // unchanged. The buffer must hold the clamped length; a request for more than 128 bytes fills
    // only 128.
    unsigned char copy[kShared3DRecordSize];
    if (!SeqRead(shared_->seq, shared_->record, n, copy) || segment_->Lost()) return false;
    std::memcpy(buffer, copy, n);
    return true;
}

std::atomic<uint32_t>* ShLink::Stat(int index) const
{
    // The null pointer stands for an unusable segment, and the helpers below turn it into no
    // action or 0. The index is not checked; the callers in this class pass 0 to 2.
    return segment_->Usable() ? &shared_->stat[index] : nullptr;
}

namespace {

void Store(std::atomic<uint32_t>* word, uint32_t value)
{
    if (word) word->store(value);
}
uint32_t Load(const std::atomic<uint32_t>* word) { return word ? word->load() : 0; }
// Returns the word as it was before the change: with 4 stored, adding bit 1 returns 4 and leaves
// 5. A result of 0 can also mean that the segment is unusable.
uint32_t Or(std::atomic<uint32_t>* word, uint32_t bits) { return word ? word->fetch_or(bits) : 0; }
uint32_t And(std::atomic<uint32_t>* word, uint32_t mask) { return word ? word->fetch_and(mask) : 0; }

}  // namespace

void ShLink::_tPutStatA(uint32_t value) { Store(Stat(0), value); }
uint32_t ShLink::_tGetStatA() const { return Load(Stat(0)); }
void ShLink::_tPutStatB(uint32_t value) { Store(Stat(1), value); }
uint32_t ShLink::_tGetStatB() const { return Load(Stat(1)); }
void ShLink::_tPutStatC(uint32_t value) { Store(Stat(2), value); }
uint32_t ShLink::_tGetStatC() const { return Load(Stat(2)); }

// Changes the bits in one atomic step. With a get followed by a put, a bit that another program
// set in between would be lost.
uint32_t ShLink::OrStatA(uint32_t bits) { return Or(Stat(0), bits); }
// The mask names the bits to keep, so clearing bit 1 takes ~1u: 5 becomes 4, and 5 is returned.
uint32_t ShLink::AndStatA(uint32_t mask) { return And(Stat(0), mask); }
uint32_t ShLink::OrStatB(uint32_t bits) { return Or(Stat(1), bits); }
uint32_t ShLink::AndStatB(uint32_t mask) { return And(Stat(1), mask); }
uint32_t ShLink::OrStatC(uint32_t bits) { return Or(Stat(2), bits); }
uint32_t ShLink::AndStatC(uint32_t mask) { return And(Stat(2), mask); }
