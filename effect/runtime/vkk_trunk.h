// VkkTrunk: one playing effect. It plays one trunk record of a data
// instance, owns one slot per branch record, creates, chains, steers and
// deletes the branches in those slots, counts the effect's frames, sends its
// timed messages, clips the whole effect and ends it at its end frame. Every
// operation re-selects the trunk's record in the data instance's shared
// cursor first.
#pragma once

#include <cstdint>

#include "effect/runtime/vkk_base.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_mom_base.h"

class VkkDataInst;
class VkkLightServer;
class VkkMomServer;

using VkkMessageCallBack = void (*)(unsigned long kind, float frame, long a, long b);

class VkkTrunk : public _vkkBase {
public:
    explicit VkkTrunk(float step);
    ~VkkTrunk() override;
    VkkTrunk(const VkkTrunk&) = delete;
    VkkTrunk& operator=(const VkkTrunk&) = delete;

    virtual int StopCreation(long id);
    virtual int ResumeCreation(long id);
    virtual int StartBranch(long id, unsigned long restart);
    virtual int SleepBranch(long id);
    virtual int ResumeBranch(long id);
    virtual int FinishBranch(long id);

    // Null servers are the default ones.
    int Start(VkkDataInst* dataInst, uint32_t n, HyObject3D* coordObject, VkkMomServer* momServer,
              VkkLightServer* lightServer);
    int Restart();
    void setFrame(float f);

    void ServerExec(float step);
    void ServerDraw();
    void ServerPostExec();

    void SetCoordinateObject(HyObject3D* object);
    void SetCoordinateSprite(_vkkSprite* sprite);
    void SetMessageCallBack(VkkMessageCallBack callback) { trunkStatus.messageCallBack = callback; }

    bool IsEnd();
    bool IsBranchRunning(long id);
    // A branch record of the trunk has the id (-1: any record).
    bool HasBranch(long id) const;
    bool IsEnableRunCounter();

    int SetCurrentMomlistId(long branchId, long leafId, long listId);
    void SetMomentumControlId(long branchId, long controlId, long a, long b);
    int ChangeCurrertModel(long branchId, long leafId, long model);
    int ChangeCurrertTexture(long branchId, long leafId, long texture);

    _vkkBranch* _getBranch(long id);
    HyObject3D* _getTopObjectPtr();
    _vkkSprite* _getTopSpritePtr();
    IzMatrix* _getTopMatrixPtr();
    HyObject3D* _getObjectPtr(long id);
    _vkkSprite* _getSpritePtr(long id);
    IzMatrix* _getMatrixPtr(long id);

    void initializeStatus(float t);
    void _end();

    // The placement matrix the effect is drawn at.
    IzMatrix& coordMatrix() { return trunkStatus.coordMatrix; }
    const _vkkTrunkStatus& TrunkStatus() const { return trunkStatus; }
    _vkkTrunkStatus& TrunkStatus() { return trunkStatus; }

    uint32_t trunkIndex = 0;
    VkkTrunkData trunkData;

private:
    bool select();
    void selectBranch(uint32_t b);
    // Branch record b's id, or a value no id matches when it has none.
    bool matches(uint32_t b, long id) const;
    bool hasSlots() const { return trunkStatus.branches != nullptr && trunkStatus.branchNum != 0; }
    void newBranch(uint32_t b, const IzMatrix* matrix);
    void deleteBranch(uint32_t b);
    void chainStep();
    void changeLeafIndex(long branchId, long leafId, long value, bool model);

    _vkkTrunkStatus trunkStatus;
};
