/*
 * Lets the relief programs signal each other through bits in three shared words and exchange one
 * record under lock bits in the third. The calls for each word end in helpers that take a word
 * number, where anything but 0 or 1 means StatC. Record is the staging copy: a read decodes the
 * shared bytes into it and a write encodes it back. Reading only waits for the locks and takes
 * none, while writing must win a lock bit first.
 */
#include "relief/link/ReliefLink.h"

#include <thread>

#include "platform/links/ShLink.h"

using namespace std::chrono;

ReliefLink::ReliefLink(ShLink& link) : link_(link) {}

uint32_t ReliefLink::Get(int word) const
{
    switch (word) {
    case 0: return link_._tGetStatA();
    case 1: return link_._tGetStatB();
    default: return link_._tGetStatC();
    }
}

// The word as it was before the clearing decides the result, so of two callers after the same
// request only one gets true. A partly set mask is cleared too, but gives false.
bool ReliefLink::TestAndClear(int word, uint32_t mask)
{
    uint32_t before = 0;
    switch (word) {
    case 0: before = link_.AndStatA(~mask); break;
    case 1: before = link_.AndStatB(~mask); break;
    default: before = link_.AndStatC(~mask); break;
    }
    return (before & mask) == mask;
}

void ReliefLink::Set(int word, uint32_t mask)
{
    switch (word) {
    case 0: link_.OrStatA(mask); break;
    case 1: link_.OrStatB(mask); break;
    default: link_.OrStatC(mask); break;
    }
}

void ReliefLink::Clear(int word, uint32_t mask)
{
    switch (word) {
    case 0: link_.AndStatA(~mask); break;
    case 1: link_.AndStatB(~mask); break;
    default: link_.AndStatC(~mask); break;
    }
}

bool ReliefLink::TestStatA(uint32_t mask) const { return (Get(0) & mask) == mask; }
bool ReliefLink::TestStatB(uint32_t mask) const { return (Get(1) & mask) == mask; }
bool ReliefLink::TestStatC(uint32_t mask) const { return (Get(2) & mask) == mask; }

bool ReliefLink::ReadSharedRecord(int length)
{
    // When the wait runs out the read goes ahead, so a stale lock delays it but does not block it.
    const auto until = steady_clock::now() + RecordWait;
    while ((Get(2) & kRecordLocks) != 0 && steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    if (length < 0) length = 0;
    // The local buffer holds 124 bytes, so a longer request is cut to fit.
    if (length > static_cast<int>(kShared3DRecordBytes)) length = static_cast<int>(kShared3DRecordBytes);
    Shared3DRecordBytes bytes{};
    if (!link_._tGetRec(bytes.data(), length)) return false;
    DecodeShared3DRecord(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(length)), Record);
    return true;
}

bool ReliefLink::WriteSharedRecord(int length, uint32_t lockBit)
{
    if ((Get(2) & kRecordLocks) != 0) return false;
    // Taking the bit and seeing nobody else's in the same step makes the lock a real one.
    const uint32_t before = link_.OrStatC(lockBit);
    if ((before & kRecordLocks) != 0) {
        // If lockBit was already set, it belongs to another holder and must stay. With lockBit
        // 0x2, a previous 0x1 means dropping our 0x2, while a previous 0x2 means touching nothing.
        if ((before & lockBit) == 0) link_.AndStatC(~lockBit);
        return false;
    }
    const Shared3DRecordBytes bytes = EncodeShared3DRecord(Record);
    link_._tPutRec(bytes.data(), length);
    link_.AndStatC(~lockBit);
    return true;
}

bool ReliefLink::ChangeSharedRecord(const std::function<void(TShared3DRecord&)>& change, uint32_t lockBit)
{
    const auto until = steady_clock::now() + RecordWait;
    for (;;) {
        // Each round reads again, so changes made by others in the meantime are kept. change() may
        // therefore run several times, and its effects outside the record would repeat.
        ReadSharedRecord(static_cast<int>(kShared3DRecordBytes));
        change(Record);
        if (WriteSharedRecord(static_cast<int>(kShared3DRecordBytes), lockBit)) return true;
        if (steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(5ms);
    }
}

bool ReliefLink::WaitWhileStatC(uint32_t busyBit, uint32_t waitingBit, int stepMs)
{
    SetStatC(waitingBit);
    const auto until = steady_clock::now() + FileWait;
    bool free = true;
    while ((Get(2) & busyBit) != 0) {
        // Checked only while the bit is still set, so a bit freed at the last moment counts as
        // free.
        if (steady_clock::now() >= until) {
            free = false;
            break;
        }
        std::this_thread::sleep_for(milliseconds(stepMs));
    }
    ClearStatC(waitingBit);
    return free;
}

void ReliefLink::SetStage(int stage)
{
    // OR cannot turn bits off, so the old stage goes first: 5 followed by 12 would otherwise read
    // as 13. The mask keeps a stage above 255 out of the neighbouring bits.
    link_.AndStatC(~static_cast<uint32_t>(scViewerStageMask));
    link_.OrStatC((static_cast<uint32_t>(stage) << 16) & scViewerStageMask);
}
