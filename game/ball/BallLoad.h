// ballload: the start-up loader of the ball models, one step a frame.
#pragma once

#include "game/ball/PendingBallSceneObj.h"

namespace KScene {
class SceneDatabase;
}

class ballload {
public:
    static constexpr const char* kFILE = "./resource/model/ball/G_ball_all_QE.qfo";

    ballload() = default;
    ~ballload();
    ballload(const ballload&) = delete;
    ballload& operator=(const ballload&) = delete;

    void init();
    // One step; true once the models are loaded.
    bool exec();
    void finish();

    KScene::SceneDatabase* getDatabase() const { return pDatabase_; }
    // Null outside the array (one object per skeleton).
    ballSceneObj* getSceneObj(long i) const {
        return (pObj_ != nullptr && i >= 0 && i < slObj_num_) ? pObj_[i] : nullptr;
    }
    long getSceneObjNum() const { return slObj_num_; }
    long getStep() const { return slStep_; }

private:
    KScene::SceneDatabase* pDatabase_ = nullptr;
    ballSceneObj** pObj_ = nullptr;
    long slObj_num_ = 0;
    long slStep_ = 0;
};
