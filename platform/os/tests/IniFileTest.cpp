/*
 * Exercises reading, writing and deleting of INI entries on real files in a temporary folder. Most
 * tests lay down exact bytes, act through an IniFile and then compare either the values read or
 * the bytes of the whole file. The byte comparisons matter most for writes, since they also show
 * that neighbouring lines, line ends and spelling come out as intended.
 */
#include "platform/os/IniFile.h"

#include <clocale>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Only a path: the file does not exist until a test or a write creates it. It must stay
    // declared after the folder, because members are initialised in that order.
    std::filesystem::path file = folder / "Test.ini";
};

TEST_F(IniFileTest, ReadsCaseInsensitiveFirstMatchWithTrimmedValues)
{
    WriteBytes(file,
               "; comment=not a key\r\n"
               "[Paths]\r\n"
               "  Data =  C:\\Marivo\\Data  \r\n"
               "data=second\r\n"
               "Empty=\r\n"
               "Eq=a=b\r\n"
               "[paths]\r\n"
               "Log=hidden by the first section\r\n"
               "[TCP/IP]\r\n"
               "Adr=192.168.1.10\r\n");
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString("PATHS", "DATA", "x"), "C:\\Marivo\\Data");
    EXPECT_EQ(ini.ReadString("paths", "data", "x"), "C:\\Marivo\\Data");
    // A key that is present with an empty value counts as found, so the default is not used.
    EXPECT_EQ(ini.ReadString("Paths", "Empty", "x"), "");
    // The line is split at its first '='; later ones belong to the value.
    EXPECT_EQ(ini.ReadString("Paths", "Eq", "x"), "a=b");
    // The search stops at the first section of that name, even when the key stands only in a later
    // one.
    EXPECT_EQ(ini.ReadString("Paths", "Log", "default"), "default");
    EXPECT_EQ(ini.ReadString("Paths", "; comment", "default"), "default");
    EXPECT_EQ(ini.ReadString("TCP/IP", "Adr", ""), "192.168.1.10");
    EXPECT_EQ(ini.ReadString("TCP", "Adr", "none"), "none");
}

TEST_F(IniFileTest, NamesWithBlanksFindWhatTheSameNamesWrote)
{
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString(" Ports ", " COM1 ", "/dev/ttyUSB0"));
    // Blanks around both names are dropped before they are stored, so the file holds the bare
    // names.
    EXPECT_EQ(ReadBytes(file), "[Ports]\r\nCOM1=/dev/ttyUSB0\r\n");
    EXPECT_EQ(ini.ReadString(" Ports ", " COM1 ", "x"), "/dev/ttyUSB0");
    EXPECT_EQ(ini.ReadString("Ports", "COM1", "x"), "/dev/ttyUSB0");
    EXPECT_EQ(ini.ReadString("Ports\t", "\tCOM1", "x"), "/dev/ttyUSB0");
    ASSERT_TRUE(ini.WriteString(" Ports", "COM1 ", "/dev/ttyUSB1"));
    EXPECT_EQ(ReadBytes(file), "[Ports]\r\nCOM1=/dev/ttyUSB1\r\n") << "rewritten in place, not added";
}

