// Clips from files (WAV, Ogg Vorbis, generator descriptions) and the generated sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

#ifdef CITYBUS_TEST_VORBISENC
#include <vorbis/vorbisenc.h>
#endif

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// One cycle takes 50 frames at any sample rate. The channel number shifts the phase by one radian,
// so swapped or merged channels are noticed, and the 0.6 peak stays clear of clipping.
float Wave(int frame, int channel) { return 0.6f * std::sin(2.0f * std::numbers::pi_v<float> * frame / 50.0f + channel); }

// A minimal RIFF/WAVE writer: format 1 (integer PCM, 8 or 16 bit) or 3 (32-bit float).
std::string WavBytes(int format, int bits, int channels, int rate, int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            float v = Wave(i, c);
            // Copies the float in host byte order, which matches the file format on little-endian
            // machines.
            if (format == 3) {
                char b[4];
                std::memcpy(b, &v, 4);
                data.append(b, 4);
            } else if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: 0.6 becomes 76 + 128 = 204.
                data.push_back(static_cast<char>(static_cast<std::uint8_t>(std::lround(v * 127.0f) + 128)));
            } else {
                // 16-bit samples are signed and stored low byte first: 0.6 becomes 19660.
                auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
                data.push_back(static_cast<char>(s & 0xff));
                data.push_back(static_cast<char>((s >> 8) & 0xff));
            }
        }
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Bytes in one frame over all channels. 16-bit stereo gives 4, and at 22050 Hz a byte rate of
    // 88200.
    int block = channels * bits / 8;
    std::string fmt = u16(static_cast<std::uint16_t>(format)) + u16(static_cast<std::uint16_t>(channels)) +
                      u32(static_cast<std::uint32_t>(rate)) + u32(static_cast<std::uint32_t>(rate * block)) +
                      u16(static_cast<std::uint16_t>(block)) + u16(static_cast<std::uint16_t>(bits));
    // The 16 is the length of the fmt chunk for plain formats. RIFF wants a pad byte after a chunk
    // of odd size; the cases here all have an even data size, so none is written.
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    // The outer size leaves out the "RIFF" tag and the size field itself.
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// Crossings of zero going up, per second: the pitch of a plain tone.
float RisingCrossingsPerSecond(const float* samples, int frames, int stride, int rate) {
    // The stride picks one channel out of interleaved samples. The result is coarse for short
    // clips: over half a second one crossing more or less moves it by 2 Hz, so callers need a
    // matching tolerance.
    int crossings = 0;
    for (int i = 1; i < frames; ++i)
        if (samples[(i - 1) * stride] < 0 && samples[i * stride] >= 0) ++crossings;
    return static_cast<float>(crossings) * static_cast<float>(rate) / static_cast<float>(frames);
}

class AudioClipTest : public testing_support::EngineTest {
protected:
    // The clip type and its loader have to be registered before the first Load.
    AudioClipTest() { RegisterAudioTypes(engine().types(), engine().assets()); }

