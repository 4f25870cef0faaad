/*
 * A sound comes from a WAV file through DecodeWav or from MakeTone, both of which yield a PcmSound
 * of 16-bit samples. It goes to the one Player, whose thread starts with the first request and
 * plays through a SoundOutput, by default the ALSA one. The player holds one sound at a time and
 * drops requests that come while it is occupied. mutex_ guards its state but is released during
 * playback, so an output learns of a stop through the atomic stop_.
 */
#include "platform/os/Sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

// The caller makes sure that four bytes exist at `at`. Each byte is widened before the shift, as a
// high byte shifted by 24 would not fit a signed int.
uint32_t Le32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Le16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// --- the ALSA device ----------------------------------------------------------------------------

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public SoundOutput {
public:
    // Blocks until the sound has been played, is stopped or runs out of time. True means that at
    // least one frame was handed over and no error proved beyond recovery.
    bool Play(const PcmSound& sound, const std::atomic<bool>& stop) override
    {
        if (sound.channels == 0 || sound.rate == 0 || sound.samples.empty()) return false;
        // Without this, a machine without sound card fills stderr at every alarm.
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(SilentAlsaError); });

        snd_pcm_t* pcm = nullptr;
        // Non-blocking throughout: a busy or stalled device must not hold the player for ever.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
        // The 1 lets ALSA resample when the card lacks this rate; 200000 is the wanted latency in
        // microseconds, 0.2 s.
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels, sound.rate,
                               1, 200000) < 0) {
            snd_pcm_close(pcm);
            return false;
        }
        const size_t frames = sound.Frames();
        const auto length = std::chrono::milliseconds(static_cast<int64_t>(frames * 1000 / sound.rate));
        // The sound's own length plus one second: 44100 frames at 22050 Hz last 2000 ms, so
        // playing is given up after 3000 ms.
        const auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(1);
        size_t done = 0;
        bool played = true;
        while (done < frames && !stop.load()) {
            if (std::chrono::steady_clock::now() > deadline) break;
            // Small pieces bring the loop back to the stop flag and the deadline often.
            const snd_pcm_uframes_t chunk = std::min<size_t>(frames - done, 1024);
            // ALSA counts in frames, the vector in single samples, hence the factor for the
            // offset.
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm, sound.samples.data() + done * sound.channels, chunk);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm, 50);
                continue;
            }
            if (n < 0) {
                // Recovers from an underrun or a suspend; `done` is unchanged, so the same frames
                // are offered again.
                if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
                    played = false;
                    break;
                }
                continue;
            }
            done += static_cast<size_t>(n);
        }
        // Let the device play out what it holds, without blocking in drain.
        while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Discards whatever is still queued, so a stop cuts the sound off at once.
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
        return played && done > 0;
    }
};

// --- the player ---------------------------------------------------------------------------------

class Player {
public:
    void Request(PcmSound sound)
    {
        std::unique_lock lock(mutex_);
        if (busy_ || pending_) return;  // one at a time; the alarm asks again
        if (!thread_.joinable()) {
            // An earlier Stop leaves both flags set; a new thread would otherwise quit straight
            // away.
            quit_ = false;
            exited_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        pending_ = std::move(sound);
        wake_.notify_all();
    }

    void SetOutput(std::unique_ptr<SoundOutput> output)
    {
        // Run calls the output through a raw pointer with the mutex released, so playback is
        // stopped before output_ is replaced.
        Stop();
        std::lock_guard lock(mutex_);
        output_ = std::move(output);
    }

    void Stop()
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) return;
        // quit_ ends the thread's loop, stop_ cuts short the Play call it may be in. Waiting on
        // exitedCv_ releases the mutex, which Run needs to finish.
        quit_ = true;
        stop_ = true;
        pending_.reset();
        wake_.notify_all();
        // An output stuck inside the sound system must not hold up the program's end: after a grace
        // time the thread is left to finish on its own (the player itself is never destroyed).
        const bool ended = exitedCv_.wait_for(lock, std::chrono::milliseconds(1500), [this] { return exited_; });
        // Moving the thread out leaves thread_ not joinable, which tells the next Request to start
        // a new one.
        std::thread thread = std::move(thread_);
        lock.unlock();
        if (ended) {
            thread.join();
        } else {
            thread.detach();
        }
        lock.lock();
        // Left set, it would cut off the next sound at its first check.
        stop_ = false;
        busy_ = false;
    }

    bool Playing()
    {
        std::lock_guard lock(mutex_);
        // A sound still waiting for the thread counts as playing too.
        return busy_ || pending_.has_value();
    }

    uint64_t Started() const { return started_.load(); }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
            // Tested before the pending sound, so quitting wins over playing.
            if (quit_) break;
            PcmSound sound = std::move(*pending_);
            pending_.reset();
            // Set under the same lock that empties pending_, so Request and Playing see no idle
            // moment in between.
            busy_ = true;
            if (!output_) output_ = MakeAlsaOutput();
            SoundOutput* output = output_.get();
            // Counted before Play, so a sound that the device then refuses counts as well.
            ++started_;
            // Playing may take seconds; Stop, Request and Playing must be able to take the mutex
            // meanwhile.
            lock.unlock();
            output->Play(sound, stop_);
            lock.lock();
            busy_ = false;
        }
        exited_ = true;
        exitedCv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable exitedCv_;
    std::optional<PcmSound> pending_;
    std::unique_ptr<SoundOutput> output_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> started_{0};
    bool busy_ = false;
    bool quit_ = false;
    bool exited_ = false;
};

