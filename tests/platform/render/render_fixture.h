// A test engine with the render types and loaders registered, the process-wide render settings
// at their defaults, and helpers that build lit boxes.
#pragma once

#include <memory>
#include <string>

#include "platform/render/render.h"
#include "platform/render/render_backend.h"
#include "support/engine_fixture.h"

namespace testing_support {

class RenderTest : public EngineTest {
protected:
    RenderTest() {
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        ResetGlobals();
    }
    ~RenderTest() override { ResetGlobals(); }

    static void ResetGlobals() {
        engine::QualitySettings::ResetToDefaults();
        engine::Screen::ResetToDefaults();
        engine::RenderSettings::Reset();
        engine::GL::SetInvertCulling(false);
    }

    engine::Mesh* Cube() { return engine().assets().Load<engine::Mesh>("builtin/cube"); }

    // A material kept by the asset database for the test's life.
    engine::Material* MakeMaterial(const std::string& name, engine::Color color, const char* shader = "Standard") {
        auto m = std::make_unique<engine::Material>(engine::Shader::Find(shader));
        m->name = name;
        m->SetColor(color);
        return engine().assets().Add("materials/" + name, std::move(m));
    }

    engine::MeshRenderer* MakeBox(const std::string& name, engine::Vector3 position, engine::Material* material,
                                  engine::Mesh* mesh = nullptr) {
        engine::GameObject* go = engine().CreateGameObject(name);
        go->transform().SetPosition(position);
        go->AddComponent<engine::MeshFilter>()->SetMesh(mesh ? mesh : Cube());
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(material);
        return r;
    }

    // A camera at `position` looking along +z.
    engine::Camera* MakeCamera(const std::string& name, engine::Vector3 position = {0, 0, -10}) {
        engine::GameObject* go = engine().CreateGameObject(name);
        go->transform().SetPosition(position);
        return go->AddComponent<engine::Camera>();
    }
};

}  // namespace testing_support
