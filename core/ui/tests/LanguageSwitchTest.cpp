// Choosing another language in the program as it starts: every text of every window follows, also
// in the dialogs that are made only when the user first opens them, and on the buttons whose caption
// shows a state.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/LanguageMap.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/EveryKeyLanguage.h"
#include "core/ui/tests/ProgramWindowFixture.h"
#include "navinput/ui/ReplayDlg.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/SarDlg.h"
#include "userdata/ui/SymbDlg.h"
#include "userdata/ui/TrackDlg.h"

namespace {

class LanguageSwitch : public ProgramWindowFixture {
protected:
    LanguageSwitch() : ProgramWindowFixture("language-switch") {}

    // The user picks the language in the Tools panel's list.
    void Choose(const char* language)
    {
        QComboBox* list = Form().cmbLanguage;
        const int item = list->findText(language);
        ASSERT_GE(item, 0) << language;
        list->setCurrentIndex(item);
        emit list->activated(item);
    }

    // Every mapped text of the forms that exist, against what its control shows.
    void ExpectEveryTextShown(const std::set<std::string>& absentForms, const std::set<std::string>& absentControls)
    {
        int checked = 0;
        for (const TLngTarget& t : LanguageMap()) {
            if (t.Role == TLngRole::Notice || t.Role == TLngRole::Heading) continue;
            QWidget* owner = std::strcmp(t.Form, "Form1") == 0 ? &Form() : FindForm(t.Form);
            if (absentForms.count(t.Form)) {
                EXPECT_EQ(owner, nullptr) << t.Form << " is made after all: check its texts too";
                continue;
            }
            ASSERT_NE(owner, nullptr) << t.Form;
            QWidget* control = t.Control ? owner->findChild<QWidget*>(t.Control) : owner;
            if (t.Control && absentControls.count(std::string(t.Form) + "." + t.Control)) {
                EXPECT_EQ(control, nullptr) << t.Form << "." << t.Control << " is made after all: check its text too";
                continue;
            }
            ASSERT_NE(control, nullptr) << t.Form << "." << t.Control;
            EXPECT_EQ(Shown(control, t).toStdString(), TextOf(t))
                << "[" << t.Section << "] " << t.Key << " -> " << t.Form << "." << (t.Control ? t.Control : "caption");
            ++checked;
        }
        EXPECT_GT(checked, 500);
    }
};

}  // namespace

TEST_F(LanguageSwitch, DialogsOpenedAfterTheChoiceShowTheChosenLanguage)
{
    folder.Write("zz.lng", FileWithEveryKey());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Choose("zz"));
    // The dialogs the user opens only now, from the tool bars and the chart.
    ShowTrackDialog();
    ShowSymbolDialog();
    ShowQueryDialog();
    ShowSarDialog();
    // The waypoint dialog is not part of this program.
    ExpectEveryTextShown({"WpDlg"}, {});
    // One word names the chart's text size and the box that shows the tracks' names, and one heads
    // the track marks and shows the contours.
    EXPECT_EQ(TrackDlg->ckShowName->text().toStdString(), "Labels#19");
    const QWidget* heading = TrackDlg->findChild<QWidget*>("txShow");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(CaptionOf(heading).toStdString(), "Labels#35");
}

TEST_F(LanguageSwitch, RecordToggleCaptionsFollowTheChosenLanguage)
{
    folder.Write("zz.lng", FileWithEveryKey());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Choose("zz"));
    EXPECT_EQ(Form().btnTrack->text().toStdString(), "AuxText#15") << "the track button, not recording";
    ASSERT_NE(ReplayDlg, nullptr);
    EXPECT_EQ(ReplayDlg->btnSpd->text().toStdString(), "AuxText#15") << "the replay's play button, not playing";
    ASSERT_NO_FATAL_FAILURE(Choose("english"));
    EXPECT_EQ(Form().btnTrack->text().toStdString(), "Start");
    EXPECT_EQ(ReplayDlg->btnSpd->text().toStdString(), "Start");
}
