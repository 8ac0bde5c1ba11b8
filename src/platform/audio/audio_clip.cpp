// Clips: decoding at load time, and the generated sounds.
#include <SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/audio/audio.h"
#include "platform/core/math.h"

namespace engine {

namespace {

// Converts a length into whole frames, rounded to nearest: 0.12 s at 44100 Hz gives 5292. The
// negated test also catches a NaN length, so a bad length or rate yields 0 frames and not a
// negative vector size.
int FrameCount(float seconds, int sampleRate) {
    if (!(seconds > 0) || sampleRate <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate));
}

// Throws unless the format is in range, both ends included. The decoders call it before they use
// the channel count or rate in arithmetic, and Create repeats it for clips made directly from
// samples.
void CheckFormat(int channels, int frequency) {
    if (channels < 1 || channels > 8) throw std::runtime_error("a clip needs 1 to 8 channels, not " + std::to_string(channels));
    if (frequency < 1000 || frequency > 384000)
        throw std::runtime_error("sample rate " + std::to_string(frequency) + " Hz is out of range");
}

// SDL reads and converts WAV without the audio subsystem, so this works with no device at all.
std::unique_ptr<AudioClip> DecodeWav(const std::string& fullPath, std::string name) {
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(fullPath.c_str(), &wav, &buffer, &bytes))
        throw std::runtime_error(std::string("not a readable WAV file: ") + SDL_GetError());
    // SDL allocated the buffer, so SDL must free it; owning it from here covers the throws below
    // as well as the normal return.
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(buffer, &SDL_FreeWAV);

    SDL_AudioCVT cvt;
    // Source and target share channel count and rate, so only the sample format changes to
    // native-endian float. The result is negative on failure; otherwise cvt.needed tells whether
    // there is any work to do.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels, wav.freq) < 0)
        throw std::runtime_error(std::string("unsupported WAV sample format: ") + SDL_GetError());
    // SDL converts in place, so the buffer must hold the largest intermediate size, which is
    // len_mult times the input. For 16-bit input, 1000 bytes grow to 2000, which makes 500 floats.
    std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult));
    if (bytes) SDL_memcpy(work.data(), buffer, bytes);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        throw std::runtime_error(std::string("WAV conversion failed: ") + SDL_GetError());
    // len_cvt is set only by a conversion. A file that is already native float keeps its original
    // byte count.
    size_t outBytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes;
    std::vector<float> samples(outBytes / sizeof(float));
    if (!samples.empty()) SDL_memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    CheckFormat(wav.channels, wav.freq);
    // Drops a partial last frame, which Create would refuse: 7 stereo samples become 6. The format
    // check above has already ruled out zero channels, so the remainder is defined.
    samples.resize(samples.size() - samples.size() % wav.channels);
    return AudioClip::Create(std::move(name), wav.channels, wav.freq, std::move(samples));
}

std::unique_ptr<AudioClip> DecodeOgg(const std::string& fullPath, std::string name) {
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    // Read here and decoded from memory: the browser build's decoder (SDL_mixer's copy) has no stdio.
    std::ifstream in(fullPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, so it is reported
    // here and not as bad Vorbis data.
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read the file");
    int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &channels, &rate, &pcm);
    // The decoder allocates its output with malloc, hence free. Ownership is taken before the
    // result is tested, and freeing null does nothing, so the failure path needs no special case.
    std::unique_ptr<short, decltype(&std::free)> owned(pcm, &std::free);
    if (frames < 0 || !pcm) throw std::runtime_error("not a readable Ogg Vorbis file");
    CheckFormat(channels, rate);
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // Dividing by 32768 maps the lowest 16-bit value to exactly -1 and the highest to just under
    // 1.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return AudioClip::Create(std::move(name), channels, rate, std::move(samples));
}

std::unique_ptr<AudioClip> Generate(const std::string& fullPath, std::string name) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) throw std::runtime_error("file not found");
    std::stringstream text;
    text << in.rdbuf();
    // The final false turns parse exceptions off; bad text comes back as a discarded value, which
    // the next line turns into this loader's own error.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("not a JSON object");

    // Only a missing key takes the fallback. A key that is present with another type, null
    // included, throws.
    auto number = [&](const char* key, double fallback) {
        if (!doc.contains(key)) return fallback;
        if (!doc[key].is_number()) throw std::runtime_error(std::string("'") + key + "' must be a number");
        return doc[key].get<double>();
    };
    if (!doc.contains("generator") || !doc["generator"].is_string())
        throw std::runtime_error("'generator' (tone, noise or engineHum) is missing");
    std::string kind = doc["generator"].get<std::string>();
    // Keys are checked per generator, so "seed" on a tone is an error just as a misspelt key is,
    // and neither is silently ignored.
    std::vector<std::string> allowed = {"generator", "seconds", "amplitude", "sampleRate"};
    if (kind == "tone" || kind == "engineHum") allowed.push_back("frequency");
    else if (kind == "noise") allowed.push_back("seed");
    else throw std::runtime_error("unknown generator '" + kind + "' (tone, noise or engineHum)");
    for (auto& [key, value] : doc.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            throw std::runtime_error("unknown key '" + key + "' for generator '" + kind + "'");

    int rate = static_cast<int>(number("sampleRate", 44100));
    // Checked before anything is generated. With the 600 second cap below, the largest clip is 600
    // x 384000 = 230.4 million frames, which fits an int.
    CheckFormat(1, rate);
    auto seconds = static_cast<float>(number("seconds", 1));
    if (!(seconds > 0) || seconds > 600) throw std::runtime_error("'seconds' must be above 0 and at most 600");
    if (kind == "tone")
        return AudioClip::CreateTone(std::move(name), static_cast<float>(number("frequency", 440)), seconds,
                                     static_cast<float>(number("amplitude", 0.5)), rate);
    if (kind == "noise")
        return AudioClip::CreateNoise(std::move(name), seconds, static_cast<float>(number("amplitude", 0.3)),
                                      static_cast<std::uint32_t>(number("seed", 1)), rate);
    return AudioClip::CreateEngineHum(std::move(name), static_cast<float>(number("frequency", 40)), seconds,
                                      static_cast<float>(number("amplitude", 0.4)), rate);
}

}  // namespace

