/*
 * Turns JSON clip files into checked AnimationClips and plays them on an object's transforms.
 * Parse rejects malformed input with an exception naming the place, so the playing code can rely
 * on ordered, non-empty key lists. An Animation keeps one AnimationState per clip it has used;
 * Play, CrossFade and Stop only change those states. Each Update then moves times and weights,
 * blends the enabled states into transforms in Sample, and last ends the Once clips that ran out.
 * Track targets are looked up when a state starts, so a state has to go through StartState before
 * it can move anything.
 */
#include "platform/core/animation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Checked access to JSON values; each failure throws with the origin and a path such as
// "tracks[0].keys[1].time". It keeps a reference to the origin string, which must outlive the
// reader.
struct ClipReader {
    const std::string& origin;

    // Marked noreturn because ParseWrap and ParseProperty end in it without returning a value.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw std::runtime_error(origin + ": " + (where.empty() ? "" : where + ": ") + what);
    }
    // Refusing unknown keys catches a misspelt optional one, which would otherwise silently leave
    // its default in place. The object check also makes the callers' later lookups by key valid.
    void OnlyKeys(const Json& node, const std::string& where, std::initializer_list<std::string_view> allowed) const {
        if (!node.is_object()) Fail(where, "expected an object");
        for (auto& [key, value] : node.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) Fail(where, "unknown key '" + key + "'");
    }
    float Number(const Json& node, const std::string& where) const {
        if (!node.is_number()) Fail(where, "expected a number");
        return node.get<float>();
    }
    Vector3 Vec3(const Json& node, const std::string& where) const {
        if (!node.is_array() || node.size() != 3) Fail(where, "expected [x, y, z]");
        return {Number(node[0], where + "[0]"), Number(node[1], where + "[1]"), Number(node[2], where + "[2]")};
    }
    std::string String(const Json& node, const std::string& where) const {
        if (!node.is_string()) Fail(where, "expected a string");
        return node.get<std::string>();
    }
};

AnimationClip::WrapMode ParseWrap(const ClipReader& r, const std::string& s) {
    using W = AnimationClip::WrapMode;
    if (s == "Once") return W::Once;
    if (s == "Loop") return W::Loop;
    if (s == "PingPong") return W::PingPong;
    if (s == "ClampForever") return W::ClampForever;
    r.Fail("wrapMode", "unknown wrap mode '" + s + "' (Once, Loop, PingPong or ClampForever)");
}

AnimationClip::Property ParseProperty(const ClipReader& r, const std::string& where, const std::string& s) {
    using P = AnimationClip::Property;
    if (s == "localPosition") return P::LocalPosition;
    if (s == "localRotation") return P::LocalRotation;
    if (s == "localScale") return P::LocalScale;
    r.Fail(where, "unknown property '" + s + "' (localPosition, localRotation or localScale)");
}

}  // namespace

// ---- AnimationClip ----------------------------------------------------------------------------

Vector3 AnimationClip::Track::Evaluate(float t) const {
    // The two range checks leave t strictly between the first and last key, so upper_bound finds
    // neither begin nor end and both neighbours exist. Keys of 0 at 0 s and 0.1 at 0.5 s give 0.05
    // at t = 0.25. The division relies on strictly increasing times.
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    return Vector3::LerpUnclamped(a.value, b.value, (t - a.time) / (b.time - a.time));
}

