// Language files: reading, the language list, notice line breaks, the message box, and the shipped
// English file against the texts the program reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/Language.h"
#include "core/LanguageMap.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Checks how language texts get from a file to the screen. TLanguageFile parses the bytes into
// sections and keys, LanguageMap says which key fills which slot, and ShowLngMessage turns a
// section and number into a message box. The fixture provides a temporary program folder, where
// tests write small language files and choose one through the global SelectedLanguageFile. The
// tests of the shipped English file read the real one from the source tree and compare it with the
// map and the designed texts.
class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "marivo-lng-XXXXXX").string();
        // mkdtemp replaces the X characters in `pattern` itself, so the folder name can be taken
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ProgramFolder = folder;
        // With no file selected, messages come from english.lng in the program folder.
        SelectedLanguageFile.clear();
    }
    void TearDown() override
    {
        // The hooks set by a test capture its local variables, so they must not outlive it.
        TheLngMessageHooks = {};
        // With an error code remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Binary mode writes line ends and Windows-1252 bytes exactly as given.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
    }
    fs::path folder;
};

}  // namespace

TEST(LanguageFileText, ReadsLikeTheSettingsIniReader)
{
    // Key 1 appears before any section and twice in "Labels", so the expected "Cursor" shows that
    // the first entry inside the section wins. The line ends are mixed on purpose: CR LF, a bare
    // LF, and none after the last line.
    const TLanguageFile file = TLanguageFile::FromText(
        "; comment=1\r\n"
        "1=before any section\r\n"
        "[Labels]\r\n"
        "  1 =  Cursor  \r\n"
        "2=\r\n"
        "3=a=b\r\n"
        "1=second one loses\r\n"
        "013=leading zero\r\n"
        "[labels]\r\n"
        "4=repeated section is not read\r\n"
        "[ Notice ]\n"
        "7=LF only|two lines\n"
        "[Caf\xE9]\r\n"
        "1=caf\xE9\r\n"
        "[Last]\r\n"
        "9=no line end");
    struct Case {
        const char* section;
        int key;
        std::string text;
    };
    const Case cases[] = {
        {"Labels", 1, "Cursor"},          // blanks round key and value trimmed
        {"LABELS", 1, "Cursor"},          // section names in any letter case
        {"Labels", 2, ""},                // an empty value is a text, not a missing key
        {"Labels", 3, "a=b"},             // only the first '=' separates
        {"Labels", 13, "!"},              // keys are written without leading zeros
        {"Labels", 4, "!"},               // the first section of a name wins
        {"Notice", 7, "LF only|two lines"},  // "|" is kept here; only notice slots expand it
        {"Caf\xE9", 1, "caf\xE9"},        // Windows-1252 bytes pass through
        {"Last", 9, "no line end"},
        {"Missing", 1, "!"},
    };
    for (const Case& c : cases) EXPECT_EQ(file.Text(c.section, c.key), c.text) << c.section << " " << c.key;
    // Text gives "!" for a missing key, but a file could also hold "!" as a text; Has tells the
    // two apart.
    EXPECT_FALSE(file.Has("Labels", 4));
    EXPECT_TRUE(file.Has("Labels", 2));
}

// Opening an absent file is no error. Each lookup gives the caller's default, or "!" when none is
// passed.
TEST_F(LanguageFolder, MissingFileGivesTheDefaultEverywhere)
{
    const TLanguageFile file(folder / "nothere.lng");
    EXPECT_EQ(file.Text("Labels", 1), "!");
    EXPECT_EQ(file.Text("C-Map", 13, "Error:13"), "Error:13");
}

TEST_F(LanguageFolder, ListHoldsLngFilesSortedByName)
{
    Write("norsk.lng", "");
    Write("english.lng", "");
    Write("Deutsch.LNG", "");
    Write("readme.txt", "");
    // Has no extension, only the name "lng", so it is not a language file. The folder made next
    // has the right ending but is not a regular file.
    Write("lng", "");
    fs::create_directory(folder / "folder.lng");

    std::vector<std::string> names;
    for (const TLanguageEntry& e : ListLanguageFiles(folder)) {
        names.push_back(e.Name);
        EXPECT_TRUE(fs::is_regular_file(e.File)) << e.File;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "english", "norsk"}));
    EXPECT_TRUE(ListLanguageFiles(folder / "absent").empty());
}

