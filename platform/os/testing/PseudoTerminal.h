// A pseudo-terminal pair for tests: the program opens the slave path as its serial port, the test
// writes and reads on the master side.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    }
    ~PseudoTerminal()
    {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);  // kept open so the line never hangs up under the test
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& Path() const { return path_; }
    int Master() const { return master_; }

    // What the program is to read from its port.
    void Send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What the program wrote: reads until the line has been quiet for `quietMs`.
    std::string Receive(int quietMs = 200) const
    {
        std::string out;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        while (master_ >= 0 && ::poll(&p, 1, quietMs) > 0) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // Whatever is there now, without waiting.
    std::string ReadAvailable() const { return Receive(0); }
    void Drain() const { Receive(0); }

    // The far end goes away (a cable pulled).
    void CloseMaster()
    {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};
