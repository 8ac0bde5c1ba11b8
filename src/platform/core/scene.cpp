/*
 * Turns JSON scene and prefab files into detached object trees, copies such trees and hands scenes
 * to the engine. Building takes two passes: Builder creates the objects and components and records
 * their ids, then reads the queued fields and prefab overrides, so a reference may name an object
 * that comes later in the file. Commit makes the staged roots live and activates them.
 * AssetDatabase builds a prefab once and keeps it as a template, which is cloned for each instance
 * in a file. FieldReader gives the field codecs checked access to JSON values and reports failures
 * as SceneError.
 */
#include "platform/core/scene.h"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/json_bounds.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {

using json = nlohmann::json;

namespace {

// Bounds of a scene or prefab file. The generated city nests about 14 levels and its largest file
// is under a megabyte; building, copying and destroying object trees recurse once per level.
constexpr int kMaxJsonDepth = 128;
// 32 shifted left by 20 is 33,554,432 bytes, that is 32 MiB. A file of exactly this size still
// passes.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{32} << 20;
// Prefabs inside prefabs, counted along one chain of instances.
constexpr std::size_t kMaxPrefabNesting = 16;

// What one file's build needs: where errors come from, and the ids seen so far.
struct LoadContext {
    Engine* engine;
    std::string origin;
    // Keyed by full id: an object 'door' inside the prefab instance 'house' is 'house/door'. The
    // pointers are borrowed from the trees being built.
    std::map<std::string, GameObject*> ids;
    // Fields to read once all objects of the file exist. Both pointers are borrowed, and `fields`
    // points into the parsed document, which must stay alive and unchanged until RunFieldJobs is
    // done.
    struct FieldJob {
        Component* component;
        const json* fields;
        std::string objectId;
        bool isRect;  // the object's rect: position/euler/scale belong to the Transform
    };
    std::vector<FieldJob> jobs;
    // Overrides that a prefab instance makes on one object of its copy, queued for the same reason
    // as the fields: their values may hold references.
    struct SetJob {
        GameObject* object;
        const json* value;
        std::string objectId;
    };
    std::vector<SetJob> sets;
};

// FieldReader carries its context as a void pointer because LoadContext is local to this source,
// so whoever constructs a reader must pass a LoadContext and nothing else.
LoadContext& Ctx(void* p) { return *static_cast<LoadContext*>(p); }

std::string Where(const LoadContext& ctx, const std::string& id) {
    return ctx.origin + ": object '" + id + "'";
}

[[noreturn]] void Fail(const LoadContext& ctx, const std::string& id, const std::string& what) {
    throw SceneError(Where(ctx, id) + ": " + what);
}

// Ids are compared as text, so the number 7 and the string "7" are the same id. An empty result
// means that the object gets no entry of its own in `ids`.
std::string IdOf(const json& node) {
    if (!node.contains("id")) return "";
    const json& id = node["id"];
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return std::to_string(id.get<long long>());
    return "";
}

// Makes a misspelt key an error instead of a setting that silently does nothing; `what` names the
// kind of entry in the message.
void ExpectKeys(const LoadContext& ctx, const std::string& id, const json& node,
                std::initializer_list<std::string_view> allowed, const char* what) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || it.key() == a;
        if (!ok) Fail(ctx, id, std::string("unknown ") + what + " key '" + it.key() + "'");
    }
}

// Goes through the same codec as reflected fields, so a bad position is reported in the same form
// as a bad component field. The const_cast is there only because FieldReader takes a plain void
// pointer.
Vector3 ReadVec3(const LoadContext& ctx, const std::string& id, const json& v, const char* field) {
    FieldReader in(&v, const_cast<LoadContext*>(&ctx), Where(ctx, id), field);
    Vector3 out;
    FieldCodec<Vector3>::Read(out, in);
    return out;
}

// Applies just the keys that are present. On a prefab instance the others therefore keep the
// values copied from the prefab's root.
void ApplyPlacement(const LoadContext& ctx, const std::string& id, Transform& t, const json& node) {
    if (node.contains("position")) t.SetLocalPosition(ReadVec3(ctx, id, node["position"], "position"));
    if (node.contains("euler")) t.SetLocalRotation(Quaternion::Euler(ReadVec3(ctx, id, node["euler"], "euler")));
    if (node.contains("scale")) t.SetLocalScale(ReadVec3(ctx, id, node["scale"], "scale"));
}