TEST_F(IniFileTest, ReadsLfFilesAndKeysBeforeAnySectionMatchNothing)
{
    WriteBytes(file, "Stray=1\n[A]\nKey=lf value\nLast=no newline");
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "Key", ""), "lf value");
    EXPECT_EQ(ini.ReadString("A", "Last", ""), "no newline");
    // An empty section name does not reach the lines above the first header.
    EXPECT_EQ(ini.ReadString("", "Stray", "none"), "none");
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreatedByReads)
{
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "B", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("A", "B", -7), -7);
    EXPECT_TRUE(ini.ReadBool("A", "B", true));
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.ReadSection("A").empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(IniFileTest, IntegerBoolAndFloatParsing)
{
    struct Case {
        const char* text;
        int integer;  // with default -99
        bool boolean; // with default false
    };
    // Hexadecimal takes 0x or $ and may fill 32 bits, so 0xFFFFFFFF wraps to -1, while the decimal
    // 2147483648 is out of range and gives the default. A boolean is an integer compared with
    // zero, which is why the word "true" yields the default as well.
    const Case cases[] = {
        {"5", 5, true},
        {"  42  ", 42, true},
        {"-12", -12, true},
        {"+3", 3, true},
        {"0", 0, false},
        {"0x1F", 31, true},
        {"$10", 16, true},
        {"0xFFFFFFFF", -1, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", -99, false},
        {"0x100000000", -99, false},
        {"abc", -99, false},
        {"12abc", -99, false},
        {"1.5", -99, false},
        {"true", -99, false},
        {"", -99, false},
        {"0x", -99, false},
        {"- 5", -99, false},
    };
    std::string content = "[N]\r\n";
    // Keys are numbered by position in the table, K0 for "5" and so on; the check on K12 below
    // depends on that order.
    for (size_t i = 0; i < std::size(cases); ++i) content += "K" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    WriteBytes(file, content);
    const IniFile ini(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("N", key, -99), cases[i].integer) << cases[i].text;
        EXPECT_EQ(ini.ReadBool("N", key, false), cases[i].boolean) << cases[i].text;
    }
    // A value that is not an integer keeps even a true default.
    EXPECT_TRUE(ini.ReadBool("N", "K12", true));
}

TEST_F(IniFileTest, FloatsUseThePointWhateverTheLocale)
{
    WriteBytes(file, "[F]\r\nA=12.5\r\nB= -0.25 \r\nC=1e3\r\nD=12,5\r\nE=inf\r\nF=x\r\nG=+2\r\n");
    // A comma locale must not change the reading (when such a locale is installed).
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the string setlocale returns may be overwritten by the next call.
    const std::string saved = old ? old : "C";
    // When the locale is not installed this call fails and changes nothing, and the checks then
    // run under the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const IniFile ini(file);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "A", 0), 12.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "B", 0), -0.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "C", 0), 1000.0);
    // The whole text has to be a number: "12,5" is refused, not cut to 12. Infinity is refused
    // too.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "D", 7), 7.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "E", 7), 7.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "F", 7), 7.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "G", 7), 2.0);
    IniFile writer(file);
    ASSERT_TRUE(writer.WriteFloat("F", "W", 0.1));
    // Still under the comma locale: the number is written with a point and without padding digits.
    EXPECT_EQ(writer.ReadString("F", "W", ""), "0.1");
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run after this one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsEveryOtherLineByteExact)
{
    WriteBytes(file,
               "; Marivo settings\r\n"
               "\r\n"
               "[OwnShip]\r\n"
               "  Length = 12   ; not a comment for us\r\n"
               "Beam=4\r\n"
               "Unknown key line\r\n"
               "\r\n"
               "[TCP/IP]\r\n"
               "Port=2000\r\n"
               "Adr=10.0.0.1\r\n");
    IniFile ini(file);
    // The names match whatever their case, but the line keeps the file's own spelling, so "BEAM"
    // updates "Beam=4" to "Beam=5".
    ASSERT_TRUE(ini.WriteInteger("ownship", "BEAM", 5));
    EXPECT_EQ(ReadBytes(file),
              "; Marivo settings\r\n"
              "\r\n"
              "[OwnShip]\r\n"
              "  Length = 12   ; not a comment for us\r\n"
              "Beam=5\r\n"
              "Unknown key line\r\n"
              "\r\n"
              "[TCP/IP]\r\n"
              "Port=2000\r\n"
              "Adr=10.0.0.1\r\n");
    // A new key goes after the last line of its section, before the blank separator.
    ASSERT_TRUE(ini.WriteBool("OwnShip", "AutoGyro", true));
    // This section is the last one, so its new key lands at the end of the file.
    ASSERT_TRUE(ini.WriteString("TCP/IP", "Host", "ship"));
    // A section that does not exist yet is appended, parted from the text above by a blank line.
    ASSERT_TRUE(ini.WriteBool("PortActive", "COM1", false));
    EXPECT_EQ(ReadBytes(file),
              "; Marivo settings\r\n"
              "\r\n"
              "[OwnShip]\r\n"
              "  Length = 12   ; not a comment for us\r\n"
              "Beam=5\r\n"
              "Unknown key line\r\n"
              "AutoGyro=1\r\n"
              "\r\n"
              "[TCP/IP]\r\n"
              "Port=2000\r\n"
              "Adr=10.0.0.1\r\n"
              "Host=ship\r\n"
              "\r\n"
              "[PortActive]\r\n"
              "COM1=0\r\n");
    // A semicolon opens a comment only at the start of a line; after a value it is part of the
    // value.
    EXPECT_EQ(ini.ReadString("OwnShip", "Length", ""), "12   ; not a comment for us");
}