    // Binary mode keeps newline bytes in the sound data from being translated on platforms that do
    // so.
    void WriteBytes(const std::string& relative, const std::string& bytes) {
        auto path = AssetDir() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    AudioClip* LoadClip(const std::string& path) { return engine().assets().Load<AudioClip>(path); }
    // A load that succeeds gives no message, so a bad file that is wrongly accepted fails the
    // caller's search for its fragment.
    std::string LoadError(const std::string& path) {
        try {
            LoadClip(path);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(AudioClipTest, WavFilesDecodeToTheirSamplesChannelsAndRate) {
    // The tolerance covers rounding plus a decoder that divides by 128 or 32768 where the writer
    // multiplied by 127 or 32767. At 8 bits that adds up to about 1.1 steps at the peak, under the
    // 1.5 allowed. Float samples are stored unscaled and must match almost exactly.
    struct Case {
        int format, bits, channels, rate;
        float tolerance;
    } cases[] = {{1, 16, 2, 22050, 2.0f / 32767}, {1, 8, 1, 11025, 1.5f / 127}, {3, 32, 1, 48000, 1e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bit, " + std::to_string(c.channels) + " channels");
        // Each case needs its own path, because an asset already loaded from a path is handed out
        // again.
        std::string path = "sounds/w" + std::to_string(c.bits) + ".wav";
        WriteBytes(path, WavBytes(c.format, c.bits, c.channels, c.rate, 1000));
        AudioClip* clip = LoadClip(path);
        EXPECT_EQ(clip->name, "w" + std::to_string(c.bits));
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        ASSERT_EQ(clip->samples(), 1000);
        EXPECT_FLOAT_EQ(clip->length(), 1000.0f / c.rate);
        // Keeps the largest error only, so a broken decoder gives one failure instead of one per
        // sample.
        float worst = 0;
        for (int i = 0; i < 1000; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                worst = std::max(worst, std::fabs(clip->pcm()->data[i * c.channels + ch] - Wave(i, ch)));
        EXPECT_LE(worst, c.tolerance);
    }
}

#ifdef CITYBUS_TEST_VORBISENC
// Encodes a mono tone with libvorbisenc, the way any tool that writes .ogg files does.
std::string OggTone(float hz, int rate, int frames) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 1, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::string out;
    ogg_page page;
    auto emit = [&] { out.append(reinterpret_cast<char*>(page.header), page.header_len).append(reinterpret_cast<char*>(page.body), page.body_len); };

    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    // The three header packets must come before any audio. The flush that follows forces them out,
    // so that audio starts on a fresh page as Ogg Vorbis requires.
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &page)) emit();

    float** buffer = vorbis_analysis_buffer(&vd, frames);
    for (int i = 0; i < frames; ++i) buffer[0][i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * hz * i / rate);
    vorbis_analysis_wrote(&vd, frames);
    // A count of zero marks the end of the stream; without it the encoder keeps waiting for more
    // input and the last blocks are not finished.
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        // With no packet passed in, the result goes through the bitrate manager, which may hand
        // back zero or more packets per block.
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) emit();
        }
    }
    while (ogg_stream_flush(&os, &page)) emit();
    // Cleared in reverse order of setup, because the block refers to the dsp state and that in
    // turn to the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

TEST_F(AudioClipTest, OggVorbisFilesDecodeWithTheirLengthAndPitch) {
    WriteBytes("sounds/horn.ogg", OggTone(440, 44100, 22050));
    AudioClip* clip = LoadClip("sounds/horn.ogg");
    EXPECT_EQ(clip->name, "horn");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
    EXPECT_NEAR(RisingCrossingsPerSecond(clip->pcm()->data.data(), clip->samples(), 1, 44100), 440.0f, 6.0f);
}
#endif

TEST_F(AudioClipTest, GeneratorFilesMakeTheirSound) {
    WriteAsset("sounds/coin.json", R"({"generator": "tone", "frequency": 1320, "seconds": 0.12, "sampleRate": 22050})");
    WriteAsset("sounds/crash.json", R"({"generator": "noise", "seconds": 0.4, "amplitude": 0.2, "seed": 3})");
    WriteAsset("sounds/idle.json", R"({"generator": "engineHum", "frequency": 40, "seconds": 1})");
    AudioClip* coin = LoadClip("sounds/coin.json");
    EXPECT_EQ(coin->name, "coin");
    EXPECT_EQ(coin->frequency(), 22050);
    // 0.12 s at 22050 Hz is 2646 samples. In so short a clip one crossing counts for 8.3 Hz, hence
    // the wide pitch tolerance below.
    EXPECT_EQ(coin->samples(), 2646);
    EXPECT_NEAR(RisingCrossingsPerSecond(coin->pcm()->data.data(), coin->samples(), 1, 22050), 1320.0f, 20.0f);
    // The description names no sample rate, so this also pins the default: 0.4 s at 44100 Hz is
    // 17640 samples.
    EXPECT_EQ(LoadClip("sounds/crash.json")->samples(), 17640);
    EXPECT_FLOAT_EQ(LoadClip("sounds/idle.json")->length(), 1.0f);
    EXPECT_EQ(LoadClip("sounds/coin.json"), coin) << "an asset loads once";
}

TEST_F(AudioClipTest, BadFilesSayWhatIsWrong) {
    WriteAsset("sounds/a.json", R"({"generator": "chirp"})");
    // A seed is valid for noise but not for a tone, so keys are checked per generator.
    WriteAsset("sounds/b.json", R"({"generator": "tone", "seed": 3})");
    WriteAsset("sounds/c.json", R"({"generator": "tone", "seconds": -1})");
    // This file and the .ogg one start with the right tag, so the decoder has to notice that the
    // rest is broken.
    WriteAsset("sounds/d.wav", "RIFF not really");
    WriteAsset("sounds/e.ogg", "OggS not really");
    WriteAsset("sounds/f.mp3", "ID3");
    struct Case {
        const char* path;
        const char* fragment;
    } cases[] = {
        {"sounds/a.json", "unknown generator 'chirp'"}, {"sounds/b.json", "unknown key 'seed'"},
        {"sounds/c.json", "'seconds'"},                 {"sounds/d.wav", "WAV"},
        {"sounds/e.ogg", "Ogg Vorbis"},                 {"sounds/f.mp3", "unsupported sound file type '.mp3'"},
        {"sounds/none.wav", "file not found"},
    };
    // The load in the message runs only if the check fails.
    for (const Case& c : cases) EXPECT_NE(LoadError(c.path).find(c.fragment), std::string::npos) << c.path << ": " << LoadError(c.path);
}

TEST(GeneratedClips, ToneHasItsPitchAmplitudeAndSoftEnds) {
    auto tone = AudioClip::CreateTone("beep", 440, 0.5f, 0.5f, 48000);
    const auto& s = tone->pcm()->data;
    ASSERT_EQ(tone->samples(), 24000);
    EXPECT_NEAR(RisingCrossingsPerSecond(s.data(), 24000, 1, 48000), 440.0f, 4.0f);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    // A tone that starts or stops away from zero would click.
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::fabs(s.back()), 1e-3f);
}