// Shared by plain objects, prefab instances and 'set' overrides. Absent keys leave the object as
// it is, which is what lets an instance change its name and keep the prefab's tag and layer.
void ApplyObjectHeader(const LoadContext& ctx, const std::string& id, GameObject& o, const json& node) {
    auto str = [&](const char* key) {
        if (!node[key].is_string()) Fail(ctx, id, std::string("field '") + key + "': expected a string");
        return node[key].get<std::string>();
    };
    if (node.contains("name")) o.SetName(str("name"));
    if (node.contains("tag")) o.SetTag(str("tag"));
    if (node.contains("layer")) {
        if (!node["layer"].is_number_integer() || node["layer"].get<int>() < 0 || node["layer"].get<int>() > 31)
            Fail(ctx, id, "field 'layer': expected an integer 0…31");
        o.SetLayer(node["layer"].get<int>());
    }
    if (node.contains("active")) {
        if (!node["active"].is_boolean()) Fail(ctx, id, "field 'active': expected true or false");
        o.SetActive(node["active"].get<bool>());
    }
}

// Call BuildObject for all the roots first and RunFieldJobs once after them: a reference is looked
// up in the context's ids, and the queues are not emptied after a run. The engine and the context
// are held by reference and must outlive the builder.
class Builder {
public:
    Builder(Engine& e, LoadContext& ctx) : engine_(e), ctx_(ctx) {}

    std::unique_ptr<GameObject> BuildObject(const json& node, const std::string& idPrefix) {
        if (!node.is_object()) Fail(ctx_, idPrefix + "?", "an object must be a JSON object");
        std::string id = IdOf(node);
        std::string fullId = idPrefix + id;
        // Checked before anything is built, since a second entry would replace the first in `ids`
        // and redirect references to it. Objects without an id skip the check.
        if (!id.empty() && ctx_.ids.count(fullId)) Fail(ctx_, fullId, "duplicate object id");
        std::unique_ptr<GameObject> o =
            node.contains("prefab") ? BuildPrefabInstance(node, fullId) : BuildPlain(node, fullId, idPrefix);
        return o;
    }

    void RunFieldJobs() {
        for (size_t j = 0; j < ctx_.jobs.size(); ++j) {
            auto job = ctx_.jobs[j];
            const TypeInfo* info = job.component->typeInfo();
            auto readField = [&](const std::string& key, const json& value) {
                const FieldInfo* f = info ? info->FindField(key) : nullptr;
                // A component without type info also ends here, because `f` stays null, so the
                // lines below can use `info` without testing it.
                if (!f)
                    Fail(ctx_, job.objectId,
                         "field '" + key + "': unknown field of " + (info ? info->name : std::string("component")));
                FieldReader in(&value, &ctx_, Where(ctx_, job.objectId), key);
                // The stored reader casts its void pointer straight to the component's own type.
                // The conversion from Component must go through `cast`, since the two addresses
                // can differ under multiple inheritance.
                f->read(info->cast(job.component), in);
            };
            // nlohmann::json keeps object keys sorted, so fields are read in alphabetical order
            // and not in the order written in the file.
            for (auto it = job.fields->begin(); it != job.fields->end(); ++it) {
                const std::string& key = it.key();
                // The keys skipped here and on the next line were used up in the first pass:
                // placement by ApplyPlacement, type and enabled when the component was attached.
                if (job.isRect && (key == "position" || key == "euler" || key == "scale")) continue;
                if (!job.isRect && (key == "type" || key == "enabled")) continue;
                // "fields" holds fields whose names the entry itself reserves (a field called "type").
                if (!job.isRect && key == "fields") {
                    if (!it.value().is_object()) Fail(ctx_, job.objectId, "field 'fields': expected an object of fields");
                    for (auto f = it.value().begin(); f != it.value().end(); ++f) readField(f.key(), f.value());
                    continue;
                }
                readField(key, it.value());
            }
        }
        for (auto& s : ctx_.sets) ApplySet(s);
    }

private:
    bool Flag(const json& node, const std::string& fullId, const char* key) {
        if (!node[key].is_boolean()) Fail(ctx_, fullId, std::string("field '") + key + "': expected true or false");
        return node[key].get<bool>();
    }

    // Without `rect` the pointer stays null and no special transform is passed on. With it, the
    // transform is created through the registry; the static_cast holds only while the type
    // registered as RectTransform derives from Transform.
    std::unique_ptr<GameObject> NewObject(const std::string& fullId, bool rect) {
        std::unique_ptr<Transform> t;
        if (rect) {
            const TypeInfo* rt = engine_.types().Find("RectTransform");
            if (!rt || !rt->create) Fail(ctx_, fullId, "'rect' needs the RectTransform type to be registered");
            t.reset(static_cast<Transform*>(rt->create().release()));
        }
        return GameObject::CreateDetached("GameObject", std::move(t));
    }

