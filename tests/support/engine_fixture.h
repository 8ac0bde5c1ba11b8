// A test engine: fixed frame time, log captured, assets from a temporary folder when needed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>

#include "platform/core/core.h"

namespace testing_support {

// Runs each test on a fresh engine that Frame and Frames step by a fixed 1/60 s, so Frames(60) is
// one simulated second however long it takes. The first AssetDir or WriteAsset call creates a
// folder and makes it the engine's asset root. The destructor removes that folder.
class EngineTest : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    EngineTest() : engine_(std::make_unique<engine::Engine>()) {}

    engine::Engine& engine() { return *engine_; }
    void Frames(int n) { engine_->RunFrames(n, kDt); }
    void Frame() { engine_->Frame(kDt); }

    // A scratch asset folder for scene and prefab files written by the test.
    std::filesystem::path AssetDir() {
        if (assetDir_.empty()) {
            // The pid keeps parallel programs apart, the counter keeps fixtures within one program
            // apart.
            assetDir_ = std::filesystem::temp_directory_path() /
                        ("citybus-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
            std::filesystem::create_directories(assetDir_ / "scenes");
            std::filesystem::create_directories(assetDir_ / "prefabs");
            engine_->SetAssetRoot(assetDir_.string());
        }
        return assetDir_;
    }
    void WriteAsset(const std::string& relative, const std::string& text) {
        auto path = AssetDir() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    ~EngineTest() override {
        // The engine goes before the asset folder it was pointed at.
        engine_.reset();
        if (!assetDir_.empty()) std::filesystem::remove_all(assetDir_);
    }

    // Declared before engine_, so it exists before the engine and outlives it.
    engine::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    std::filesystem::path assetDir_;
    static inline int counter_ = 0;
};

}  // namespace testing_support
