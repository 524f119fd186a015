/*
 * Looks up a start-up entry's data through the loader and starts a new scene animation from it.
 */
#include "game/effect/SceneAnimUtil.h"

#include "game/court/Camera.h"
#include "game/effect/StartupFileList.h"
#include "sceneframe/Loader.h"
#include "sceneframe/SceneAnim.h"

camera* SceneAnimUtil::director_ = nullptr;

KScene::SceneAnim* SceneAnimUtil::start(int n) {
    if (!isStartupAnimation(n)) return nullptr;
    KScene::Loader* loader = KScene::Loader::instance_;
    // Without a loader the animation is still created, from null data with size 0.
    const void* data = loader ? loader->getData(g_startup_file_list[n]) : nullptr;
    const int size = loader ? static_cast<int>(loader->getSize(g_startup_file_list[n])) : 0;
    auto* anim = new KScene::SceneAnim(data, size);
    anim->play(director_ != nullptr ? director_->getCamera() : nullptr, false, 0.0f);
    return anim;
}
