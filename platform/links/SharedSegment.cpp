#include "platform/links/SharedSegment.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace marivo_links {

namespace {

// How long a newcomer waits for a process that is setting the segment up.
constexpr auto kInitWait = std::chrono::seconds(2);
// A write takes well under a microsecond. A sequence word that stays odd this long belongs to a
// writer that died or to a peer that scribbles: writers take it over, readers stop waiting.
constexpr auto kSequenceWait = std::chrono::milliseconds(50);

int Flock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

size_t PageRounded(size_t size)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    return (size + p - 1) / p * p;
}

// ---- Fault guard -------------------------------------------------------------------------------
// A segment that another process shrinks between our size check and our access raises SIGBUS.
// The handler puts private zeroes where the segment was, marks it lost and lets the access finish.
// Faults elsewhere go on to whatever handled them before.

constexpr int kGuardSlots = 64;

struct GuardSlot {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> lost{false};
};

GuardSlot guardSlots[kGuardSlots];
struct sigaction previousBusAction;
std::once_flag guardInstalled;

bool ReplaceWithZeroes(void* begin, size_t length)
{
    return ::mmap(begin, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
           MAP_FAILED;
}

void OnBusError(int sig, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool fault = info->si_code > 0;  // not sent by a process
    for (GuardSlot& slot : guardSlots) {
        if (!fault) break;
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const size_t length = slot.length.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address - begin >= length) continue;
        slot.lost.store(true, std::memory_order_release);
        if (ReplaceWithZeroes(reinterpret_cast<void*>(begin), length)) return;
        break;
    }
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        if (previousBusAction.sa_sigaction) {
            previousBusAction.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(sig);
        return;
    }
    // As without us: a fault repeats with the default action; a sent signal is sent again.
    ::signal(SIGBUS, SIG_DFL);
    if (info->si_code <= 0) ::raise(sig);
}

