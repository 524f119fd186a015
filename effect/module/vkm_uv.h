// The UV modules (ids 300 to 303): shift a leaf's texture coordinates, on
// a textured quad through its UV rectangle, on a 3D object through the
// offset of one of its UV sets. Several of them on one leaf add up.
#pragma once

#include "effect/module/vkm_key_track.h"

struct _vkmUvCameraParam {  // 300
    static constexpr uint32_t kSize = 0x18;
    float direction[3];
    int32_t uvSet;
    uint32_t yawKeys;
    uint32_t pitchKeys;
};
struct _vkmUvAngleKey {
    static constexpr uint32_t kSize = 0x0C;
    float from;  // degrees
    float to;
    float rate;  // UV units per degree
};
struct _vkmUvScrollParam {  // 301
    static constexpr uint32_t kSize = 0x10;
    float speed[2];
    int32_t uvSet;
    uint32_t sel;
};
struct _vkmUvSinParam {  // 302
    static constexpr uint32_t kSize = 0x1C;
    float period;
    float u[2];  // bounds A, B
    float v[2];
    float phase;
    uint32_t sel;
};
struct _vkmUvSetParam {  // 303
    static constexpr uint32_t kSize = 0x08;
    uint32_t corners;  // 0: (p0, p1, p0, p1); else (p0, p1, p2, p3)
    int32_t uvSet;
};

VKM_RECORD_LAYOUT(_vkmUvCameraParam, pitchKeys, 0x14);
VKM_RECORD_LAYOUT(_vkmUvAngleKey, rate, 0x08);
VKM_RECORD_LAYOUT(_vkmUvScrollParam, sel, 0x0C);
VKM_RECORD_LAYOUT(_vkmUvSinParam, sel, 0x18);
VKM_RECORD_LAYOUT(_vkmUvSetParam, uvSet, 0x04);

// Adds (u0, v0, u1, v1) to a quad's UV rectangle, or (u0, v0) to a 3D
// object's UV set; other leaves are left alone.
void VkmShiftUv(_vkkLeafStatus* leaf, int32_t uvSet, const float* offsets);

// 300 to 302: an offset computed while the window lasts, applied by Exec
// while the started bit is set.
class _vkmUvScrollBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void Exec(IzMatrix*, float) override;

    float u = 0.0f;
    float v = 0.0f;

protected:
    int32_t m_uvSet = 0;
};

class _vkmUvScrollByCameraDirection : public _vkmUvScrollBase,
                                      public VkmFactory<_vkmUvScrollByCameraDirection, 300> {
public:
    _vkmUvScrollByCameraDirection(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    KfVector direction{};

private:
    // The offset that a key list gives an angle in degrees.
    float walk(const IzRecord<_vkmPointerList>& keys, float angle);
    IzRecord<_vkmUvCameraParam> m_param;
    IzRecord<_vkmPointerList> m_yaw;
    IzRecord<_vkmPointerList> m_pitch;
};

class _vkmUvScrollNormal : public _vkmUvScrollBase, public VkmFactory<_vkmUvScrollNormal, 301> {
public:
    _vkmUvScrollNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    void ExecCallingNow(IzMatrix*, float) override;

private:
    const _vkmUvScrollParam* m_param = nullptr;
};

class _vkmUvScrollSin : public _vkmUvScrollBase, public VkmFactory<_vkmUvScrollSin, 302> {
public:
    _vkmUvScrollSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    VkmSin sine;

private:
    const _vkmUvSinParam* m_param = nullptr;
};

// 303: applies what send-parameter modules before it sent this tick.
class _vkmUvSet : public _vkmMomBase, public VkmFactory<_vkmUvSet, 303> {
public:
    _vkmUvSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCallingNow(IzMatrix*, float) override;
    void ExecCallingAfter(IzMatrix*, float) override {}
    void SetExternControlParam(unsigned long id, float value) override;
    void ClearExternControlParam() override;

    float p[4] = {};

private:
    const _vkmUvSetParam* m_param = nullptr;
};
