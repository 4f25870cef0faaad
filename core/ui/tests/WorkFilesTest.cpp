// The program's work folder "Temp" as the user meets it through the main window: a Copy OUT of
// depth soundings, the Files panel's list, and what a run killed midway left there. Nothing of the
// store is written there before a file is chosen, nothing is left there afterwards, and nothing is
// read or written through a link.
// Also the files the Data tab's file dialogs choose, by the names they have on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/DlgFileEdit.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/os/MessageBox.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder (not following a link in its place).
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    if (fs::is_symlink(folder, ec)) return names;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// The work files of backups and restores in a folder.
std::set<std::string> WorkFiles(const fs::path& folder)
{
    std::set<std::string> files;
    for (const std::string& name : Listing(folder))
        if (name.rfind("marv", 0) == 0 || name.rfind("MARV", 0) == 0) files.insert(name);
    return files;
}

class ProgramWorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        Close();
        kept = folder.EnterAsTheProgram();
        fs::create_directories(Temp());
    }
    void TearDown() override
    {
        Close();
        std::error_code ec;
        fs::current_path(kept, ec);
    }

    // The windows as the entry makes them, after the start-up.
    bool StartWindows()
    {
        windows = std::make_unique<TProgramWindows>();
        windows->Start();
        return RunEventsUntil([] { return ChartReady == 1 && StartupPending == 1; });
    }
    void Close()
    {
        CloseProgramWindows(windows);
        ResetProgramState();
        ReliefLinkEnabled = 1;
    }
    TForm1& Form() { return windows->Form(); }
    fs::path Temp() const { return folder.Folder() / "Temp"; }

    ProgramProcess folder{"workfolder"};
    fs::path kept;
    std::unique_ptr<TProgramWindows> windows;
};

// Answers the dialogs an Execute of the Data tab opens, as the user would: the password, then the
// file to write (or Cancel). What lay in the work folder while the file dialog waited is kept.
class DialogAnswers {
public:
    DialogAnswers(const fs::path& temp, const char* password, const fs::path& chosen) : temp_(temp)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, password, chosen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                input->setTextValue(password ? password : "");
                input->accept();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // A dialog that does not take the answer is closed all the same: the test fails, not hangs.
                const bool stuck = fileDialogSeen && ++tries_ > 100;
                fileDialogSeen = true;
                whileChoosing = WorkFiles(temp_);
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                if (chosen.empty() || !name || stuck) {
                    files->reject();
                } else {
                    // The path typed into the name box, then Save.
                    name->setText(QString::fromStdString(chosen.string()));
                    static_cast<QDialog*>(files)->accept();
                }
            }
        });
        poll_.start(20);
    }
    bool fileDialogSeen = false;
    std::set<std::string> whileChoosing;

private:
    fs::path temp_;
    QTimer poll_;
    int tries_ = 0;
};

struct CopyOutCase {
    const char* what;
    const char* password;  // null: "Password protect" not checked
    bool choose;           // a file is chosen, else the dialog is cancelled
    bool tempIsALink;      // "Temp" was replaced by a link to another folder
};

}  // namespace

