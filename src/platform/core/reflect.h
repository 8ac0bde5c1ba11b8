// Reflection: what scene files may set on a component, and which methods they may bind.
//
// Each component type lists its public fields and bindable methods once:
//
//   static void Reflect(engine::Reflector<Level>& r) {
//       r.Field("coins", &Level::coins).Field("minutes", &Level::minutes);
//       r.Method("NextLevel", &GameController::NextLevel);
//   }
//
// and the composition root registers every type in one list (`types.Register<Level>("Level")`).
// Field types: numbers, bool, string, enums by name (ENGINE_ENUM), vectors, colours, lists, plain
// records (structs with their own Reflect), references to objects, components and assets, and
// bound events. The same table drives Instantiate: fields are copied, references that point into
// the copied tree are remapped into the copy.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace engine {

class AssetDatabase;
class TypeRegistry;
class TypeInfo;

// A scene or prefab file that cannot be loaded. The message names the file, the object id and
// the field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read access to one value of a scene file, with the position it came from for error messages.
class FieldReader {
public:
    // `where` names the file and object, `field` the field path inside it ("record.count", "peers[2]").
    FieldReader(const void* node, void* context, std::string where, std::string field)
        : node_(node), ctx_(context), where_(std::move(where)), field_(std::move(field)) {}

    bool IsNull() const;
    bool IsNumber() const;
    bool IsString() const;
    bool IsBool() const;
    bool IsArray() const;
    bool IsObject() const;
    double Number() const;
    long long Integer() const;
    bool Bool() const;
    std::string String() const;
    size_t Size() const;
    FieldReader Element(size_t index) const;
    bool Has(std::string_view key) const;
    FieldReader Member(std::string_view key) const;
    std::vector<std::string> Keys() const;
    // Fails unless every key of this object is one of `allowed`.
    void ExpectOnlyKeys(std::initializer_list<std::string_view> allowed) const;

    // {"ref": "id"} or {"ref": "id", "component": "Type"}; null when the value is null.
    GameObject* ObjectRef() const;
    Component* ComponentRef(const std::function<bool(const Component&)>& accepts, const char* wanted) const;
    // {"asset": "path"}: the path, relative to the asset root.
    std::string AssetPath() const;
    GameObject* PrefabRef() const;
    AssetDatabase& assets() const;
    const TypeRegistry& types() const;
    const std::string& field() const { return field_; }

    [[noreturn]] void Fail(std::string_view what) const;

private:
    const void* node_;
    void* ctx_;
    std::string where_;
    std::string field_;
};

// Maps objects of a copied tree to their copies.
class CloneMap {
public:
    void Add(const Object* from, Object* to) { map_[from] = to; }
    template <class T>
    T* Map(T* original) const {
        if (!original) return nullptr;
        auto it = map_.find(original);
        return it == map_.end() ? original : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// A constant argument of a binding, or the value an event passes to its listeners.
using Value = std::variant<std::monostate, long long, double, bool, std::string, Ref<Object>>;

struct MethodInfo {
    enum class Arg { None, Int, Float, Bool, String, Object };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(void* self, const Value& arg)> invoke;
};

// An event that scene bindings and code listeners subscribe to (button clicks, toggle changes,
// press and release). Bindings run first, in file order, then listeners in the order added.
struct Binding {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    Value arg;  // monostate: the method takes the event's value (or nothing)
};

class BoundEvent {
public:
    std::vector<Binding> bindings;

    void AddListener(std::function<void()> listener);
    void AddListener(std::function<void(const Value&)> listener);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // Errors of a binding or a listener are logged and end only that call.
    void Invoke(const Value& value = {}) const;

private:
    std::vector<std::function<void(const Value&)>> listeners_;
};

struct FieldInfo {
    std::string name;
    std::function<void(void* self, const FieldReader& in)> read;
    std::function<void(void* self, const void* source, const CloneMap& map)> copy;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(void* self)> start;
};

// Fields and methods of a component type or a plain record.
class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for records
    std::function<void*(Component*)> cast;               // Component* → the type's own pointer
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<RoutineInfo> routines;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    const RoutineInfo* FindRoutine(std::string_view n) const;
};

template <class E>
struct EnumNames {
    static constexpr bool known = false;
};

// ENGINE_ENUM(Game::Mode, {"Levels", Game::Mode::Levels}, {"Infinite", Game::Mode::Infinite})
// lets scene files write the names. Use at global scope after the enum's class.
#define ENGINE_ENUM(E, ...)                                                      \
    template <>                                                                  \
    struct engine::EnumNames<E> {                                                \
        static constexpr bool known = true;                                      \
        static std::span<const std::pair<const char*, E>> entries() {            \
            static const std::pair<const char*, E> table[] = {__VA_ARGS__};      \
            return table;                                                        \
        }                                                                        \
    }

template <class T>
class Reflector;

template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<Reflector<T>&>()))>> : std::true_type {};