void InstallFaultGuard()
{
    std::call_once(guardInstalled, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

int RegisterMapping(void* data, size_t length)
{
    for (int i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        if (!guardSlots[i].used.compare_exchange_strong(expected, true)) continue;
        guardSlots[i].lost.store(false, std::memory_order_relaxed);
        guardSlots[i].length.store(length, std::memory_order_release);
        guardSlots[i].begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return i;
    }
    return -1;  // more segments than slots: the size checks still hold
}

void UnregisterMapping(int slot)
{
    if (slot < 0) return;
    guardSlots[slot].begin.store(0, std::memory_order_release);
    guardSlots[slot].length.store(0, std::memory_order_release);
    guardSlots[slot].used.store(false, std::memory_order_release);
}

// ---- Names -------------------------------------------------------------------------------------

// The asked-for name with an unpredictable suffix, for when someone else holds that name.
std::string FreshName(const std::string& base)
{
    uint64_t bits[2] = {};
    if (::getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        std::random_device device;
        for (uint64_t& b : bits) b = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "-%016llx%016llx", static_cast<unsigned long long>(bits[0]),
                  static_cast<unsigned long long>(bits[1]));
    return base.substr(0, 200) + suffix;
}

// Whether the name still names the object open on fd.
bool NameIsStill(const std::string& name, int fd)
{
    const int other = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (other < 0) return false;
    struct stat a {}, b {};
    const bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

// ---- Sequence words ----------------------------------------------------------------------------

// Spins, then yields, then sleeps; Pause() is false once the wait is over.
class Backoff {
public:
    explicit Backoff(std::chrono::steady_clock::duration limit) : deadline_(std::chrono::steady_clock::now() + limit) {}
    bool Pause()
    {
        ++rounds_;
        if (rounds_ < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline_) return false;
        if (rounds_ < 128) sched_yield();
        else std::this_thread::sleep_for(std::chrono::microseconds(50));
        return true;
    }

private:
    std::chrono::steady_clock::time_point deadline_;
    int rounds_ = 0;
};

void CopyOut(const std::atomic<uint32_t>* words, size_t length, unsigned char* dst)
{
    for (size_t i = 0; i * 4 < length; ++i) {
        const uint32_t w = words[i].load(std::memory_order_relaxed);
        std::memcpy(dst + i * 4, &w, std::min<size_t>(4, length - i * 4));
    }
}

// Makes the sequence word odd for our write. Gives up (0 is never a claim: claims are odd) when
// even taking over a stuck word keeps failing, which only a peer hammering the word can cause.
uint32_t ClaimWrite(std::atomic<uint32_t>& sequence)
{
    for (int round = 0; round < 2; ++round) {
        const bool takeOver = round == 1;
        Backoff wait(kSequenceWait);
        do {
            uint32_t s = sequence.load(std::memory_order_relaxed);
            if ((s & 1u) == 0 || takeOver) {
                const uint32_t claim = s + ((s & 1u) ? 2u : 1u);
                if (sequence.compare_exchange_strong(s, claim, std::memory_order_acquire, std::memory_order_relaxed))
                    return claim;
            }
        } while (wait.Pause());
    }
    return 0;
}

}  // namespace

std::string SegmentName(const char* envVariable, const char* stem)
{
    if (const char* name = std::getenv(envVariable); name && *name) return name;
    return std::string("/marivo-") + stem + "-" + std::to_string(::geteuid());
}

bool SegmentIsOurs(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600;
}

namespace {

enum class TMapOutcome {
    Mapped,
    Failed,   // the system refused, or the segment is not one this mode may use or make
    Damaged,  // ours, but not what we make, and others have it open: it cannot be made anew
};

// Sets up or joins the segment open on fd (ours) and puts the mapping into *out. `setUp` tells
// whether this call set it up as its only user (a creating mode that found nobody holding it).
TMapOutcome MapSegment(int fd, size_t size, uint32_t magic, SharedSegment::Mode mode,
                       const std::function<void(void*)>& init, const std::function<bool(const void*)>& valid,
                       void** out, bool& setUp)
{
    using Mode = SharedSegment::Mode;
    const bool making = mode != Mode::OpenExisting;
    void* data = MAP_FAILED;
    auto fail = [&](TMapOutcome outcome = TMapOutcome::Failed) {
        if (data != MAP_FAILED) ::munmap(data, size);
        return outcome;
    };
    auto intact = [&](const void* mapped) {
        const auto* head = static_cast<const SegmentHead*>(mapped);
        return head->magic.load(std::memory_order_acquire) == magic && head->size == size && (!valid || valid(mapped));
    };

    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail();

    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody else has it open: check it and set it up when needed. One of ours that is not what
        // we make (a run killed while it set it up, a scribble, another layout) is made anew: the
        // next start must not find the link missing because of what a dead process left.
        bool anew = false;
        if (static_cast<size_t>(st.st_size) != size) {
            if (!making || (st.st_size != 0 && ::ftruncate(fd, 0) != 0)) return fail();
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail();
            anew = true;
        }
        data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) return fail();
        auto* head = static_cast<SegmentHead*>(data);
        const uint32_t found = head->magic.load(std::memory_order_acquire);
        if (!making && (found == 0 || !intact(data))) return fail();
        if (found != 0 && !intact(data)) anew = true;
        setUp = making;
        if (anew || found == 0 || mode == Mode::CreateFresh) {
            head->magic.store(0, std::memory_order_relaxed);
            std::memset(data, 0, size);
            init(data);
            head->size = static_cast<uint32_t>(size);
            head->magic.store(magic, std::memory_order_release);
        }
        if (Flock(fd, LOCK_SH) != 0) return fail();
        *out = data;
        return TMapOutcome::Mapped;
    }
    if (errno != EWOULDBLOCK) return fail();

    // Others have it open; one of them may still be setting it up (it holds the exclusive lock).
    // One that keeps the exclusive lock past the wait is no program of ours setting up: the
    // segment is held from us, which a creating mode treats as damage (a fresh name).
    const TMapOutcome damaged = making ? TMapOutcome::Damaged : TMapOutcome::Failed;
    const auto deadline = std::chrono::steady_clock::now() + kInitWait;
    while (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return fail();
        if (std::chrono::steady_clock::now() >= deadline) return fail(damaged);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (::fstat(fd, &st) != 0) return fail();
    if (static_cast<size_t>(st.st_size) != size) return fail(damaged);
    data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return fail();
    if (!intact(data)) return fail(damaged);
    *out = data;
    return TMapOutcome::Mapped;
}

// Finds or makes a segment of ours under `current` (which becomes a fresh name made from `name`
// when someone else holds it); the descriptor, or -1. glibc's shm_open adds O_NOFOLLOW and
// O_CLOEXEC: no symbolic link is followed, and the programs we start do not inherit the descriptor.
int OpenOurs(const std::string& name, std::string& current, SharedSegment::Mode mode, bool& created)
{
    using Mode = SharedSegment::Mode;
    int fd = -1;
    created = false;
    if (mode == Mode::OpenExisting) {
        fd = ::shm_open(current.c_str(), O_RDWR, 0);
        if (fd < 0) return -1;
        if (!SegmentIsOurs(fd)) {
            ::close(fd);
            return -1;
        }
    } else {
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            fd = ::shm_open(current.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                created = true;
                // The umask may have taken bits away; nobody else can have it open yet.
                if (::fchmod(fd, 0600) != 0 || !SegmentIsOurs(fd)) {
                    ::close(fd);
                    ::shm_unlink(current.c_str());
                    return -1;
                }
                break;
            }
            if (errno != EEXIST) return -1;  // a bad name, no memory, too many files
            fd = ::shm_open(current.c_str(), O_RDWR, 0);
            if (fd >= 0 && SegmentIsOurs(fd)) break;
            const int error = fd >= 0 ? 0 : errno;
            if (fd >= 0) ::close(fd);
            fd = -1;
            if (error == ENOENT) continue;  // removed in between: the same name again
            if (error != 0 && error != EACCES && error != EPERM && error != ELOOP) return -1;
            // Someone else's (another user, open to others, a link): never use it.
            current = FreshName(name);
        }
    }
    return fd;
}

}  // namespace

