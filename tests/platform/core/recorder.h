// A component that writes every lifecycle callback it receives into one shared journal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace testing_support {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Component {
public:
    std::string label = "r";
    std::function<void(Recorder&)> onAwake, onStart, onUpdate;

    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    static void Reflect(engine::Reflector<Recorder>& r) { r.Field("label", &Recorder::label); }

private:
    void Note(const char* what) { Journal().push_back(label + "." + what); }
};

// Journal entries that start with one of the given labels, in order.
inline std::vector<std::string> JournalFor(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : Journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

}  // namespace testing_support
