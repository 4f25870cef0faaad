// What the window tests share: one application object, a fresh program folder, and the main window
// with its exit dialog as the program entry creates them.
#pragma once

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/StartupState.h"
#include "core/ui/OffDlg.h"
#include "core/ui/Unit1.h"

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "marivo-ui-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class TempProgramFolder {
public:
    TempProgramFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "marivo-ui-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempProgramFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
    }

private:
    std::filesystem::path path_;
};

// The main window and the exit dialog on a 1280 x 1024 screen, with the program folder a fresh
// temporary folder.
struct MainWindowFixture {
    MainWindowFixture()
    {
        TestApplication();
        ProgramFolder = folder.Path();
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        offDlg = std::make_unique<TOffDlg>();
        OffDlg = offDlg.get();
        form->show();
        form->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    }
    ~MainWindowFixture()
    {
        OffDlg = nullptr;
        offDlg.reset();
        form.reset();
    }

    // Runs the event loop until the program ends it or `limitMs` passes; returns exec's result
    // (-1 after the time limit).
    static int RunEventLoop(int limitMs)
    {
        QTimer::singleShot(limitMs, [] { QCoreApplication::exit(-1); });
        return QCoreApplication::exec();
    }

    TempProgramFolder folder;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TOffDlg> offDlg;
};
