// Loading a language file into the main window and its dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/Language.h"
#include "core/LanguageMap.h"
#include "core/NoticeLine.h"
#include "core/SetupImage.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/tests/EveryKeyLanguage.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/os/MessageBox.h"

namespace {

// Writes small language files into the fixture's folder, has the main window load them with
// LoadLanguageList, and compares the outcome in three places: the controls, the NoticeTexts slots
// and the recorded message boxes. Expected texts are either literals or the "section#key" texts of
// a generated file, so a text that lands on the wrong control names the key it came from. The
// stored settings matter too, because the load reads the language index and some combo selections
// from SetupImage.Params. A file has to be written before the load; a box raised by an unusable
// file appears later, from the event loop.
class LanguageLoad : public ::testing::Test, public MainWindowFixture {
protected:
    // SelectedLanguageFile is a global and outlives the fixture, so it is emptied to keep one
    // test's choice out of the next.
    void TearDown() override { SelectedLanguageFile.clear(); }
};

}  // namespace

TEST_F(LanguageLoad, EveryMappedTextReachesItsControl)
{
    // A dialog of another part of the program only needs to exist to take its texts.
    QDialog dbObj;
    dbObj.setObjectName("DbObj");
    auto* retour = new QPushButton("Retour", &dbObj);
    // The loop below finds the button with findChild, which goes by this object name.
    retour->setObjectName("Retour");
    // Registered ahead of the load, because the texts go to the forms that exist at that moment.
    RegisterForm(&dbObj);

    folder.Write("english.lng", FileWithEveryKey());
    form->LoadLanguageList();

    int checked = 0;
    for (const TLngTarget& t : LanguageMap()) {
        // Notices belong to no control. They land in NoticeTexts at the entry's index, so they are
        // compared there and left out of the count.
        if (t.Role == TLngRole::Notice) {
            EXPECT_EQ(NoticeTexts[static_cast<size_t>(t.Index)], TextOf(t)) << "slot " << t.Index;
            continue;
        }
        const char* f = t.Form;
        // The main window comes from the fixture and the dialogs from the form registry.
        QWidget* owner = std::strcmp(f, "Form1") == 0 ? form.get() : FindForm(f);
        // Forms other than these three are passed over. The null check has to follow this line,
        // since a form passed over may have no owner here.
        if (std::strcmp(f, "Form1") != 0 && std::strcmp(f, "OffDlg") != 0 && std::strcmp(f, "DbObj") != 0) continue;
        ASSERT_NE(owner, nullptr) << f;
        // An entry without a control means the form itself, whose caption is then compared.
        QWidget* control = t.Control ? owner->findChild<QWidget*>(t.Control) : owner;
        ASSERT_NE(control, nullptr) << f << "." << t.Control << " is missing";
        // Shown returns an empty text for roles other than Hint, Caption and Item, so an entry of
        // another role on these three forms would fail here.
        EXPECT_EQ(Shown(control, t).toStdString(), TextOf(t)) << "[" << t.Section << "] " << t.Key << " -> " << f << "."
                                                             << (t.Control ? t.Control : "caption");
        ++checked;
    }
    // Keeps the loop from passing merely because it skipped nearly everything.
    EXPECT_GT(checked, 300);
    EXPECT_EQ(dbObj.windowTitle(), "ListDlg#1");
    EXPECT_EQ(retour->text(), "ListDlg#2");

    // Keyboard help: the number keys take the tool buttons' hints just loaded.
    EXPECT_EQ(form->F1Text->item(0)->text(), "1   BtnHint#2");
    // The list begins with key 1, so key 0 sits in the tenth row, index 9.
    EXPECT_EQ(form->F1Text->item(9)->text(), "0   BtnHint#22");
    for (int empty : {10, 23, 28, 39}) EXPECT_EQ(form->F1Text->item(empty)->text(), "") << empty;
    EXPECT_EQ(form->F1Text->count(), 41);
    EXPECT_EQ(LastHintNumber, -1);
}

