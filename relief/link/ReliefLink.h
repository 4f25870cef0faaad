// The shared-state operations of the relief programs: bit changes on the three status words,
// and the record read and write under the advisory lock bits of StatC.
//
// Every bit change is one atomic operation on the word, so two programs changing bits at the same
// instant never lose one. Every wait is bounded: a program that died holding a bit must not hang
// the others (the chart program clears such bits; until it does, a wait gives up after its limit).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "relief/link/Shared3DRecord.h"
#include "relief/link/StatusBits.h"

class ShLink;

class ReliefLink {
public:
    // The link must outlive this object.
    explicit ReliefLink(ShLink& link);

    bool TestAndClearStatA(uint32_t mask) { return TestAndClear(0, mask); }
    bool TestAndClearStatB(uint32_t mask) { return TestAndClear(1, mask); }
    bool TestAndClearStatC(uint32_t mask) { return TestAndClear(2, mask); }
    void SetStatA(uint32_t mask) { Set(0, mask); }
    void SetStatB(uint32_t mask) { Set(1, mask); }
    void SetStatC(uint32_t mask) { Set(2, mask); }
    void ClearStatA(uint32_t mask) { Clear(0, mask); }
    void ClearStatB(uint32_t mask) { Clear(1, mask); }
    void ClearStatC(uint32_t mask) { Clear(2, mask); }
    // Whether all mask bits are set; changes nothing.
    bool TestStatA(uint32_t mask) const;
    bool TestStatB(uint32_t mask) const;
    bool TestStatC(uint32_t mask) const;

    // Waits (20 ms steps, at most RecordWait) while a record lock is set, then copies the first
    // length bytes of the shared record over Record. False when no whole record could be read.
    bool ReadSharedRecord(int length);
    // When no record lock is set: takes lockBit (scViewerLock or scSceneLock), puts the first
    // length bytes of Record, drops the bit and returns true. False at once when a lock is set.
    bool WriteSharedRecord(int length, uint32_t lockBit = scViewerLock);
    // Read, change, write, again while the write is refused; false when it was refused for longer
    // than RecordWait. Only the fields change() touches are changed by this program.
    bool ChangeSharedRecord(const std::function<void(TShared3DRecord&)>& change, uint32_t lockBit = scViewerLock);

    // Sets waitingBit, waits in stepMs steps while busyBit is set in StatC (at most FileWait), then
    // clears waitingBit. False when it gave up waiting.
    bool WaitWhileStatC(uint32_t busyBit, uint32_t waitingBit, int stepMs = 100);
    // The viewer's progress: StatC bits 16..23 = stage (other bits untouched).
    void SetStage(int stage);

    TShared3DRecord Record;  // this program's copy
    std::chrono::milliseconds RecordWait{2000};
    std::chrono::milliseconds FileWait{10000};

private:
    bool TestAndClear(int word, uint32_t mask);
    void Set(int word, uint32_t mask);
    void Clear(int word, uint32_t mask);
    uint32_t Get(int word) const;
    ShLink& link_;
};