// Uses frames, not raw samples, so stereo does not double the length: 5292 frames at 44100 Hz last
// 0.12 s. A default-made clip holds empty samples and has length 0.
float AudioClip::length() const {
    return samples_->frequency > 0 ? static_cast<float>(samples_->frames()) / static_cast<float>(samples_->frequency)
                                   : 0.0f;
}

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> interleaved) {
    CheckFormat(channels, frequency);
    // CheckFormat has run by now, so channels is at least 1 and the remainder cannot divide by
    // zero.
    if (interleaved.size() % static_cast<size_t>(channels) != 0)
        throw std::runtime_error("sample count is not a whole number of frames");
    // Filled while still mutable, then stored through a pointer to const; after that no one can
    // change samples a voice may be reading.
    auto samples = std::make_shared<AudioSamples>();
    samples->data = std::move(interleaved);
    samples->channels = channels;
    samples->frequency = frequency;
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->samples_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::CreateTone(std::string name, float frequencyHz, float seconds, float amplitude,
                                                 int sampleRate) {
    int n = FrameCount(seconds, sampleRate);
    std::vector<float> s(static_cast<size_t>(n));
    float fade = Mathf::Max(1.0f, 0.005f * static_cast<float>(sampleRate));
    for (int i = 0; i < n; ++i) {
        // The envelope is the lowest of full level, the rise from the start and the fall to the
        // end. At 44100 Hz a fade spans 220.5 frames, so frame 0 and the last frame are silent and
        // frame 110 is at about half level. A clip shorter than two fades never reaches full
        // level.
        float env = Mathf::Min({1.0f, static_cast<float>(i) / fade, static_cast<float>(n - 1 - i) / fade});
        // The phase in double keeps long tones in tune.
        double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate;
        s[static_cast<size_t>(i)] = amplitude * env * static_cast<float>(std::sin(phase));
    }
    return Create(std::move(name), 1, sampleRate, std::move(s));
}

std::unique_ptr<AudioClip> AudioClip::CreateNoise(std::string name, float seconds, float amplitude, std::uint32_t seed,
                                                  int sampleRate) {
    int n = FrameCount(seconds, sampleRate);
    std::vector<float> s(static_cast<size_t>(n));
    // The standard fixes this engine's output for a given seed. Each 32-bit draw is divided down
    // to 0…2 and shifted to -1…1 before amplitude scales it.
    std::mt19937 rng(seed);
    // Drawn by hand from the raw engine: the standard distributions differ between libraries.
    for (auto& v : s) v = amplitude * (static_cast<float>(rng()) / 2147483647.5f - 1.0f);
    return Create(std::move(name), 1, sampleRate, std::move(s));
}

std::unique_ptr<AudioClip> AudioClip::CreateEngineHum(std::string name, float baseFrequencyHz, float seconds,
                                                      float amplitude, int sampleRate) {
    int n = FrameCount(seconds, sampleRate);
    // Whole cycles over exactly n frames: sample n would equal sample 0.
    double cycles = std::max(1.0, std::round(static_cast<double>(baseFrequencyHz) * n / sampleRate));
    struct Partial {
        // Must stay a whole number: harmonic 3 over 40 base cycles makes 120 full cycles, so it
        // too ends where it began.
        int harmonic;
        float weight;
        float phase;
    };
    // A rough, low-heavy series; the odd phases keep the peaks from lining up.
    static const Partial partials[] = {{1, 1.0f, 0.0f},  {2, 0.6f, 0.4f},  {3, 0.35f, 1.1f},
                                       {4, 0.2f, 2.0f},  {6, 0.12f, 0.7f}, {8, 0.08f, 2.6f}};
    // The weights add up to 2.35. Dividing by their sum keeps the mix within amplitude even if
    // every partial peaked together.
    float total = 0;
    for (auto& p : partials) total += p.weight;
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double theta = 2.0 * std::numbers::pi * cycles * static_cast<double>(i) / n;
        double v = 0;
        for (auto& p : partials) v += p.weight * std::sin(p.harmonic * theta + p.phase);
        s[static_cast<size_t>(i)] = amplitude * static_cast<float>(v) / total;
    }
    return Create(std::move(name), 1, sampleRate, std::move(s));
}

// The name and type come from assetPath, while the bytes are read from fullPath.
// "sounds/coin.json" gives the name "coin".
std::unique_ptr<AudioClip> AudioClip::Load(const std::string& fullPath, const std::string& assetPath) {
    std::filesystem::path path(assetPath);
    std::string name = path.stem().string();
    std::string ext = path.extension().string();
    // Lower-casing lets ".WAV" match. The cast to unsigned char matters because tolower is
    // undefined for negative values other than EOF.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!std::filesystem::exists(fullPath)) throw std::runtime_error("file not found");
    if (ext == ".wav") return DecodeWav(fullPath, std::move(name));
    if (ext == ".ogg") return DecodeOgg(fullPath, std::move(name));
    if (ext == ".json") return Generate(fullPath, std::move(name));
    throw std::runtime_error("unsupported sound file type '" + ext + "' (use .wav, .ogg or .json)");
}

}  // namespace engine
