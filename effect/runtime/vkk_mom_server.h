// VkkMomServer: the registry of module factories by module id, five buckets
// by id mod 5 with chains in registration order, and the process-wide
// default server that trunks started without one use.
#pragma once

#include <cstdint>

#include "effect/runtime/vkk_base.h"

class _vkkMomBase;
struct _vkkTrunkStatus;
struct _vkkBranchStatus;
struct _vkkLeafStatus;

using VkkMomSetUp = _vkkMomBase* (*)(_vkkTrunkStatus*, _vkkBranchStatus*, _vkkLeafStatus*);
using VkkMomGetId = unsigned long (*)();

class VkkMomServer : public _vkkBase {
public:
    static constexpr int kBuckets = 5;

    VkkMomServer();
    ~VkkMomServer() override;
    VkkMomServer(const VkkMomServer&) = delete;
    VkkMomServer& operator=(const VkkMomServer&) = delete;

    // 0 for a null factory or id function, an id already registered, or no
    // memory; else appended to its bucket's chain, 1.
    int AttachMomentum(VkkMomSetUp setUp, VkkMomGetId getId);
    // The factory of id, or null.
    VkkMomSetUp _GetMomentumSetup(unsigned long id) const;

private:
    struct Node {
        VkkMomSetUp setUp;
        unsigned long id;
        Node* next;
    };
    Node* buckets[kBuckets] = {};
};

// 1 when no default was set (this one becomes it), else 0.
int VkkSetDefaultMomentumServer(VkkMomServer* server);
void VkkEraseDefaultMomentumServer();
VkkMomServer* _vkkGetDefaultMomentumServer();