std::unique_ptr<AnimationClip> AnimationClip::Parse(const std::string& jsonText, const std::string& origin,
                                                    const std::string& defaultName) {
    ClipReader r{origin};
    // With exceptions switched off, a syntax error comes back as a discarded value, so it can be
    // reported with the file's origin like the other errors.
    Json doc = Json::parse(jsonText, nullptr, false);
    if (doc.is_discarded()) r.Fail("", "not valid JSON");
    r.OnlyKeys(doc, "", {"name", "wrapMode", "length", "tracks"});

    auto clip = std::make_unique<AnimationClip>();
    clip->name = doc.contains("name") ? r.String(doc["name"], "name") : defaultName;
    if (doc.contains("wrapMode")) clip->wrapMode = ParseWrap(r, r.String(doc["wrapMode"], "wrapMode"));
    // The list must be present but may be empty; the clip's length is then 0 unless the file gives
    // one.
    if (!doc.contains("tracks") || !doc["tracks"].is_array()) r.Fail("tracks", "expected a list of tracks");

    float lastKey = 0;
    const Json& tracks = doc["tracks"];
    for (size_t i = 0; i < tracks.size(); ++i) {
        std::string where = "tracks[" + std::to_string(i) + "]";
        const Json& t = tracks[i];
        r.OnlyKeys(t, where, {"path", "property", "keys"});
        Track track;
        // Without a path the track keeps the empty string, which StartState takes as the animated
        // object itself.
        if (t.contains("path")) track.path = r.String(t["path"], where + ".path");
        if (!t.contains("property")) r.Fail(where + ".property", "missing");
        track.property = ParseProperty(r, where + ".property", r.String(t["property"], where + ".property"));
        if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
            r.Fail(where + ".keys", "expected a list of at least one key");
        for (size_t k = 0; k < t["keys"].size(); ++k) {
            std::string kw = where + ".keys[" + std::to_string(k) + "]";
            const Json& key = t["keys"][k];
            r.OnlyKeys(key, kw, {"time", "value"});
            if (!key.contains("time") || !key.contains("value")) r.Fail(kw, "a key needs 'time' and 'value'");
            Key parsed{r.Number(key["time"], kw + ".time"), r.Vec3(key["value"], kw + ".value")};
            if (parsed.time < 0) r.Fail(kw + ".time", "must not be negative");
            // Equal times are refused as well: 0, 0.5, 0.5 fails at keys[2].time. Evaluate would
            // otherwise divide by zero between two such keys.
            if (!track.keys.empty() && parsed.time <= track.keys.back().time)
                r.Fail(kw + ".time", "key times must increase");
            track.keys.push_back(parsed);
        }
        lastKey = std::max(lastKey, track.keys.back().time);
        clip->tracks.push_back(std::move(track));
    }
    clip->length = lastKey;
    // An explicit length may differ from the last key. With the last key at 1 and length 2, a
    // looping clip holds its final value for a second before it repeats; with length 0.5 the later
    // keys are not reached.
    if (doc.contains("length")) {
        clip->length = r.Number(doc["length"], "length");
        if (clip->length < 0) r.Fail("length", "must not be negative");
    }
    return clip;
}

// Opens fullPath, but errors and the default name come from assetPath: "animations/idle.json"
// gives "idle".
std::unique_ptr<AnimationClip> AnimationClip::Load(const std::string& fullPath, const std::string& assetPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) throw std::runtime_error(assetPath + ": file not found");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), assetPath, std::filesystem::path(assetPath).stem().string());
}

// ---- AnimationState ---------------------------------------------------------------------------

const std::string& AnimationState::name() const {
    // The result is a reference, so a state without a clip needs an empty string that outlives the
    // call.
    static const std::string none;
    return clip ? clip->name : none;
}

float AnimationState::WrappedTime() const {
    // A clip without length has just one pose, at 0, and no period to wrap by.
    if (!clip || clip->length <= 0) return 0;
    float length = clip->length;
    // For time 1.25 and length 1, Loop gives 0.25, PingPong 0.75, and the other two modes hold at
    // 1. The clamp also holds a time below 0, as a negative speed can produce, at the start.
    switch (clip->wrapMode) {
        case AnimationClip::WrapMode::Loop: return Mathf::Repeat(time, length);
        case AnimationClip::WrapMode::PingPong: return Mathf::PingPong(time, length);
        case AnimationClip::WrapMode::Once:
        case AnimationClip::WrapMode::ClampForever: break;
    }
    return Mathf::Clamp(time, 0.0f, length);
}

// ---- Animation --------------------------------------------------------------------------------

void Animation::Reflect(Reflector<Animation>& r) {
    r.Field("clip", &Animation::clip).Field("clips", &Animation::clips);
    r.Field("playAutomatically", &Animation::playAutomatically);
    // Play and Stop are overloaded, so the casts choose which version is registered: Play by name,
    // Stop for all clips.
    r.Method("Play", static_cast<bool (Animation::*)(std::string_view)>(&Animation::Play));
    r.Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop));
}

// Entries in `clips` are searched before the default clip, and the first match wins when names
// repeat. Null entries are passed over.
AnimationClip* Animation::GetClip(std::string_view clipName) const {
    for (auto& c : clips)
        if (c && c->name == clipName) return c.get();
    if (clip && clip->name == clipName) return clip.get();
    return nullptr;
}

// States are matched by clip identity, not name, so two clips sharing a name keep separate states.
// A new state starts disabled with weight 0.
AnimationState* Animation::StateFor(AnimationClip& c) {
    for (auto& s : states_)
        if (s->clip.get() == &c) return s.get();
    auto state = std::make_unique<AnimationState>();
    state->clip = &c;
    states_.push_back(std::move(state));
    return states_.back().get();
}