TEST_F(IniFileTest, WriteConvertsLfFileToCrLfAndUpdatesOnlyTheFirstMatch)
{
    WriteBytes(file, "[A]\nk=1\nK=2\n[a]\nk=3\n");
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("A", "K", "9"));
    // The first match is "k=1", which takes the new value and keeps its lower-case key. "K=2" and
    // the second section stay as they were, apart from their line ends.
    EXPECT_EQ(ReadBytes(file), "[A]\r\nk=9\r\nK=2\r\n[a]\r\nk=3\r\n");
    EXPECT_EQ(ini.ReadString("a", "k", ""), "9");
}

TEST_F(IniFileTest, WriteCreatesMissingFileAndFailsInMissingFolder)
{
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("TCP/IP", "Adr", "127.0.0.1"));
    // In a new file the first section gets no blank line ahead of it.
    EXPECT_EQ(ReadBytes(file), "[TCP/IP]\r\nAdr=127.0.0.1\r\n");

    IniFile nowhere(folder / "missing" / "x.ini");
    // A write creates the file but not the folder it should lie in.
    EXPECT_FALSE(nowhere.WriteString("A", "B", "C"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileAndKeepsTheFileMode)
{
    WriteBytes(file, "[A]\r\nB=1\r\n");
    ::chmod(file.c_str(), 0640);
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteInteger("A", "B", 2));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A file put in place of the old one would come with its own permissions, so the write has to
    // carry 0640 over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++entries;
    // The single entry is the INI file itself; anything more would be a leftover of the write.
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, AFileThatCannotBeReadWholeIsNeverReplaced)
{
    // Too big to be a settings file.
    std::string big = "[A]\r\nB=1\r\n";
    // The bulk is one long comment line of 17 MiB, so the content is valid and only the size
    // stands in the way.
    big.append(17 * 1024 * 1024, ';');
    WriteBytes(file, big);
    IniFile ini(file);
    // Nothing is taken from a file that is too big: B=1 near its top is ignored and the default 5
    // comes back.
    EXPECT_EQ(ini.ReadInteger("A", "B", 5), 5);
    // Saving after a failed read would replace the file with the new key alone, so both changes
    // are refused and the size stays the same.
    EXPECT_FALSE(ini.WriteInteger("A", "C", 2));
    EXPECT_FALSE(ini.DeleteKey("A", "B"));
    EXPECT_EQ(std::filesystem::file_size(file), big.size());

    // A folder where the file should be.
    std::filesystem::create_directory(folder / "dir.ini");
    IniFile dir(folder / "dir.ini");
    EXPECT_FALSE(dir.WriteString("A", "B", "C"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.ini"));
}

TEST_F(IniFileTest, UnchangedWriteLeavesTheFileUntouched)
{
    WriteBytes(file, "[A]\nB = 1\n");
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteInteger("A", "B", 1));
    // The value already reads as 1, so the call succeeds without saving. A save would have shown
    // itself by turning the line ends into CR LF.
    EXPECT_EQ(ReadBytes(file), "[A]\nB = 1\n");
}

TEST_F(IniFileTest, Windows1252BytesPassThrough)
{
    IniFile ini(file);
    // These bytes are not valid UTF-8, so they survive only if the text is stored without
    // conversion. The blank after \xB0 also ends the hex escape, which would otherwise swallow the
    // digits.
    const std::string degrees = "12\xB0 30' N \xE6\xF8\xE5";
    ASSERT_TRUE(ini.WriteString("Text", "Pos", degrees));
    EXPECT_EQ(ini.ReadString("Text", "Pos", ""), degrees);
    EXPECT_EQ(ReadBytes(file), "[Text]\r\nPos=" + degrees + "\r\n");
}

TEST_F(IniFileTest, LineBreaksInValuesCannotBreakTheFile)
{
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("A", "B", "one\r\n[Evil]\r\nX=1"));
    // CR and LF are each replaced by a blank, hence the two blanks, and "[Evil]" stays inside the
    // value instead of starting a section.
    EXPECT_EQ(ini.ReadString("A", "B", ""), "one  [Evil]  X=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    // Names that could not be read back as given are refused: '=' would end the key early, ']'
    // would end the header, and an empty key has no name to find.
    EXPECT_FALSE(ini.WriteString("A", "K=ey", "v"));
    EXPECT_FALSE(ini.WriteString("A]", "Key", "v"));
    EXPECT_FALSE(ini.WriteString("A", "", "v"));
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"B"});
}

