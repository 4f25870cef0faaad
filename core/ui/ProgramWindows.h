// The windows the chart program makes at its start: the main window and the dialogs made with it,
// in the order the program makes them. The program entry and the tests that need the window
// exactly as the program has it build it here, so nothing the window needs is left to a test.
#pragma once

#include <memory>

class TForm1;
class TOffDlg;
class TArpaDlg;
class TSetupPort;
class TSetupSensor;
class TSimDlg;
class TPositionDlg;

class TProgramWindows {
public:
    // Installs the weather hooks (the weather manager is made with the chart engine the main window
    // makes), then makes the main window and the dialogs; each is stored in its global.
    TProgramWindows();
    // The dialogs go in the reverse order, the main window last; the globals of the dialogs go with
    // them, also of those the main window made when the user first asked for them.
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    // Shows the main window with the splash above it and runs its first tick (the start-up) as
    // soon as the message loop runs, not a housekeeping interval later. An exception in the
    // start-up ends the message loop and is kept for RethrowStartFailure.
    void Start();
    // Throws what ended the start-up, if anything did.
    void RethrowStartFailure() const;

    TForm1& Form() const { return *form_; }

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TOffDlg> offDlg_;
    std::unique_ptr<TArpaDlg> arpaDlg_;
    std::unique_ptr<TSetupPort> setupPort_;
    std::unique_ptr<TSetupSensor> setupSensor_;
    std::unique_ptr<TSimDlg> simDlg_;
    std::unique_ptr<TPositionDlg> positionDlg_;
};
