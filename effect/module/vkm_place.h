// The placement modules (ids 60 to 63): each puts the leaves of one
// emission on a shape (a fan, a line, a table of locations, a polyline or
// polygon), chosen by the leaf's place in its emission. The placement is
// decided at the window's first tick and re-applied every tick on the
// matrix the leaf rebuilt.
#pragma once

#include <memory>

#include "effect/module/vkm_shared.h"

// x, y, z, w: w the scalar part.
using IzQuaternion = _sSerial::_sQuaternion;

struct _vkmPlaceFanParam {
    static constexpr uint32_t kSize = 0x14;
    int32_t axis;
    int32_t start;
    int32_t end;
    float distance;
    uint32_t turn;
};
struct _vkmPlaceLineParam {
    static constexpr uint32_t kSize = 0x18;
    float start[3];
    float end[3];
};
struct _vkmPlaceSelectParam {
    static constexpr uint32_t kSize = 0x08;
    uint32_t table;
    uint32_t mode;
};
struct _vkmPlaceLocation {
    static constexpr uint32_t kSize = 0x24;
    float position[3];
    float rotation[3];  // degrees
    float scale[3];
};
struct _vkmPlacePolygonParam {
    static constexpr uint32_t kSize = 0x10;
    uint32_t closed;
    uint32_t spread;
    uint32_t up;
    uint32_t table;
};
struct _vkmPlaceVertex {
    static constexpr uint32_t kSize = 0x14;
    float position[3];
    int32_t count;
    int32_t turn;
};

class _vkmPlaceFanShaped : public _vkmMomBase, public VkmFactory<_vkmPlaceFanShaped, 60> {
public:
    _vkmPlaceFanShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float r) override;

    int32_t angle = 0;

private:
    _vkmPlaceFanParam m_param{};
};

class _vkmPlaceLineShaped : public _vkmMomBase, public VkmFactory<_vkmPlaceLineShaped, 61> {
public:
    _vkmPlaceLineShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float) override { IzMatrixTranslate(m, &offset); }

    KfVector offset{};

private:
    _vkmPlaceLineParam m_param{};
};

class _vkmPlaceSelectLocation : public _vkmMomBase, public VkmFactory<_vkmPlaceSelectLocation, 62> {
public:
    _vkmPlaceSelectLocation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void Exec(IzMatrix* m, float) override;

    IzMatrix location{};
    // The index chosen last.
    uint32_t chosen = 0;

private:
    void choose();
    IzRecord<_vkmGoalList> m_table;
    uint32_t m_mode = 0;
    bool m_called = false;
};

class _vkmPlacePolygonShaped : public _vkmMomBase, public VkmFactory<_vkmPlacePolygonShaped, 63> {
public:
    // One working vertex.
    struct Vertex {
        float x, y, z, w;
        int32_t count;
        int32_t turn;
    };

    _vkmPlacePolygonShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float) override;

    KfVector position{};
    IzRotation orientation{};
    KfVector side{};
    KfVector normal{};
    int32_t workingCount = 0;
    std::unique_ptr<Vertex[]> working;

    static const KfVector VectorOrigin;
    static const KfVector VectorAxisX;
    static const KfVector VectorAxisY;
    static const KfVector VectorAxisZ;

    // The orientation that puts a leaf's Y axis along normal and its Z
    // axis along the edge d, as binary angles.
    static IzRotation _Establishment(const KfVector& normal, const KfVector& d);
    // The shortest-arc rotation from `from` onto `to`; nearly opposite
    // vectors give a half turn about the hint, or about an axis across
    // `from`.
    static IzQuaternion _TwoVectors_to_Quaternion(const KfVector& from, const KfVector& to, const KfVector* hint);

private:
    // Edge k and the distance along it for this leaf; false when the leaf
    // falls on no edge.
    bool findEdge(uint32_t index, uint32_t n, int32_t* k, float* s) const;
    _vkmPlacePolygonParam m_param{};
    IzRecord<_vkmGoalList> m_table;
};

