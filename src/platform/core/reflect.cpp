/*
 * Looks up type descriptions by name or C++ type, and uses them to turn serialized data into
 * colours and bound events. The registry owns each description through its name map, while the
 * type map holds plain pointers to the same objects. Reading an event resolves the target
 * component first, then finds the method in that component's description, and stores both with an
 * optional argument. Raising the event goes back through the target's description to cast it and
 * call the method. Copying an event redirects its object references through the clone map.
 */
#include "platform/core/reflect.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

// The result points into this TypeInfo's own list, so it must not outlive the description or a
// change to that list. BoundEvent bindings hold on to such pointers from FindMethod.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}
const RoutineInfo* TypeInfo::FindRoutine(std::string_view n) const {
    for (auto& r : routines)
        if (r.name == n) return &r;
    return nullptr;
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    // Taken before the move, because info no longer owns the object once emplace has succeeded.
    // For a name already present, the first description is returned and byType_ is left untouched.
    TypeInfo* raw = info.get();
    auto [it, inserted] = byName_.emplace(raw->name, std::move(info));
    if (!inserted) {
        // Registering the same type twice is harmless (tests register what they use).
        return *it->second;
    }
    byType_[raw->type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

namespace detail {
// The upper bound protects out, which must have room for maxCount floats. Elements past the count
// read keep the caller's values, which is how a three-number colour keeps its alpha of 1.
void ReadFloats(const FieldReader& in, float* out, size_t minCount, size_t maxCount) {
    if (!in.IsArray()) in.Fail("expected a list of " + std::to_string(minCount) + " numbers");
    size_t n = in.Size();
    if (n < minCount || n > maxCount) in.Fail("expected a list of " + std::to_string(minCount) + " numbers");
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(in.Element(i).Number());
}
}  // namespace detail

void FieldCodec<Color>::Read(Color& v, const FieldReader& in) {
    if (in.IsString()) {
        std::string s = in.String();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') in.Fail("expected \"#RRGGBB\" or \"#RRGGBBAA\"");
        float c[4] = {0, 0, 0, 1};
        // Each pass takes two digits: seven characters give i = 0 to 2 and leave alpha at 1, nine
        // also give i = 3. "#FF8000" becomes 1, 128/255 and 0.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            std::string byte = s.substr(1 + i * 2, 2);
            char* end = nullptr;
            long value = std::strtol(byte.c_str(), &end, 16);
            if (*end != '\0') in.Fail("expected hexadecimal digits in a colour");
            c[i] = static_cast<float>(value) / 255.0f;
        }
        v = Color{c[0], c[1], c[2], c[3]};
        return;
    }
    float c[4] = {0, 0, 0, 1};
    detail::ReadFloats(in, c, 3, 4);
    v = Color{c[0], c[1], c[2], c[3]};
}

// ---- bound events ------------------------------------------------------------------------------

void BoundEvent::AddListener(std::function<void()> listener) {
    // Wraps the listener so that both kinds share one list and run in the order they were added;
    // the event's value is dropped.
    listeners_.push_back([l = std::move(listener)](const Value&) { l(); });
}
void BoundEvent::AddListener(std::function<void(const Value&)> listener) { listeners_.push_back(std::move(listener)); }

void BoundEvent::Invoke(const Value& value) const {
    // Copies: a call may rebind the event it was raised from.
    std::vector<Binding> bound = bindings;
    for (auto& b : bound) {
        Component* target = b.target.get();
        // A binding whose target is gone is skipped silently, and the rest still run.
        if (!target || !b.method || !target->typeInfo()) continue;
        // An argument stored in the binding wins over the value the event was raised with.
        const Value& arg = std::holds_alternative<std::monostate>(b.arg) ? value : b.arg;
        // Caught per binding, so one throwing method does not stop later bindings or the
        // listeners.
        try {
            b.method->invoke(target->typeInfo()->cast(target), arg);
        } catch (const std::exception& e) {
            Debug::LogError("Exception in " + b.method->name + " of " + target->TypeName() + " on '" +
                            target->gameObject().name() + "': " + e.what());
        } catch (...) {
            Debug::LogError("Exception in " + b.method->name + " of " + target->TypeName() + " on '" +
                            target->gameObject().name() + "'");
        }
    }
    // Copied only after the bindings have run: a listener added by a bound method is called in
    // this same pass, one added by another listener waits for the next Invoke.
    auto listeners = listeners_;
    for (auto& l : listeners) {
        try {
            l(value);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Exception in an event listener: ") + e.what());
        } catch (...) {
            Debug::LogError("Exception in an event listener");
        }
    }
}

void FieldCodec<BoundEvent>::Read(BoundEvent& v, const FieldReader& in) {
    // Only the bindings are replaced; listeners added from code stay.
    v.bindings.clear();
    if (in.IsNull()) return;
    for (size_t i = 0; i < in.Size(); ++i) {
        FieldReader b = in.Element(i);
        b.ExpectOnlyKeys({"target", "method", "arg"});
        FieldReader t = b.Member("target");
        if (!t.Has("component")) t.Fail("a binding's target names its component: {\"ref\": id, \"component\": Type}");
        Component* target = t.ComponentRef([](const Component&) { return true; }, "component");
        std::string method = b.Member("method").String();
        const TypeInfo* info = target->typeInfo();
        const MethodInfo* m = info ? info->FindMethod(method) : nullptr;
        if (!m) b.Member("method").Fail("no bindable method '" + method + "' on " + (info ? info->name : target->TypeName()));
        Binding binding{target, m, {}};
        if (b.Has("arg")) {
            FieldReader a = b.Member("arg");
            using A = MethodInfo::Arg;
            // The method's declared argument type decides how the data is read, not the form the
            // data happens to have.
            switch (m->arg) {
                case A::None: a.Fail("method '" + method + "' takes no argument"); break;
                case A::Int: binding.arg = a.Integer(); break;
                case A::Float: binding.arg = a.Number(); break;
                case A::Bool: binding.arg = a.Bool(); break;
                case A::String: binding.arg = a.String(); break;
                case A::Object: {
                    // An object with an "asset" key names a prefab; anything else, null included,
                    // is read as an object reference.
                    GameObject* o = a.IsObject() && a.Has("asset") ? a.PrefabRef() : a.ObjectRef();
                    Object* target = o;
                    if (o && a.Has("component")) target = a.ComponentRef([](const Component&) { return true; }, "component");
                    binding.arg = Ref<Object>(target);
                    break;
                }
            }
        }
        v.bindings.push_back(std::move(binding));
    }
}

// Listeners are not copied, so d keeps its own.
void FieldCodec<BoundEvent>::Copy(BoundEvent& d, const BoundEvent& s, const CloneMap& map) {
    d.bindings = s.bindings;
    for (auto& b : d.bindings) {
        b.target = map.Map(b.target.get());
        // Object arguments need the same mapping as targets, or a cloned event would pass objects
        // from the source hierarchy.
        if (auto* r = std::get_if<Ref<Object>>(&b.arg)) *r = map.Map(r->get());
    }
}

}  // namespace engine