template <class T, class = void>
struct FieldCodec;

template <class T>
class Reflector {
public:
    explicit Reflector(TypeInfo& info) : info_(info) {}

    template <class M>
    Reflector& Field(const char* name, M T::*member) {
        info_.fields.push_back(FieldInfo{
            name,
            [member](void* self, const FieldReader& in) { FieldCodec<M>::Read(static_cast<T*>(self)->*member, in); },
            [member](void* self, const void* source, const CloneMap& map) {
                FieldCodec<M>::Copy(static_cast<T*>(self)->*member, static_cast<const T*>(source)->*member, map);
            }});
        return *this;
    }

    // A bindable method with no argument or one of int, float, bool, string, object or component.
    template <class R, class C>
    Reflector& Method(const char* name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "Method must belong to the reflected type or a base of it");
        info_.methods.push_back(MethodInfo{name, MethodInfo::Arg::None,
                                           [fn](void* self, const Value&) { (static_cast<T*>(self)->*fn)(); }});
        return *this;
    }
    template <class R, class C, class A>
    Reflector& Method(const char* name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>, "Method must belong to the reflected type or a base of it");
        using Arg = std::remove_cvref_t<A>;
        info_.methods.push_back(MethodInfo{name, ArgKind<Arg>(), [fn](void* self, const Value& v) {
                                               (static_cast<T*>(self)->*fn)(Convert<Arg>(v));
                                           }});
        return *this;
    }

    // A routine that StartCoroutine("name") can start.
    template <class C>
    Reflector& RoutineMethod(const char* name, Routine (C::*fn)()) {
        info_.routines.push_back(RoutineInfo{name, [fn](void* self) { return (static_cast<T*>(self)->*fn)(); }});
        return *this;
    }

    // Takes over the fields, methods and routines that a base type reflects.
    template <class B>
    Reflector& Base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo base;
        Reflector<B> r(base);
        B::Reflect(r);
        for (auto& f : base.fields) {
            auto read = f.read;
            auto copy = f.copy;
            info_.fields.push_back(FieldInfo{
                f.name, [read](void* self, const FieldReader& in) { read(static_cast<B*>(static_cast<T*>(self)), in); },
                [copy](void* self, const void* src, const CloneMap& map) {
                    copy(static_cast<B*>(static_cast<T*>(self)), static_cast<const B*>(static_cast<const T*>(src)), map);
                }});
        }
        for (auto& m : base.methods) {
            auto inv = m.invoke;
            info_.methods.push_back(MethodInfo{
                m.name, m.arg, [inv](void* self, const Value& v) { inv(static_cast<B*>(static_cast<T*>(self)), v); }});
        }
        for (auto& rt : base.routines) {
            auto start = rt.start;
            info_.routines.push_back(
                RoutineInfo{rt.name, [start](void* self) { return start(static_cast<B*>(static_cast<T*>(self))); }});
        }
        return *this;
    }

