// The relief picture: its bytes, its file and what the chart program accepts.
#include "relief/common/ReliefPicture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each pixel carries its own position: red is the column, green the row, blue a constant 200. A
// swapped channel or a wrong row therefore shows in the values. Columns and rows wrap at 256, so
// the tests look at small coordinates.
std::vector<uint8_t> Rgb(int w, int h)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
    return rgb;
}

// Reads four bytes, lowest first. The top byte is widened before the shift, since a value of 0x80
// or more shifted by 24 would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TEST(ReliefDib, HeaderAndRowsAreThoseOfA24BitBitmap)
{
    const auto rgb = Rgb(801, 600);
    const auto b = EncodeReliefDib(801, 600, rgb.data());
    // 801 pixels take 2403 bytes, rounded up to the next multiple of four.
    EXPECT_EQ(DibStride(801), 2404);
    ASSERT_EQ(b.size(), 40u + 2404u * 600u);
    // 0x21, 3 is 0x0321 = 801 and 0x58, 2 is 0x0258 = 600. The height is positive, which in a
    // bitmap means the bottom row is stored first.
    const uint8_t header[16] = {40, 0, 0, 0, 0x21, 3, 0, 0, 0x58, 2, 0, 0, 1, 0, 24, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), b.begin()));
    EXPECT_EQ(U32(b, 16), 0u);
    EXPECT_EQ(U32(b, 20), 2404u * 600u);
    for (size_t at = 24; at < 40; ++at) EXPECT_EQ(b[at], 0) << at;
    // First stored row is the bottom one (rgb row 0), blue first.
    EXPECT_EQ(b[40 + 3 * 5], 200);
    // Red is the third byte of a stored pixel, here column 5 of row 0.
    EXPECT_EQ(b[40 + 3 * 5 + 2], 5);
    EXPECT_EQ(b[40 + 2404 * 7 + 3 * 2 + 1], 7);
    EXPECT_EQ(b[40 + 2403], 0) << "row padding";
}

TEST(ReliefDib, OnlyAWholeConsistentBitmapIsAccepted)
{
    const auto rgb = Rgb(5, 3);
    const auto good = EncodeReliefDib(5, 3, rgb.data());
    const auto p = DecodeReliefDib(good);
    ASSERT_TRUE(p);
    uint8_t px[3];
    // Pixel returns red first although the bytes hold blue first: column 4, row 2, constant 200.
    p->Pixel(4, 0, px);  // top row = last rgb row
    EXPECT_EQ(px[0], 4);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 200);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Each entry spoils one byte of a good header. Offset 11 is the top byte of the height, so
    // 0x80 sets its sign, and 0x10 at offset 7 turns width 5 into 0x10000005.
    const Case damaged[] = {{"header size", 0, 41}, {"planes", 12, 2},       {"bit count", 14, 32},
                            {"compressed", 16, 1},  {"image size", 20, 1},   {"negative height", 11, 0x80},
                            {"zero width", 4, 0},   {"huge width", 7, 0x10}};
    for (const Case& c : damaged) {
        auto b = good;
        b[c.at] = c.value;
        EXPECT_FALSE(DecodeReliefDib(b)) << c.what;
    }
    // The length must match the header exactly, so one byte less and one byte more are both
    // refused.
    auto shorter = good;
    shorter.pop_back();
    EXPECT_FALSE(DecodeReliefDib(shorter));
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(DecodeReliefDib(longer));
    EXPECT_FALSE(DecodeReliefDib({}));
}

TEST(ReliefDib, FileIsReplacedWholeAndReadBack)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("relief-picture-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / kReliefPictureFile;
    const auto rgb = Rgb(7, 4);
    ASSERT_TRUE(WriteFileAtomically(path, EncodeReliefDib(7, 4, rgb.data())));
    // The second picture is smaller, 64 bytes after 136, so leftovers of the first would make the
    // length wrong and the read below fail.
    ASSERT_TRUE(WriteFileAtomically(path, EncodeReliefDib(3, 2, rgb.data())));
    const auto p = ReadReliefPicture(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no temporary file left";

    // The temporary stream is closed at the end of this statement, so the extra byte is in the
    // file before it is read.
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
    EXPECT_FALSE(ReadReliefPicture(path));
    EXPECT_FALSE(ReadReliefPicture(dir / "missing.dib"));
    EXPECT_FALSE(WriteFileAtomically(dir / "no-such-folder" / "p.dib", {1, 2}));
    fs::remove_all(dir);
}

}  // namespace
