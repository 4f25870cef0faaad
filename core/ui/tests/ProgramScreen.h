// What the tests of the program's picture share: an X server of the test's own (Xvfb) with its
// screen's picture and pointer clicks, a loopback TCP source the program connects to as to a ship's
// NMEA multiplexer, and the screen pixel where the program's chart shows a map point.
#pragma once

#include <QImage>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartScale.h"
#include "chart/MapView.h"
#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/chartengine/Projection.h"

extern char** environ;

// Xvfb on a display number it picks itself (-displayfd), one screen of width x height x 24.
class PrivateDisplay {
public:
    PrivateDisplay(int width, int height) : width_(width), height_(height)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The server is told to write to its descriptor 3; a pipe end that is 3 here already would
        // keep its close-on-exec flag through the copy, so it moves first.
        if (ready[1] == 3) {
            const int moved = ::fcntl(ready[1], F_DUPFD_CLOEXEC, 4);
            ::close(ready[1]);
            ready[1] = moved;
        }
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(ready[0]);
            return;
        }
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd p{ready[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && ::poll(&p, 1, 200) >= 0) {
            char c;
            if (p.revents == 0) continue;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(ready[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~PrivateDisplay()
    {
        if (connection_) xcb_disconnect(connection_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ready() const { return root_ != 0; }
    const std::string& Name() const { return name_; }  // ":N", for DISPLAY

    // The whole screen as it is now.
    QImage Grab() const
    {
        if (!Ready()) return {};
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, static_cast<uint16_t>(width_),
                          static_cast<uint16_t>(height_), ~0u),
            nullptr);
        if (!reply) return {};
        // Depth 24 comes as 32 bits a pixel, blue first: the layout of QImage::Format_RGB32.
        QImage image;
        if (xcb_get_image_data_length(reply) == width_ * height_ * 4)
            image = QImage(xcb_get_image_data(reply), width_, height_, width_ * 4, QImage::Format_RGB32).copy();
        std::free(reply);
        return image;
    }

    // A left click at a screen pixel, as the X server's test extension gives it.
    void Click(int x, int y) const
    {
        if (!Ready()) return;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    // The pointer moved to a screen pixel, as the mouse moves it.
    void MovePointer(int x, int y) const
    {
        if (!Ready()) return;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        Sync();
    }

    // A key pressed and released where the pointer is: the key that types `keysym` (a Latin-1
    // character's code) in the server's keyboard map.
    bool PressKey(uint32_t keysym) const
    {
        if (!Ready()) return false;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        if (!map) return false;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        int code = 0;
        for (int k = 0; k < count && code == 0; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym) code = setup->min_keycode + k;
        std::free(map);
        if (code == 0) return false;
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, static_cast<uint8_t>(code), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, static_cast<uint8_t>(code), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
        return true;
    }

private:
    void Sync() const { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    int width_, height_;
    pid_t pid_ = -1;
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// A TCP source on 127.0.0.1 (a port of the system's choice) for one client. The text Repeat makes
// goes out every `period`, made anew each time, as a receiver sends its fix; Send adds text at once.
class FeedServer {
public:
    explicit FeedServer(std::chrono::milliseconds period = std::chrono::milliseconds(500)) : period_(period)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        worker_ = std::thread([this] { Run(); });
    }
    ~FeedServer()
    {
        stop_ = true;
        if (worker_.joinable()) worker_.join();
        if (client_ >= 0) ::close(client_);
        if (listener_ >= 0) ::close(listener_);
    }
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    int Port() const { return port_; }
    bool Connected() const { return connected_; }
    bool WaitConnected(std::chrono::seconds limit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!connected_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return connected_;
    }
    void Repeat(std::function<std::string()> make)
    {
        std::lock_guard lock(mutex_);
        repeated_ = std::move(make);
        due_ = std::chrono::steady_clock::now();
    }
    void Send(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        pending_ += text;
    }

private:
    void Run()
    {
        while (!stop_) {
            if (client_ < 0) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 50) == 1) {
                    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                    connected_ = client_ >= 0;
                }
                continue;
            }
            std::string out;
            {
                std::lock_guard lock(mutex_);
                out.swap(pending_);
                if (repeated_ && std::chrono::steady_clock::now() >= due_) {
                    out += repeated_();
                    due_ = std::chrono::steady_clock::now() + period_;
                }
            }
            if (!out.empty() && ::send(client_, out.data(), out.size(), MSG_NOSIGNAL) < 0) {
                ::close(client_);
                client_ = -1;
                connected_ = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::chrono::milliseconds period_;
    int listener_ = -1, client_ = -1, port_ = 0;
    std::atomic<bool> stop_{false}, connected_{false};
    std::mutex mutex_;
    std::function<std::string()> repeated_;
    std::string pending_;
    std::chrono::steady_clock::time_point due_{};
    std::thread worker_;
};

// The chart of the main window filling a screen of `screenWidth` x `screenHeight`: it lies below the
// tool bar (30 pixels) and left of the side panel (160 pixels), north up. ChartPixel is where
// GeoToScreen puts a map point when the chart is centred on `centre` at the scale ladder's
// `ladderScale`: the program's own projection, calibrated the way the program calibrates it.
struct TChartOnScreen {
    int screenWidth = 1280, screenHeight = 1024;
    static constexpr int kToolBarHeight = 30, kSidePanelWidth = 160;

    int Width() const { return screenWidth - kSidePanelWidth; }
    int Height() const { return screenHeight - kToolBarHeight; }
    // The screen pixel of the chart's centre.
    QPoint Centre() const { return {Width() >> 1, kToolBarHeight + (Height() >> 1)}; }

    QPoint ChartPixel(GeoPoint centre, int32_t ladderScale, GeoPoint point) const
    {
        const int keptWidth = ScreenWidth, keptHeight = ScreenHeight;
        const int16_t keptMonitor = SetupImage.Params.MonitorSize;
        ScreenWidth = screenWidth;
        ScreenHeight = screenHeight;
        SetupImage.Params.MonitorSize = DesignedSetupImage().Params.MonitorSize;
        MapView calibration;
        CalibrateChartView(calibration);
        ScreenWidth = keptWidth;
        ScreenHeight = keptHeight;
        SetupImage.Params.MonitorSize = keptMonitor;

        const TShownScale shown = ShownScaleOf(ladderScale);
        ProjectionParams params;
        params.scale = shown.scale;
        params.centreLon = centre.x;
        params.centreLat = centre.y;
        params.pixelsPerMetreX = params.pixelsPerMetreY =
            static_cast<int32_t>(calibration.PixelsPerMetre[0] / shown.magnification);
        GeoProjection projection;
        projection.SetParams(params);
        ProjPoint p;
        projection.MapToProjection(1, &point, &p);
        const QPoint c = Centre();
        return {c.x() + p.x, c.y() - p.y};
    }
};

// Pixels within `radius` (a square) of `at` for which `match` holds.
inline int CountPixels(const QImage& image, QPoint at, int radius, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.valid(x, y) && match(image.pixel(x, y))) ++n;
    return n;
}

// The overlays' red (own ship, AIS targets), anti-aliased edges included.
inline bool IsOverlayRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

// Saves a picture beside the test's output (the build folder's "test-pictures") and returns its path.
inline std::string KeepPicture(const QImage& image, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(MARIVO_BINARY_DIR) / "test-pictures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / (name + ".png");
    image.save(QString::fromStdString(file.string()), "PNG");
    return file.string();
}
