#include "platform/links/SharedSegment.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace marivo_links {

namespace {

// How long a newcomer waits for a process that is setting the segment up.
constexpr auto kInitWait = std::chrono::seconds(2);

int Flock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Takes the write lock; after a writer died holding it, repairs the sequence and takes it over.
bool LockWriters(SeqHead& head)
{
    const int rc = pthread_mutex_lock(&head.writeLock);
    if (rc == 0) return true;
    if (rc == EOWNERDEAD) {
        // The dead writer's record may be half written; it is what it is, but readers must not
        // wait for a write that will never end.
        const uint32_t s = head.sequence.load(std::memory_order_relaxed);
        if (s & 1u) head.sequence.store(s + 1, std::memory_order_release);
        pthread_mutex_consistent(&head.writeLock);
        return true;
    }
    return false;
}

void CopyOut(const std::atomic<uint32_t>* words, size_t length, unsigned char* dst)
{
    for (size_t i = 0; i * 4 < length; ++i) {
        const uint32_t w = words[i].load(std::memory_order_relaxed);
        std::memcpy(dst + i * 4, &w, std::min<size_t>(4, length - i * 4));
    }
}

}  // namespace

std::string SegmentName(const char* envVariable, const char* stem)
{
    if (const char* name = std::getenv(envVariable); name && *name) return name;
    return std::string("/marivo-") + stem + "-" + std::to_string(::geteuid());
}

std::unique_ptr<SharedSegment> SharedSegment::Attach(const std::string& name, size_t size, uint32_t magic, Mode mode,
                                                     const std::function<void(void*)>& init)
{
    // glibc opens with O_NOFOLLOW and O_CLOEXEC: the relief programs we start do not inherit it.
    const int fd = ::shm_open(name.c_str(), O_RDWR | (mode == Mode::OpenExisting ? 0 : O_CREAT), 0600);
    if (fd < 0) return nullptr;
    void* data = MAP_FAILED;
    auto fail = [&]() -> std::unique_ptr<SharedSegment> {
        if (data != MAP_FAILED) ::munmap(data, size);
        ::close(fd);
        return nullptr;
    };

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return fail();

    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody else has it open: check it and set it up when needed.
        if (st.st_size == 0 && mode != Mode::OpenExisting) {
            // New, or left by a creator that died before sizing it.
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail();
        } else if (static_cast<size_t>(st.st_size) != size) {
            return fail();
        }
        data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) return fail();
        auto* head = static_cast<SegmentHead*>(data);
        const uint32_t found = head->magic.load(std::memory_order_acquire);
        if (found != 0 && (found != magic || head->size != size)) return fail();  // someone else's
        if (found == 0 && mode == Mode::OpenExisting) return fail();            // never set up
        if (found == 0 || mode == Mode::CreateFresh) {
            head->magic.store(0, std::memory_order_relaxed);
            std::memset(data, 0, size);
            init(data);
            head->size = static_cast<uint32_t>(size);
            head->magic.store(magic, std::memory_order_release);
        }
        if (Flock(fd, LOCK_SH) != 0) return fail();
        return std::unique_ptr<SharedSegment>(new SharedSegment(fd, data, size));
    }
    if (errno != EWOULDBLOCK) return fail();

    // Others have it open; one of them may still be setting it up (it holds the exclusive lock).
    const auto deadline = std::chrono::steady_clock::now() + kInitWait;
    while (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return fail();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) != size) return fail();
    data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return fail();
    const auto* head = static_cast<const SegmentHead*>(data);
    if (head->magic.load(std::memory_order_acquire) != magic || head->size != size) return fail();
    return std::unique_ptr<SharedSegment>(new SharedSegment(fd, data, size));
}

SharedSegment::~SharedSegment()
{
    ::munmap(data_, size_);
    ::close(fd_);  // drops our flock
}

void InitSeqHead(SeqHead& head)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&head.writeLock, &attr);
    pthread_mutexattr_destroy(&attr);
    head.sequence.store(0, std::memory_order_relaxed);
}

void SeqWrite(SeqHead& head, std::atomic<uint32_t>* words, size_t length, const void* src)
{
    if (length == 0 || src == nullptr) return;
    if (!LockWriters(head)) return;
    const auto* bytes = static_cast<const unsigned char*>(src);
    const uint32_t s = head.sequence.load(std::memory_order_relaxed);
    head.sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i * 4 < length; ++i) {
        const size_t n = std::min<size_t>(4, length - i * 4);
        uint32_t w = n < 4 ? words[i].load(std::memory_order_relaxed) : 0;  // keep the bytes behind length
        std::memcpy(&w, bytes + i * 4, n);
        words[i].store(w, std::memory_order_relaxed);
    }
    head.sequence.store(s + 2, std::memory_order_release);
    pthread_mutex_unlock(&head.writeLock);
}

void SeqRead(SeqHead& head, const std::atomic<uint32_t>* words, size_t length, void* dst)
{
    if (length == 0 || dst == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(dst);
    for (int attempt = 0; attempt < 300; ++attempt) {
        const uint32_t before = head.sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            // A write takes well under a microsecond: spin a little before giving the CPU away.
            if (attempt < 100) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                sched_yield();
            }
            continue;
        }
        CopyOut(words, length, bytes);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (head.sequence.load(std::memory_order_relaxed) == before) return;
    }
    // Writers keep the record busy, or one died mid-write: read under the write lock.
    const bool locked = LockWriters(head);
    CopyOut(words, length, bytes);
    if (locked) pthread_mutex_unlock(&head.writeLock);
}

}  // namespace marivo_links
