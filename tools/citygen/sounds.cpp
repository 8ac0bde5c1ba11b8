#include "citygen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace citygen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Wave {
    int rate = 22050;
    std::vector<double> s;

    explicit Wave(double seconds, int sampleRate = 22050) : rate(sampleRate), s(static_cast<size_t>(seconds * sampleRate), 0.0) {}
    double t(size_t i) const { return static_cast<double>(i) / rate; }
    size_t At(double seconds) const { return std::min(s.size(), static_cast<size_t>(std::max(0.0, seconds) * rate)); }
};

// A small linear congruential generator: the same numbers on every platform and library.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double Next() {  // -1 … 1
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// One-pole filters, enough to colour noise.
struct LowPass {
    double a, y = 0;
    LowPass(double cutoffHz, int rate) : a(1 - std::exp(-2 * kPi * cutoffHz / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};
struct HighPass {
    LowPass low;
    HighPass(double cutoffHz, int rate) : low(cutoffHz, rate) {}
    double operator()(double x) { return x - low(x); }
};

// Short fades at both ends, so that nothing clicks where it starts or stops.
void Fade(Wave& w, double in = 0.004, double out = 0.01) {
    const size_t nIn = w.At(in), nOut = w.At(out);
    for (size_t i = 0; i < nIn && i < w.s.size(); ++i) w.s[i] *= static_cast<double>(i) / nIn;
    for (size_t i = 0; i < nOut && i < w.s.size(); ++i) w.s[w.s.size() - 1 - i] *= static_cast<double>(i) / nOut;
}

// Makes a clip loop: its last `overlap` seconds are faded into its start and then cut off.
void MakeLoop(Wave& w, double overlap) {
    const size_t n = w.At(overlap);
    const size_t keep = w.s.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const double f = static_cast<double>(i) / n;
        w.s[i] = w.s[i] * f + w.s[keep + i] * (1 - f);
    }
    w.s.resize(keep);
}

void Normalize(Wave& w, double peak) {
    double m = 0;
    for (double v : w.s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (double& v : w.s) v *= peak / m;
}

std::string WavFile(const Wave& w) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<std::uint32_t>(w.s.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(w.rate));
    u32(static_cast<std::uint32_t>(w.rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (double v : w.s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return out;
}

// A soft tick: a high sine that dies within a few milliseconds over a breath of noise.
Wave Click() {
    Wave w(0.045);
    Noise n(11);
    HighPass hp(1500, w.rate);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        w.s[i] = std::sin(2 * kPi * 1800 * t) * std::exp(-t * 140) + 0.35 * hp(n.Next()) * std::exp(-t * 260);
    }
    Fade(w, 0.001, 0.005);
    Normalize(w, 0.5);
    return w;
}

Wave Beep(double hz, double seconds) {
    Wave w(seconds);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        w.s[i] = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(2 * kPi * 2 * hz * t);
    }
    Fade(w, 0.005, 0.04);
    Normalize(w, 0.55);
    return w;
}

// Doors: a pneumatic hiss as the valve opens, the leaves swinging, and a rubber thud as they meet
// their stops.
Wave Door() {
    Wave w(1.3);
    Noise n(23);
    HighPass hp(900, w.rate);
    LowPass lp(5000, w.rate);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const double hiss = lp(hp(n.Next())) * (t < 0.05 ? t / 0.05 : std::exp(-(t - 0.05) * 3.2)) * 0.8;
        double thud = 0;
        for (double at : {0.62, 0.7}) {
            if (t < at) continue;
            const double d = t - at;
            thud += std::sin(2 * kPi * (95 - 30 * d) * d) * std::exp(-d * 22);
        }
        w.s[i] = hiss + 0.9 * thud;
    }
    Fade(w);
    Normalize(w, 0.7);
    return w;
}

// A brake's squeal, made to loop: a narrow band near 2.6 kHz wavering slowly.
Wave BrakeSqueal() {
    Wave w(1.25);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const double wobble = 14 * std::sin(2 * kPi * 5 * t);
        w.s[i] = std::sin(2 * kPi * 2600 * t + wobble) * (0.8 + 0.2 * std::sin(2 * kPi * 3 * t)) +
                 0.3 * std::sin(2 * kPi * 5200 * t + 2 * wobble);
    }
    MakeLoop(w, 0.25);
    Normalize(w, 0.35);
    return w;
}

// The air brake letting off: a sharp burst of high noise that tails away.
Wave AirBrake() {
    Wave w(1.1);
    Noise n(37);
    HighPass hp(2200, w.rate);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const double env = t < 0.015 ? t / 0.015 : std::exp(-(t - 0.015) * 4.5);
        w.s[i] = hp(n.Next()) * env;
    }
    Fade(w);
    Normalize(w, 0.6);
    return w;
}

// A knock against something: a low thump falling in pitch and a short crunch of dark noise.
Wave Collision() {
    Wave w(0.6);
    Noise n(41);
    LowPass lp(900, w.rate);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const double thump = std::sin(2 * kPi * (70 - 40 * t) * t) * std::exp(-t * 9);
        const double crunch = lp(n.Next()) * std::exp(-t * 14) * 2.5;
        w.s[i] = thump + crunch;
    }
    Fade(w, 0.002, 0.05);
    Normalize(w, 0.8);
    return w;
}

