// ballload: the start-up loader of the ball models, one step a frame.
#pragma once

namespace KScene {
class SceneDatabase;
class SceneObj;
}  // namespace KScene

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
    KScene::SceneObj* getSceneObj(long i) const {
        return (pObj_ != nullptr && i >= 0 && i < slObj_num_) ? pObj_[i] : nullptr;
    }
    long getSceneObjNum() const { return slObj_num_; }
    long getStep() const { return slStep_; }

private:
    KScene::SceneDatabase* pDatabase_ = nullptr;
    KScene::SceneObj** pObj_ = nullptr;
    long slObj_num_ = 0;
    long slStep_ = 0;
};
