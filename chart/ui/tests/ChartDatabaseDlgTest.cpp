// The chart database dialog adding cells and updates from a folder, the update dialog's answers
// and messages, and the update message dialog's buttons.
#include "chart/ui/ChartDatabaseDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <set>

#include "chart/tests/TestCells.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/chartengine/tests/TempFolder.h"
#include "platform/chartengine/tools/S57CellWriter.h"
#include "platform/os/MessageBox.h"

namespace {

// Each test starts from a fresh temporary folder: a chart database "Test" under charts holding one
// base cell, AA5TEST1 edition 1 update 0, and an empty source folder that the test fills with the
// files to be offered to a dialog.
class ChartDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        std::filesystem::create_directories(charts / "Test");
        std::filesystem::create_directories(source);
        Write(charts / "Test" / "AA5TEST1.000", TestCell("AA5TEST1", 1, 0));
    }
    // The assertion ends only this helper, not the test that called it. A failure during SetUp
    // still makes GoogleTest skip the test body, but after a failure in a body the test runs on
    // without the file.
    void Write(const std::filesystem::path& file, const CellContent& description)
    {
        std::string error;
        ASSERT_TRUE(WriteS57Cell(file, description, &error)) << error;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value, so after a
    // failed open the caller still gets whatever db holds.
    std::shared_ptr<GeoDatabase> Open()
    {
        std::shared_ptr<GeoDatabase> db;
        EXPECT_EQ(GeoDatabase::Open({charts, "Test"}, "Test", &db), S_OK);
        return db;
    }
    // Must stay declared before the two paths: members are initialised in declaration order and
    // both paths are built from temp.Path().
    TempFolder temp;
    std::filesystem::path charts = temp.Path() / "Charts";
    std::filesystem::path source = temp.Path() / "cd";
};

TEST_F(ChartDialogsTest, TheDatabaseDialogAddsACellAndAnUpdateAndRefusesAWrongEdition)
{
    Write(source / "BB5TEST1.000", TestCell("BB5TEST1", 2, 0, 6.0));
    Write(source / "BB5TEST1.001", TestCell("BB5TEST1", 2, 1));
    Write(source / "AA5TEST1.001", TestCell("AA5TEST1", 4, 1));  // for an edition the chart does not have
    TCm93Database dialog;
    dialog.DBPanelAx1->SetDatabase({charts, "Test"}, Open());
    ASSERT_EQ(dialog.DBPanelAx1->Cells()->topLevelItemCount(), 1);
    // Three files are offered and one problem comes back. BB5TEST1 arrives as a new cell together
    // with its own update, while the AA5TEST1 update names edition 4 against the installed edition
    // 1.
    const std::vector<std::string> problems = dialog.AddFromFolder(source);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("AA5TEST1.001"), std::string::npos);
    EXPECT_NE(problems[0].find("edition"), std::string::npos);
    // Comparing the whole folder also proves that the refused AA5TEST1.001 was not left behind in
    // the database.
    EXPECT_EQ(Listing(charts / "Test"),
              (std::set<std::string>{".coverage-index", "AA5TEST1.000", "BB5TEST1.000", "BB5TEST1.001"}));
    QTreeWidget* cells = dialog.DBPanelAx1->Cells();
    // Two rows for three installed chart files: an update raises the update number in its cell's
    // row and gets no row of its own.
    ASSERT_EQ(cells->topLevelItemCount(), 2);
    EXPECT_EQ(cells->topLevelItem(1)->text(0), "BB5TEST1");
    EXPECT_EQ(cells->topLevelItem(1)->text(3), "2");  // edition
    EXPECT_EQ(cells->topLevelItem(1)->text(4), "1");  // update
    EXPECT_EQ(dialog.txResult->text(), "2 files added, 1 refused");

    // OK hands the new charts to the chart engine and closes.
    int changed = 0;
    dialog.OnChartsChanged = [&] { ++changed; };
    dialog.show();
    dialog.btnOK->click();
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ChartDialogsTest, TheUpdateMessageDialogCountsItsCloseBoxAsSkip)
{
    TUpdateMsgDlg dialog;
    struct Case {
        const char* what;
        std::function<void()> act;
        int result;
    };
    // The close box follows Stop on the same dialog, so its 2 cannot be a leftover of the previous
    // answer, which was 3.
    const Case cases[] = {
        {"Continue", [&] { dialog.Button1->click(); }, 1},
        {"Skip", [&] { dialog.Button2->click(); }, 2},
        {"Stop", [&] { dialog.Button3->click(); }, 3},
        {"the close box", [&] { dialog.close(); }, 2},
        {"Escape", [&] { dialog.reject(); }, 2},
    };
    for (const Case& c : cases) {
        // Queued before Ask because Ask returns only once the dialog is answered; the zero timer
        // fires when Ask starts handling events.
        QTimer::singleShot(0, &dialog, c.act);
        EXPECT_EQ(dialog.Ask("Update 3 of AA5TEST1"), c.result) << c.what;
        EXPECT_EQ(dialog.txInfo->text(), "Update 3 of AA5TEST1");
    }
}

