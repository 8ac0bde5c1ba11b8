// Legacy keyframed animation: an Animation component plays AnimationClips by name, moving the
// local position, rotation and scale of its own object and of children found by path.
//
// Clip files live under assets/animations/, one clip a file:
//
//   {
//     "name": "idle",                     optional; default: the file name without ".json"
//     "wrapMode": "Loop",                 Once (default) | Loop | PingPong | ClampForever
//     "length": 1.0,                      optional; default: the time of the last key
//     "tracks": [
//       {"path": "",      "property": "localPosition", "keys": [{"time": 0, "value": [0, 0, 0]},
//                                                              {"time": 0.5, "value": [0, 0.1, 0]}]},
//       {"path": "Arm/Hand", "property": "localRotation", "keys": [{"time": 0, "value": [0, 0, 0]},
//                                                                 {"time": 1, "value": [0, 0, 90]}]}
//     ]
//   }
//
// `path` names a child below the animated object ("" is the object itself; "/" joins names, as
// Transform::Find does). `property` is localPosition, localRotation (Euler degrees, the
// transform's own Euler convention) or localScale. Keys are in seconds, strictly increasing.
// Between keys values move in a straight line, each number on its own; rotations too, in Euler
// space, so 0 → 360 is a full turn. Before the first key a track holds its first value, after
// the last its last value. Unknown keys, a bad property or unordered times are errors that name
// the file and the place in it.
//
// Wrap modes: Once plays to the end, shows the last pose and stops (isPlaying goes false);
// Loop starts again; PingPong runs forwards and backwards; ClampForever holds the last pose and
// keeps playing.
//
// Time: clips advance in scaled game time (Time::deltaTime), in the Animation's own Update, so
// they stand still at timeScale 0, and while the component is disabled or its object inactive.
// Components that must see this frame's pose read it in LateUpdate.
//
// Blending: Play switches at once; CrossFade(name, fadeLength) fades the named clip's weight up
// to 1 and every other playing clip down to 0 over fadeLength seconds, then stops those. Where
// several clips move one property their values are averaged by weight (rotations as unit
// quaternions), so a clip faded in while nothing else plays shows its own pose at once. Only
// properties that some playing clip animates are written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace engine {

class Transform;

class AnimationClip final : public Asset {
public:
    enum class WrapMode { Once, Loop, PingPong, ClampForever };
    enum class Property { LocalPosition, LocalRotation, LocalScale };
    struct Key {
        float time = 0;
        Vector3 value;
    };
    struct Track {
        std::string path;
        Property property = Property::LocalPosition;
        std::vector<Key> keys;  // increasing time

        Vector3 Evaluate(float time) const;
    };

    std::string name;
    float length = 0;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<Track> tracks;

    // Reads the format above; `origin` names the file in errors. Throws std::runtime_error.
    static std::unique_ptr<AnimationClip> Parse(const std::string& jsonText, const std::string& origin,
                                                const std::string& defaultName);
    static std::unique_ptr<AnimationClip> Load(const std::string& fullPath, const std::string& assetPath);
};

// The play state of one clip on one Animation.
struct AnimationState {
    Ref<AnimationClip> clip;
    float time = 0;     // seconds since it started (not wrapped)
    float speed = 1;
    float weight = 0;
    bool enabled = false;  // playing
    float targetWeight = 1;
    float fadeRate = 0;  // weight per second towards targetWeight; 0 = none
    // Resolved once per play; a null entry is a path that does not exist.
    std::vector<Ref<Transform>> targets;

    const std::string& name() const;
    // Time within the clip after wrapping.
    float WrappedTime() const;
};

class Animation final : public Component {
public:
    Ref<AnimationClip> clip;  // the default clip
    std::vector<Ref<AnimationClip>> clips;
    bool playAutomatically = true;  // plays `clip` each time the component is enabled

    // Plays the default clip. False when there is none.
    bool Play();
    // Plays the named clip and stops every other at once. A clip already playing goes on from
    // where it is; one that is not (or has ended) starts at 0. An empty name is the default
    // clip. False, with one warning, when no clip has this name.
    bool Play(std::string_view clipName);
    void CrossFade(std::string_view clipName, float fadeLength = 0.3f);
    // Stops every clip (the pose stays where it is) or the named one.
    void Stop();
    void Stop(std::string_view clipName);
    bool IsPlaying(std::string_view clipName) const;
    bool isPlaying() const;

    // The clip with this name, among `clips` and `clip`.
    AnimationClip* GetClip(std::string_view clipName) const;
    // The state of the named clip (made on first use; lives as long as the component); null when
    // no clip has the name.
    AnimationState* GetState(std::string_view clipName);
    // Writes the pose of the playing clips now, without moving time.
    void Sample();

    void OnEnable() override;
    void Update() override;

    static void Reflect(Reflector<Animation>& r);

private:
    AnimationState* StateFor(AnimationClip& c);
    void StartState(AnimationState& s);
    void Advance(float deltaTime);
    void WarnOnce(std::string_view clipName);

    std::vector<std::unique_ptr<AnimationState>> states_;  // boxed: GetState's pointers stay valid
    std::vector<std::string> warned_;
};

// Registers the Animation component and the loader of AnimationClip assets.
void RegisterAnimationTypes(TypeRegistry& types, AssetDatabase& assets);

}  // namespace engine
