/*
 * Saves the screen as a JPEG, names and checks such files, and runs the key that asks for one. The
 * key has two paths to the same callback: a Qt shortcut while the program has the focus, and an
 * X11 grab on the root window for the rest of the desktop. The grab counts only when all its
 * modifier sets were obtained; the event filter is installed after that, and the destructor gives
 * both back.
 */
#include "core/ui/Screenshots.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <system_error>

#include "core/StartupState.h"
#include "platform/os/PartFiles.h"

#ifdef MARIVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace fs = std::filesystem;

bool SaveScreenshot(const std::string& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // A slash in the name could lead out of the screens folder, so such a name is refused before
    // anything is grabbed.
    if (!screen || name.empty() || name.find('/') != std::string::npos) return false;
    // Window 0 is the root window: everything on the screen.
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull()) return false;
    const fs::path file = ScreensFolder / (name + ".jpg");
    // The picture is written to a part file first, so an existing screenshot of this name is not
    // overwritten by a failed write.
    const fs::path part = CreatePartFile(file);
    if (part.empty()) return false;
    QImageWriter writer(QString::fromStdString(part.string()), "jpg");
    // The write finishes before PlacePartFile is called, which gets its success as the last
    // argument.
    return PlacePartFile(part, file, writer.write(shot.toImage()));
}

std::string ScreenshotName(const std::tm& t)
{
    char name[32];
    // tm_year counts from 1900 and may be negative: 124 (2024) gives 24, and -1 (1899) gives 99
    // through the added 100. tm_mon counts from 0, hence the + 1.
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d%02d", ((t.tm_year % 100) + 100) % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

bool IsScreenshotFile(const fs::path& file)
{
    std::error_code ec;
    // symlink_status looks at the link itself, where status would follow it and report the target
    // as a regular file.
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return false;
    const std::string ext = file.extension().string();
    if (strcasecmp(ext.c_str(), ".jpg") != 0 && strcasecmp(ext.c_str(), ".jpeg") != 0) return false;
    // Both folders are resolved before they are compared, so a path with ".." or a linked folder
    // still matches when it leads to the same place.
    const fs::path folder = fs::weakly_canonical(ScreensFolder, ec);
    if (ec) return false;
    return fs::weakly_canonical(file.parent_path(), ec) == folder && !ec;
}

// --- the key ------------------------------------------------------------------------------------

namespace {

constexpr unsigned kKeysymPrint = 0xFF61;
#ifdef MARIVO_HAVE_XCB
// Ctrl, with or without Caps Lock and Num Lock.
constexpr uint16_t kModifierSets[] = {XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t* X11Connection()
{
    // Null when there is no application object or Qt does not run on X11; the callers then leave
    // the grab alone.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The keycode the keyboard map gives the keysym; 0 when none.
xcb_keycode_t KeycodeOf(xcb_connection_t* c, unsigned keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode, last = setup->max_keycode;
    // The request takes a count, not a last code, so both ends are included by the + 1.
    auto cookie = xcb_get_keyboard_mapping(c, first, static_cast<uint8_t>(last - first + 1));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
    if (!reply) return 0;
    xcb_keycode_t found = 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
    // The map is one flat table with perCode keysyms for each keycode, so i / perCode is the row.
    // With first 8 and perCode 7, entry 700 belongs to keycode 108. The perCode test also keeps
    // the division from being reached with zero.
    for (int i = 0; i < count && perCode > 0 && !found; ++i)
        if (syms[i] == keysym) found = static_cast<xcb_keycode_t>(first + i / perCode);
    // xcb allocates replies with malloc and leaves them to the caller; syms points into this one,
    // so it goes last.
    free(reply);
    return found;
}
#endif

}  // namespace

TScreenshotKey::TScreenshotKey(QWidget* window, std::function<void()> pressed) : QObject(window), pressed_(std::move(pressed))
{
    // The shortcut is a child of the window, as this object is, so Qt deletes it with the window.
    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Print), window);
    // Without this context the shortcut would react only while its own window is active, not in
    // the program's other windows.
    shortcut_->setContext(Qt::ApplicationShortcut);
    connect(shortcut_, &QShortcut::activated, this, [this] {
        if (pressed_) pressed_();
    });
    GrabOnX11();
}

TScreenshotKey::~TScreenshotKey() { ReleaseX11(); }

void TScreenshotKey::GrabOnX11()
{
#ifdef MARIVO_HAVE_XCB
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    keycode_ = KeycodeOf(c, kKeysymPrint);
    // root_ is still 0 here, which tells ReleaseX11 that there is nothing to ungrab.
    if (!screen || keycode_ == 0) return;
    root_ = screen->root;
    bool all = true;
    for (uint16_t modifiers : kModifierSets) {
        // X matches the modifiers of a grab exactly, so each lock key combination needs a grab of
        // its own. The checked form lets the next line wait for the answer to this one request.
        auto cookie = xcb_grab_key_checked(c, 1, root_, modifiers, static_cast<xcb_keycode_t>(keycode_),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            free(error);  // another program holds the key: the program's own shortcut remains
            all = false;
        }
    }
    grabbed_ = all;
    if (!grabbed_) {
        // A partial grab would work or fail depending on Caps Lock and Num Lock, so the sets
        // already obtained are given back.
        ReleaseX11();
        return;
    }
    qGuiApp->installNativeEventFilter(this);
#endif
}

void TScreenshotKey::ReleaseX11()
{
#ifdef MARIVO_HAVE_XCB
    // Also reached when no filter was installed; Qt ignores the removal then.
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    xcb_connection_t* c = X11Connection();
    if (!c || keycode_ == 0 || root_ == 0) return;
    for (uint16_t modifiers : kModifierSets) xcb_ungrab_key(c, static_cast<xcb_keycode_t>(keycode_), root_, modifiers);
    // Ungrab requests wait in the connection's buffer, and no reply is read here that would send
    // them.
    xcb_flush(c);
    // A zero root_ makes a second call, such as the destructor's after a failed grab, stop before
    // the ungrab.
    root_ = 0;
    grabbed_ = false;
#endif
}

bool TScreenshotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef MARIVO_HAVE_XCB
    if (!grabbed_ || eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Reported to the root window: the key was pressed while another program had the focus. In
    // our own windows the application shortcut sees it.
    if (key->detail != keycode_ || key->event != root_ || !(key->state & XCB_MOD_MASK_CONTROL)) return false;
    if (pressed_) pressed_();
    // True ends the handling here, so Qt does not process the key press as well.
    return true;
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}
