// What the relief tests share: an Xvfb display of their own, a work folder, the depth samples of
// a known seabed written as the chart program writes them, an independent reader of legacy VTK
// files, and the relief programs started as child processes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/links/ShLink.h"
#include "relief/M3DGen/ReliefGenerator.h"
#include "relief/link/ReliefLink.h"

namespace relief_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An Xvfb server on a display number it picks itself; DISPLAY points at it while it lives.
class XvfbDisplay {
public:
    // The child hands its display number back through a pipe. The constructor blocks until that
    // number or the end of the pipe arrives, so a test never uses the display too early. Without
    // Xvfb, a pipe or a number, display_ stays empty and Running() is false.
    XvfbDisplay(int width = 1280, int height = 1024)
    {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // The write end stays open across exec because pipe() sets no close-on-exec flag, so
            // Xvfb can be given its number as text.
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[32] = {};
        ssize_t got = 0;
        // The number may come in pieces, so reading goes on to the newline. One byte of the zeroed
        // buffer is never filled, which keeps the text terminated for strcspn. If the child ends
        // without writing, read returns 0, because the parent has closed its own write end.
        while (got < static_cast<ssize_t>(sizeof buffer) - 1) {
            const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - 1 - static_cast<size_t>(got));
            if (n <= 0) break;
            got += n;
            if (std::memchr(buffer, '\n', static_cast<size_t>(got))) break;
        }
        ::close(fds[0]);
        if (got > 0) {
            // For example, "99\n" becomes ":99". Programs started later inherit DISPLAY from this
            // process.
            display_ = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
            ::setenv("DISPLAY", display_.c_str(), 1);
        }
    }
    ~XvfbDisplay()
    {
        // The guard matters: pid_ is -1 when nothing was started, and kill(-1) would signal every
        // process this user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return !display_.empty(); }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test body.
#define REQUIRE_XVFB(xvfb) \
    if (!(xvfb).Running()) GTEST_SKIP() << "Xvfb is not installed or did not start: no display to render on"

// A fresh folder under the system's temporary folder, removed afterwards.
class WorkFolder {
public:
    WorkFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs that run at the same time apart, and the test's name
        // keeps the cases of one program apart. A folder left by an earlier process with the same
        // id is cleared first.
        path_ = fs::temp_directory_path() /
                ("marivo-relief-" + std::to_string(::getpid()) + "-" + (info ? info->name() : "x"));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~WorkFolder()
    {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Sample {
    double x, y, z;
};

// A bowl: deepest (-50 m) in the middle of a w x h area, rising to -2 m at the corners.
inline double BowlDepth(double x, double y, double w, double h)
{
    // u and v run from -1 to 1 across the area. The sum of squares is 0 in the middle (-50), 1
    // halfway along a side (-50 + 24 = -26) and 2 at a corner (-50 + 48 = -2).
    const double u = (x - w / 2) / (w / 2), v = (y - h / 2) / (h / 2);
    return -50 + 48 * (u * u + v * v) / 2;
}

// Samples go row by row and include both borders, so columns and rows must be at least 2: each is
// divided by its count less one.
inline std::vector<Sample> BowlSamples(double w, double h, int columns, int rows)
{
    std::vector<Sample> s;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Places are rounded to whole numbers and depths to tenths, the precision WriteClip
            // prints, so the samples in memory equal those in the file. With w = 100000 and 31
            // columns, column 1 falls at 3333.
            const double x = std::round(w * i / (columns - 1)), y = std::round(h * j / (rows - 1));
            s.push_back({x, y, std::round(BowlDepth(x, y, w, h) * 10) / 10});
        }
    return s;
}

// The most address space this process has had, in bytes.
inline unsigned long long PeakAddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

// Runs body in a child process, where a file that lies about its counts shows in the address space
// a reader takes for it. body's result; 2 when the child took more than 200 MiB beyond what it had
// (it may never take more than 1 GiB), -1 when it crashed or ran beyond `limit`.
inline int WithinMemory(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The peak before body runs is the baseline, as the child starts with the address space of
        // the whole test process. The limit on top of it makes a huge allocation fail instead of
        // straining the machine.
        const unsigned long long before = PeakAddressSpace();
        const rlim_t bytes = static_cast<rlim_t>(before + (1ull << 30));
        const rlimit memory{bytes, bytes};
        if (before == 0 || ::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(125);
        // The result travels as an exit code, so it should stay within 0 to 255 and avoid 2 and
        // 125, which have meanings of their own here. Anything else body changes in memory,
        // including recorded test failures, is lost with the child.
        const int result = body();
        ::_exit(PeakAddressSpace() > before + (200ull << 20) ? 2 : result);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// The samples as the chart program writes "Clip3D.vtk".
inline void WriteClip(const fs::path& path, const std::vector<Sample>& samples)
{
    std::ofstream out(path, std::ios::binary);
    out << "# vtk DataFile Version 2.0\nMarivo Output\nASCII\nDATASET POLYDATA\n";
    char line[96];
    // The count is padded to ten places, so 775 samples are written with seven more spaces before
    // the number.
    std::snprintf(line, sizeof line, "POINTS %10zu double\n", samples.size());
    out << line;
    for (const Sample& s : samples) {
        std::snprintf(line, sizeof line, "%ld %ld %.1f\n", static_cast<long>(s.x), static_cast<long>(s.y), s.z);
        out << line;
    }
}

// The generator's files for a bowl seabed over the record's area, made in the folder, and the
// record sent.
inline void GenerateRelief(ReliefLink& link, const fs::path& folder, const TShared3DRecord& record)
{
    // The samples must be on disk before the generator runs. It runs inside the test process here,
    // not as the M3DGen program. A failed ASSERT leaves only this helper, so the caller carries on
    // with the failure recorded.
    WriteClip(folder / "Clip3D.vtk", BowlSamples(record.AreaWidth, record.AreaHeight, 31, 25));
    link.Record = record;
    ASSERT_TRUE(link.WriteSharedRecord(124));
    ReliefGenerator generator(link, folder, MARIVO_RUN_DIR);
    ASSERT_TRUE(generator.LoadColorTable());
    generator.ReadParameters(96);
    ASSERT_TRUE(generator.RunFull());
}

// A legacy VTK polydata file read without VTK: points, cells and point arrays, text or binary.
struct LegacyPolyData {
    std::vector<std::array<double, 3>> points;
    std::map<std::string, std::vector<std::vector<int64_t>>> cells;  // "LINES" -> cells
    std::map<std::string, std::vector<double>> pointArrays;          // name -> values
    // Empty when the file was read to its end; otherwise the first problem met, with the other
    // members holding what was read up to then.
    std::string error;
};

inline LegacyPolyData ReadLegacyPolyData(const fs::path& path)
{
    LegacyPolyData out;
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The read position is shared by the two lambdas: line() moves it past one line of text,
    // values() past one array. Each must leave it at the start of the next header.
    size_t at = 0;
    auto line = [&]() {
        const size_t end = data.find('\n', at);
        std::string l = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A last line without a newline puts the position at the end of the data, which ends the
        // loops below.
        at = end == std::string::npos ? data.size() : end + 1;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
    };
    bool binary = false;
    auto size = [](const std::string& type) -> size_t {
        if (type == "float" || type == "int" || type == "vtktypeint32") return 4;
        if (type == "double" || type == "vtktypeint64" || type == "long" || type == "vtkIdType") return 8;
        // A size of 0 marks an unknown type; values() turns it into an error, for text files too.
        return 0;
    };
    auto values = [&](size_t n, const std::string& type) {
        std::vector<double> v(n);
        const size_t width = size(type);
        if (width == 0) {
            out.error = "unknown type " + type;
            return v;
        }
        if (!binary) {
            std::istringstream text(data.substr(at));
            for (double& x : v) text >> x;
            // tellg gives -1 when reading the last number ran into the end of the text; the
            // position then goes to the end of the data.
            at += static_cast<size_t>(text.tellg() == -1 ? data.size() - at : static_cast<size_t>(text.tellg()));
            if (at < data.size() && data[at] == '\n') ++at;
            return v;
        }
        if (at + n * width > data.size()) {
            out.error = "file ends inside an array";
            return v;
        }
        for (size_t i = 0; i < n; ++i) {
            uint64_t bits = 0;
            // Legacy binary arrays are big-endian, so the first byte ends up highest: 00 00 01 02
            // gives 258.
            for (size_t b = 0; b < width; ++b) bits = (bits << 8) | static_cast<uint8_t>(data[at + i * width + b]);
            if (type == "float") {
                float f;
                const auto u = static_cast<uint32_t>(bits);
                std::memcpy(&f, &u, 4);
                v[i] = f;
            } else if (type == "double") {
                std::memcpy(&v[i], &bits, 8);
            } else if (width == 4) {
                // Going through the signed 32-bit type keeps negative values: ff ff ff ff becomes
                // -1, not 4294967295.
                v[i] = static_cast<int32_t>(static_cast<uint32_t>(bits));
            } else {
                v[i] = static_cast<double>(static_cast<int64_t>(bits));
            }
        }
        at += n * width;
        if (at < data.size() && data[at] == '\n') ++at;
        return v;
    };
    if (line().rfind("# vtk DataFile", 0) != 0) {
        out.error = "not a legacy VTK file";
        return out;
    }
    line();
    binary = line() == "BINARY";
    size_t pointCount = 0;
    // Keywords without a branch, such as DATASET, are passed over as single lines. The first error
    // ends the loop.
    while (at < data.size() && out.error.empty()) {
        std::istringstream words(line());
        std::string key;
        if (!(words >> key)) continue;
        if (key == "POINTS") {
            std::string type;
            words >> pointCount >> type;
            const auto v = values(pointCount * 3, type);
            for (size_t i = 0; i + 2 < v.size(); i += 3) out.points.push_back({v[i], v[i + 1], v[i + 2]});
        } else if (key == "VERTS" || key == "LINES" || key == "POLYS" || key == "TRIANGLE_STRIPS") {
            size_t a = 0, b = 0;
            words >> a >> b;
            auto& cells = out.cells[key];
            // The next line is only looked at. If it is not an OFFSETS header it already belongs
            // to the cell data, and the position goes back to the mark.
            const size_t mark = at;
            std::istringstream next(line());
            std::string offsetsKey, type;
            next >> offsetsKey >> type;
            if (offsetsKey == "OFFSETS") {  // file version 5: offsets, then connectivity
                const auto offsets = values(a, type);
                std::istringstream c(line());
                std::string connectivityKey, ctype;
                c >> connectivityKey >> ctype;
                const auto ids = values(b, ctype);
                // Cell i holds the ids from offsets[i] up to, but not including, offsets[i + 1]:
                // offsets 0 3 7 give one cell of three ids and one of four.
                for (size_t i = 0; i + 1 < offsets.size(); ++i) {
                    std::vector<int64_t> cell;
                    for (auto k = static_cast<size_t>(offsets[i]); k < static_cast<size_t>(offsets[i + 1]) && k < ids.size(); ++k)
                        cell.push_back(static_cast<int64_t>(ids[k]));
                    cells.push_back(cell);
                }
            } else {
                at = mark;
                const auto v = values(b, "int");
                // In the older layout each cell starts with its own count: 3 0 1 2 2 5 6 gives the
                // cells (0, 1, 2) and (5, 6). The step of n + 1 passes over the count as well.
                for (size_t i = 0; i < v.size();) {
                    const auto n = static_cast<size_t>(v[i]);
                    std::vector<int64_t> cell;
                    for (size_t k = 1; k <= n && i + k < v.size(); ++k) cell.push_back(static_cast<int64_t>(v[i + k]));
                    cells.push_back(cell);
                    i += n + 1;
                }
            }
        } else if (key == "POINT_DATA" || key == "CELL_DATA") {
            // The count applies to the arrays that follow, so after CELL_DATA they are read with
            // one tuple per cell, into the same map as the point arrays.
            words >> pointCount;
        } else if (key == "SCALARS") {
            std::string name, type;
            size_t components = 1;
            words >> name >> type;
            // The component count is optional in this header; one is taken when it is absent.
            if (!(words >> components)) components = 1;
            line();  // LOOKUP_TABLE
            out.pointArrays[name] = values(pointCount * components, type);
        } else if (key == "NORMALS") {
            std::string name, type;
            words >> name >> type;
            out.pointArrays[name] = values(pointCount * 3, type);
        } else if (key == "FIELD") {
            std::string name;
            size_t arrays = 0;
            words >> name >> arrays;
            for (size_t i = 0; i < arrays && out.error.empty(); ++i) {
                std::istringstream a(line());
                std::string arrayName, type;
                size_t components = 0, tuples = 0;
                // Field arrays carry their own tuple count, so pointCount plays no part here.
                a >> arrayName >> components >> tuples >> type;
                out.pointArrays[arrayName] = values(components * tuples, type);
            }
        } else if (key == "METADATA") {
            // The block ends at a blank line. The body is empty because the call in the condition
            // moves the position.
            while (at < data.size() && !line().empty()) {
            }
        }
    }
    return out;
}

// The shared link of one test, with its own name and lock folder for the programs it starts.
class TestLink {
public:
    TestLink()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = "/marivo-relief-" + std::to_string(::getpid()) + "-" + (info ? info->name() : "x");
        // The process id stands before the test's name, so the cut shortens only the latter.
        if (name_.size() > 200) name_.resize(200);
        ::setenv("MARIVO_SHLINK_NAME", name_.c_str(), 1);
        lockDir_ = fs::temp_directory_path() / ("marivo-relief-locks-" + std::to_string(::getpid()));
        fs::create_directories(lockDir_);
        fs::permissions(lockDir_, fs::perms::owner_all);
        ::setenv("MARIVO_LOCK_DIR", lockDir_.c_str(), 1);
        // Both pointers stay null when the link cannot be opened, so a test has to check before
        // using Put or Get. Programs started from here on inherit the two variables set above.
        shlink = ShLink::Open();
        if (shlink) link = std::make_unique<ReliefLink>(*shlink);
    }
    ~TestLink()
    {
        // The link was built on *shlink, so it has to go first.
        link.reset();
        shlink.reset();
        ShLink::Unlink();
        std::error_code ec;
        fs::remove_all(lockDir_, ec);
    }
    void Put(const TShared3DRecord& r)
    {
        const auto bytes = EncodeShared3DRecord(r);
        shlink->_tPutRec(bytes.data(), 124);
    }
    TShared3DRecord Get()
    {
        Shared3DRecordBytes bytes{};
        shlink->_tGetRec(bytes.data(), 124);
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    }
    std::unique_ptr<ShLink> shlink;
    std::unique_ptr<ReliefLink> link;

private:
    std::string name_;
    fs::path lockDir_;
};

// A relief program from the run folder, started in a work folder; stderr kept in a file there.
class Program {
public:
    Program(const std::string& name, const fs::path& folder, const std::vector<std::string>& unset = {})
    {
        const fs::path exe = fs::path(MARIVO_RUN_DIR) / name;
        const fs::path err = folder / (name + ".stderr");
        pid_ = ::fork();
        if (pid_ == 0) {
            // A failed chdir or exec shows up in Wait as exit code 126 or 127. The variables are
            // unset after the fork, so the test's own environment keeps them.
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::freopen(err.c_str(), "w", stderr);
            for (const auto& v : unset) ::unsetenv(v.c_str());
            ::execl(exe.c_str(), name.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        errFile_ = err;
    }
    ~Program()
    {
        // Once reaped, the process id may belong to another process, so it must not be signalled
        // again.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code; -1 when it still runs after the wait; 1000 + the signal that ended it.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                // A program ended by SIGKILL gives 1009, which cannot be mistaken for an exit code
                // of 0 to 255. The process is reaped here, so a later call finds no child and
                // returns -1 after its limit.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= until) return -1;
            std::this_thread::sleep_for(10ms);
        }
    }
    void Kill()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    pid_t Pid() const { return pid_; }
    std::string Stderr() const
    {
        std::ifstream in(errFile_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    fs::path errFile_;
};

// Polls until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds passes even with a limit
    // of zero, and it is tested once more after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The record of a relief area as the chart program sends it.
inline TShared3DRecord AreaRecord(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight)
{
    TShared3DRecord r;
    r.PictureWidth = pictureWidth;
    r.PictureHeight = pictureHeight;
    // GenerateRelief spreads its bowl over this width and height, so the record and the samples
    // describe the same area.
    r.AreaWidth = areaWidth;
    r.AreaHeight = areaHeight;
    r.OwnShipX = r.OwnShipY = r.VectorEndX = r.VectorEndY = -1;
    r.VerticalScale = 750;     // exaggeration 5
    r.ContourInterval = 500;   // 5 m
    r.ColourScheme = 1;
    r.ContourColour = 0;
    r.PictureKind = 0;
    r.ViewerFlags = 0x40 | 0x80;
    r.ChartMark = 1;
    r.GeneratorResident = 1;
    r.ViewerWidth = 640;
    r.ViewerHeight = 480;
    r.ViewerLeft = 20;
    r.ViewerTop = 30;
    return r;
}

}  // namespace relief_test