private:
    template <class A>
    static MethodInfo::Arg ArgKind() {
        if constexpr (std::is_same_v<A, bool>) return MethodInfo::Arg::Bool;
        else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) return MethodInfo::Arg::Int;
        else if constexpr (std::is_floating_point_v<A>) return MethodInfo::Arg::Float;
        else if constexpr (std::is_same_v<A, std::string> || std::is_same_v<A, std::string_view>) return MethodInfo::Arg::String;
        else if constexpr (std::is_pointer_v<A>) return MethodInfo::Arg::Object;
        else static_assert(sizeof(A) == 0, "Unsupported bindable argument type");
    }
    template <class A>
    static A Convert(const Value& v) {
        if constexpr (std::is_same_v<A, bool>) {
            if (auto* b = std::get_if<bool>(&v)) return *b;
            if (auto* i = std::get_if<long long>(&v)) return *i != 0;
            return false;
        } else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) {
            if (auto* i = std::get_if<long long>(&v)) return static_cast<A>(*i);
            if (auto* d = std::get_if<double>(&v)) return static_cast<A>(static_cast<long long>(*d));
            if (auto* b = std::get_if<bool>(&v)) return static_cast<A>(*b);
            return A{};
        } else if constexpr (std::is_floating_point_v<A>) {
            if (auto* d = std::get_if<double>(&v)) return static_cast<A>(*d);
            if (auto* i = std::get_if<long long>(&v)) return static_cast<A>(*i);
            return A{};
        } else if constexpr (std::is_same_v<A, std::string> || std::is_same_v<A, std::string_view>) {
            if (auto* s = std::get_if<std::string>(&v)) return A(*s);
            return A{};
        } else {
            using P = std::remove_pointer_t<A>;
            if (auto* r = std::get_if<Ref<Object>>(&v)) {
                Object* o = r->get();
                if constexpr (std::is_same_v<std::remove_cv_t<P>, GameObject>) {
                    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
                    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
                    return nullptr;
                } else {
                    if (auto* t = dynamic_cast<P*>(o)) return t;
                    if (auto* go = dynamic_cast<GameObject*>(o)) return go->template GetComponent<P>();
                    return nullptr;
                }
            }
            return nullptr;
        }
    }

    TypeInfo& info_;
};

class TypeRegistry {
public:
    template <class T>
    TypeInfo& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "Register component types; records reflect through their fields");
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info->create = [] { return std::unique_ptr<Component>(new T()); };
        info->cast = [](Component* c) -> void* { return static_cast<T*>(c); };
        info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        if constexpr (HasReflect<T>::value) {
            Reflector<T> r(*info);
            T::Reflect(r);
        }
        return Add(std::move(info));
    }
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    size_t size() const { return byName_.size(); }

private:
    TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Plain records (structs with a static Reflect), used as field values.
template <class R>
const TypeInfo& RecordInfo() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.type = typeid(R);
        Reflector<R> r(t);
        R::Reflect(r);
        return t;
    }();
    return info;
}