TEST_F(LanguageLoad, MissingKeysShowAnExclamationMark)
{
    // Two keys are given; the mapped texts checked below as "!" have no key in this file.
    folder.Write("english.lng", "[BtnHint]\r\n1=Exit dialog\r\n[Notice]\r\n1=Bearing\r\n");
    // The slots are global and may hold an older text. Emptied first, slot 16 shows that "!" goes
    // to slots with a mapped key and not to the whole array.
    NoticeTexts[16] = "";
    form->LoadLanguageList();
    EXPECT_EQ(HintOf(form->ExitBtn), "Exit dialog");
    EXPECT_EQ(HintOf(form->ZoomInBtn), "!");
    EXPECT_EQ(CaptionOf(form->TabSetup), "!");
    EXPECT_EQ(ItemTextOf(form->cklChart, 15), "!");
    EXPECT_EQ(CaptionOf(offDlg->ExitBtn), "!");
    EXPECT_EQ(NoticeTexts[0], "Bearing");
    EXPECT_EQ(NoticeTexts[1], "!");
    EXPECT_EQ(NoticeTexts[16], "") << "a slot no key fills";
}

TEST_F(LanguageLoad, AnUnusableLanguageFileKeepsTheTextsShownWithOneMessageNamingIt)
{
    struct Case {
        const char* what;
        const char* file;  // nullptr: no language file at all
        std::string content;
    };
    std::string binary(3000, '\0');
    // A fixed pattern, the same on each run: 7, 138, 13 and so on. As 131 is odd, any 256 bytes in
    // a row take all 256 values, including zero bytes and line breaks.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
    const Case cases[] = {
        {"empty", "english.lng", ""},
        {"random bytes", "english.lng", binary},
        {"sections of something else", "english.lng", "[Fonts]\r\nSize=8\r\n"},
        {"no language file", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Clears away the previous case's file; the last case writes none and would otherwise find
        // it. Removing a file that does not exist is no error.
        std::filesystem::remove(folder.Path() / "english.lng");
        if (c.file) folder.Write(c.file, c.content);
        MessageBoxRecorder recorder;
        form->LoadLanguageList();
        EXPECT_TRUE(recorder.boxes.empty()) << "the box waits until the loading tick is over";
        QCoreApplication::processEvents();
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.what;
        // With no file to name, the message gives the search pattern instead.
        EXPECT_NE(recorder.boxes[0].text.find(c.file ? "english.lng" : "*.lng"), std::string::npos) << c.what;
        EXPECT_EQ(CaptionOf(form->TabChart), "Chart") << c.what;
        // A file that was accepted but lacked this key would have put "!" here, so the old hint
        // shows that nothing was applied.
        EXPECT_NE(HintOf(form->ZoomInBtn), "!") << c.what;
    }

    // Without any file the messages of the program fall back to their numbers.
    MessageBoxRecorder recorder;
    ShowLngMessage("C-Map", 13, 0x30);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Error:13");
}

TEST_F(LanguageLoad, StoredIndexSelectsTheSameFileEveryTimeAndOutsideTheListTheFirst)
{
    // Written first, yet listed second: item 0 is english and item 1 norsk.
    folder.Write("norsk.lng", "[Labels]\r\n2=Oppsett\r\n");
    folder.Write("english.lng", "[Labels]\r\n2=Setup\r\n");
    struct Case {
        int32_t stored;
        int selected;
        const char* caption;
    };
    // With two files the valid indexes are 0 and 1, so 3 and -2 both fall back to 0.
    const Case cases[] = {{1, 1, "Oppsett"}, {0, 0, "Setup"}, {3, 0, "Setup"}, {-2, 0, "Setup"}};
    for (const Case& c : cases) {
        SetupImage.Params.LanguageIndex = c.stored;
        form->LoadLanguageList();
        EXPECT_EQ(form->cmbLanguage->currentIndex(), c.selected) << c.stored;
        // The index actually used is written back: a stored 3 becomes 0 in the settings.
        EXPECT_EQ(SetupImage.Params.LanguageIndex, c.selected) << c.stored;
        EXPECT_EQ(CaptionOf(form->TabSetup), c.caption) << c.stored;
    }
    EXPECT_EQ(form->cmbLanguage->itemText(0), "english");
    EXPECT_EQ(form->cmbLanguage->itemText(1), "norsk");
}

TEST_F(LanguageLoad, BarIsALineBreakOnlyInNoticeTexts)
{
    folder.Write("english.lng",
                 "[Labels]\r\n2=Set|up\r\n[BtnHint]\r\n1=a|b\r\n[Notice]\r\n1=one|two\r\n"
                 "[AuxText]\r\n15=Start||x\r\n[WeatherDlg]\r\n17=Get|status\r\n");
    form->LoadLanguageList();
    EXPECT_EQ(CaptionOf(form->TabSetup), "Set|up");
    EXPECT_EQ(HintOf(form->ExitBtn), "a|b");
    // A bar turns into a line break followed by a space, so two bars in a row leave a line holding
    // one space.
    EXPECT_EQ(NoticeTexts[0], "one\r\n two");
    // Notice slots are also filled from other sections: key 15 of AuxText goes to slot 38, key 17
    // of WeatherDlg to slot 34.
    EXPECT_EQ(NoticeTexts[38], "Start\r\n \r\n x");
    EXPECT_EQ(NoticeTexts[34], "Get\r\n status");
}

TEST_F(LanguageLoad, TextsAreShownAsPlainTextInTheirOwnCharacters)
{
    // The file holds one byte per character in Windows-1252: E6, F8 and E5 must arrive as the
    // three letters spelled in UTF-8 below.
    folder.Write("english.lng",
                 "[Labels]\r\n9=<b>Language</b>\r\n2=Oppsett \xE6\xF8\xE5\r\n[BtnHint]\r\n1=<i>Exit</i> & more\r\n");
    form->LoadLanguageList();
    EXPECT_EQ(form->txLanguage->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->txLanguage->text(), "<b>Language</b>");
    EXPECT_EQ(CaptionOf(form->TabSetup), QString::fromUtf8("Oppsett \xC3\xA6\xC3\xB8\xC3\xA5"));
    EXPECT_EQ(HintOf(form->ExitBtn), "<i>Exit</i> & more");
    // Qt shows a tooltip that looks like markup as rich text, so the tooltip holds the escaped
    // form while HintOf gives back the plain text.
    EXPECT_TRUE(form->ExitBtn->toolTip().contains("&lt;i&gt;")) << form->ExitBtn->toolTip().toStdString();
    EXPECT_FALSE(form->ExitBtn->toolTip().contains("<i>"));
}

TEST_F(LanguageLoad, ComboSelectionsAfterTheItemsAreReplaced)
{
    folder.Write("english.lng", "[ComboList]\r\n3=Dusk\r\n");
    SetupImage.Params.ReliefPalette = 2;
    SetupImage.Params.ReliefDataIndex = 1;
    // The list has six items, 0 to 5, so index 9 must end as no selection (-1) and not as some
    // other colour.
    SetupImage.Params.ContourColour = 9;  // not an item
    form->Daylight->setCurrentIndex(2);
    // Unlike Daylight, which keeps its selection, this list goes back to its first item.
    form->cmbSetup->setCurrentIndex(3);
    form->LoadLanguageList();
    EXPECT_EQ(form->Daylight->currentIndex(), 2);
    EXPECT_EQ(form->Daylight->currentText(), "Dusk");
    EXPECT_EQ(form->cmbSetup->currentIndex(), 0);
    EXPECT_EQ(form->cmb3DPal->currentIndex(), 2);
    EXPECT_EQ(form->cmb3Ddata->currentIndex(), 1);
    EXPECT_EQ(form->cmb3DCont->currentIndex(), -1);
    EXPECT_EQ(form->cmb3DCont->count(), 6) << "a language never adds items";
}

TEST_F(LanguageLoad, FatalMessageStopsTheTimersAndEndsTheProgram)
{
    folder.Write("english.lng", "[C-Map]\r\n4=The chart engine cannot be started.\r\n");
    form->LoadLanguageList();
    form->Timer1->start();
    MessageBoxRecorder recorder;
    // Posted so that it runs inside the event loop below; in Qt, ending a loop that has not
    // started has no effect.
    QTimer::singleShot(0, [] { ShowLngMessage("C-Map", 4, 0x10); });

    EXPECT_EQ(RunEventLoop(5000), 0) << "the program ended";
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(FatalError, 1);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "The chart engine cannot be started.");
    EXPECT_EQ(recorder.boxes[0].caption, "C-Map");
    // The 0x10 passed in (the error icon) plus 0x41000, the Win32 flags for system modal and
    // topmost.
    EXPECT_EQ(recorder.boxes[0].style, 0x41010u);
}
