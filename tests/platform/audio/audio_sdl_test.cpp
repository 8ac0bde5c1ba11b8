// The SDL2_mixer backend: choosing it, falling back without a device, and sound that really
// reaches the mix (SDL's disk driver writes the final mix to a file).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/audio/audio_sdl.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Sets environment variables for one test and puts the old values back.
class Env {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using AudioSdlTest = testing_support::EngineTest;

TEST_F(AudioSdlTest, HeadlessNeverTouchesTheSoundDevice) {
    auto audio = AudioSystem::Create(true, engine());
    EXPECT_NE(audio->silentBackend(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
}

TEST_F(AudioSdlTest, NoDeviceFallsBackToSilenceWithOneWarning) {
    Env env;
    env.Set("SDL_AUDIODRIVER", "citybus-no-such-driver");
    auto audio = AudioSystem::Create(false, engine());
    ASSERT_NE(audio->silentBackend(), nullptr);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "No sound device"));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed open leaves SDL's audio as it found it";

    // The game goes on: sources still keep time.
    RegisterAudioTypes(engine().types(), engine().assets());
    auto* source = GameObject::Create("bus")->AddComponent<AudioSource>();
    source->clip = engine().assets().Add("t", AudioClip::CreateTone("t", 440, 0.1f));
    source->Play();
    Frames(7);
    EXPECT_FALSE(source->isPlaying());
}

// Counts the frames SDL_mixer has mixed, from its post-mix hook on the audio thread.
struct MixCounter {
    std::mutex mutex;
    std::condition_variable changed;
    long long frames = 0;

    static void SDLCALL Hook(void* self, Uint8*, int len) {
        auto* c = static_cast<MixCounter*>(self);
        std::lock_guard lock(c->mutex);
        c->frames += len / 4;
        c->changed.notify_all();
    }
    // Waits for the audio thread (not for time): false if it never got there.
    bool WaitFor(long long target) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return frames >= target; });
    }
};

struct Loudest {
    float rms = 0;
    float hz = 0;
};

// The loudest 0.1 s window of an S16 stereo file, and the pitch of its left channel there.
Loudest Analyse(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t frames = bytes.size() / 4;
    const int window = kSdlMixRate / 10;
    auto left = [&](size_t i) {
        std::int16_t v;
        std::memcpy(&v, &bytes[i * 4], 2);
        return static_cast<float>(v);
    };
    Loudest best;
    for (size_t start = 0; start + window <= frames; start += window) {
        double sum = 0;
        size_t first = 0, last = 0;
        int crossings = 0;
        for (size_t i = start; i < start + window; ++i) {
            float v = left(i);
            sum += static_cast<double>(v) * v;
            if (i > start && left(i - 1) < 0 && v >= 0) {
                if (crossings++ == 0) first = i;
                last = i;
            }
        }
        float rms = static_cast<float>(std::sqrt(sum / window));
        // Whole periods between the first and last rising crossing, so the window's edges do not count.
        float hz = crossings > 1 ? static_cast<float>(crossings - 1) * kSdlMixRate / static_cast<float>(last - first) : 0;
        if (rms > best.rms) best = {rms, hz};
    }
    return best;
}

TEST_F(AudioSdlTest, PlayedToneReachesTheMixAtItsPitch) {
    struct Case {
        float pitch, hz;
    } cases[] = {{1, 440}, {2, 880}};
    RegisterAudioTypes(engine().types(), engine().assets());
    AudioClip* tone = engine().assets().Add("tone", AudioClip::CreateTone("tone", 440, 0.5f, 0.5f, 44100));
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        std::string file = (AssetDir() / ("mix-" + std::to_string(static_cast<int>(c.pitch)) + ".raw")).string();
        Env env;
        env.Set("SDL_AUDIODRIVER", "disk");
        env.Set("SDL_DISKAUDIOFILE", file);
        env.Set("SDL_DISKAUDIODELAY", "0");  // as fast as it can write: no real-time wait
        auto audio = AudioSystem::Create(false, engine());
        if (audio->silentBackend()) GTEST_SKIP() << "SDL's disk audio driver could not open";

        MixCounter counter;
        Mix_SetPostMix(&MixCounter::Hook, &counter);
        auto* source = GameObject::Create("horn")->AddComponent<AudioSource>();
        source->clip = tone;
        source->loop = true;
        source->pitch = c.pitch;
        long long from;
        {
            std::lock_guard lock(counter.mutex);
            from = counter.frames;
        }
        source->Play();
        EXPECT_TRUE(counter.WaitFor(from + kSdlMixRate / 2));
        Mix_SetPostMix(nullptr, nullptr);
        DestroyImmediate(&source->gameObject());
        audio.reset();  // closes the device, so the file is complete

        Loudest mix = Analyse(file);
        // A 0.5 sine is 11585 RMS at full scale; silence or a broken resampler is far below.
        EXPECT_GT(mix.rms, 9000.0f);
        EXPECT_NEAR(mix.hz, c.hz, c.hz * 0.01f);
    }
}

}  // namespace
