/*
 * Open puts a terminal device into raw mode and stores its descriptor in fd_, which the other
 * methods test before they touch the line. Errors arrive in two ways: Read notes a failed read in
 * ioFailed_, and ReadCounters compares the driver's running error counts with those of the call
 * before. TakeLineErrors merges both into one set of bits and starts afresh. breakOn_ remembers a
 * BREAK so that Close can end it.
 */
#include "platform/os/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

SerialPort::~SerialPort() { Close(); }

unsigned SerialPort::SpeedOf(int baud)
{
    // The B constants are termios codes, not the rates themselves, so a rate must be looked up. 0
    // can mean unknown because its own constant, B0, means hang up.
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

bool SerialPort::Open(const std::filesystem::path& device, int baud)
{
    Close();
    // Non-blocking so that neither the open (modem lines) nor a read ever waits.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem lines, so a cable without carrier detect still works; CREAD turns
    // the receiver on.
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with whatever is there, even nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A rate missing from the table opens the port at 4800 instead of failing.
    const unsigned speed = SpeedOf(baud) ? SpeedOf(baud) : B4800;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // A line setting the driver refuses leaves the port usable with what it has.
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    breakOn_ = false;
    ioFailed_ = false;
    haveCounters_ = false;
    uint32_t ignored = 0;
    // With haveCounters_ false this call only stores the counts as the baseline.
    ReadCounters(ignored);  // errors from before the open are not ours
    return true;
}

void SerialPort::Close()
{
    if (fd_ < 0) return;
    if (breakOn_) ::ioctl(fd_, TIOCCBRK);  // never leave the relay closed behind us
    // Dropping the output first keeps close() from waiting for a stalled line to drain.
    ::tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
    breakOn_ = false;
}

size_t SerialPort::Read(void* buffer, size_t size)
{
    if (fd_ < 0 || size == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        // EAGAIN just means that no bytes are waiting; other errors are kept for TakeLineErrors.
        if (errno != EAGAIN && errno != EWOULDBLOCK) ioFailed_ = true;
        return 0;
    }
}

size_t SerialPort::Write(const void* data, size_t size, int timeoutMs)
{
    if (fd_ < 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // One deadline covers the whole call, however many pieces the data goes out in. It is looked
    // at only when the driver takes no more bytes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        // A timeout or a failed poll ends the write, and the caller gets the count so far.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    }
    return done;
}

void SerialPort::ReadCounters(uint32_t& bits)
{
    serial_icounter_struct counts{};
    if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
        // A device that went away answers EIO (a hung-up line reads as empty, so only here it shows).
        if (errno == EIO || errno == ENODEV || errno == ENXIO) ioFailed_ = true;
        return;
    }
    const int now[5] = {counts.buf_overrun, counts.overrun, counts.parity, counts.frame, counts.brk};
    static constexpr uint32_t kBits[5] = {kLineErrorRxOverflow, kLineErrorOverrun, kLineErrorParity,
                                          kLineErrorFrame, kLineErrorBreak};
    for (int i = 0; i < 5; ++i) {
        // Only a change matters, not its size: a frame count going from 3 to 5 sets
        // kLineErrorFrame once.
        if (haveCounters_ && now[i] != counters_[i]) bits |= kBits[i];
        counters_[i] = now[i];
    }
    haveCounters_ = true;
}

uint32_t SerialPort::TakeLineErrors()
{
    if (fd_ < 0) return 0;
    uint32_t bits = 0;
    // Must come before the ioFailed_ test, since this call may set that flag itself.
    ReadCounters(bits);
    if (ioFailed_) bits |= kLineErrorIo;
    ioFailed_ = false;
    return bits;
}

void SerialPort::PurgeInput()
{
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

bool SerialPort::SetBreak(bool on)
{
    if (fd_ < 0) return false;
    if (::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0) return false;
    // Changed only after the driver agreed, so Close relies on the line's last known state.
    breakOn_ = on;
    return true;
}