// Bars are replaced one by one, also when they stand together or alone: "a||b" gets two breaks
// with a blank line between them.
TEST(NoticeLineBreaks, EachBarBecomesCrLfAndABlank)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"one|two", "one\r\n two"},
        {"a||b", "a\r\n \r\n b"},
        {"|", "\r\n "},
        {"no bar", "no bar"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandNoticeLineBreaks(c.in), c.out) << c.in;
}

// The text comes from the one file in use, without falling back to English: norsk.lng lacks cTree
// 301, so "Error:301" shows. The style is the flags plus 0x42000, so 0x30 gives 0x42030. Only the
// exact value 0x10 is fatal: 0x30 and 0x14 contain that bit too, yet the program goes on.
TEST_F(LanguageFolder, MessageTextStyleAndDefault)
{
    Write("english.lng", "[C-Map]\r\n13=Restarting the chart engine\r\n[cTree]\r\n301=No database\r\n");
    Write("norsk.lng", "[C-Map]\r\n13=Kartmotoren startes igjen\r\n");
    struct Case {
        const char* language;  // selected file, or "" for none
        const char* section;
        int number;
        uint32_t flags;
        std::string text;
        unsigned style;
    };
    const Case cases[] = {
        {"", "C-Map", 13, 0x30, "Restarting the chart engine", 0x42030},
        {"norsk.lng", "C-Map", 13, 0x30, "Kartmotoren startes igjen", 0x42030},
        {"norsk.lng", "cTree", 301, 0x30, "Error:301", 0x42030},  // the selected file only
        {"", "C-Map", 12, 0x30, "Error:12", 0x42030},
        {"", "C-Map", -7, 0x30, "Error:-7", 0x42030},
        {"", "cTree", 301, 0x14, "No database", 0x42014},  // another bit beside 0x10: not fatal
        {"absent.lng", "C-Map", 13, 0x30, "Error:13", 0x42030},
    };
    for (const Case& c : cases) {
        // An empty path stands for no selection; joining "" to the folder would give a path that
        // is not empty.
        SelectedLanguageFile = *c.language ? folder / c.language : fs::path();
        // A new recorder for each case, so exactly one box is expected in it.
        MessageBoxRecorder recorder;
        ShowLngMessage(c.section, c.number, c.flags);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, c.text) << c.section << c.number;
        EXPECT_EQ(recorder.boxes[0].caption, c.section);
        EXPECT_EQ(recorder.boxes[0].style, c.style);
    }
    EXPECT_EQ(FatalError, 0);
}

// The order matters: timers stop before the box opens, so no timer work runs while it waits, and
// the program ends after the user has seen the text.
TEST_F(LanguageFolder, FatalMessageStopsTimersFirstAndEndsAfterTheBox)
{
    Write("english.lng", "[C-Map]\r\n4=The chart engine cannot be started.\r\n");
    std::vector<std::string> order;
    MessageBoxRecorder recorder;
    // Takes over the presenter so that the box is entered in the same list as the two hooks, which
    // makes their order visible.
    SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
        order.push_back("box " + box.text);
        // Checked inside the presenter, because after the call it would no longer show when the
        // flag was set.
        EXPECT_EQ(FatalError, 1) << "set before the box";
        // Fatal messages add 0x41000 to the flags, where others add 0x42000.
        EXPECT_EQ(box.style, 0x41010u);
        return IDOK;
    });
    TheLngMessageHooks.stopTimers = [&] { order.push_back("timers"); };
    TheLngMessageHooks.terminate = [&] { order.push_back("terminate"); };

    ShowLngMessage("C-Map", 4, 0x10);

    EXPECT_EQ(order, (std::vector<std::string>{"timers", "box The chart engine cannot be started.", "terminate"}));
    EXPECT_EQ(FatalError, 1);
}

// Works in both directions: a notice slot that loses its key fails the test, and so does one of
// these four when it gets a key. The expected set has to change together with the map.
TEST(LanguageMapping, NoticeSlotsLeftEmptyAreExactlyTheUnusedOnes)
{
    std::set<int> filled;
    // Entries of other roles are skipped, since their Index does not count notice slots.
    for (const TLngTarget& t : LanguageMap())
        if (t.Role == TLngRole::Notice) filled.insert(t.Index);
    std::set<int> unused;
    for (int slot = 0; slot < kNoticeTextCount; ++slot)
        if (!filled.count(slot)) unused.insert(slot);
    EXPECT_EQ(unused, (std::set<int>{16, 17, 23, 37}));
}

