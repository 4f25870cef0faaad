// One running copy of a program per user: an exclusive flock on a lock file. The kernel drops the
// lock when the process ends in any way, so a crashed copy never blocks the next start.
//
// The lock file "<key>.lock" (key made safe as a file name: "Marivo V3" -> "Marivo_V3.lock") lies
// in $MARIVO_LOCK_DIR when set (tests), else in $XDG_RUNTIME_DIR when that is a folder of ours,
// else in /tmp/marivo-<uid> (created with mode 0700).
//
// A lock only protects when nobody else can take it or hold it: the folder must be ours, a real
// folder (no link) that others cannot write to, and the file ours, a plain file (no link) that
// others cannot open. Otherwise the lock is refused and Problem() says why; the program must then
// not run, since it could not tell whether another copy runs.
#pragma once

#include <string>
#include <string_view>

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(std::string_view key);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True only while this object holds the lock.
    bool Acquired() const { return fd_ >= 0; }
    bool HoldsLock() const { return fd_ >= 0; }
    // Another running process holds the lock.
    bool HeldByOther() const { return heldByOther_; }
    // Why the lock could not be taken safely (a sentence for the user); empty when it was taken
    // or when another process holds it.
    const std::string& Problem() const { return problem_; }

    // The lock file's path (empty when no folder for it could be used): what a second copy names
    // when it leaves.
    const std::string& Path() const { return path_; }

    // The file name used for a key (for tests and messages).
    static std::string LockFileName(std::string_view key);

private:
    int fd_ = -1;
    bool heldByOther_ = false;
    std::string problem_;
    std::string path_;
};
