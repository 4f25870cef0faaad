// POSIX shared memory for the links between the programs: one named segment per link and user,
// mode 0600, plus a torn-free record block (seqlock readers, writers under a robust
// process-shared mutex).
//
// Attachment: every process that has a segment open holds a shared flock on it. A process that
// finds itself alone (it gets the exclusive flock) may start the contents afresh, as the data of a
// shared library starts afresh when the first program loads it. The kernel drops the flock of a
// process that dies, so a crashed run leaves nothing that the next run would trust.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>

namespace marivo_links {

// The segment name: the environment variable when set and not empty, else
// "/marivo-<stem>-<uid>".
std::string SegmentName(const char* envVariable, const char* stem);

class SharedSegment {
public:
    enum class Mode {
        CreateFresh,    // create when missing; wipe and initialise when we are the only user
        OpenExisting,   // never create; never wipe
        CreateKeep,     // create when missing; keep valid contents even when alone
    };

    // Maps the segment. Every segment starts with the magic word at offset 0 and its total size
    // at offset 4. init() is called on zeroed memory to set up everything but the magic, which is
    // then published. Returns nullptr when the segment cannot be created or opened, belongs to
    // another user, or holds something else (other magic or size).
    static std::unique_ptr<SharedSegment> Attach(const std::string& name, size_t size, uint32_t magic, Mode mode,
                                                 const std::function<void(void*)>& init);
    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* Data() const { return data_; }

private:
    SharedSegment(int fd, void* data, size_t size) : fd_(fd), data_(data), size_(size) {}
    int fd_;
    void* data_;
    size_t size_;
};

// The head of every segment.
struct SegmentHead {
    std::atomic<uint32_t> magic;
    uint32_t size;
};
static_assert(sizeof(SegmentHead) == 8);

// A record that readers copy without locks and never see half written.
struct SeqHead {
    std::atomic<uint32_t> sequence;  // odd while a write is under way; +2 per write
    uint32_t reserved;
    pthread_mutex_t writeLock;       // robust, process-shared: writers one at a time
};

void InitSeqHead(SeqHead& head);
// Copies bytes [0, length) of src over the record; the bytes behind length stay as they were.
void SeqWrite(SeqHead& head, std::atomic<uint32_t>* words, size_t length, const void* src);
// Copies bytes [0, length) of the record into dst. Falls back to the write lock when writers keep
// it busy (or one died in the middle of a write).
void SeqRead(SeqHead& head, const std::atomic<uint32_t>* words, size_t length, void* dst);
// Number of completed writes since the segment started.
inline uint32_t SeqWrites(const SeqHead& head) { return head.sequence.load(std::memory_order_acquire) / 2; }

static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "shared-memory atomics must be lock-free to work between processes");

}  // namespace marivo_links