// A Copy OUT of 3D depths: the soundings reach the work folder only once a file is chosen, and are
// gone again however the run ends; with "Temp" a link, another folder's file of the same name stays
// as it was.
TEST_F(ProgramWorkFolder, ACopyOutOfDepthsWritesThemOnlyForAChosenFileAndLeavesNothing)
{
    const fs::path elsewhere = folder.Folder() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "marvv.dat", std::ios::binary) << "someone's data";
    MessageBoxRecorder boxes;
    ASSERT_TRUE(StartWindows());
    ASSERT_NE(OpenDataFolder, 0);
    auto tile = std::make_unique<TDepthTile>();
    for (int i = 0; i < 12; ++i) tile->Cells[20 + i][40] = {static_cast<uint8_t>(20 + i), 40, static_cast<uint16_t>(150 + i), 1, 0};
    WriteStoredDepthTile(*tile);

    TForm1& form = Form();
    form.rgDataData->SetItemIndex(dfCopyOut);
    form.rgDataDataClick(form.rgDataData);
    form.ckDataArea->setChecked(false);
    form.rbDataAll->setChecked(true);
    form.cklDataCopy->SetChecked(dcDepths, true);
    form.UpdateDataControls();
    ASSERT_TRUE(form.cklDataCopy->Checked(dcDepths));

    // What lay in the work folder whenever a box waited for the user.
    std::vector<std::set<std::string>> atBoxes;
    const MessageBoxPresenter answer = SetMessageBoxPresenter({});
    SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
        atBoxes.push_back(WorkFiles(Temp()));
        return answer(box);
    });
    const CopyOutCase cases[] = {
        {"cancelled", nullptr, false, false},
        {"cancelled, with a password", "harbour 7", false, false},
        {"to a chosen file, with a password", "harbour 7", true, false},
        {"to a chosen file while Temp is a link", nullptr, true, true},
    };
    int n = 0;
    for (const CopyOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tempIsALink) {
            fs::remove_all(Temp());
            fs::create_directory_symlink(elsewhere, Temp());
        }
        const fs::path archive = folder.Folder() / ("depths" + std::to_string(++n) + ".zip");
        boxes.boxes.clear();
        atBoxes.clear();
        form.ckDataPass->setChecked(c.password != nullptr);
        {
            DialogAnswers dialogs(Temp(), c.password, c.choose ? archive : fs::path());
            form.btnDataExecute->click();
            ASSERT_TRUE(dialogs.fileDialogSeen);
            EXPECT_TRUE(dialogs.whileChoosing.empty()) << *dialogs.whileChoosing.begin() << " before a file was chosen";
        }
        EXPECT_TRUE(WorkFiles(Temp()).empty());
        for (const auto& files : atBoxes) EXPECT_TRUE(files.empty()) << *files.begin() << " while a box waits";
        EXPECT_EQ(Read(elsewhere / "marvv.dat"), "someone's data");
        if (!c.choose) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else if (c.tempIsALink) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_NE(boxes.boxes[0].text.find("is a link or no folder"), std::string::npos) << boxes.boxes[0].text;
            EXPECT_FALSE(fs::exists(archive));
        } else {
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_EQ(boxes.boxes.back().text, "depths:12 error:0");
            EXPECT_TRUE(fs::exists(archive));
        }
    }
    EXPECT_EQ(Listing(elsewhere), (std::set<std::string>{"marvv.dat"}));
    SetMessageBoxPresenter(answer);
}

struct FilesListCase {
    const char* what;
    std::function<void(const fs::path& temp, const fs::path& elsewhere)> plant;  // before the start
    std::function<void(const fs::path& temp, const fs::path& elsewhere)> plantLater;  // while it runs
    std::vector<std::string> shownAtStart;  // the Files panel's list after the start
    bool saved;                              // OK keeps the list in Temp/paths.txt
};

