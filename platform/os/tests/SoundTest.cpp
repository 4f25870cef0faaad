// The alarm sound: WAVE files as they come, tones, and a player that never makes its caller wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Sound.h"
#include "platform/os/tests/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// WAVE numbers are little-endian. Shifting the value instead of copying its memory gives that
// order on any host.
void Put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The declared size is separate from the body so that a test can write a false one. The id must
// hold at least four characters, hence the trailing space in "fmt ".
std::string Chunk(const char* id, const std::string& body, uint32_t declared)
{
    std::string s(id, 4);
    Put32(s, declared);
    s += body;
    // RIFF pads an odd body with one byte that the size does not count. "abc" declares 3 but takes
    // 4 bytes, and a reader that forgets this finds the next chunk one byte off.
    if (body.size() & 1u) s.push_back('\0');
    return s;
}

std::string Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::string b;
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, followed by bytes per frame. For 22050 Hz, 2 channels and 16 bits these
    // are 88200 and 4.
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    return b;
}

std::string Wave(const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const auto& c : chunks) body += c;
    std::string s = "RIFF";
    // The size covers "WAVE" and the chunks but not the 8 bytes before them, so a file without
    // chunks declares 4.
    Put32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

std::string Samples16(std::initializer_list<int16_t> values)
{
    std::string s;
    for (int16_t v : values) Put16(s, static_cast<uint16_t>(v));
    return s;
}

std::optional<PcmSound> Decode(const std::string& bytes)
{
    return DecodeWav(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(WaveFile, SixteenBitStereoWithAnUnknownChunkBeforeTheData)
{
    const std::string data = Samples16({1, -1, 32767, -32768});
    const auto sound = Decode(Wave({Chunk("fmt ", Fmt(1, 2, 22050, 16), 16), Chunk("LIST", "abc", 3),
                                    Chunk("data", data, static_cast<uint32_t>(data.size()))}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->rate, 22050u);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, -1, 32767, -32768}));
    // Four samples over two channels make two frames.
    EXPECT_EQ(sound->Frames(), 2u);
}

TEST(WaveFile, EightBitSamplesAreUnsignedAroundTheirMiddle)
{
    // Each byte becomes (value - 128) * 256: 0x80 gives 0, 0xFF gives 32512 and 0x00 gives -32768.
    // The explicit length keeps the zero byte in the string, and the pad byte after three samples
    // must not turn into a fourth.
    const auto sound = Decode(Wave({Chunk("fmt ", Fmt(1, 1, 8000, 8), 16), Chunk("data", std::string("\x80\xFF\x00", 3), 3)}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
}

TEST(WaveFile, DataLongerThanDeclaredFileIsCutToWhatIsThere)
{
    const std::string data = Samples16({5, 6, 7});
    // A writer that never went back to fix the size leaves 0xFFFFFFFF.
    const auto sound = Decode(Wave({Chunk("fmt ", Fmt(1, 1, 11025, 16), 16), Chunk("data", data, 0xFFFFFFFFu)}));
    ASSERT_TRUE(sound);
    // The declared size far exceeds the 6 bytes present, so the decoder must limit it to what
    // remains, which is three samples.
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{5, 6, 7}));
}

