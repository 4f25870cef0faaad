// The exit dialog: Exit, Cancel, Shut down, and closing the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/PowerOff.h"
#include "core/ui/QtMessageBox.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

class ExitDialog : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        ChartReady = 1;
        ReliefLinkEnabled = 0;
        PlaceNameLinkEnabled = 0;
        SetPowerOffFunction([this] {
            ++powerOffs;
            return true;
        });
    }
    void TearDown() override { SetPowerOffFunction(nullptr); }

    fs::path Image() const { return folder.Path() / "dta.res"; }
    static constexpr int kStillRunning = 7;
    // Runs `action` from the event loop; when the program has not ended 1.5 s after the action
    // returned, the loop ends with kStillRunning. That wait starts only once the action is done, so
    // a slow machine (or a question box still up) never lets it run into the limit of the loop.
    int RunFromLoop(std::function<void()> action)
    {
        QObject loop;  // the timers go with this loop, not into a later test's
        QTimer::singleShot(0, &loop, [&loop, action] {
            action();
            QTimer::singleShot(1500, &loop, [] { QCoreApplication::exit(kStillRunning); });
        });
        return RunEventLoop(120000);
    }

    int powerOffs = 0;
};

}  // namespace

TEST_F(ExitDialog, ExitSavesTheSettingsAndEndsTheProgram)
{
    offDlg->Open();
    EXPECT_EQ(RunFromLoop([this] { offDlg->ExitBtn->click(); }), 0);
    EXPECT_EQ(fs::file_size(Image()), kSetupImageSize);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_FALSE(offDlg->isVisible());
    EXPECT_EQ(powerOffs, 0);
}

TEST_F(ExitDialog, ExitGivesBackTheColoursFoundAtStart)
{
    const QPalette start = QApplication::palette();
    form->RecolourToolImages(4);  // the darkest night colours
    ASSERT_NE(QApplication::palette().color(QPalette::Window), start.color(QPalette::Window));
    form->ExitProgram();  // what Exit runs
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), start.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), start.color(QPalette::WindowText));
}

TEST_F(ExitDialog, CancelOnlyHidesTheDialog)
{
    offDlg->Open();
    EXPECT_TRUE(offDlg->isVisible());
    EXPECT_EQ(RunFromLoop([this] { offDlg->CancelBtn->click(); }), kStillRunning);
    EXPECT_FALSE(offDlg->isVisible());
    EXPECT_FALSE(fs::exists(Image()));
    EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(ExitDialog, ShutDownAsksAndNoChangesNothing)
{
    MessageBoxRecorder recorder;
    recorder.answers = {IDNO};
    offDlg->Open();
    EXPECT_EQ(RunFromLoop([this] { offDlg->OffBtn->click(); }), kStillRunning);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Do you really want to switch off Marivo computer ?");
    EXPECT_EQ(recorder.boxes[0].caption, "Marivo");
    EXPECT_EQ(recorder.boxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_FALSE(offDlg->isVisible());
    EXPECT_EQ(powerOffs, 0);
    EXPECT_FALSE(fs::exists(Image()));
    EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(ExitDialog, EnterOnTheShutDownQuestionAnswersNo)
{
    InstallQtMessageBoxPresenter();
    QString shownDefault;
    // Presses Enter in the question once it is up.
    std::function<void()> pressEnter = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, pressEnter);
            return;
        }
        if (box->defaultButton()) shownDefault = box->defaultButton()->text();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
    };
    offDlg->Open();
    EXPECT_EQ(RunFromLoop([&] {
                  QTimer::singleShot(20, pressEnter);
                  offDlg->OffBtn->click();
              }),
              kStillRunning);
    SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(shownDefault.remove('&'), "No");
    EXPECT_EQ(powerOffs, 0);
    EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(ExitDialog, ShutDownAnsweredYesSavesEndsTheLinksAndPowersOff)
{
    MessageBoxRecorder recorder;
    recorder.answers = {IDYES};
    ReliefLinkEnabled = 1;  // no relief program runs; the link is switched off all the same
    EXPECT_EQ(RunFromLoop([this] { offDlg->OffBtn->click(); }), 0);
    EXPECT_EQ(powerOffs, 1);
    EXPECT_EQ(fs::file_size(Image()), kSetupImageSize);
    EXPECT_EQ(ReliefLinkEnabled, 0);
    EXPECT_FALSE(form->Timer2->isActive());
}

TEST_F(ExitDialog, ClosingTheMainWindowOpensTheDialog)
{
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(offDlg->isVisible());
}

TEST_F(ExitDialog, ExitButtonOfTheToolBarOpensTheDialog)
{
    form->ToolBar1->show();
    form->ExitBtn->click();
    EXPECT_TRUE(offDlg->isVisible());
}
