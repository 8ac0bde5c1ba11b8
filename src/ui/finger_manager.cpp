/*
 * Carries taps from the gesture package to the debug log. A TapProbe enabled with its setting on
 * raises the shared AllowTap flag and subscribes to its one recognizer or to the global gesture
 * event. Each tap then reaches FingerManager::OnTap, which drops it unless the flag is set.
 * Disabling undoes both steps.
 */
#include "ui/finger_manager.h"

#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/gestures/gestures.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

namespace Orvane::Gestures {

FingerManager& FingerManager::SingleInstance() {
    // A creation that throws leaves the lock released and the instance unset.
    std::lock_guard<std::mutex> lock(padlock_);
    if (!instance_) instance_.reset(new FingerManager());
    return *instance_;
}

void FingerManager::OnTap(const engine::TapGesture& gesture) {
    if (!AllowTap) return;
    if (engine::GameObject* picked = gesture.pickObject.get()) {
        // Without a renderer, a material or the named shader the object keeps its look, and the
        // tap is still logged.
        if (picked->name() == kTestObjectName)
            if (engine::Renderer* renderer = picked->GetComponent<engine::Renderer>())
                if (engine::Material* own = renderer->material())
                    if (engine::Shader* shader = engine::Shader::Find(kTestShaderName)) own->SetShader(shader);
        engine::Debug::Log("Tapped object: " + picked->name());
        return;
    }
    engine::Debug::Log("No object was tapped at (" + engine::Format::Float(gesture.position.x) + ", " +
                       engine::Format::Float(gesture.position.y) + ")");
}

void TapProbe::OnEnable() {
    if (!enableTapProbe) return;
    FingerManager& probe = FingerManager::SingleInstance();
    probe.AllowTap = true;
    if (engine::TapRecognizer* recognizer = tapRecognizer.get()) {
        connectedTo_ = recognizer;
        onRecognizer_ = true;
        // Capturing the probe by reference is sound because the instance is never replaced once
        // created.
        connection_ = recognizer->OnTap.Add(this, [&probe](const engine::TapGesture& tap) { probe.OnTap(tap); });
    } else {
        onRecognizer_ = false;
        connection_ = engine::GestureManager::OnGestureEvent().Add(this, [&probe](const engine::Gesture& g) {
            // The global event carries gestures of other kinds too; the cast lets only taps
            // through.
            if (const auto* tap = dynamic_cast<const engine::TapGesture*>(&g)) probe.OnTap(*tap);
        });
    }
}

void TapProbe::OnDisable() {
    // The connection is tested rather than enableTapProbe, which may have changed since enabling.
    // If nothing was connected, AllowTap is left as it stands.
    if (!connection_) return;
    // Connection ids are per event: only the event it was made on may be asked to remove it. A
    // recognizer destroyed meanwhile took its event, and the subscription, with it.
    if (onRecognizer_) {
        if (engine::TapRecognizer* recognizer = connectedTo_.get()) recognizer->OnTap.Remove(connection_);
    } else {
        engine::GestureManager::OnGestureEvent().Remove(connection_);
    }
    // Clearing the connection makes Connected() false and a second OnDisable harmless.
    connection_ = {};
    connectedTo_.reset();
    FingerManager::SingleInstance().AllowTap = false;
}

void TapProbe::Reflect(engine::Reflector<TapProbe>& r) {
    r.Field("enableTapProbe", &TapProbe::enableTapProbe).Field("tapRecognizer", &TapProbe::tapRecognizer);
}

}  // namespace Orvane::Gestures