    std::unique_ptr<GameObject> BuildPlain(const json& node, const std::string& fullId, const std::string& idPrefix) {
        ExpectKeys(ctx_, fullId, node,
                   {"id", "name", "tag", "layer", "active", "transform", "rect", "components", "children",
                    "dontDestroyOnLoad"},
                   "object");
        bool rect = node.contains("rect");
        if (rect && node.contains("transform")) Fail(ctx_, fullId, "an object has either 'transform' or 'rect'");
        std::unique_ptr<GameObject> o = NewObject(fullId, rect);
        // Registered before the children are built, so a child that repeats its parent's id is
        // caught as a duplicate.
        if (!IdOf(node).empty()) ctx_.ids[fullId] = o.get();
        ApplyObjectHeader(ctx_, fullId, *o, node);
        if (node.contains("dontDestroyOnLoad")) o->SetDontDestroyOnLoad(Flag(node, fullId, "dontDestroyOnLoad"));
        if (node.contains("transform")) {
            const json& t = node["transform"];
            if (!t.is_object()) Fail(ctx_, fullId, "field 'transform': expected an object");
            ExpectKeys(ctx_, fullId, t, {"position", "euler", "scale"}, "transform");
            ApplyPlacement(ctx_, fullId, o->transform(), t);
        }
        if (rect) {
            const json& r = node["rect"];
            if (!r.is_object()) Fail(ctx_, fullId, "field 'rect': expected an object");
            ApplyPlacement(ctx_, fullId, o->transform(), r);
            // Placement is done at this point; the remaining keys are fields of the transform
            // component itself. No ExpectKeys is needed for them, because RunFieldJobs rejects a
            // key that is not a reflected field.
            ctx_.jobs.push_back({&o->transform(), &r, fullId, true});
        }
        if (node.contains("components")) {
            const json& list = node["components"];
            if (!list.is_array()) Fail(ctx_, fullId, "field 'components': expected a list");
            for (const json& c : list) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    Fail(ctx_, fullId, "a component needs a \"type\"");
                std::string typeName = c["type"].get<std::string>();
                const TypeInfo* info = engine_.types().Find(typeName);
                if (!info) Fail(ctx_, fullId, "unknown component type '" + typeName + "'");
                // TypeRegistry sets `create` only for types that are default constructible and not
                // abstract. Others can be registered, and found by references, but not made from a
                // file.
                if (!info->create) Fail(ctx_, fullId, "component type '" + typeName + "' cannot be created from a file");
                // The object takes ownership, so the raw pointer kept in the job is valid as long
                // as the tree is.
                Component* comp = o->AttachComponent(info->create(), info);
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean()) Fail(ctx_, fullId, "field 'enabled': expected true or false");
                    comp->SetEnabled(c["enabled"].get<bool>());
                }
                ctx_.jobs.push_back({comp, &c, fullId, false});
            }
        }
        if (node.contains("children")) {
            const json& list = node["children"];
            if (!list.is_array()) Fail(ctx_, fullId, "field 'children': expected a list");
            for (const json& c : list) {
                // The prefix is handed down unchanged, so ids must be unique across the whole file
                // and not just among siblings.
                std::unique_ptr<GameObject> child = BuildObject(c, idPrefix);
                o->AppendChild(std::move(child));
            }
        }
        return o;
    }

    // Starts from a clone of the cached template, whose fields are already filled in, and then
    // applies what the instance overrides. Components and children cannot be added here; changes
    // to inner objects go through 'set'.
    std::unique_ptr<GameObject> BuildPrefabInstance(const json& node, const std::string& fullId) {
        ExpectKeys(ctx_, fullId, node, {"prefab", "id", "name", "tag", "layer", "active", "transform", "set", "dontDestroyOnLoad"},
                   "prefab instance");
        if (!node["prefab"].is_string()) Fail(ctx_, fullId, "field 'prefab': expected a path");
        std::string path = node["prefab"].get<std::string>();
        GameObject* templ = nullptr;
        try {
            templ = engine_.assets().LoadPrefab(path);
        } catch (const SceneError& e) {
            // Wrapping the message at each level shows the chain of files, as in
            // "scenes/Town.json: object 'h1': prefab 'prefabs/house.json': ..." followed by the
            // error inside the prefab.
            Fail(ctx_, fullId, std::string("prefab '") + path + "': " + e.what());
        }
        CloneMap map;
        std::unique_ptr<GameObject> o = SceneBuilder::Clone(engine_, *templ, &map);
        if (!fullId.empty()) ctx_.ids[fullId] = o.get();
        // The prefab's ids point at template objects, so the map translates each to its copy.
        // Paths grow with nesting: if the prefab lists 'door/knob', an instance 'h1' makes it
        // known as 'h1/door/knob'.
        if (const auto* inner = engine_.assets().PrefabIds(path))
            for (auto& [innerId, obj] : *inner) ctx_.ids[fullId + "/" + innerId] = map.Map(obj);
        ApplyObjectHeader(ctx_, fullId, *o, node);
        if (node.contains("dontDestroyOnLoad")) o->SetDontDestroyOnLoad(Flag(node, fullId, "dontDestroyOnLoad"));
        if (node.contains("transform")) {
            const json& t = node["transform"];
            if (!t.is_object()) Fail(ctx_, fullId, "field 'transform': expected an object");
            ExpectKeys(ctx_, fullId, t, {"position", "euler", "scale"}, "transform");
            ApplyPlacement(ctx_, fullId, o->transform(), t);
        }
        if (node.contains("set")) {
            const json& set = node["set"];
            if (!set.is_object()) Fail(ctx_, fullId, "field 'set': expected an object of inner ids");
            for (auto it = set.begin(); it != set.end(); ++it) {
                // An empty key addresses the root of the instance, which is found only if the
                // instance has an id. Other keys are ids inside the prefab, such as 'door/knob'.
                std::string innerId = it.key().empty() ? fullId : fullId + "/" + it.key();
                auto found = ctx_.ids.find(innerId);
                if (found == ctx_.ids.end()) Fail(ctx_, fullId, "field 'set': no object '" + it.key() + "' in the prefab");
                // The object is resolved now and not when the job runs: instances without an id
                // register inner objects under the same '/inner' form, so a later one may replace
                // the entry.
                ctx_.sets.push_back({found->second, &it.value(), innerId});
            }
        }
        return o;
    }

    void ApplySet(const LoadContext::SetJob& s) {
        if (!s.value->is_object()) Fail(ctx_, s.objectId, "field 'set': expected an object");
        for (auto it = s.value->begin(); it != s.value->end(); ++it) {
            const std::string& key = it.key();
            if (key == "name" || key == "tag" || key == "layer" || key == "active") {
                // ApplyObjectHeader expects an object node, so the single value is wrapped in one
                // to reuse its checks.
                json header = json::object();
                header[key] = it.value();
                ApplyObjectHeader(ctx_, s.objectId, *s.object, header);
                continue;
            }
            if (key == "transform") {
                ApplyPlacement(ctx_, s.objectId, s.object->transform(), it.value());
                continue;
            }
            const TypeInfo* info = engine_.types().Find(key);
            if (!info) Fail(ctx_, s.objectId, "field 'set': unknown component type '" + key + "'");
            Component* target = nullptr;
            // Takes the first component that is of the named type or derived from it. With two
            // matches on one object, the second cannot be reached by this key.
            for (auto& c : s.object->components())
                if (info->isInstance(*c)) {
                    target = c.get();
                    break;
                }
            if (!target) Fail(ctx_, s.objectId, "field 'set': the object has no " + key);
            if (!it.value().is_object()) Fail(ctx_, s.objectId, "field 'set." + key + "': expected an object of fields");
            for (auto f = it.value().begin(); f != it.value().end(); ++f) {
                if (f.key() == "enabled") {
                    if (!f.value().is_boolean()) Fail(ctx_, s.objectId, "field 'set." + key + ".enabled': expected true or false");
                    target->SetEnabled(f.value().get<bool>());
                    continue;
                }
                // Looked up in the component's actual type and not in the named one, so an
                // override that names a base type can still set fields of the derived type.
                const FieldInfo* field = target->typeInfo()->FindField(f.key());
                if (!field) Fail(ctx_, s.objectId, "field '" + f.key() + "': unknown field of " + key);
                FieldReader in(&f.value(), &ctx_, Where(ctx_, s.objectId), f.key());
                field->read(target->typeInfo()->cast(target), in);
            }
        }
    }

    Engine& engine_;
    LoadContext& ctx_;
};

