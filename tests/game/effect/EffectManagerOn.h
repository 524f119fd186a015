// The game's effect manager and file loader without a renderer: handles made
// here are never attached, so they keep every steering call in their command
// list, in call order, for the test to read.
#pragma once

#include <algorithm>
#include <vector>

#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"
#include "tests/effect/runtime/RuntimeFixture.h"

namespace effecttest {

struct EffectManagerOn {
    EffectManagerOn() {
        runtimefixture::start();
        KScene::VkResource::initializeManager();
        KScene::VkHandle::initializeManager();
        KScene::VkManager::initialize(nullptr, nullptr);
        KScene::Loader::initialize();
    }
    ~EffectManagerOn() {
        KScene::Loader::terminate();
        KScene::VkHandle::terminateManager();
        KScene::VkResource::terminateManager();
        KScene::VkManager::terminate();
        runtimefixture::stop();
    }
    static KScene::VkManager* manager() { return KScene::VkManager::instance_.load(); }
    // The effect work the renderer's frame does on the main thread, which a
    // headless root's draw leaves out: the deferred handle and resource
    // calls, then the manager's step and draw.
    static void mainThreadFrame() {
        KScene::VkHandle::executeManager();
        KScene::VkResource::executeManager();
        if (KScene::VkManager* m = manager()) {
            m->exec();
            m->draw();
        }
    }
};

// The handle's recorded calls of one kind, as (first, second, third) argument rows.
inline std::vector<std::vector<int>> calls(const KScene::VkHandle* h, int kind) {
    std::vector<std::vector<int>> out;
    if (h == nullptr) return out;
    for (const auto& c : h->commands())
        if (c.kind == kind) out.push_back({c.arguments[0], c.arguments[1], c.arguments[2]});
    return out;
}

inline bool has(const std::vector<std::vector<int>>& rows, std::vector<int> row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

}  // namespace effecttest