TEST(WaveFile, WhatIsNoPlayableSoundIsRefused)
{
    // Two 16-bit samples that are valid by themselves, so a row using them is refused for its
    // format or chunk order. The "24 bits" row adds two bytes to make whole 3-byte samples, and
    // "empty data" holds 2 bytes where a stereo frame needs 4.
    const std::string pcm = Samples16({1, 2});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + Wave({}).substr(4)},
        {"not WAVE", "RIFF\x04\0\0\0AVI "},
        {"no format", Wave({Chunk("data", pcm, 4)})},
        {"no data", Wave({Chunk("fmt ", Fmt(1, 1, 8000, 16), 16)})},
        {"data before format", Wave({Chunk("data", pcm, 4), Chunk("fmt ", Fmt(1, 1, 8000, 16), 16)})},
        {"compressed", Wave({Chunk("fmt ", Fmt(2, 1, 8000, 16), 16), Chunk("data", pcm, 4)})},
        {"24 bits", Wave({Chunk("fmt ", Fmt(1, 1, 8000, 24), 16), Chunk("data", pcm + "xx", 6)})},
        {"no channels", Wave({Chunk("fmt ", Fmt(1, 0, 8000, 16), 16), Chunk("data", pcm, 4)})},
        {"six channels", Wave({Chunk("fmt ", Fmt(1, 6, 8000, 16), 16), Chunk("data", pcm, 4)})},
        {"rate 0", Wave({Chunk("fmt ", Fmt(1, 1, 0, 16), 16), Chunk("data", pcm, 4)})},
        {"short format", Wave({Chunk("fmt ", Fmt(1, 1, 8000, 16).substr(0, 10), 10), Chunk("data", pcm, 4)})},
        {"format cut by the end", Wave({}) + "fmt \x10\0\0\0\x01\0"},
        {"empty data", Wave({Chunk("fmt ", Fmt(1, 2, 8000, 16), 16), Chunk("data", "\x01\x02", 2)})},
    };
    for (const auto& c : cases) EXPECT_FALSE(Decode(c.bytes)) << c.what;
}

TEST(Tone, LastsItsTimeAndFadesInAndOut)
{
    const PcmSound tone = MakeTone(1000, 200, 8000);
    EXPECT_EQ(tone.channels, 1);
    // 200 ms at 8000 frames per second is 8000 * 200 / 1000 = 1600.
    EXPECT_EQ(tone.Frames(), 1600u);
    EXPECT_EQ(tone.samples.front(), 0);
    EXPECT_EQ(tone.samples.back(), 0);
    int16_t peak = 0;
    for (int16_t s : tone.samples) peak = std::max<int16_t>(peak, s);
    // Silence would also begin and end at zero, so the middle has to be shown to be loud.
    EXPECT_GT(peak, 15000);
}