AnimationState* Animation::GetState(std::string_view clipName) {
    AnimationClip* c = GetClip(clipName);
    return c ? StateFor(*c) : nullptr;
}

// Remembers the whole message, so the same problem is logged once per component even if Play is
// called each frame, while a different clip or path still gets its own warning.
void Animation::WarnOnce(std::string_view what) {
    std::string key(what);
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Debug::LogWarning("Animation on '" + name() + "': " + key);
}

// Rewinds the state and looks up its targets. Weight and fading are left to the caller, since Play
// wants full weight and CrossFade starts from 0.
void Animation::StartState(AnimationState& s) {
    s.enabled = true;
    s.time = 0;
    s.targets.clear();
    for (auto& track : s.clip->tracks) {
        Transform* target = track.path.empty() ? &transform() : transform().Find(track.path);
        if (!target) WarnOnce("clip '" + s.clip->name + "' animates '" + track.path + "', which is not below this object");
        // A missing target is stored as null too: Sample pairs targets[i] with tracks[i], so
        // skipping one would shift the later tracks onto wrong objects.
        s.targets.push_back(target);
    }
}

bool Animation::Play() { return Play(std::string_view{}); }

bool Animation::Play(std::string_view clipName) {
    AnimationClip* c = clipName.empty() ? clip.get() : GetClip(clipName);
    if (!c) {
        WarnOnce(clipName.empty() ? std::string("Play() without a default clip")
                                  : "no clip named '" + std::string(clipName) + "'");
        return false;
    }
    AnimationState* target = StateFor(*c);
    for (auto& s : states_)
        if (s.get() != target) {
            s->enabled = false;
            s->time = 0;
            s->weight = 0;
            s->fadeRate = 0;
        }
    // Restarting only a stopped state lets a caller repeat Play each frame without holding the
    // clip at its first pose.
    if (!target->enabled) StartState(*target);
    // Cancels a fade in progress, so a clip that was fading out returns to full weight at once.
    target->weight = target->targetWeight = 1;
    target->fadeRate = 0;
    return true;
}

void Animation::CrossFade(std::string_view clipName, float fadeLength) {
    // A fade without duration is a plain switch; this also keeps the division by fadeLength below
    // away from zero.
    if (fadeLength <= 0) {
        Play(clipName);
        return;
    }
    AnimationClip* c = GetClip(clipName);
    if (!c) {
        WarnOnce("no clip named '" + std::string(clipName) + "'");
        return;
    }
    AnimationState* target = StateFor(*c);
    // A clip already playing keeps its time and weight, so reversing a fade halfway continues from
    // the current mix without a jump.
    if (!target->enabled) {
        StartState(*target);
        target->weight = 0;
    }
    for (auto& s : states_) {
        if (!s->enabled) continue;
        s->targetWeight = s.get() == target ? 1.0f : 0.0f;
        // The rate is for a full 0 to 1 change. With fadeLength 0.5 it is 2 per second, so a clip
        // already at weight 0.5 arrives after 0.25 s.
        s->fadeRate = 1.0f / fadeLength;
    }
}

void Animation::Stop() {
    for (auto& s : states_) {
        s->enabled = false;
        s->time = 0;
        s->weight = 0;
        s->fadeRate = 0;
    }
}

void Animation::Stop(std::string_view clipName) {
    if (AnimationClip* c = GetClip(clipName)) {
        // A clip that has not played yet gets a state here, already stopped.
        AnimationState* s = StateFor(*c);
        s->enabled = false;
        s->time = 0;
        s->weight = 0;
        s->fadeRate = 0;
    }
}