// Update 2 is missing between the offered 1 and 3. Update 1 goes in, the gap is asked about once,
// and the answer 3 stops the run before update 3 is copied.
TEST_F(ChartDialogsTest, TheUpdateDialogAsksAtAGapAndReportsWhatHappened)
{
    Write(source / "AA5TEST1.001", TestCell("AA5TEST1", 1, 1));
    Write(source / "AA5TEST1.003", TestCell("AA5TEST1", 1, 3));
    TCm93Update dialog;
    dialog.UpdatesPanelAX1->SetDatabase(Open());
    std::vector<QString> asked;
    // Stands in for the update message dialog and uses its numbering, where 3 is the Stop button.
    dialog.AskGap = [&](const QString& text) {
        asked.push_back(text);
        return 3;  // Stop
    };
    int frames = 0;
    dialog.ShowFrame = [&](int, int, int, int) { ++frames; };
    dialog.AskFolder = [&] { return source; };
    MessageBoxRecorder boxes;
    dialog.btnFolderClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains("AA5TEST1"));
    EXPECT_TRUE(std::filesystem::exists(charts / "Test" / "AA5TEST1.001"));
    EXPECT_FALSE(std::filesystem::exists(charts / "Test" / "AA5TEST1.003"));
    EXPECT_EQ(frames, 1);
    // The frame stays marked as shown after the run; closing with OK, further down, is what sets
    // it back to 0.
    EXPECT_EQ(dialog.FrameShown, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);  // one box at the end, not one per file
    EXPECT_EQ(boxes.boxes[0].caption, "C-Map");

    // Emptied so that the next check sees only what the call with -1 adds. That result stays
    // silent, unlike -2 and the other failures in the test below.
    boxes.boxes.clear();
    dialog.UpdatesPanelAX1S57Updates(-1);
    EXPECT_TRUE(boxes.boxes.empty());
    dialog.UpdatesPanelAX1Notify(QString());
    // The last entry is read because the update run may already have left notes in the list.
    EXPECT_EQ(dialog.lbNotes->item(dialog.lbNotes->count() - 1)->text(), "No Remark");
    dialog.show();
    dialog.btnOK->click();
    EXPECT_EQ(dialog.FrameShown, 0);
    EXPECT_FALSE(dialog.isVisible());
}

// A failed update reports its reason in the box, never an empty box.
TEST_F(ChartDialogsTest, AFailedUpdateShowsItsErrorText)
{
    TCm93Update dialog;
    // The first three results have a text of their own; the others fall back to the code as eight
    // hexadecimal digits, so -2 read as unsigned 32 bits becomes 0xFFFFFFFE.
    struct Case {
        HRESULT result;
        const char* text;
    } const cases[] = {
        {E_FAIL, "Unspecified error"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_NO_PRESENTATION, "Error 0x80040007"},
        {-2, "Error 0xFFFFFFFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so the count of one box covers this result alone.
        MessageBoxRecorder boxes;
        // Emitting the signal also tests that the dialog is connected to its panel, which calling
        // the handler directly would not.
        emit dialog.UpdatesPanelAX1->S57Updates(c.result);  // as the panel reports the end of its work
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "CMap Update");
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].style, 0x42030u);
    }
}

}  // namespace
