// One running copy of a program per user: an exclusive flock on a lock file. The kernel drops the
// lock when the process ends in any way, so a crashed copy never blocks the next start.
//
// The lock file "<key>.lock" (key made safe as a file name: "Marivo V3" -> "Marivo_V3.lock") lies
// in $MARIVO_LOCK_DIR when set (tests), else in $XDG_RUNTIME_DIR, else in /tmp/marivo-<uid>
// (created with mode 0700; a folder that is not ours, or is a link, is refused).
#pragma once

#include <string>
#include <string_view>

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(std::string_view key);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False only when another running process holds the lock. When the lock file cannot be made
    // at all (refused folder, full disk) the program is let run: a chart program that will not
    // start is worse than two copies. HoldsLock() tells the two cases apart.
    bool Acquired() const { return !heldByOther_; }
    bool HoldsLock() const { return fd_ >= 0; }
    bool HeldByOther() const { return heldByOther_; }

    // The file name used for a key (for tests and messages).
    static std::string LockFileName(std::string_view key);

private:
    int fd_ = -1;
    bool heldByOther_ = false;
};