// ---- codecs ----------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static void Read(bool& v, const FieldReader& in) { v = in.Bool(); }
    static void Copy(bool& d, const bool& s, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& v, const FieldReader& in) {
        if constexpr (std::is_integral_v<T>) {
            long long i = in.Integer();
            if (i < static_cast<long long>(std::numeric_limits<T>::min()) ||
                i > static_cast<long long>(std::numeric_limits<T>::max()))
                in.Fail("integer out of range");
            v = static_cast<T>(i);
        } else {
            v = static_cast<T>(in.Number());
        }
    }
    static void Copy(T& d, const T& s, const CloneMap&) { d = s; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(E& v, const FieldReader& in) {
        if (in.IsNumber()) {
            v = static_cast<E>(in.Integer());
            return;
        }
        if constexpr (EnumNames<E>::known) {
            std::string s = in.String();
            for (auto& [name, value] : EnumNames<E>::entries())
                if (s == name) {
                    v = value;
                    return;
                }
            in.Fail("unknown enum value '" + s + "'");
        } else {
            in.Fail("expected an integer (this enum has no registered names)");
        }
    }
    static void Copy(E& d, const E& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void Read(std::string& v, const FieldReader& in) { v = in.String(); }
    static void Copy(std::string& d, const std::string& s, const CloneMap&) { d = s; }
};

namespace detail {
void ReadFloats(const FieldReader& in, float* out, size_t minCount, size_t maxCount);
}

template <>
struct FieldCodec<Vector2> {
    static void Read(Vector2& v, const FieldReader& in) { detail::ReadFloats(in, &v.x, 2, 2); }
    static void Copy(Vector2& d, const Vector2& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vector3> {
    static void Read(Vector3& v, const FieldReader& in) { detail::ReadFloats(in, &v.x, 3, 3); }
    static void Copy(Vector3& d, const Vector3& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vector4> {
    static void Read(Vector4& v, const FieldReader& in) { detail::ReadFloats(in, &v.x, 4, 4); }
    static void Copy(Vector4& d, const Vector4& s, const CloneMap&) { d = s; }
};
// Quaternions are written as Euler angles in degrees [x, y, z].
template <>
struct FieldCodec<Quaternion> {
    static void Read(Quaternion& v, const FieldReader& in) {
        float e[3];
        detail::ReadFloats(in, e, 3, 3);
        v = Quaternion::Euler(e[0], e[1], e[2]);
    }
    static void Copy(Quaternion& d, const Quaternion& s, const CloneMap&) { d = s; }
};
// Colours are [r, g, b] or [r, g, b, a] in 0…1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static void Read(Color& v, const FieldReader& in);
    static void Copy(Color& d, const Color& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Rect> {
    static void Read(Rect& v, const FieldReader& in) { detail::ReadFloats(in, &v.x, 4, 4); }
    static void Copy(Rect& d, const Rect& s, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& v, const FieldReader& in) {
        if (!in.IsArray()) in.Fail("expected a list");
        v.clear();
        v.resize(in.Size());
        for (size_t i = 0; i < v.size(); ++i) FieldCodec<T>::Read(v[i], in.Element(i));
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, const CloneMap& map) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(d[i], s[i], map);
    }
};

// Object references: {"ref": id} for a scene object, {"asset": "prefabs/x.json"} for a prefab.
template <>
struct FieldCodec<Ref<GameObject>> {
    static void Read(Ref<GameObject>& v, const FieldReader& in) {
        if (in.IsObject() && in.Has("asset")) v = in.PrefabRef();
        else v = in.ObjectRef();
    }
    static void Copy(Ref<GameObject>& d, const Ref<GameObject>& s, const CloneMap& map) { d = map.Map(s.get()); }
};

AssetDatabase& AssetsOf(const FieldReader& in);
Object* LoadAssetFor(AssetDatabase& db, std::type_index type, const std::string& path, const FieldReader& in);

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, GameObject>>> {
    static void Read(Ref<T>& v, const FieldReader& in) {
        if constexpr (std::is_base_of_v<Component, T>) {
            v = static_cast<T*>(in.ComponentRef(
                [](const Component& c) {
                    if constexpr (std::is_same_v<T, Component>) return true;
                    else return dynamic_cast<const T*>(&c) != nullptr;
                },
                typeid(T).name()));
        } else {
            if (in.IsNull()) {
                v = nullptr;
                return;
            }
            v = static_cast<T*>(LoadAssetFor(in.assets(), typeid(T), in.AssetPath(), in));
        }
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, const CloneMap& map) { d = map.Map(s.get()); }
};

template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_class_v<R> && HasReflect<R>::value && !std::is_base_of_v<Component, R>>> {
    static void Read(R& v, const FieldReader& in) {
        if (!in.IsObject()) in.Fail("expected an object");
        const TypeInfo& info = RecordInfo<R>();
        for (const std::string& key : in.Keys()) {
            const FieldInfo* f = info.FindField(key);
            if (!f) in.Member(key).Fail("unknown field");
            f->read(&v, in.Member(key));
        }
    }
    static void Copy(R& d, const R& s, const CloneMap& map) {
        for (auto& f : RecordInfo<R>().fields) f.copy(&d, &s, map);
    }
};

template <>
struct FieldCodec<BoundEvent> {
    static void Read(BoundEvent& v, const FieldReader& in);
    static void Copy(BoundEvent& d, const BoundEvent& s, const CloneMap& map);
};

}  // namespace engine