// The Files panel's list is read at the start and written by its OK through the work folder, never
// through a link planted in it or in its place.
TEST_F(ProgramWorkFolder, TheFilesListIsNeitherReadNorWrittenThroughALink)
{
    const fs::path elsewhere = folder.Folder() / "elsewhere";
    const std::string precious = "->precious.zip\r\n";
    const auto list = [](const fs::path& temp, const fs::path&) { std::ofstream(temp / "paths.txt") << "->a.zip\r\n"; };
    const auto nothing = [](const fs::path&, const fs::path&) {};
    const FilesListCase cases[] = {
        {"a plain list", list, nothing, {"->a.zip"}, true},
        {"a link where the new list is made", list,
         [](const fs::path& temp, const fs::path& other) { fs::create_symlink(other / "paths.txt", temp / "paths.txt.new"); },
         {"->a.zip"}, true},
        {"a link in place of the list",
         [](const fs::path& temp, const fs::path& other) { fs::create_symlink(other / "paths.txt", temp / "paths.txt"); },
         nothing, {}, true},
        {"a link in place of the work folder",
         [](const fs::path& temp, const fs::path& other) {
             fs::remove_all(temp);
             fs::create_directory_symlink(other, temp);
         },
         nothing, {}, false},
    };
    for (const FilesListCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Temp());
        fs::create_directories(Temp());
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        std::ofstream(elsewhere / "paths.txt", std::ios::binary) << precious;
        c.plant(Temp(), elsewhere);

        MessageBoxRecorder boxes;
        ASSERT_TRUE(StartWindows());
        TForm1& form = Form();
        std::vector<std::string> shown;
        for (int i = 0; i < form.lbFiles->count(); ++i) shown.push_back(form.lbFiles->item(i)->text().toStdString());
        EXPECT_EQ(shown, c.shownAtStart);

        c.plantLater(Temp(), elsewhere);
        form.lbFiles->addItem("->b.zip");
        form.btnFilesOk->click();
        EXPECT_EQ(Read(elsewhere / "paths.txt"), precious) << "the other folder's file";
        EXPECT_EQ(Listing(elsewhere), (std::set<std::string>{"paths.txt"}));
        if (c.saved) {
            struct stat st {};
            ASSERT_EQ(::lstat((Temp() / "paths.txt").c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_FALSE(fs::exists(fs::symlink_status(Temp() / "paths.txt.new")));
            std::string expected;
            for (const std::string& e : shown) expected += e + "\r\n";
            EXPECT_EQ(Read(Temp() / "paths.txt"), expected + "->b.zip\r\n");
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_NE(boxes.boxes[0].text.find("could not be saved"), std::string::npos) << boxes.boxes[0].text;
        }
        Close();
    }
}

// A backup or restore killed midway leaves the plain text of its archive in the work folder; the
// next start clears it and keeps everything else there.
TEST_F(ProgramWorkFolder, WorkFilesAKilledRunLeftGoAtTheNextStart)
{
    for (const char* name : {"marvv.dat", "marvv.zip", "marvd.zip", "MARVV.DAT"})
        std::ofstream(Temp() / name, std::ios::binary) << "plain text of an archive";
    std::ofstream(Temp() / "paths.txt", std::ios::binary) << "->a.zip\r\n";
    MessageBoxRecorder boxes;
    ASSERT_TRUE(StartWindows());
    EXPECT_EQ(Listing(Temp()), (std::set<std::string>{"paths.txt"}));
    EXPECT_EQ(Form().lbFiles->count(), 1);
}

// A screenshot or a text save killed midway leaves its part beside the file it was to become, in
// the screens, log or data folder; the next start clears those parts and keeps everything else.
TEST_F(ProgramWorkFolder, SavePartsAKilledRunLeftGoAtTheNextStart)
{
    struct Case {
        const char* folder;
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        {"Screens", ".230101120000.jpg-Ab12Cd.part", false},
        {"Log", ".route.txt-x9Y8z7.part", false},
        {"Log", ".ais.log-QQQQQQ.part", false},
        {"Data", ".Fyr.txt-000000.part", false},
        {"Screens", "230101120000.jpg", true},
        {"Screens", "holiday.jpg.part", true},
        {"Log", "notes.part", true},
        {"Data", ".Fyr.txt-0000.part", true},
        {"Temp", ".route.txt-x9Y8z7.part", true},
    };
    for (const Case& c : cases) {
        fs::create_directories(folder.Folder() / c.folder);
        std::ofstream(folder.Folder() / c.folder / c.name, std::ios::binary) << "bytes";
    }
    ASSERT_TRUE(StartWindows());
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder.Folder() / c.folder / c.name), c.kept) << c.folder << "/" << c.name;
}

// A data info file whose name has letters beyond ASCII, chosen with the Data tab's Info button,
// opens in the text dialog under its own name, and "Save as" writes the name the user chose.
TEST_F(ProgramWorkFolder, TheDataInfoButtonOpensAndSavesFilesNamedBeyondAscii)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(StartWindows());
    fs::create_directories(DataFolder);
    const fs::path info = DataFolder / "Fyr p\u00E5 B\u00F8ya.txt";
    std::ofstream(info, std::ios::binary) << "Lykt skiftet \xE6ndret\r\n";  // the text dialog reads Windows-1252
    {
        DialogAnswers dialogs(Temp(), nullptr, info);
        Form().btnDataInfo->click();
        ASSERT_TRUE(dialogs.fileDialogSeen);
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    ASSERT_NE(DlgFileEdit, nullptr);
    EXPECT_TRUE(DlgFileEdit->isVisible());
    EXPECT_EQ(DlgFileEdit->FilePath(), info);
    EXPECT_EQ(DlgFileEdit->Lines(), QStringList{QString::fromUtf8("Lykt skiftet \u00E6ndret")});
    EXPECT_EQ(DlgFileEdit->windowTitle(), QString::fromStdString(info.string()));

    const fs::path copy = DataFolder / "Kopi av fyr p\u00E5 B\u00F8ya.txt";
    QString offered;
    DlgFileEdit->chooseSaveFile = [&](const QString& start) {
        offered = start;
        return QString::fromStdString(copy.string());
    };
    DlgFileEdit->SaveBtn->click();
    EXPECT_EQ(offered, QString::fromStdString(info.string())) << "Save as starts at the file shown";
    EXPECT_EQ(Read(copy), "Lykt skiftet \xE6ndret\r\n");
    DlgFileEdit->chooseSaveFile = nullptr;
}