// An output that records what it is given and can be held busy.
class Recorder : public SoundOutput {
public:
    // Kept outside the recorder because the recorder is handed over to the player, while the test
    // still needs to read and steer it. The mutex guards both fields, as Play runs on another
    // thread.
    struct Shared {
        std::mutex mutex;
        std::vector<PcmSound> played;
        bool hold = false;
    };
    explicit Recorder(Shared& shared) : shared_(shared) {}
    bool Play(const PcmSound& sound, const std::atomic<bool>& stop) override
    {
        {
            std::lock_guard lock(shared_.mutex);
            // Recorded before the wait below, so a test can see that a sound has begun while it is
            // still held.
            shared_.played.push_back(sound);
        }
        // Ends on the stop flag or once hold is off; with hold off from the start it leaves on the
        // first pass. The mutex is not held during the sleep, so the test can change hold.
        while (!stop.load()) {
            {
                std::lock_guard lock(shared_.mutex);
                if (!shared_.hold) break;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    Shared& shared_;
};

// Polls every millisecond and returns as soon as the condition is true, so a generous limit costs
// time just when a test fails. The condition runs without a lock and must take any it needs.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SoundPlayer : public ::testing::Test {
protected:
    void SetUp() override { SetSoundOutput(std::make_unique<Recorder>(shared)); }
    void TearDown() override
    {
        {
            // Lets a held Play return first. The recorder refers to shared, so no sound may still
            // be using it when the fixture is destroyed.
            std::lock_guard lock(shared.mutex);
            shared.hold = false;
        }
        SetSoundOutput(nullptr);
        StopSound();
    }
    size_t Played()
    {
        // Takes the mutex itself, so calling it with shared.mutex already held would deadlock.
        std::lock_guard lock(shared.mutex);
        return shared.played.size();
    }
    Recorder::Shared shared;
    TempFolder folder;
};

TEST_F(SoundPlayer, FileIsPlayedInTheBackground)
{
    const std::string data = Samples16({100, 200, 300});
    WriteBytes(folder / "alarm.wav",
               Wave({Chunk("fmt ", Fmt(1, 1, 8000, 16), 16), Chunk("data", data, static_cast<uint32_t>(data.size()))}));
    ASSERT_TRUE(PlaySoundFile(folder / "alarm.wav"));
    ASSERT_TRUE(WaitUntil([&] { return Played() == 1; }));
    // Locked after the wait, because Played takes the same mutex.
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.played[0].samples, (std::vector<int16_t>{100, 200, 300}));
}

TEST_F(SoundPlayer, MissingOrBrokenFilePlaysNothing)
{
    WriteBytes(folder / "broken.wav", "RIFF....WAVE");
    const uint64_t started = SoundsStarted();  // the count runs over the whole process
    EXPECT_FALSE(PlaySoundFile(folder / "missing.wav"));
    EXPECT_FALSE(PlaySoundFile(folder / "broken.wav"));
    EXPECT_FALSE(PlaySoundFile(folder.Path()));  // a folder is no sound either
    // Something that should not happen cannot be waited for, so a wrongly started sound gets a
    // short time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Played(), 0u);
    EXPECT_EQ(SoundsStarted() - started, 0u);
}

TEST_F(SoundPlayer, RequestWhileASoundPlaysIsDroppedAndTheCallerNeverWaits)
{
    {
        std::lock_guard lock(shared.mutex);
        // Must be set before the first tone, which would otherwise finish at once and leave the
        // player free for the next request.
        shared.hold = true;  // the first sound "plays" until released
    }
    PlayTone(880, 100);
    // Makes sure that the first tone has reached the output, so the five requests that follow meet
    // a busy player.
    ASSERT_TRUE(WaitUntil([&] { return Played() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) PlayTone(440, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(SoundPlaying());
    {
        std::lock_guard lock(shared.mutex);
        shared.hold = false;
    }
    ASSERT_TRUE(WaitUntil([] { return !SoundPlaying(); }));
    // Still one after the player became idle: the five requests were dropped, not queued for
    // later.
    EXPECT_EQ(Played(), 1u);
    PlayTone(440, 100);  // free again
    EXPECT_TRUE(WaitUntil([&] { return Played() == 2; }));
}

TEST_F(SoundPlayer, StopEndsASoundThatStillPlays)
{
    {
        std::lock_guard lock(shared.mutex);
        shared.hold = true;
    }
    // The recorder ignores the tone's length and hold stays on, so the stop flag is what ends this
    // sound.
    PlayTone(880, 5000);
    ASSERT_TRUE(WaitUntil([&] { return Played() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    StopSound();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(SoundPlaying());
}

// The real device. On a machine without sound hardware (the CI machine) this must neither fail nor
// hang; with hardware it beeps briefly.
TEST(SoundDevice, AlsaPlaysOrStaysSilentWithoutHanging)
{
    SetSoundOutput(nullptr);
    const uint64_t started = SoundsStarted();  // the count runs over the whole process
    const auto start = std::chrono::steady_clock::now();
    PlayTone(880, 150);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(WaitUntil([] { return !SoundPlaying(); }, 5000ms));
    StopSound();
    // The start is counted whether or not a device could play it.
    EXPECT_EQ(SoundsStarted() - started, 1u);

    std::atomic<bool> stop{false};
    const auto direct = std::chrono::steady_clock::now();
    // Called directly on this thread with a stop flag that stays false, so Play has to return by
    // itself. Its result is ignored because it depends on the hardware.
    MakeAlsaOutput()->Play(MakeTone(440, 100), stop);
    EXPECT_LT(std::chrono::steady_clock::now() - direct, 3000ms);
}

}  // namespace
