// VkkDataInst: one loaded effect. It is built over an effect data block
// (VKDA) that its caller keeps alive, solves it once, walks it through a
// cursor that trunks, branches, leaves and modules move as they work (each
// selection clears the positions below it), and keeps the table of
// resources that attached effect resource blocks (VKRS) provide: models and
// textures from scene databases, motions, text tables and cameras from
// object-system chunks. Resources can be replaced at run time by their
// virtual resource id.
//
// The table has one slot per entry of the first attached block; a slot
// holds an instance, its kind tag, the serial of the attach that filled it,
// its virtual id and whether the table owns the instance. Slot indices from
// effect data are checked: -1 or one outside the table is no resource, and a
// typed lookup finds nothing in a slot of another kind.
#pragma once

#include <cstdint>

#include "effect/core/iz_chunk.h"
#include "effect/core/vkd_records.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_base.h"

struct _vkkTrunkStatus;

class VkkDataInst : public _vkkBase {
public:
    // Kind tags: the letters read as a big-endian word.
    static constexpr uint32_t kTAG_HMDL = 0x484D444Cu;
    static constexpr uint32_t kTAG_HTEX = 0x48544558u;
    static constexpr uint32_t kTAG_HMOT = 0x484D4F54u;
    static constexpr uint32_t kTAG_HDFT = 0x48444654u;
    static constexpr uint32_t kTAG_HCAM = 0x4843414Du;
    static constexpr uint32_t kTAG_HBSP = 0x48425350u;
    static constexpr uint32_t kTAG_HCMT = 0x48434D54u;
    static constexpr uint32_t kTAG_HLMT = 0x484C4D54u;
    static constexpr uint32_t kTAG_HMRT = 0x484D5254u;
    static constexpr uint32_t kTAG_HSCM = 0x4853434Du;
    static constexpr uint32_t kTAG_HSPR = 0x48535052u;

    // The last attach's state code.
    static constexpr uint32_t kSTATE_OK = 1;
    static constexpr uint32_t kSTATE_NULL_BLOCK = 2;
    static constexpr uint32_t kSTATE_INSTANCE_FAILED = 4;
    static constexpr uint32_t kSTATE_NO_MEMORY = 8;

    // Slot flag: the instance is not the table's to destroy.
    static constexpr uint8_t kSLOT_NOT_OWNED = 0x1;

    // Selects trunk 0; a block that does not solve leaves every selection
    // failing.
    explicit VkkDataInst(const IzChunk& chunk);
    // Detaches every slot.
    ~VkkDataInst() override;

    virtual void _attachResource(const IzChunk& chunk, uint32_t slot, void* arg);
    virtual void _detachResource(uint32_t slot);

    uint32_t GetTrunkDataNum() const;
    int CheckExistTrunkData(uint32_t n) const;
    uint32_t GetOptionParam(uint32_t n) const;

    int SetCurrentTrunkData(uint32_t n);
    int SetCurrentBranchData(uint32_t n);
    int SetCurrentLeafData(uint32_t n);
    // The current leaf control's list of that id; -1 means the first list's.
    VkkMomListData GetMomlist(int32_t id) const;
    uint32_t GetMomNum(int32_t id) const;
    int SetCurrentMomData(int32_t id, uint32_t i);

    const IzChunk& GetHeader() const { return header; }
    const VkkTrunkData& GetCurrentTrunkData() const { return currentTrunk; }
    const VkkBranchData& GetCurrentBranchData() const { return currentBranch; }
    const VkkLeafData& GetCurrentLeafData() const { return currentLeaf; }
    const VkkMomData& GetCurrentMomData() const { return currentMom; }

    // The attach serial of this call, or 0 for an empty block.
    uint32_t AttachResource(const IzChunk& chunk, void* arg);
    // all = 0: the slots of that serial; all = 1: every slot. 1.
    int DetachResource(uint32_t serial, int all);

    // Null for -1, an index outside the table, an empty slot or a failed
    // instance.
    void* GetResourcePtr(int32_t slot) const;
    uint32_t GetResourceKind(int32_t slot) const;
    // The instance when the slot holds that kind, else null.
    HyModel* GetModel(int32_t slot) const;
    HyTexture* GetTexture(int32_t slot) const;
    HyMotion* GetMotion(int32_t slot) const;
    HyDalventFont* GetFont(int32_t slot) const;
    HyCamera* GetCamera(int32_t slot) const;

    int CheckVirtualResourceAttached(const VkkLeafData& leafControl) const;

    // Drops a trunk's text bindings from every text table held, failed or
    // not: the trunk's status record may be reused after it is gone.
    void RemoveTextBindings(const _vkkTrunkStatus* trunk);

    int OverwriteResource(const IzChunk& chunk, int32_t virtualId, void* arg);
    int OverwriteResourceInstance(_sSerial::_sSceneDatabase* database, int32_t virtualId, bool flag, long extra);
    int OverwriteResourceInstance(void* instance, uint32_t kind, int32_t virtualId, int owned, long extra);

    uint32_t GetSlotNum() const { return slotNum; }
    uint32_t GetAttachState() const { return attachState; }
    uint32_t GetSlotSerial(uint32_t slot) const { return slot < slotNum && serials ? serials[slot] : 0; }
    int32_t GetSlotVirtualId(uint32_t slot) const { return slot < slotNum && virtualIds ? virtualIds[slot] : -1; }
    uint8_t GetSlotFlags(uint32_t slot) const { return slot < slotNum && slotFlags ? slotFlags[slot] : 0; }

    // Cameras attached from resources are shown on their pass at once while
    // this is on (on at start). The drawing environments' flag: one switch.
    static inline bool& _bAutoAttachCamera = HyEnv::_bAutoAttachCamera;
    // Off at start; nothing turns it on, and attaching does not read it.
    static bool _bEnableBackgroundDeserialize;

private:
    void* slotInstance(int32_t slot, uint32_t kind) const;
    void fillSlot(uint32_t slot, void* instance, uint32_t kind);
    void attachSceneDatabase(_sSerial::_sSceneDatabase* database, uint32_t slot);
    void attachObject(pelorin::Object* root, const char* name, uint32_t slot);

    IzChunk header;
    VkkTrunkData currentTrunk;
    VkkBranchData currentBranch;
    VkkLeafData currentLeaf;
    VkkMomData currentMom;
    void** instances = nullptr;
    uint32_t* kinds = nullptr;
    uint32_t* serials = nullptr;
    int32_t* virtualIds = nullptr;
    uint8_t* slotFlags = nullptr;
    uint32_t slotNum = 0;
    uint32_t serialCounter = 0;
    uint32_t attachState = kSTATE_OK;
};
