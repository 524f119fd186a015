// ma_motion: the blended motion player of the characters that are not
// players (the court officials, the costume preview). A stack of up to 30
// animation buffers on one scene object, blended through it; the root bone's
// travel and each motion's end turn move and turn the model, whose place
// goes into the tree's root matrix; an owner's callback may bend the pose
// between the local and the world matrices. Its static node helpers serve
// the players' IK too. Game thread only.
//
// The scene object, the animation table and the tree belong to the owner: a
// value copy (the replay's snapshots) shares them and releases none.
#pragma once

#include "src/serial/Math.h"

class _sSceneNode;
class _sTree;
namespace KScene {
class SceneObj;
}
namespace vrl {
class Animation;
}

class ma_motion {
public:
    static constexpr long kBUFFERS = 30;
    static constexpr const char* kROOT_NODE = "bobobone";
    // A frame this near the last counts as the end.
    static constexpr float kEND_TOLERANCE = 0.0001f;

    struct AnimBuff {
        long slIndex = -1;
        float fFrame = 0.0f;
        float fSpeed = 0.0f;
        bool bLoop = false;
        float fBlendSpeed = 0.0f;
        float fEndRotation = 0.0f;
        vrl::Animation* pAnimation = nullptr;
        float fLastFrame = 0.0f;
        float fBlend = 0.0f;
        bool bLooped = false;
        _sSerial::_sVector3d vMoveBase{};
        float fMoveFrame = 0.0f;
    };

    ma_motion();
    // Releases nothing: what it plays on belongs to the owner.
    ~ma_motion() = default;
    ma_motion(const ma_motion&) = default;
    ma_motion& operator=(const ma_motion&) = default;

    // An index outside the animation table, or without an animation there,
    // starts nothing.
    void set(long index, float frame, float speed, bool loop, float blend, float endRotation);
    void update(bool paused);
    void stop();

    long getID() const { return newest().slIndex; }
    bool isLooped() const { return newest().bLooped; }
    float getFrame() const { return newest().fFrame; }
    float getAfterRotation() const { return newest().fEndRotation; }
    AnimBuff* getAnimBuffTop() { return &animBuff[0]; }
    AnimBuff* getAnimBuff(long i) { return i >= 0 && i < kBUFFERS ? &animBuff[i] : nullptr; }
    long getPlayNum() const { return slPlayNum; }

    void clear(AnimBuff* b);
    void clearAll(bool dropAnimations);
    void play(AnimBuff* b);
    void rehash();
    void setSlowForReplay();
    void setTree(_sTree* tree);
    void setIKCallback(void* context, void (*callback)(void*)) {
        pIKContext = context;
        pIKCallback = callback;
    }
    void addRotation(float a);
    void clearTranslateElements();

    // The steps of update.
    _sSerial::_sVector3d getMoveElements(AnimBuff* b);
    void execMove();
    void calcMatrix();
    void updateFrame();
    void updateFrame(AnimBuff* b);
    void checkBlend();
    void setBlend();

    // Root travel of animation index from frame a to frame b (each clamped
    // to the last frame); zero for an index without an animation.
    _sSerial::_sVector3d getTranslate(long index, float a, float b) const;
    _sSerial::_sVector3d getTotalTranslate(long index) const;
    // Null without an animation or a name.
    const char* getName(long index) const;
    // Re-poses the model at the frame of animation index and answers where
    // node stands, plus the root's travel up to that frame in x and z.
    _sSerial::_sVector3d getPartsPosition(long index, float frame, _sSceneNode* node);

    // The root bone's translation of an animation at a frame; zero for an
    // animation that does not bind it (such a motion gives no travel).
    static _sSerial::_sVector3d getRootTranslation(vrl::Animation* a, float frame);
    // Node helpers, also of the players' IK. Without the node (or its
    // parent) they leave everything as it was.
    static _sSerial::_sVector3d getPartsPos(_sSceneNode* node, const _sSerial::_sVector3d* point);
    static void getLocalRotation(_sSerial::_sVector3d v, float& a, float& b);
    static void calcLocalMatrix(_sSceneNode* n);
    static void calcWorldMatrix(_sSceneNode* n);
    static void updateWorldMatrix(_sSceneNode* n);

    _sSerial::_sVector3d vPos{};
    float fRotation = 0.0f;
    float fAfterRotation = 0.0f;
    KScene::SceneObj* pSceneObj = nullptr;
    // The owner's table; indices 0..slAnimationNum - 1 are valid.
    vrl::Animation** apAnimation = nullptr;
    _sTree* pTree = nullptr;
    _sSceneNode* pRootNode = nullptr;
    AnimBuff animBuff[kBUFFERS];
    long slPlayNum = 0;
    void* pIKContext = nullptr;
    void (*pIKCallback)(void*) = nullptr;
    // The animation table's length, which the owner sets with the table.
    long slAnimationNum = 0;

private:
    const AnimBuff& newest() const { return animBuff[slPlayNum > 0 ? slPlayNum - 1 : 0]; }
    vrl::Animation* animation(long index) const;
};
