// vrl::SceneObject: the animatable instance of a scene database. It builds
// one node tree per skeleton (or one for a chosen skeleton), holds its
// animations in numbered slots (id n in slot n - 1) with a name map (the
// first animation of a name keeps it) and an id map, keeps the playing ones
// by id, and owns the blend rows through which further animations are mixed
// onto the nodes of each row's first (base) animation every frame.
//
// A frame: the owner enters this frame's blend entries, then update():
// every playing animation applies its frame and steps, each row mixes its
// entries in order (each pulls the running pose toward its own by its rate)
// and writes the base animation's nodes, the blend-driven animations step,
// the rows empty, and the trees compute their world matrices.
//
// Input past the tables is dropped: ids outside the slots or taken, blend
// entries past a row's columns, rows past the table, tree and bone indices
// outside the trees.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "anim/Environment.h"
#include "src/scene/Model.h"
#include "src/scene/Tree.h"
#include "src/serial/SceneDatabase.h"

namespace vrl {

class SceneObject {
public:
    // Skeleton index of a tree per skeleton.
    static constexpr uint32_t kALL_SKELETON = 0xFFFFFFFF;

    // One blend entry.
    struct BlendInfo {
        Animation* _pAnimation = nullptr;
        float _frame = 0.0f;
        // _blendRateNumber rates, held by the table.
        float* _pRate = nullptr;
        // First rate of the tree the per-bone rates were set for.
        uint32_t _boneOffset = 0;
    };

    // The manager's camera is the one camera animators drive. Without a
    // database there are no trees.
    SceneObject(_sSceneManager* manager, _sSerial::_sSceneDatabase* db, bool blendPerBone, uint32_t skeletonIndex,
                uint32_t animationNumber, uint16_t blendRowNumber, uint16_t blendColumnNumber);
    // destroy() when the owner has not.
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    void destroy();

    // id 0 takes the first free slot. 0 (nothing made) for a null database,
    // no free slot, or an id outside the slots or taken.
    uint32_t addResource(AnimDatabase* database, uint32_t id, bool bindByName, bool swapLR);
    void destroyAnimation(uint32_t id);
    void destroyAnimation(const char* name);
    void destroyAllAnimation();
    // 0 for a name not mapped.
    uint32_t name2id(const char* name) const;
    // The animation in that slot, or null.
    Animation* getAnimation(uint32_t id) const;

    // The same call on every animation, in id order.
    void startAnimation(Animation::PLAY_MODE mode, float frame);
    void stopAnimation();
    void suspendAnimation();
    void restartAnimation();
    void setAnimationSpeed(float speed);

    void update();
    void update(float frame);
    void updateLocalMatrix();
    // Every playing animation at that frame, without a step.
    void updateLocalMatrix(float frame);
    // Every playing animation at its own frame, without a step.
    void updateLocalMatrixOnly();
    void updateLocalMatrixOnly(float frame);
    // Every animation steps and checks its end.
    void updateAnimationState();
    void toWorldMatrix();
    // Every tree into its own scene pass.
    void addScene();

    // Every rate of the row's next entry = rate; the animation turns kBLEND.
    void addAnimBlend(Animation* animation, float rate, float frame, uint16_t row);
    // Row 0, at the animation's current frame.
    void addAnimBlend(Animation* animation, float rate);
    // Per-bone rates: start an entry (rates 0), set them, end it.
    void startAnimBlendSettingPerBone(Animation* animation, float frame, uint16_t row);
    void setBlendRateAllBone(float rate, uint32_t tree);
    void setBlendRatePerBone(uint32_t bone, float rate, uint32_t tree);
    void endAnimBlendSettingPerBone();
    void clearBlendInfo();
    void updateBlending();

    void addPlayingAnimation(Animation* animation);
    // id 0: the animation's own.
    void removePlayingAnimation(Animation* animation, uint32_t id);

    _sSceneManager* _pSceneManager;
    // Owned.
    _sTree** _ppTree = nullptr;
    uint32_t _treeNumber = 0;
    // Owned.
    Animation** _ppAnimation = nullptr;
    uint32_t _animationNumber = 0;
    std::unique_ptr<std::map<std::string, uint32_t>> _pName2IdMap;
    std::unique_ptr<std::map<uint32_t, Animation*>> _pId2AnimationMap;
    // Rows of _blendColumnNumber entries.
    BlendInfo** _ppBlendInfo = nullptr;
    uint16_t _blendRowNumber = 0;
    uint16_t _blendColumnNumber = 0;
    // Entries used in each row this frame.
    uint16_t* _pBlendInfoNumber = nullptr;
    // Per entry: the trees' node count with per-bone rates, else 1.
    uint16_t _blendRateNumber = 1;
    // Row of the per-bone entry being set up, or -1.
    int32_t _blendSettingRow = -1;
    bool _bBlendPerBone;
    // Not owned.
    const SkeletonFilter* _pSkeletonFilter = nullptr;
    std::unique_ptr<std::map<uint32_t, Animation*>> _pPlayingMap;
    // The play range includes the last frame.
    bool _bIncludeEndFrame = false;

private:
    // The first rate of a tree's nodes; false for a tree out of range.
    bool boneOffset(uint32_t tree, uint32_t* offset) const;
    // The entry being set up per bone, or null.
    BlendInfo* settingEntry() const;
    // Every playing animation at the frame, then the blend rows.
    void applyAt(float frame);

    // Storage of the blend table.
    std::vector<BlendInfo> blendEntries;
    std::vector<BlendInfo*> blendRows;
    std::vector<uint16_t> blendCounts;
    std::vector<float> blendRates;
    bool destroyed = false;
};

}  // namespace vrl
