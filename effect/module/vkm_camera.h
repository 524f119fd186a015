// The camera modules (ids 150, 450, 451, 452): between a leaf and the
// drawing environment's current camera. Two set that camera's position and
// target from the leaf, one rolls it by an angle another module sends, and
// one turns the leaf toward it. Without a current camera none of them does
// anything.
#pragma once

#include "effect/module/vkm_shared.h"

class HyCamera;

// The current environment's camera when it wraps an engine camera; null
// otherwise.
HyCamera* VkmCurrentCamera();

struct _vkmTurnCameraParam {
    static constexpr uint32_t kSize = 0x0C;
    uint32_t mode;
    float distance;
    uint32_t axis;
};
struct _vkmCameraModeParam {  // 450, 451, 452
    static constexpr uint32_t kSize = 0x04;
    uint32_t mode;
};

class _vkmTurnCamera : public _vkmMomBase, public VkmFactory<_vkmTurnCamera, 150> {
public:
    _vkmTurnCamera(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCallingNow(IzMatrix* m, float) override;

    // The rotation turning unit `from` onto unit `to`; unit and false when
    // they are nearly opposite.
    static bool _RotationArc(IzMatrix* out, const KfVector& from, const KfVector& to);

private:
    void _TurnRotateOnly(IzMatrix* m, const KfVector& camera) const;
    void _TurnSameUpVec(IzMatrix* m, const HyCamera& camera) const;
    void _TurnFixAxis(IzMatrix* m, const KfVector& camera) const;
    _vkmTurnCameraParam m_param{};
};

class _vkmCameraPosition : public _vkmMomBase, public VkmFactory<_vkmCameraPosition, 450> {
public:
    _vkmCameraPosition(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float) override;

    KfVector captured{};
    KfVector last{};

private:
    uint32_t m_mode = 0;
};

class _vkmCameraTarget : public _vkmMomBase, public VkmFactory<_vkmCameraTarget, 451> {
public:
    _vkmCameraTarget(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCallingNow(IzMatrix* m, float) override;

    KfVector last{};

private:
    uint32_t m_mode = 0;
};

class _vkmCameraRoll : public _vkmMomBase, public VkmFactory<_vkmCameraRoll, 452> {
public:
    _vkmCameraRoll(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCallingNow(IzMatrix*, float) override;
    void SetExternControlParam(unsigned long id, float value) override {
        if (id == 0) roll += value;
    }
    void ClearExternControlParam() override { roll = 0.0f; }

    // Degrees, summed over this tick's senders.
    float roll = 0.0f;

private:
    uint32_t m_mode = 0;
};