// Compares names rather than clips, and a clip still fading out counts as playing.
bool Animation::IsPlaying(std::string_view clipName) const {
    for (auto& s : states_)
        if (s->enabled && s->clip && s->clip->name == clipName) return true;
    return false;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

void Animation::OnEnable() {
    // Play does not rewind a state that is still enabled, so a default clip interrupted by
    // disabling the component goes on from its old time.
    if (playAutomatically && clip) Play();
}

void Animation::Update() { Advance(Time::deltaTime()); }

// The order matters: times and weights first, then the pose, then the ending of Once clips.
void Animation::Advance(float deltaTime) {
    for (auto& s : states_) {
        if (!s->enabled) continue;
        if (!s->clip) {  // its asset was freed
            // Disabling the state here is also what lets the last loop read s->clip without a null
            // check.
            s->enabled = false;
            continue;
        }
        s->time += deltaTime * s->speed;
        if (s->fadeRate > 0) {
            s->weight = Mathf::MoveTowards(s->weight, s->targetWeight, s->fadeRate * deltaTime);
            // The exact comparison relies on MoveTowards stopping on the target instead of passing
            // it. A state faded to 0 is disabled before Sample, so it takes no part in this
            // frame's pose.
            if (s->weight == s->targetWeight) {
                s->fadeRate = 0;
                if (s->targetWeight == 0) {
                    s->enabled = false;
                    s->time = 0;
                }
            }
        }
    }
    // Sampled before a Once clip stops, so its last pose is the one that stays.
    Sample();
    // A Once clip of length 0 ends in the same call that first samples it.
    for (auto& s : states_)
        if (s->enabled && s->clip->wrapMode == AnimationClip::WrapMode::Once && s->time >= s->clip->length) {
            s->enabled = false;
            s->time = 0;
            s->weight = 0;
            s->fadeRate = 0;
        }
}

void Animation::Sample() {
    // Running total for one property of one transform, gathered over all playing clips before
    // anything is written.
    struct Blend {
        Transform* target;
        AnimationClip::Property property;
        Vector3 sum;
        Vector4 rotation;  // weighted quaternions, signs aligned to the first
        Quaternion first;
        float weight = 0;
    };
    std::vector<Blend> blends;
    for (auto& s : states_) {
        if (!s->enabled || s->weight <= 0 || !s->clip) continue;
        float t = s->WrappedTime();
        const auto& tracks = s->clip->tracks;
        // Both sizes are checked because `targets` may be shorter than `tracks`: a state enabled
        // by hand through GetState has had no targets resolved.
        for (size_t i = 0; i < tracks.size() && i < s->targets.size(); ++i) {
            Transform* target = s->targets[i].get();
            if (!target) continue;
            const auto& track = tracks[i];
            auto it = std::find_if(blends.begin(), blends.end(), [&](const Blend& b) {
                return b.target == target && b.property == track.property;
            });
            if (it == blends.end()) {
                blends.push_back(Blend{target, track.property, {}, {}, {}, 0});
                // push_back may move the elements, so the iterator has to be taken anew.
                it = blends.end() - 1;
            }
            Vector3 value = track.Evaluate(t);
            if (track.property == AnimationClip::Property::LocalRotation) {
                Quaternion q = Quaternion::Euler(value);
                // Weight is still 0 only for the first contribution, as states with no weight were
                // skipped above. That quaternion becomes the sign reference for the rest.
                if (it->weight == 0) it->first = q;
                // q and -q are the same rotation, but summed with opposite signs they would cancel
                // out. Flipping those that point away from the first keeps the blend on the
                // shorter way round.
                float sign = Quaternion::Dot(it->first, q) < 0 ? -1.0f : 1.0f;
                it->rotation += Vector4(q.x, q.y, q.z, q.w) * (sign * s->weight);
            } else {
                it->sum += value * s->weight;
            }
            it->weight += s->weight;
        }
    }
    // Dividing by the total weight means weights need not add up to 1. Values 1 and 3 at weights
    // 0.25 and 0.75 give 2.5, and a lone clip at weight 0.3 still shows its full value.
    for (auto& b : blends) {
        if (b.weight <= 0) continue;
        switch (b.property) {
            case AnimationClip::Property::LocalPosition: b.target->SetLocalPosition(b.sum / b.weight); break;
            case AnimationClip::Property::LocalScale: b.target->SetLocalScale(b.sum / b.weight); break;
            case AnimationClip::Property::LocalRotation: {
                // Normalizing takes the place of the division by weight, as a rotation needs a
                // unit quaternion.
                Vector4 q = b.rotation.normalized();
                b.target->SetLocalRotation(Quaternion{q.x, q.y, q.z, q.w});
                break;
            }
        }
    }
}

void RegisterAnimationTypes(TypeRegistry& types, AssetDatabase& assets) {
    types.Register<Animation>("Animation");
    // Load's exceptions pass through this lambda, so a bad clip file reaches the asset database as
    // a std::runtime_error.
    assets.RegisterLoader<AnimationClip>(
        [](const std::string& fullPath, const std::string& assetPath) { return AnimationClip::Load(fullPath, assetPath); });
}

}  // namespace engine