std::unique_ptr<SharedSegment> SharedSegment::Attach(const std::string& name, size_t size, uint32_t magic, Mode mode,
                                                     const std::function<void(void*)>& init, bool removeNameOnClose,
                                                     const std::function<bool(const void*)>& valid)
{
    if (size < sizeof(SegmentHead)) return nullptr;
    InstallFaultGuard();

    std::string current = name;
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool created = false;
        const int fd = OpenOurs(name, current, mode, created);
        if (fd < 0) return nullptr;
        void* data = MAP_FAILED;
        bool setUp = false;
        const TMapOutcome outcome = MapSegment(fd, size, magic, mode, init, valid, &data, setUp);
        if (outcome == TMapOutcome::Mapped) {
            const int slot = RegisterMapping(data, PageRounded(size));
            // One that nobody held (what a killed run left, whole or damaged) is set up by us and
            // ours to remove as if we had created it; else its name would outlive every later run.
            return std::unique_ptr<SharedSegment>(
                new SharedSegment(fd, data, size, std::move(current), created || setUp, removeNameOnClose, slot));
        }
        if (created) ::shm_unlink(current.c_str());
        ::close(fd);
        if (outcome != TMapOutcome::Damaged) return nullptr;
        // A damaged one that a living process holds stays its own; we go on under a fresh name.
        current = FreshName(name);
    }
    return nullptr;
}

SharedSegment::SharedSegment(int fd, void* data, size_t size, std::string name, bool created, bool removeName,
                             int slot)
    : fd_(fd), data_(data), size_(size), name_(std::move(name)), created_(created), removeName_(removeName), slot_(slot)
{
}

SharedSegment::~SharedSegment()
{
    // Only a name that still names our segment: after someone removed it, it may name another.
    if (removeName_ && created_ && NameIsStill(name_, fd_)) ::shm_unlink(name_.c_str());
    UnregisterMapping(slot_);
    ::munmap(data_, size_);
    ::close(fd_);  // drops our flock
}

bool SharedSegment::Lost() const
{
    return lost_.load(std::memory_order_acquire) ||
           (slot_ >= 0 && guardSlots[slot_].lost.load(std::memory_order_acquire));
}

void SharedSegment::Drop() const
{
    lost_.store(true, std::memory_order_release);
    if (slot_ >= 0) guardSlots[slot_].lost.store(true, std::memory_order_release);
    ReplaceWithZeroes(data_, PageRounded(size_));
}

bool SharedSegment::Usable() const
{
    if (Lost()) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < static_cast<off_t>(size_)) {
        Drop();
        return false;
    }
    return true;
}

void InitSeqHead(SeqHead& head) { head.sequence.store(0, std::memory_order_relaxed); }

bool SeqWrite(SeqHead& head, std::atomic<uint32_t>* words, size_t length, const void* src)
{
    if (length == 0 || src == nullptr) return true;
    const uint32_t claim = ClaimWrite(head.sequence);
    if (claim == 0) return false;
    std::atomic_thread_fence(std::memory_order_release);
    const auto* bytes = static_cast<const unsigned char*>(src);
    for (size_t i = 0; i * 4 < length; ++i) {
        const size_t n = std::min<size_t>(4, length - i * 4);
        uint32_t w = n < 4 ? words[i].load(std::memory_order_relaxed) : 0;  // keep the bytes behind length
        std::memcpy(&w, bytes + i * 4, n);
        words[i].store(w, std::memory_order_relaxed);
    }
    // Unless someone took the word over meanwhile: then it is theirs to finish.
    uint32_t expected = claim;
    head.sequence.compare_exchange_strong(expected, claim + 1, std::memory_order_release, std::memory_order_relaxed);
    return true;
}

bool SeqRead(const SeqHead& head, const std::atomic<uint32_t>* words, size_t length, void* dst)
{
    if (length == 0 || dst == nullptr) return true;
    auto* bytes = static_cast<unsigned char*>(dst);
    Backoff wait(kSequenceWait);
    do {
        const uint32_t before = head.sequence.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            CopyOut(words, length, bytes);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (head.sequence.load(std::memory_order_relaxed) == before) return true;
        }
    } while (wait.Pause());
    CopyOut(words, length, bytes);
    return false;
}

}  // namespace marivo_links
