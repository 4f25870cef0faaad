// One serial line through termios: raw 8N1, reads that never wait, exclusive use, and the BREAK
// condition for a relay wired to the transmit line.
//
// Not thread-safe by itself: the owner serialises writes from another thread with close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// Line error bits in the classic communications layout, as the port monitor names them.
enum : uint32_t {
    kLineErrorRxOverflow = 0x01,  // receive buffer overflow
    kLineErrorOverrun = 0x02,     // hardware overrun
    kLineErrorParity = 0x04,
    kLineErrorFrame = 0x08,
    kLineErrorBreak = 0x10,
    kLineErrorIo = 0x400,         // the device failed a read (unplugged, hung up)
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a terminal device for reading and writing, not as the controlling terminal and for
    // this process alone, raw 8N1 without flow control at `baud`. Fails for a missing device, one
    // in use or refused, and a path that is not a terminal; the port then stays closed.
    bool Open(const std::filesystem::path& device, int baud);
    void Close();  // drops what is still queued in both directions; clears a BREAK first
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // Up to `size` bytes already received; never waits. 0 when nothing is there or the read
    // failed (the failure shows as kLineErrorIo in the next TakeLineErrors).
    size_t Read(void* buffer, size_t size);
    // Writes all bytes unless the line stays blocked for about `timeoutMs`; returns the count written.
    size_t Write(const void* data, size_t size, int timeoutMs = 200);
    // The line errors since the last call (and read failures since then); 0 when the driver
    // keeps no error counts (pseudo-terminals, some USB adapters).
    uint32_t TakeLineErrors();
    void PurgeInput();
    bool SetBreak(bool on);
    bool BreakOn() const { return breakOn_; }

    // The termios speed constant of a baud rate; 0 for a rate the table does not know.
    static unsigned SpeedOf(int baud);

private:
    void ReadCounters(uint32_t& bits);
    int fd_ = -1;
    bool breakOn_ = false;
    bool ioFailed_ = false;
    bool haveCounters_ = false;
    int counters_[5] = {};  // buffer overrun, overrun, parity, frame, break
};