// Distant traffic: deep rumble, a lighter hiss of tyres, and now and then a car passing by.
Wave Ambience() {
    Wave w(10, 16000);
    Noise n(53);
    LowPass rumble(120, w.rate), tyres(1600, w.rate);
    HighPass tyreHp(300, w.rate);
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const double x = n.Next();
        double pass = 0;
        for (double at : {1.5, 4.8, 7.2}) {
            const double d = (t - at) / 1.2;
            pass += std::exp(-d * d);
        }
        w.s[i] = 2.4 * rumble(x) + tyreHp(tyres(x)) * (0.25 + 0.5 * pass);
    }
    MakeLoop(w, 1.5);
    Normalize(w, 0.45);
    return w;
}

// Light music for the menus: four bars of a I–vi–IV–V progression with a soft pad, a bass that
// plucks on each beat and an arpeggio on top, looping.
Wave Music() {
    constexpr double bpm = 96, beat = 60.0 / bpm;
    const double bars = 8;
    Wave w(bars * 4 * beat + 0.5, 16000);
    auto hz = [](int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); };
    // Roots below A4 in semitones: C, A, F, G; chord tones as offsets from the root.
    const int roots[] = {-9, -12, -16, -14};
    const int triad[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7}, {0, 4, 7}};
    const int arpeggio[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (size_t i = 0; i < w.s.size(); ++i) {
        const double t = w.t(i);
        const int bar = static_cast<int>(t / (4 * beat)) % 4;
        const double inBar = std::fmod(t, 4 * beat);
        double v = 0;
        // Pad: the triad an octave below, swelling in over each bar.
        const double swell = std::min(1.0, inBar / 0.6) * (0.7 + 0.3 * std::cos(2 * kPi * inBar / (4 * beat)));
        for (int k = 0; k < 3; ++k) {
            const double f = hz(roots[bar] + triad[bar][k] - 12);
            v += 0.16 * swell * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * 2 * f * t));
        }
        // Bass on every beat.
        const double inBeat = std::fmod(t, beat);
        const double bf = hz(roots[bar] - 24);
        v += 0.45 * std::sin(2 * kPi * bf * t) * std::exp(-inBeat * 5);
        // Arpeggio in eighths, two octaves up from the bass.
        const double eighth = beat / 2;
        const int step = static_cast<int>(inBar / eighth) % 8;
        const double inStep = std::fmod(inBar, eighth);
        const double af = hz(roots[bar] + triad[bar][arpeggio[step]] + 12);
        v += 0.22 * std::sin(2 * kPi * af * t) * std::exp(-inStep * 9) * std::min(1.0, inStep / 0.004);
        w.s[i] = v;
    }
    MakeLoop(w, 0.5);
    Normalize(w, 0.5);
    return w;
}

}  // namespace

void AddSounds(std::vector<ContentFile>& out) {
    out.push_back({kClickSound, WavFile(Click())});
    out.push_back({kBeepSound, WavFile(Beep(880, 0.16))});
    out.push_back({kGoSound, WavFile(Beep(1320, 0.35))});
    out.push_back({kDoorSound, WavFile(Door())});
    out.push_back({kBrakeSound, WavFile(BrakeSqueal())});
    out.push_back({kAirBrakeSound, WavFile(AirBrake())});
    out.push_back({kHitSound, WavFile(Collision())});
    out.push_back({kAmbienceSound, WavFile(Ambience())});
    out.push_back({kMusicSound, WavFile(Music())});
}

}  // namespace citygen

namespace citygen {

Json SoundObject(const char* loopClip, double loopVolume, bool driving) {
    Obj o("sounds", "Sounds");
    o.Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    o.Add(Json{{"type", "ButtonSounds"}, {"source", Ref("sounds", "AudioSource")}, {"clickClip", Asset(kClickSound)}});
    if (loopClip)
        o.Child(Obj("sounds_loop", "Background")
                    .Add(Json{{"type", "AudioSource"}, {"clip", Asset(loopClip)}, {"loop", true}, {"volume", Num(loopVolume)}}));
    if (driving) {
        o.Add(Json{{"type", "StopSounds"},
                   {"countdownDisplay", Ref("hud_countdown")},
                   {"countdownText", Ref("hud_countdown_text", "Text")},
                   {"source", Ref("sounds", "AudioSource")},
                   {"beepClip", Asset(kBeepSound)},
                   {"goClip", Asset(kGoSound)},
                   {"doorClip", Asset(kDoorSound)}});
        o.Add(Json{{"type", "VehicleSounds"},
                   {"brakeSource", Ref("sounds_brake", "AudioSource")},
                   {"effectsSource", Ref("sounds", "AudioSource")},
                   {"brakeClip", Asset(kBrakeSound)},
                   {"airBrakeClip", Asset(kAirBrakeSound)},
                   {"hitClip", Asset(kHitSound)}});
        o.Child(Obj("sounds_brake", "Brake Squeal")
                    .Add(Json{{"type", "AudioSource"}, {"clip", Asset(kBrakeSound)}, {"loop", true}, {"playOnAwake", false}}));
    }
    return o.Build();
}

}  // namespace citygen
