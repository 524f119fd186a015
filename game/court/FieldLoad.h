// fieldload: loads the current stage's files in the background and, once
// all have arrived, hands them to the court in a fixed order. The root
// object makes one; the match loader starts it and steps it once a frame
// until it reports done. No step blocks.
#pragma once

namespace KScene {
class LoadItem;
class SceneDatabase;
}  // namespace KScene

class fieldload {
public:
    static const char* const root_path_;

    fieldload() = default;
    // Frees what it still holds; the court is left as it is.
    ~fieldload();
    fieldload(const fieldload&) = delete;
    fieldload& operator=(const fieldload&) = delete;

    // Starts every load of the court's stage; a stage outside the tables
    // starts nothing. A load still held is finished first.
    void init();
    // True once the stage is handed over.
    bool exec();
    void finish();
    void complete();

    KScene::SceneDatabase* pStageDb_ = nullptr;
    KScene::SceneDatabase* pCollisionDb_ = nullptr;
    KScene::SceneDatabase* pEntranceDb_ = nullptr;
    bool bDone_ = false;
    KScene::LoadItem* pSceneFile_ = nullptr;
    KScene::LoadItem* pEntranceSceneFile_ = nullptr;
    KScene::LoadItem* pCameraFile_ = nullptr;
    // Set from outside before init (the arcade's match against the
    // computer); init clears it.
    bool bEntrance_ = false;

private:
    bool holdsAnything() const;
    void release();
};