TEST(GeneratedClips, NoiseRepeatsForItsSeedAndStaysInRange) {
    auto a = AudioClip::CreateNoise("n", 0.1f, 0.3f, 5);
    auto b = AudioClip::CreateNoise("n", 0.1f, 0.3f, 5);
    auto c = AudioClip::CreateNoise("n", 0.1f, 0.3f, 6);
    EXPECT_EQ(a->pcm()->data, b->pcm()->data);
    EXPECT_NE(a->pcm()->data, c->pcm()->data);
    double sum = 0;
    for (float v : a->pcm()->data) {
        ASSERT_LE(std::fabs(v), 0.3f);
        sum += v;
    }
    // A mean near zero shows the noise has no constant offset; the sum is a double so that
    // rounding does not build up.
    EXPECT_NEAR(sum / a->samples(), 0.0, 0.02);
}

// Looped, the hum must not click: the step from the last sample back to the first is no bigger
// than the steps inside the clip. A length that is not a whole number of cycles fails this.
TEST(GeneratedClips, EngineHumJoinsItsEndToItsStart) {
    // At 0.73 s none of these pitches gives a whole number of cycles, for example 40 Hz gives
    // 29.2, so a clip cut at the requested length would not join.
    for (float hz : {40.0f, 37.3f, 55.5f}) {
        auto hum = AudioClip::CreateEngineHum("hum", hz, 0.73f, 0.4f, 44100);
        const auto& s = hum->pcm()->data;
        float largest = 0;
        for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
        // The 1% allows for rounding when the join is as steep as the steepest step inside.
        EXPECT_LE(std::fabs(s.front() - s.back()), largest * 1.01f) << hz << " Hz";
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 0.4f);
        // Without a lower bound, a nearly silent hum would pass the join check.
        EXPECT_GT(peak, 0.1f);
    }
}

}  // namespace
