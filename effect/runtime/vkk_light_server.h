// VkkLightServer: a stack of light packs. Each level holds an ambient light
// and eight light slots that modules claim, with a used and a permitted flag
// per slot. A trunk that asks for it pushes the stack before its branches
// draw and pops it afterwards, so lights set up while one effect draws do
// not leak into the next: a push copies the pack below into a pack of its
// own, and a pop goes back to the pack it was pushed from, as it was.
// Overflowing the stack fails the server until SetStackCount.
#pragma once

#include <cstdint>

#include "effect/runtime/EffectStandIn.h"
#include "effect/runtime/vkk_base.h"

class VkkLightServer : public _vkkBase {
public:
    static constexpr int kLights = 8;
    static constexpr uint32_t kDefaultStackCount = 20;

    struct _VkkLightPack {
        HyLight* ambient;
        HyLight* lights[kLights];
        _VkkLightPack* link;
        uint32_t ambientUsed;
        uint32_t used[kLights];
        uint32_t permitted[kLights];
    };

    VkkLightServer();
    ~VkkLightServer() override;
    VkkLightServer(const VkkLightServer&) = delete;
    VkkLightServer& operator=(const VkkLightServer&) = delete;

    void SetStackCount(uint32_t n);
    void Init();
    // The per-frame reset to the first pack.
    void ServerExec();
    int Push();
    int Pop();
    // A free permitted slot of the current pack, now used; -1 for none.
    int PublishID();
    int CheckAmbientID() const;
    void SetPermission(uint32_t slot, uint32_t flag);
    // Slots 0 to 7 of the pack at level; any larger slot is the ambient light.
    void Release(uint32_t slot, uint32_t level);
    HyLight* GetLight(uint32_t slot) const;
    void SetLight(uint32_t) {}
    uint32_t GetCurrentStackNum() const { return depth; }
    uint32_t GetStackCount() const { return stackCount; }

private:
    void releasePacks();
    static void copyPack(_VkkLightPack* destination, const _VkkLightPack* source);

    _VkkLightPack* packs = nullptr;
    _VkkLightPack* current = nullptr;
    uint32_t stackCount = 0;
    uint32_t depth = 0;
};

int VkkSetDefaultLightServer(VkkLightServer* server);
void VkkEraseDefaultLightServer();
VkkLightServer* _vkkGetDefaultLightServer();
