// The alarm sound: a RIFF/WAVE file or a tone, played on the default ALSA device without making the
// caller wait. One sound at a time: a request that arrives while a sound is still playing is dropped
// (the alarm repeats its sound anyway). Without a sound device nothing is heard and nothing fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Signed 16-bit samples, channels interleaved.
struct PcmSound {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// PCM WAVE data of 8 or 16 bits, one or two channels, 1000..192000 frames a second. Anything else,
// or a damaged file, gives nothing. A data chunk that claims more than the file holds is cut to
// what is there.
std::optional<PcmSound> DecodeWav(std::span<const uint8_t> bytes);

// A sine tone of `durationMs` (1..10000) with 5 ms fades, so it starts and ends without a click.
PcmSound MakeTone(int frequencyHz, int durationMs, uint32_t rate = 22050);

// Where the player sends its sounds.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the whole sound, returning early once `stop` is true. False when nothing could be played.
    virtual bool Play(const PcmSound& sound, const std::atomic<bool>& stop) = 0;
};
// The default ALSA device. It never waits on the device for longer than the sound lasts plus a
// little, and stays silent (and quiet on stderr) when there is no device.
std::unique_ptr<SoundOutput> MakeAlsaOutput();

// Plays the file in the background. False when the file is missing or holds no playable sound;
// nothing is played then.
bool PlaySoundFile(const std::filesystem::path& file);
// Plays a tone in the background (the stand-in for the PC speaker's beep).
void PlayTone(int frequencyHz, int durationMs);
// Sounds handed to the output so far (dropped requests not counted).
uint64_t SoundsStarted();
bool SoundPlaying();
// Replaces the output, e.g. by a recorder in tests; nullptr goes back to ALSA. A sound still
// playing is stopped first.
void SetSoundOutput(std::unique_ptr<SoundOutput> output);
// Stops a sound still playing and ends the player's thread; a later request starts it again.
void StopSound();
