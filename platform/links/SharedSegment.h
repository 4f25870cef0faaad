// POSIX shared memory for the links between the programs: one named segment per link and user,
// mode 0600, plus a torn-free record block (sequence word, lock-free readers and writers).
//
// Nothing in a segment is trusted: any process of the user can write into it or shrink it. So no
// lock lives in shared memory (a scribbled mutex hangs or aborts whoever takes it), every wait on
// the sequence word is bounded, and the segment's size is checked before each access. A segment
// that shrank is let go: its mapping is replaced by private zeroes and it stays lost. A fault on
// a segment that shrinks between the check and the access is caught the same way.
//
// Names: a segment is created exclusively and used only when it is ours (owner, regular object,
// mode 0600). When the name is taken by someone else we take a fresh unpredictable name instead;
// Name() tells which, so the programs we start can be handed it.
//
// Attachment: every process that has a segment open holds a shared flock on it. A process that
// finds itself alone (it gets the exclusive flock) may start the contents afresh, as the data of a
// shared library starts afresh when the first program loads it. The kernel drops the flock of a
// process that dies, so a crashed run leaves nothing that the next run would trust: one of ours
// that fails its checks (size, magic, the caller's own test) is made anew when nobody holds it,
// and left to its holders under a fresh name when someone does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace marivo_links {

// The segment name: the environment variable when set and not empty, else
// "/marivo-<stem>-<uid>".
std::string SegmentName(const char* envVariable, const char* stem);

// Whether an open segment may be used: a regular object of our user that nobody else may open.
bool SegmentIsOurs(int fd);

class SharedSegment {
public:
    enum class Mode {
        CreateFresh,    // create when missing; wipe and initialise when we are the only user
        OpenExisting,   // never create; never wipe
        CreateKeep,     // create when missing; keep valid contents even when alone
    };

    // Maps the segment. Every segment starts with the magic word at offset 0 and its total size
    // at offset 4. init() is called on zeroed memory to set up everything but the magic, which is
    // then published; valid(), when given, checks the rest of what a segment holds. Returns
    // nullptr when the segment cannot be created or opened, belongs to another user, or (only
    // OpenExisting) holds something else. The creating modes make a damaged one of ours anew, or
    // take a fresh name while others hold it. With removeNameOnClose, a name this object created
    // is removed again when it closes.
    static std::unique_ptr<SharedSegment> Attach(const std::string& name, size_t size, uint32_t magic, Mode mode,
                                                 const std::function<void(void*)>& init,
                                                 bool removeNameOnClose = false,
                                                 const std::function<bool(const void*)>& valid = {});
    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* Data() const { return data_; }
    // The name in use: the one asked for, or a fresh one when that was taken by someone else.
    const std::string& Name() const { return name_; }
    // Whether this object created the name, or set up what a dead run left under it (nobody else
    // held it): the name is then ours to remove.
    bool Created() const { return created_; }

    // Checks the segment before an access: false when it is lost (it shrank now or earlier, or
    // faulted). A lost segment's memory is private zeroes; accesses stay harmless.
    bool Usable() const;
    bool Lost() const;

private:
    SharedSegment(int fd, void* data, size_t size, std::string name, bool created, bool removeName, int slot);
    void Drop() const;
    int fd_;
    void* data_;
    size_t size_;
    std::string name_;
    bool created_;
    bool removeName_;
    int slot_;  // fault guard slot, -1 when none was free
    mutable std::atomic<bool> lost_{false};
};

// The head of every segment.
struct SegmentHead {
    std::atomic<uint32_t> magic;
    uint32_t size;
};
static_assert(sizeof(SegmentHead) == 8);

// A record that readers copy without locks and never see half written, as long as the writers
// play fair. The 40 unused bytes keep the layout the segments always had.
struct alignas(8) SeqHead {
    std::atomic<uint32_t> sequence;  // odd while a write is under way; +2 per write
    uint32_t reserved;
    uint32_t unused[10];
};
static_assert(sizeof(SeqHead) == 48);

void InitSeqHead(SeqHead& head);
// Copies bytes [0, length) of src over the record; the bytes behind length stay as they were.
// Writers take turns through the sequence word; one that stays odd too long (its writer died, or
// someone scribbled on it) is taken over. False when the write had to be dropped.
bool SeqWrite(SeqHead& head, std::atomic<uint32_t>* words, size_t length, const void* src);
// Copies bytes [0, length) of the record into dst. False when no untorn copy came within the
// wait; dst then holds the last attempt.
bool SeqRead(const SeqHead& head, const std::atomic<uint32_t>* words, size_t length, void* dst);
// Number of completed writes since the segment started.
inline uint32_t SeqWrites(const SeqHead& head) { return head.sequence.load(std::memory_order_acquire) / 2; }

static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "shared-memory atomics must be lock-free to work between processes");

}  // namespace marivo_links