// Travels as shared_ptr<void> between ParseSceneFile and BuildParsed, which keeps the JSON type
// out of their signatures. It owns the document that the field jobs point into.
struct ParsedScene {
    std::string origin;
    json doc;
};

std::string ReadFile(const std::string& path, const std::string& what) {
    struct stat st {};
    // Tested before opening, since opening a pipe could block and a directory can open without an
    // error and fail only on reading. If stat fails, the code goes on and the open below reports a
    // missing file.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw SceneError(path + ": " + what + " is not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneError(path + ": cannot open " + what);
    // Compared before any content is read, so an oversized file costs no memory.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes)
        throw SceneError(path + ": " + what + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

json ParseJson(const std::string& text, const std::string& origin) {
    // Measured on the raw text ahead of the parse, so that a document nested too deeply never
    // reaches the code that recurses once per level.
    if (auto at = JsonNestingBeyond(text, kMaxJsonDepth))
        throw SceneError(origin + ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels (at byte " +
                         std::to_string(*at) + ")");
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        throw SceneError(origin + ": not valid JSON: " + Excerpt(e.what(), 300));
    }
}

// A JSON library error that slipped past the loader's own checks still names the file.
template <class F>
auto NamingTheFile(const std::string& origin, F&& build) {
    // Only JSON library errors are rewritten. A SceneError passes through unchanged, because it
    // already carries the file name.
    try {
        return build();
    } catch (const json::exception& e) {
        throw SceneError(origin + ": " + Excerpt(e.what(), 300));
    }
}

// Builds the whole scene without activating it. If anything fails, the exception frees the roots
// made so far, and the running engine has not adopted any of them. The top-level keys 'name' and
// 'comment' are accepted but not used here.
std::shared_ptr<StagedScene> BuildDoc(Engine& engine, const json& doc, const std::string& origin) {
    LoadContext ctx{&engine, origin, {}, {}, {}};
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw SceneError(origin + ": a scene file is {\"objects\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name" && it.key() != "comment")
            throw SceneError(origin + ": unknown top-level key '" + it.key() + "'");
    auto staged = std::make_shared<StagedScene>();
    staged->origin = origin;
    Builder b(engine, ctx);
    NamingTheFile(origin, [&] {
        for (const json& node : doc["objects"]) staged->roots.push_back(b.BuildObject(node, ""));
        b.RunFieldJobs();
        return 0;
    });
    return staged;
}

}  // namespace

// Reads and parses without creating objects, so a caller can do this part of a load separately
// from the build. The name 'Town' stands for 'scenes/Town.json'.
std::shared_ptr<void> SceneBuilder::ParseSceneFile(Engine& engine, const std::string& name) {
    auto parsed = std::make_shared<ParsedScene>();
    parsed->origin = "scenes/" + name + ".json";
    std::string text = ReadFile(engine.assets().FullPath(parsed->origin), "scene '" + name + "'");
    parsed->doc = ParseJson(text, parsed->origin);
    return parsed;
}

// `parsed` must be a non-null result of ParseSceneFile, because the cast back is unchecked.
std::shared_ptr<StagedScene> SceneBuilder::BuildParsed(Engine& engine, const std::shared_ptr<void>& parsed) {
    auto* p = static_cast<ParsedScene*>(parsed.get());
    return BuildDoc(engine, p->doc, p->origin);
}

std::shared_ptr<StagedScene> SceneBuilder::BuildSceneFile(Engine& engine, const std::string& name) {
    return BuildParsed(engine, ParseSceneFile(engine, name));
}

std::shared_ptr<StagedScene> SceneBuilder::BuildSceneText(Engine& engine, const std::string& text, const std::string& origin) {
    // The parsed document is a temporary that lives until BuildDoc returns. That is long enough,
    // since BuildDoc runs all the field jobs itself.
    return BuildDoc(engine, ParseJson(text, origin), origin);
}

// Hands over every root before activating the first, so the Awake of one root already finds the
// others in the engine. The staged scene is empty afterwards.
void SceneBuilder::Commit(Engine& engine, StagedScene& staged) {
    std::vector<Ref<GameObject>> roots;
    for (auto& r : staged.roots) {
        MakeLive(*r);
        // Must come before the move, which leaves `r` null. Ref is used instead of a raw pointer
        // because code run while one root is activated may destroy a later root; the loop below
        // tests for that.
        roots.push_back(r.get());
        engine.AdoptRoot(std::move(r));
    }
    staged.roots.clear();
    // File order, depth first: every Awake/OnEnable of the scene runs here; Starts come next frame.
    for (auto& r : roots)
        if (r) engine.ActivateTree(*r);
}

// A prefab file is a single object with no 'objects' list around it, and that object may itself be
// an instance of another prefab. `ids` is filled only on success and points into the returned
// tree.
std::unique_ptr<GameObject> SceneBuilder::BuildPrefab(Engine& engine, const std::string& assetPath,
                                                      std::map<std::string, GameObject*>& ids) {
    std::string text = ReadFile(engine.assets().FullPath(assetPath), "prefab");
    json doc = ParseJson(text, assetPath);
    LoadContext ctx{&engine, assetPath, {}, {}, {}};
    Builder b(engine, ctx);
    std::unique_ptr<GameObject> root = NamingTheFile(assetPath, [&] {
        std::unique_ptr<GameObject> r = b.BuildObject(doc, "");
        b.RunFieldJobs();
        return r;
    });
    ids = ctx.ids;
    return root;
}

namespace {
// Copies the structure, object header and placement, and creates components without copying their
// reflected fields. Each original and its copy go into `map` for references and, for transforms
// and components, into `pairs` for the field pass in Clone.
std::unique_ptr<GameObject> CloneNode(const GameObject& src, CloneMap& map,
                                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    const Transform& st = src.transform();
    std::unique_ptr<Transform> t;
    // A derived transform such as RectTransform has to be created through its own type, or the
    // copy would lack its fields. For a plain Transform `t` stays null.
    if (st.typeInfo() && st.typeInfo()->create && st.typeInfo()->name != "Transform")
        t.reset(static_cast<Transform*>(st.typeInfo()->create().release()));
    std::unique_ptr<GameObject> o = GameObject::CreateDetached(src.name(), std::move(t));
    o->SetTag(src.tag());
    o->SetLayer(src.layer());
    o->SetActive(src.activeSelf());
    Transform& dt = o->transform();
    dt.SetLocalPosition(st.localPosition());
    dt.SetLocalRotation(st.localRotation());
    dt.SetLocalScale(st.localScale());
    map.Add(&src, o.get());
    map.Add(&st, &dt);
    pairs.push_back({&st, &dt});
    // Starts at 1 because entry 0 is the transform, which was dealt with above; including it would
    // attach a second one.
    for (size_t i = 1; i < src.components().size(); ++i) {
        const Component* c = src.components()[i].get();
        // Skipped components and children get no map entry, so a copied reference to one still
        // points at the original.
        if (c->isDestroyed()) continue;
        const TypeInfo* info = c->typeInfo();
        if (!info || !info->create) {
            Debug::LogError("Instantiate: component " + c->TypeName() + " on '" + src.name() +
                            "' is not registered and was not copied");
            // A component that cannot be created does not stop the copy; the rest of the object
            // and its children are still cloned.
            continue;
        }
        std::unique_ptr<Component> nc = info->create();
        nc->SetEnabled(c->enabled());
        Component* raw = o->AttachComponent(std::move(nc), info);
        map.Add(c, raw);
        pairs.push_back({c, raw});
    }
    for (auto& child : src.children()) {
        if (child->isDestroyed()) continue;
        std::unique_ptr<GameObject> ch = CloneNode(*child, map, pairs);
        o->AppendChild(std::move(ch));
    }
    return o;
}
}  // namespace

// Returns a detached copy. A reference to something inside the original tree becomes one to its
// counterpart in the copy, while a reference to an outside object or an asset stays the same. Pass
// `mapOut` to learn which copy belongs to which original, as BuildPrefabInstance does to translate
// ids.
std::unique_ptr<GameObject> SceneBuilder::Clone(Engine& engine, const GameObject& original, CloneMap* mapOut) {
    CloneMap local;
    CloneMap& map = mapOut ? *mapOut : local;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::unique_ptr<GameObject> root = CloneNode(original, map, pairs);
    // Fields after the whole tree exists, so references anywhere inside it can be remapped.
    for (auto& [src, dst] : pairs) {
        const TypeInfo* info = dst->typeInfo();
        if (!info) continue;
        void* d = info->cast(dst);
        // `cast` accepts only a non-const component. The constness comes back with the void
        // pointer, and the copy functions read the source as const.
        const void* s = info->cast(const_cast<Component*>(src));
        for (auto& f : info->fields) f.copy(d, s, map);
    }
    return root;
}

// Clears the template mark through the whole tree and sets every node as not active in the
// hierarchy, whatever its own active flag says. Commit calls it before ActivateTree, so activation
// starts from a uniform state.
void SceneBuilder::MakeLive(GameObject& root) {
    root.template_ = false;
    root.activeInHierarchy_ = false;
    for (auto& c : root.children_) MakeLive(*c);
}

// ---- FieldReader ------------------------------------------------------------------------------

namespace {
// The node is borrowed, so the document must outlive every reader made from it.
const json& Node(const void* n) { return *static_cast<const json*>(n); }
}  // namespace

bool FieldReader::IsNull() const { return Node(node_).is_null(); }
bool FieldReader::IsNumber() const { return Node(node_).is_number(); }
bool FieldReader::IsString() const { return Node(node_).is_string(); }
bool FieldReader::IsBool() const { return Node(node_).is_boolean(); }
bool FieldReader::IsArray() const { return Node(node_).is_array(); }
bool FieldReader::IsObject() const { return Node(node_).is_object(); }

double FieldReader::Number() const {
    if (!IsNumber()) Fail("expected a number");
    return Node(node_).get<double>();
}
long long FieldReader::Integer() const {
    const json& n = Node(node_);
    if (n.is_number_integer()) return n.get<long long>();
    if (n.is_number_float()) {
        double d = n.get<double>();
        // A float is accepted when it holds a whole number: 2.0 gives 2, while 2.5 fails because
        // the round trip gives 2.
        if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
    }
    Fail("expected an integer");
}
bool FieldReader::Bool() const {
    if (!IsBool()) Fail("expected true or false");
    return Node(node_).get<bool>();
}
std::string FieldReader::String() const {
    if (!IsString()) Fail("expected a string");
    return Node(node_).get<std::string>();
}
size_t FieldReader::Size() const {
    if (!IsArray()) Fail("expected a list");
    return Node(node_).size();
}
FieldReader FieldReader::Element(size_t i) const {
    // at() throws a JSON exception for an index past the end, which NamingTheFile turns into a
    // SceneError without the field path. Callers that stay below Size() do not meet it.
    return FieldReader(&Node(node_).at(i), ctx_, where_, field_ + "[" + std::to_string(i) + "]");
}
bool FieldReader::Has(std::string_view key) const { return IsObject() && Node(node_).contains(key); }
FieldReader FieldReader::Member(std::string_view key) const {
    // The check has to come first, because operator[] on a const JSON object has undefined
    // behaviour when the key is missing.
    if (!Has(key)) Fail("missing '" + std::string(key) + "'");
    return FieldReader(&Node(node_)[std::string(key)], ctx_, where_, field_ + "." + std::string(key));
}
std::vector<std::string> FieldReader::Keys() const {
    std::vector<std::string> keys;
    if (!IsObject()) Fail("expected an object");
    for (auto it = Node(node_).begin(); it != Node(node_).end(); ++it) keys.push_back(it.key());
    return keys;
}
void FieldReader::ExpectOnlyKeys(std::initializer_list<std::string_view> allowed) const {
    for (const std::string& k : Keys()) {
        bool ok = false;
        for (auto a : allowed) ok = ok || k == a;
        if (!ok) Fail("unknown key '" + k + "'");
    }
}

void FieldReader::Fail(std::string_view what) const {
    // Produces messages such as "scenes/Town.json: object 'bus': field 'stops[2]': expected a
    // number".
    throw SceneError(where_ + ": field '" + field_ + "': " + std::string(what));
}

// Resolves ids within the file being built, including paths into prefab instances such as
// 'h1/door'. A null value gives a null reference, but an id that is not known is an error. The
// result is complete only in the second pass, when `ids` holds every object.
GameObject* FieldReader::ObjectRef() const {
    if (IsNull()) return nullptr;
    if (!IsObject() || !Has("ref")) Fail("expected a reference {\"ref\": id}");
    ExpectOnlyKeys({"ref", "component"});
    const json& r = Node(node_)["ref"];
    std::string id = r.is_string() ? r.get<std::string>() : r.is_number_integer() ? std::to_string(r.get<long long>()) : "";
    auto& ids = Ctx(ctx_).ids;
    auto it = ids.find(id);
    if (it == ids.end()) Fail("unknown object id '" + id + "'");
    return it->second;
}

// A component must pass both tests: the type named in the file, if there is one, and `accepts`,
// which stands for the C++ type of the field. The first match in component order wins, so naming a
// type helps when several would fit.
Component* FieldReader::ComponentRef(const std::function<bool(const Component&)>& accepts, const char* wanted) const {
    GameObject* o = ObjectRef();
    if (!o) return nullptr;
    const TypeInfo* named = nullptr;
    if (Has("component")) {
        std::string typeName = Member("component").String();
        named = types().Find(typeName);
        if (!named) Fail("unknown component type '" + typeName + "'");
    }
    for (auto& c : o->components())
        if ((!named || named->isInstance(*c)) && accepts(*c)) return c.get();
    Fail("object '" + o->name() + "' has no component of the wanted type" + (named ? " " + named->name : std::string()));
}

std::string FieldReader::AssetPath() const {
    if (!IsObject() || !Has("asset")) Fail("expected an asset {\"asset\": path}");
    ExpectOnlyKeys({"asset"});
    return Member("asset").String();
}

// Returns the root of the shared template and not a new instance. AssetDatabase keeps ownership.
GameObject* FieldReader::PrefabRef() const {
    std::string path = AssetPath();
    try {
        return assets().LoadPrefab(path);
    } catch (const SceneError& e) {
        Fail(std::string("prefab '") + path + "': " + e.what());
    }
}

AssetDatabase& FieldReader::assets() const { return Ctx(ctx_).engine->assets(); }
const TypeRegistry& FieldReader::types() const { return Ctx(ctx_).engine->types(); }

AssetDatabase& AssetsOf(const FieldReader& in) { return in.assets(); }

// Adds the file, object and field to whatever the loader threw. The caller casts the result to the
// field's type without a check, so a loader must return an object of the type it is registered
// for.
Object* LoadAssetFor(AssetDatabase& db, std::type_index type, const std::string& path, const FieldReader& in) {
    try {
        return db.Load(type, path);
    } catch (const std::exception& e) {
        in.Fail(std::string("asset '") + path + "': " + e.what());
    }
}

// ---- AssetDatabase ------------------------------------------------------------------------------

AssetDatabase::~AssetDatabase() {
    // Components in the prefab trees can refer to cached assets, so the trees are destroyed while
    // those assets still exist.
    prefabs_.clear();
    cache_.clear();
}

std::string AssetDatabase::FullPath(const std::string& assetPath) const { return engine_.assetRoot() + "/" + assetPath; }

// Returns an empty string for an acceptable path, otherwise words that complete a message starting
// with "the path". The test looks at the text alone and does not touch the file system.
std::string AssetDatabase::ConfinementProblem(const std::string& assetPath) {
    if (assetPath.empty()) return "is empty";
    if (assetPath.front() == '/') return "is absolute; asset paths are relative to the asset root";
    // A NUL would end the path early once it is passed on as a C string, so the file opened would
    // not be the one that was checked.
    if (assetPath.find('\\') != std::string::npos || assetPath.find('\0') != std::string::npos)
        return "holds a backslash or a NUL";
    // The condition includes the end position so that a trailing slash is noticed: for 'a/' the
    // second round starts at 2, equal to the size, and finds an empty part.
    for (std::size_t start = 0; start <= assetPath.size();) {
        std::size_t end = assetPath.find('/', start);
        if (end == std::string::npos) end = assetPath.size();
        const std::string_view part(assetPath.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return "has an empty, '.' or '..' part; it must stay inside the asset root";
        start = end + 1;
    }
    return {};
}

// Loads recursively, since building a prefab may call this again for prefabs it contains or refers
// to. Only a fully built prefab enters the cache, so a failed one is tried again on the next call.
// The returned root belongs to the cache.
GameObject* AssetDatabase::LoadPrefab(const std::string& assetPath) {
    auto it = prefabs_.find(assetPath);
    if (it != prefabs_.end()) return it->second.root.get();
    if (std::string problem = ConfinementProblem(assetPath); !problem.empty())
        throw SceneError("the path " + problem);
    // The list holds the paths now being built, outermost first. If a contains b and b contains a,
    // the second request for a finds itself here instead of recursing without end.
    for (auto& p : loadingPrefabs_)
        if (p == assetPath) throw SceneError(assetPath + ": prefab contains itself");
    // With 16 paths already in progress, a 17th is refused.
    if (loadingPrefabs_.size() >= kMaxPrefabNesting)
        throw SceneError(assetPath + ": prefabs nest more than " + std::to_string(kMaxPrefabNesting) + " deep");
    loadingPrefabs_.push_back(assetPath);
    Prefab prefab;
    try {
        prefab.root = SceneBuilder::BuildPrefab(engine_, assetPath, prefab.ids);
    } catch (...) {
        // Without this, a path that failed once would stay in the list and later be reported as
        // containing itself.
        loadingPrefabs_.pop_back();
        throw;
    }
    loadingPrefabs_.pop_back();
    GameObject* root = prefab.root.get();
    prefabs_[assetPath] = std::move(prefab);
    return root;
}

// Null until LoadPrefab has succeeded for this path. The ids lead to template objects, so map them
// to a copy before changing anything.
const std::map<std::string, GameObject*>* AssetDatabase::PrefabIds(const std::string& assetPath) const {
    auto it = prefabs_.find(assetPath);
    return it == prefabs_.end() ? nullptr : &it->second.ids;
}

// The cache key combines type and path, so one file can be loaded as two asset types. Failures
// throw and are not cached. The cache owns the asset, and callers get a borrowed pointer.
Object* AssetDatabase::Load(std::type_index type, const std::string& assetPath) {
    std::string key = Key(type, assetPath);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
    if (std::string problem = ConfinementProblem(assetPath); !problem.empty())
        throw std::runtime_error("the path " + problem);
    auto loader = loaders_.find(type);
    if (loader == loaders_.end()) throw std::runtime_error("no loader is registered for this asset type");
    std::unique_ptr<Object> asset = loader->second(FullPath(assetPath), assetPath);
    if (!asset) throw std::runtime_error("could not be loaded");
    if (auto* a = dynamic_cast<Asset*>(asset.get())) a->assetPath = assetPath;
    Object* raw = asset.get();
    cache_[key] = std::move(asset);
    return raw;
}

}  // namespace engine
