// costume_model: the preview player of the menu screens and the player model
// test. It assembles a whole player from the character's base model, the
// body of the wear's model type, the racket and the wear and pants of every
// colour variant, one load stage a call; then plays a list of body motions
// with an optional face-morph animation, corrects the racket hand and the
// arm twist bones itself each frame (no player object stands behind it) and
// switches colours by swapping texture lists.
//
// costume_model_manager: the menu's array of previews, loaded one stage a
// frame, turned slowly and queued for drawing.
//
// Game thread only; engine objects come and go through the scene
// framework's deferred managers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/Card.h"
#include "game/model/GearModel.h"
#include "src/serial/Math.h"

class _sSceneNode;
class _sTree;
class modelLoadCommon;
class texture_model_load;

namespace KScene {
class MorphAnimSet;
class SceneObj;
}  // namespace KScene

namespace vrl {
class AnimDatabase;
class Animation;
}  // namespace vrl

class costume_model {
public:
    // The motion list's room, the body motions and face morphs there are.
    static constexpr long kANIM_INFO = 64;
    static constexpr long kBODY_MOTIONS = 682;
    static constexpr long kMORPHS = 95;
    static constexpr int32_t kREADY = 8;
    // Nodes, in the order of apNode.
    enum { kNODE_ROOT, kNODE_RACKET, kNODE_HAND_R, kNODE_HAND_L, kNODE_ARM_ROLL_R, kNODE_ARM_ROLL_L,
           kNODE_FOREARM_ROLL_R, kNODE_FOREARM_ROLL_L, kNODES };
    static const char* const l_astrNodeName[kNODES];
    // Bind matrices, in the order of amBind.
    enum { kBIND_HAND_R, kBIND_HAND_L, kBIND_FOREARM_ROLL_R, kBIND_FOREARM_ROLL_L, kBINDS };
    // While this button of the engine input's port 1 is held, the forearm
    // twist follows no hand.
    static constexpr unsigned long kWRIST_OFF_BUTTON = 0x2000000;

    struct animInfo {
        int32_t slMotion;
        float fStart;
        float fSpeed;
        int32_t slMorph;
    };
    // One face morph: its animation and the morph set over the model's
    // targets (null when the animation carries no weights).
    struct morphInfo {
        vrl::Animation* pAnim;
        KScene::MorphAnimSet* pMorphAnimSet;
    };

    costume_model();
    ~costume_model();
    costume_model(const costume_model&) = delete;
    costume_model& operator=(const costume_model&) = delete;

    // A model already set up is finished first.
    void set(long chara, unsigned char wear, unsigned char colorNum);
    void setColorBuffer(long slot, unsigned char color);
    // Appends one entry to the motion list; past its room, ignored.
    void setAnimationDirect(long entry, float start, float speed, long morph);
    void initLoad();
    // One step of the current load stage; true once ready.
    bool execLoad();
    void finishLoad() {}
    void init() {}
    void setDeside() {}
    void exec();
    void draw();
    void setColor(long slot);
    unsigned char getColor() const;
    void setAnimNext();
    void setAnimPrev();
    void setMorphNext();
    void setMorphPrev();
    void setAnimationSpeed(float speed);
    void calcRacketMatrix();
    void saveRacketMatrix();
    void restoreRacketMatrix();
    void setRollSleeve();
    void setRollWrist();
    void releaseAll();
    void finish();

    bool isReady() const { return slLoadState == kREADY; }

    int32_t slChara = -1;
    _sSerial::_sVector3d vPos = _sSerial::_sVector3d::zero;
    float fAngle = 0.0f;
    int32_t slModelType = 0;
    uint8_t bSpBody = 0;
    uint8_t bMorph = 0;
    uint8_t ucColor = 0;
    uint8_t ucWear = 0;
    CARD_DATA::gear racket{1, 0};
    int32_t slLoadState = 0;
    uint8_t bStageStarted = 0;
    int32_t slColorSlot = 0;
    modelLoadCommon* pBaseLoad = nullptr;
    modelLoadCommon* pBodyLoad = nullptr;
    modelLoadCommon* pRacketLoad = nullptr;
    texture_model_load* pWearLoad = nullptr;
    texture_model_load* pPantsLoad = nullptr;
    uint8_t* pucColorBuffer = nullptr;
    uint8_t ucColorNum = 0;
    KScene::SceneObj* pSceneObj = nullptr;
    vrl::AnimDatabase** ppAnimDB = nullptr;
    vrl::Animation* pAnim = nullptr;
    morphInfo* pMorph = nullptr;
    _sTree* pTree = nullptr;
    _sSceneNode* apNode[kNODES] = {};
    player_model::BSWork** ppBSWork = nullptr;
    long* pBSCount = nullptr;
    uint8_t bMirror = 0;
    int32_t slAnimNo = 0;
    int32_t slAnimNum = 0;
    int32_t slMorphNo = 0;
    int32_t slMorphNum = 0;
    int32_t slViewerMode = 0;
    uint8_t bPause = 0;
    uint8_t bStep = 0;
    float fSpeed = 1.0f;
    uint8_t bDirect = 0;
    std::vector<animInfo> vAnimInfo;
    uint8_t bRootLock = 1;
    _sSerial::_sMatrix34 mRacket = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix34 amBind[kBINDS] = {_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit,
                                           _sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit};

private:
    // A load step of one shared loader: named on the stage's first call,
    // then its file, then its database; true once it is done.
    bool loadStep(modelLoadCommon& loader, const std::string& name, bool deleteVertex);
    void buildSceneObj();
    void assemble();
    void startAnimations();
    // Starts body animation slAnimNo + 1 looping at frame with fSpeed.
    void startBody(float frame);
    void startMorph(float frame);
    morphInfo* currentMorph() const;
    void deleteLoaders();
};

class costume_model_manager {
public:
    costume_model_manager() = default;
    ~costume_model_manager() { finish(); }
    costume_model_manager(const costume_model_manager&) = delete;
    costume_model_manager& operator=(const costume_model_manager&) = delete;

    void init(unsigned char count);
    bool execLoad();
    void exec();
    void draw();
    void finish();

    costume_model* pModel = nullptr;
    uint8_t ucNum = 0;
};