// The shipped English file must give a text for every key the program reads, so nothing shows "!".
TEST(ShippedEnglishFile, HoldsEveryKeyTheProgramReads)
{
    const fs::path path = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";
    // Binary mode keeps the CR bytes, which the line end check below depends on.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};

    // Windows text file: every line ends in CR LF.
    for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;

    const TLanguageFile file = TLanguageFile::FromText(bytes);
    // EXPECT instead of ASSERT, so that one run lists all missing keys.
    for (const TLngTarget& t : LanguageMap())
        EXPECT_TRUE(file.Has(t.Section, t.Key)) << "[" << t.Section << "] " << t.Key;
    // These message numbers, like cTree 301 below, are passed to ShowLngMessage directly and are
    // therefore listed here apart from the map.
    for (int key : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) EXPECT_TRUE(file.Has("C-Map", key)) << "C-Map " << key;
    EXPECT_TRUE(file.Has("cTree", 301));
}

// Where the windows' design gives a text, the shipped English file gives that same text, so the
// first language load does not change what the user sees.
TEST(ShippedEnglishFile, KeepsTheDesignedTexts)
{
    const fs::path path = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";
    // If the file cannot be read, every lookup gives "!", so all cases fail and no separate check
    // is needed.
    const TLanguageFile file(path);
    struct Case {
        const char* section;
        int key;
        const char* text;
    };
    // Texts are compared byte for byte, including case, dots and arrows. A wording changed in the
    // windows' design has to be changed in the file and here as well.
    const Case cases[] = {
        // main window
        {"BtnHint", 1, "Window dialog"}, {"BtnHint", 7, "Zone"}, {"BtnHint", 13, "Berthing"},
        {"BtnHint", 27, "AntiGrounding"}, {"BtnHint", 30, "Chart presentation"}, {"EditHint", 2, "Day/Night mode"},
        {"PanelHint", 2, "GPS and sensor data"}, {"PanelHint", 7, "Help / message area"}, {"Labels", 2, "Setup"},
        {"Labels", 55, "Hide"}, {"Labels", 73, "Critical CPA"}, {"ColorList", 10, "blue-red"},
        {"ComboList", 14, "NMEA data ports"}, {"DataList", 5, "3D Depths"}, {"ToolDlg", 7, "Display selection"},
        // dialogs
        {"ArpaDlg", 1, "No track"}, {"ArpaDlg", 5, "Delete target track"}, {"ArpaDlg", 9, "Arpa target"},
        {"ArpaDlg", 10, "Cpa"}, {"ArpaDlg", 13, "Close"}, {"ListDlg", 1, "Select by name/id"},
        {"OffDlg", 3, "Shut down Marivo AND computer"}, {"PosDlg", 1, "Enter position"},
        {"QueryDlg", 2, "Additional text"}, {"QueryDlg", 3, "Query chart"}, {"QueryDlg", 9, "Ais activity log"},
        {"SensorDlg", 1, "Setup Sensors"}, {"SensorDlg", 2, "Ship size (m.)"}, {"SensorDlg", 8, "m. from stbd."},
        {"SensorDlg", 15, "Radar cursor true ebl"}, {"PortDlg", 1, "Setup Ports"}, {"PortDlg", 3, "<-- Transmit"},
        {"PortDlg", 5, "Load and run route from RTE/WPS input"}, {"SimDlg", 1, "Simulated target"},
        {"SymbolDlg", 7, "User Objects"}, {"SymbolDlg", 13, "Edit Line/Area"}, {"TrackDlg", 10, "Track"},
        {"TrackDlg", 15, "? for lost target"}, {"SarDlg", 1, "Type"}, {"SarDlg", 2, "Sector"},
        {"SarDlg", 4, "Parallel"}, {"SarDlg", 7, "Chart centre"}, {"SarDlg", 9, "Leg distance"},
        {"ReplayDlg", 1, "Show positions"}, {"ReplayDlg", 7, "Use DR"}, {"ReplayDlg", 8, "Ais data"},
        {"WeatherDlg", 3, "Precipitation"}, {"WeatherDlg", 17, "Get Status"}, {"WeatherDlg", 20, "<-- Update include"},
        {"WeatherDlg", 24, "Get one prediction per day (Lowest datasize)"},
    };
    for (const Case& c : cases) EXPECT_EQ(file.Text(c.section, c.key), c.text) << "[" << c.section << "] " << c.key;
}
