// vrl::Animation: one animation database played on one scene object. It
// binds the database's node properties to the nodes of the object's trees
// (by order, by name, or by name with left and right swapped, which also
// mirrors every evaluation), its camera properties to the camera of the
// object's scene pass, makes the run-time custom parameter sets, and keeps
// the play state, frame, speed and mode. Made and deleted by
// vrl::SceneObject, which drives the playing ones once a frame.
//
// One update applies the current frame and then adds the speed. The play
// range is [_startFrame, e) with e = _endFrame - 1: a loop wraps by the
// range's length once per step; otherwise the frame stops at _endFrame
// (going up) or _startFrame (going down), and a once-mode animation whose
// frame leaves [0, frame count - 1] stops at frame 0.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "anim/AnimDatabase.h"
#include "anim/Animator.h"
#include "anim/CustomParameterSet.h"
#include "src/scene/Tree.h"

namespace vrl {

class SceneObject;

class Animation {
public:
    enum PLAY_MODE : uint8_t {
        kKEEP = 0,
        kONCE = 1,
        kLOOP = 2,
    };
    enum PLAY_STATE : uint8_t {
        kSTOP = 0,
        // In the scene object's playing list.
        kPLAY = 1,
        kSUSPEND = 2,
        // Driven by the scene object's blend rows for this frame only.
        kBLEND = 3,
    };
    // Longest name (terminator excluded) that swap binding swaps.
    static constexpr size_t kMAX_SWAP_NAME = 127;

    // Binds and takes the frame-0 pose at once. The database must outlive
    // the animation.
    Animation(SceneObject* owner, AnimDatabase* database, uint16_t id, bool bindByName, bool swapLR);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // kKEEP keeps the mode; a start frame of 0.0 means _startFrame.
    void start(PLAY_MODE mode, float frame);
    // Back to frame 0.
    void stop();
    // Keeps the frame.
    void suspend();
    // Only from kSUSPEND.
    void restart();

    // update(_currentFrame), updateFrame(), updateState().
    void update();
    // In kPLAY only: the frame, then every animated element at it.
    void update(float frame);
    // In kPLAY or kBLEND: one step.
    void updateFrame();
    // The once-mode end, and kBLEND back to kSUSPEND.
    void updateState();
    // The frame through the play range.
    void setCurrentFrame(float frame);
    // Every bound element at frame 0, animated or not.
    void setDefaultData();
    void updateCustomParameterSet();

    // The animator of the n-th (from 0) node property of the name, or null.
    TransformAnimator* getAnimator(const char* name, unsigned long n);
    TransformAnimator* getAnimator(_sNode* node) const;
    // The set of that name, or null.
    CustomParameterSet* getCustomParameterSet(const char* name) const;

    // The binding steps of the constructor; each returns the number bound.
    uint16_t initializeTransformAnimator(bool byName);
    uint16_t initializeTransformAnimatorSwapLR();
    uint8_t initializeCameraAnimator();

    float _currentFrame = 0.0f;
    float _speed = 1.0f;
    uint16_t _frameNumber = 0;
    uint8_t _state = kSTOP;
    uint8_t _playMode = kLOOP;
    // Not owned.
    AnimDatabase* _pAnimDatabase;
    SceneObject* _pSceneObject;
    // Owned, one slot per node property; slots from 0 are filled.
    TransformAnimator** _pTransformAnimatorArray = nullptr;
    uint16_t _transformAnimatorArraySize = 0;
    uint16_t _transformAnimatorNumber = 0;
    // Owned, one slot per camera property.
    CameraAnimator** _pCameraAnimatorArray = nullptr;
    uint8_t _cameraAnimatorArraySize = 0;
    uint8_t _cameraAnimatorNumber = 0;
    // Owned; the first set of a name.
    std::unique_ptr<std::map<std::string, CustomParameterSet*>> _pCustomParameterSetMap;
    // Bound with left and right swapped: every evaluation mirrors.
    bool _bMirror;
    // Animators under their property's name (unswapped), in binding order.
    std::unique_ptr<_sItemTable<std::string, TransformAnimator*>> _pName2AnimatorTable;
    bool _bLooped = false;
    // The engine's frame time of the last start, restart or step.
    uint32_t _frameTime = 0;
    float _startFrame = 0.0f;
    float _endFrame = 0.0f;
    uint16_t _id;
    // The first animator bound to each node.
    std::unique_ptr<std::map<_sNode*, TransformAnimator*>> _pNode2AnimatorMap;

private:
    // Another animator into the table, the name table and the node map;
    // false when the table is full.
    bool bind(SceneNodeProperty* property, _sNode* node);
    const SkeletonFilter* filter() const;
};

}  // namespace vrl
