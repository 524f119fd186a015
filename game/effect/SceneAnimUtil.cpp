#include "game/effect/SceneAnimUtil.h"

#include "game/effect/PendingEffectGame.h"
#include "game/effect/StartupFileList.h"
#include "sceneframe/Loader.h"
#include "sceneframe/SceneAnim.h"

KScene::SceneAnim* SceneAnimUtil::start(int n) {
    if (!isStartupAnimation(n)) return nullptr;
    KScene::Loader* loader = KScene::Loader::instance_;
    const void* data = loader ? loader->getData(g_startup_file_list[n]) : nullptr;
    const int size = loader ? static_cast<int>(loader->getSize(g_startup_file_list[n])) : 0;
    auto* anim = new KScene::SceneAnim(data, size);
    anim->play(PendingEffectGame::camera, false, 0.0f);
    return anim;
}
