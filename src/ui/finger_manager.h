// A tap probe for debugging, and the switch that connects it to the gesture package's taps.
//
// FingerManager reports taps while AllowTap is set: the picked object's name (and a glowing
// shader for the one test object named "GameObjectTest"), or the tapped screen position when
// nothing was picked. Its single instance is created on first access under a lock and lives
// until the program ends; everything but that access runs on the main thread.
//
// TapProbe is the setting: a scene component whose enableTapProbe (off by default) connects the
// probe to a tap recognizer (or, without one, to every tap of the global gesture event) and
// allows taps while the component is enabled. With the setting off no tap reaches the probe.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class TapGesture;
class TapRecognizer;
}  // namespace engine

namespace Orvane::Gestures {

class FingerManager {
public:
    static constexpr const char* kTestObjectName = "GameObjectTest";
    static constexpr const char* kTestShaderName = "Self-Illumin/Diffuse";

    // The single instance, created on first access; safe to ask from any thread.
    static FingerManager& SingleInstance();

    // Whether taps are reported.
    bool AllowTap = false;

    void OnTap(const engine::TapGesture& gesture);

    FingerManager(const FingerManager&) = delete;
    FingerManager& operator=(const FingerManager&) = delete;

private:
    FingerManager() = default;

    static inline std::mutex padlock_;
    static inline std::unique_ptr<FingerManager> instance_;
};

class TapProbe : public engine::Component {
public:
    // Connects the probe while this component is enabled.
    bool enableTapProbe = false;
    // The taps to report; empty: every tap of every recognizer.
    engine::Ref<engine::TapRecognizer> tapRecognizer;

    bool Connected() const { return static_cast<bool>(connection_); }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(engine::Reflector<TapProbe>& r);

private:
    engine::Connection connection_;
    // The recognizer the connection was made on (it may be replaced while connected).
    engine::Ref<engine::TapRecognizer> connectedTo_;
    bool onRecognizer_ = false;
};

}  // namespace Orvane::Gestures