TEST_F(IniFileTest, SectionListingErasingAndDeleting)
{
    WriteBytes(file,
               "[Keep]\r\n"
               "X=1\r\n"
               "[Ports]\r\n"
               "COM1=/dev/ttyS0\r\n"
               "; note\r\n"
               "com1=dup\r\n"
               "COM2=/dev/ttyUSB0\r\n"
               "[Empty]\r\n"
               "[PORTS]\r\n"
               "COM9=x\r\n"
               "[Tail]\r\n"
               "Y=2\r\n");
    IniFile ini(file);
    // The list comes from the first matching section only, so COM9 is absent; the comment is
    // skipped and the repeated com1 is listed once, in its first spelling.
    EXPECT_EQ(ini.ReadSection("ports"), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_TRUE(ini.SectionExists("PORTS"));
    // A header with no keys below it does not count as an existing section.
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_FALSE(ini.SectionExists("Nothing"));

    ASSERT_TRUE(ini.DeleteKey("Ports", "com1"));
    // Both COM1 and com1 must go: removing just the first would let "dup" show up as the value.
    EXPECT_EQ(ini.ReadString("Ports", "COM1", "gone"), "gone");
    EXPECT_EQ(ini.ReadString("Ports", "COM2", ""), "/dev/ttyUSB0");

    ASSERT_TRUE(ini.EraseSection("ports"));
    // Erasing takes out both sections of that name, with the comment inside, and leaves the empty
    // one between them.
    EXPECT_EQ(ReadBytes(file), "[Keep]\r\nX=1\r\n[Empty]\r\n[Tail]\r\nY=2\r\n");
    EXPECT_EQ(ini.ReadString("Ports", "COM9", "gone"), "gone");
}

TEST_F(IniFileTest, WritesThroughASymlinkKeepTheLink)
{
    const auto real = folder / "real.ini";
    WriteBytes(real, "[A]\r\nB=1\r\n");
    std::filesystem::create_symlink(real, file);
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteInteger("A", "B", 2));
    // Renaming a new file onto the link's path would replace the link with a plain file and leave
    // the real one stale.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadBytes(real), "[A]\r\nB=2\r\n");
}

}  // namespace
