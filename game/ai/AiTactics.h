// ai_tactics: the exchangeable decision maker of a computer brain. The
// brain's modes decide nothing themselves: at fixed points they call these
// virtual operations, which write their results back into the brain (move,
// target, counters, mode) and into the tactics' own fields. The base class
// holds the default of every decision; the tactics classes override a
// selection. attach builds the class of a tactics id. Game thread only.
#pragma once

#include <cstdint>

#include "game/player/PlayerRecords.h"
#include "src/serial/Math.h"

class player;
class player_ai;
struct AIScore;
struct tnsBallLocus;

class ai_tactics {
public:
    static constexpr int kSEARCH_RECORDS = 4;
    static constexpr long kTACTICS_IDS = 16;
    // The unit vector along x: the direction of a line along x in crossings.
    static const _sSerial::_sVector3d vX_;

    ai_tactics();
    virtual ~ai_tactics();
    ai_tactics(const ai_tactics&) = delete;
    ai_tactics& operator=(const ai_tactics&) = delete;

    // Destroys what the slot holds, builds the class of id (the base class
    // for an id outside 0..15), binds it to the brain and initialises it.
    static void attach(player_ai* ai, ai_tactics*& slot, long id, long param);
    static void detach(ai_tactics*& slot);

    void setAI(player_ai* ai);
    void init(long param);

    // ---- the decisions, in slot order ----
    virtual void initDetail() {}
    virtual float getBasePosZ(const _sSerial::_sVector3d* pos);
    virtual void calcBaseScore(AIScore& s);
    virtual void initPerPoint();
    virtual bool judgeBallOut();
    virtual bool judgeGiveUp();
    virtual bool checkGiveUp();
    virtual void desideTossUpTime();
    virtual void desideServeAim();
    virtual bool isChallengeSAV();
    virtual bool isUseUnderServe() { return false; }
    virtual void desideReceivePosition();
    virtual void desideReceiveMove();
    virtual void checkReceiveMove() {}
    virtual void updateCharaData() {}
    virtual void desideBaseTactics();
    virtual void checkBaseTactics() {}
    virtual void execDefenceMove();
    virtual void desideChasePos();
    virtual void checkChasePos();
    virtual bool isStartSwing();
    virtual void execStartSwing() {}
    virtual void desideChasePerson();
    virtual bool isChase();
    virtual void desideAim();
    virtual void checkAim() {}
    virtual void execChaseWait();
    virtual bool isChangeChase();
    virtual void desideSwingFreeze(float rate);
    virtual void desideChaseDelay();
    virtual void desideSwingWait();
    virtual void desideFormation() {}
    virtual void desideDoublesTactics() {}
    virtual bool isCatchable(const _sSerial::_sVector3d& pos);
    virtual bool isSwingable(long kind);

    // ---- helpers of the decisions ----
    // Positioning (AiBaseTactics.cpp).
    static constexpr float afRateSingles[5] = {1.4f, 1.1f, 0.7f, 0.4f, 0.1f};
    static constexpr float afRateDoubles[5] = {1.4f, 1.03f, 0.7f, 0.5f, 0.1f};
    static constexpr float afPlaceDepth[4] = {128.85f, 74.0f, 51.2f, 19.2f};
    long getBaseTactics(float z, bool net);
    float calcBaseZPos(bool partner);
    long convBaseZPos(const _sSerial::_sVector3d& pos);
    float getApproachRate();
    float getApproachRateDefence();
    void correctMovePosition();
    void desideChasePosD();
    // Weighted choice among n weights (n below 16).
    long getRandomRate(long n, const float* w);

    // Aim, miss and shot simulation (AiAim.cpp).
    static constexpr float afPriorityLimit[8] = {120.0f, 120.0f, 100.0f, 30.0f, 25.0f, 20.0f, 17.0f, 15.0f};
    static constexpr long auSwingFlag[3] = {4, 5, 6};
    void resetSearchBuff();
    void simulateSwing(long k, unsigned long& flags, _sSerial::_sVector3d& pos);
    bool isAirshotable(long kind);
    bool isCatchable(const tnsBallLocus* e);
    _sSerial::_sVector3d getBall2BoundPos();
    _sSerial::_sVector3d getHitPos(player* p, long& frames);
    _sSerial::_sVector3d getHitPos(player* p = nullptr);
    // p's shot target after one frame of steering with the lever.
    void simulateKeyTarget(player* p, _sSerial::_sVector3d& out, const _sSerial::_sVector3d& lever);
    void simulateSnipeArea(player* p, long k, _sSerial::_sVector3d* out, bool fromSearch);
    // The expected power and the two miss measures of p's stroke.
    void simulateShotMiss(long kind, float& power, float& missA, float& missB, player* p = nullptr);
    float simulateShotPower(long k, float f, player* p);
    // Moves t to where the shot with search s lands given its miss measures.
    void convTargetConsMiss(player* p, _sSerial::_sVector3d& t, tnsSwingSearch* s);
    bool isOutTarget(player* p, _sSerial::_sVector3d t, tnsSwingSearch* s);
    bool calcSafetyTarget(player* p, _sSerial::_sVector3d& t, tnsSwingSearch* s, _sSerial::_sVector3d* areas);
    void setScore(const _sSerial::_sVector3d&, long, float, float) {}
    void debug_draw() {}

    // ---- doubles formation (only with a computer partner) ----
    void setFormation(long form, long pos);
    void setFormationM(long form, long pos);
    void changeFormation();
    void restoreFormation();
    void exchangePosX();
    void exchangePosZ() {}

    // ---- the record ----
    player_ai* pAI = nullptr;
    player* pPlayer = nullptr;
    player* pAdversary = nullptr;
    player* pPartner = nullptr;
    player* pAdversaryPartner = nullptr;
    const _sSerial::_sVector3d* pPos = nullptr;
    const _sSerial::_sVector3d* pAdvPos = nullptr;
    const _sSerial::_sVector3d* pPartnerPos = nullptr;
    const _sSerial::_sVector3d* pAdvPartnerPos = nullptr;
    bool bPartnerHuman = false;
    bool bLeader = true;
    int32_t slType = -1;
    int32_t slParam = 0;
    float fStrength = 0.0f;
    float fStrength_eff = 0.0f;
    float fWeakness = 0.0f;
    int32_t slBaseTactics = 5;
    int32_t slBaseSub = 3;
    int32_t slFormation = 0;
    int32_t slFormationPos = 0;
    int32_t slFormationNext = 0;
    int32_t slFormationPosNext = 0;
    int32_t slSideX = 0;
    bool bNearNet = false;
    tnsSwingSearch* pSearchBuff = nullptr;
    int32_t* pSearchNum = nullptr;
    bool bAdvShotNoted = false;
    bool bIntercept = false;
    _sSerial::_sVector3d avAdvSnipe[6] = {};
    const tnsSwingData* pAdvSwingData = nullptr;
    float fAdvImpactFrames = 0.0f;
    _sSerial::_sVector3d vWork{};
    // The boss tactics' reading of the adversary's shot.
    float fAdvPower = 0.0f;
    float fAdvMissX = 0.0f;
    float fAdvMissZ = 0.0f;
    _sSerial::_sVector3d vAdvTarget{};
    _sSerial::_sVector3d vAdvPosBase{};
    _sSerial::_sVector3d vAdvMoveBase{};

    // The partner's tactics when the partner is computer-controlled.
    ai_tactics* partnerTactics() const;

private:
    // The chase destination with the base depth zr (desideChasePos and its
    // doubles form).
    void chaseTo(float zr);
};
