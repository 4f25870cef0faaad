// Screenshots: the whole screen as a JPEG file in the screens folder, the key that takes one
// (Ctrl+Print, grabbed from the whole X desktop where it can be, and always inside the program),
// and the check that lets the screenshot browser open only the screens folder's pictures.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

class QShortcut;
class QWidget;

// Writes the whole screen as ScreensFolder/<name>.jpg (replacing a file of that name). False when
// the screen could not be grabbed or the file not written; nothing is left half written.
bool SaveScreenshot(const std::string& name);

// The name of a screenshot taken at a local time: year (two digits), month, day, hour, minute and
// second, two digits each.
std::string ScreenshotName(const std::tm& local);

// An ordinary .jpg or .jpeg file (letter case aside) directly in the screens folder; links and
// other files are refused.
bool IsScreenshotFile(const std::filesystem::path& file);

// The screenshot key. The X11 grab of the whole desktop is taken when the program runs on X and
// no other program holds the key; the application shortcut works in every case.
class TScreenshotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    TScreenshotKey(QWidget* window, std::function<void()> pressed);
    ~TScreenshotKey() override;
    bool GlobalGrab() const { return grabbed_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void GrabOnX11();
    void ReleaseX11();
    std::function<void()> pressed_;
    QShortcut* shortcut_ = nullptr;
    bool grabbed_ = false;
    unsigned keycode_ = 0;
    unsigned root_ = 0;
};