// Never destroyed: a thread left behind by Stop may still use it while the program ends.
Player& ThePlayer()
{
    static Player* player = new Player;
    return *player;
}

}  // namespace

// Walks the chunks after the 12-byte RIFF header up to the first data chunk. The format chunk must
// come before it, and chunks of other kinds are skipped.
std::optional<PcmSound> DecodeWav(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    std::span<const uint8_t> data;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size() && !haveData) {
        const uint32_t size = Le32(bytes, at + 4);
        const size_t body = at + 8;
        const size_t available = bytes.size() - body;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || available < 16) return std::nullopt;
            format = Le16(bytes, body);
            channels = Le16(bytes, body + 2);
            rate = Le32(bytes, body + 4);
            bits = Le16(bytes, body + 14);
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            // A data chunk that claims more than the file holds is cut to what is there, so a
            // truncated file still plays.
            data = bytes.subspan(body, std::min<size_t>(size, available));
            haveData = true;
        }
        // Chunks are padded to an even length; a size past the end ends the walk.
        const uint64_t next = static_cast<uint64_t>(body) + size + (size & 1u);
        if (next > bytes.size()) break;
        at = static_cast<size_t>(next);
    }
    // Format 1 is plain PCM; compressed or floating-point files are refused.
    if (!haveFormat || !haveData || format != 1) return std::nullopt;
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16)) return std::nullopt;

    PcmSound sound;
    sound.rate = rate;
    sound.channels = channels;
    const size_t sampleBytes = bits / 8u;
    const size_t frameBytes = sampleBytes * channels;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give 2 frames of 4 bytes.
    const size_t frames = data.size() / frameBytes;
    if (frames == 0) return std::nullopt;
    sound.samples.resize(frames * channels);
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            sound.samples[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
        } else {
            sound.samples[i] = static_cast<int16_t>(Le16(data, i * 2));
        }
    }
    return sound;
}

PcmSound MakeTone(int frequencyHz, int durationMs, uint32_t rate)
{
    PcmSound sound;
    sound.rate = std::clamp<uint32_t>(rate, 8000, 96000);
    sound.channels = 1;
    const int ms = std::clamp(durationMs, 1, 10000);
    const double hz = std::clamp(frequencyHz, 20, 20000);
    const size_t frames = static_cast<size_t>(sound.rate) * static_cast<size_t>(ms) / 1000;
    // A ramp of 5 ms at each end, 240 frames at 48000 Hz, avoids clicks. Half the length is the
    // limit, so the two ramps do not overlap in a very short tone.
    const size_t fade = std::min<size_t>(sound.rate / 200, frames / 2);
    sound.samples.resize(frames);
    constexpr double kTwoPi = 6.283185307179586;
    for (size_t i = 0; i < frames; ++i) {
        // The peak is 60 percent of full scale, about 19660. With a fade, the first and the last
        // sample are both 0.
        double gain = 0.6;
        if (fade > 0 && i < fade) gain *= static_cast<double>(i) / fade;
        if (fade > 0 && frames - 1 - i < fade) gain *= static_cast<double>(frames - 1 - i) / fade;
        sound.samples[i] = static_cast<int16_t>(std::lround(gain * 32767.0 * std::sin(kTwoPi * hz * i / sound.rate)));
    }
    return sound;
}

std::unique_ptr<SoundOutput> MakeAlsaOutput() { return std::make_unique<AlsaOutput>(); }

// True means that the file was read and decoded and the sound handed to the player, which may
// still drop it when another one is playing or waiting.
bool PlaySoundFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // An alarm sound is short; a huge file is not one.
    constexpr std::streamsize kLimit = 16 * 1024 * 1024;
    std::vector<uint8_t> bytes;
    char buffer[65536];
    // Stops soon after the limit is passed, so an oversized file is not read to its end. gcount
    // gives the true length of the last, shorter piece.
    while (in && static_cast<std::streamsize>(bytes.size()) <= kLimit) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (static_cast<std::streamsize>(bytes.size()) > kLimit) return false;
    std::optional<PcmSound> sound = DecodeWav(bytes);
    if (!sound) return false;
    ThePlayer().Request(std::move(*sound));
    return true;
}

void PlayTone(int frequencyHz, int durationMs) { ThePlayer().Request(MakeTone(frequencyHz, durationMs)); }

uint64_t SoundsStarted() { return ThePlayer().Started(); }

bool SoundPlaying() { return ThePlayer().Playing(); }

void SetSoundOutput(std::unique_ptr<SoundOutput> output) { ThePlayer().SetOutput(std::move(output)); }

// May wait up to 1.5 s for the thread to end. A later request starts a new one.
void StopSound() { ThePlayer().Stop(); }
