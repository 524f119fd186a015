/*
 * Loads the ball models one step per exec() call: open the database, wait until it is initialised,
 * drop its texture and vertex data once the world need not keep them, then build one object per
 * skeleton. init() clears the fields without releasing anything, so after a load finish() must
 * come first. finish() leaves the step counter alone, so a reload needs init() too.
 */
#include "game/ball/BallLoad.h"

#include "game/ball/BallWorld.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"

ballload::~ballload() { finish(); }

void ballload::init() {
    pDatabase_ = nullptr;
    pObj_ = nullptr;
    slObj_num_ = 0;
    slStep_ = 0;
}

bool ballload::exec() {
    ballWorld& world = ballWorld::get();
    switch (slStep_) {
        case 0:
            pDatabase_ = KScene::SceneDatabase::create(kFILE, true, false);
            break;
        case 1:
            // Returning before the increment keeps the step, so the next call asks again.
            if (pDatabase_ == nullptr || !pDatabase_->isInitialized()) return false;
            break;
        case 2:
            if (world.isKeep_file_data()) return false;
            pDatabase_->deleteTextureFile();
            pDatabase_->deleteVertexArray();
            break;
        case 3: {
            const int n = pDatabase_->getSkeletonNumber();
            slObj_num_ = n > 0 ? n : 0;
            pObj_ = new KScene::SceneObj*[static_cast<std::size_t>(slObj_num_)];
            for (long i = 0; i < slObj_num_; ++i) {
                pObj_[i] = new KScene::SceneObj(world.getSceneManager(5), pDatabase_, static_cast<int>(i), false, -1, -1,
                                                -1);
                pObj_[i]->setLightId(2);
            }
            break;
        }
        default:
            return true;
    }
    ++slStep_;
    return false;
}

void ballload::finish() {
    if (pObj_ != nullptr) {
        for (long i = 0; i < slObj_num_; ++i) KScene::SceneObj::destroy(pObj_[i]);
        delete[] pObj_;
        pObj_ = nullptr;
    }
    slObj_num_ = 0;
    KScene::SceneDatabase::destroy(pDatabase_);
}
