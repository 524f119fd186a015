// The line module (102): streaks launched at an interval from a start
// shape, each the polyline of a moving head's last N positions, drawn as
// plain lines or camera-facing ribbons with one colour per line by age.
#pragma once

#include <cstdint>
#include <memory>

#include "effect/draw/hy_prim_low.h"
#include "effect/module/vkm_particle_rules.h"
#include "effect/module/vkm_shared.h"

struct _vkmLineExParam {
    static constexpr uint32_t kSize = 0x94;
    int32_t kind;    // 0 plain lines, 1 ribbons
    int32_t points;  // N
    int32_t shape;   // 1 sphere shell, 2 box, 3 box surface, others ball
    float centre[3];
    uint32_t cameraCentre;
    float radius;
    float box[3];
    float width;
    int32_t surface;
    int32_t blend;
    float emitEnd;
    float interval;
    float life;
    int32_t perLaunch;
    int32_t velocityMode;  // 0 ranges, 1 away from the centre
    float velocity[6];
    float speed[2];
    float acceleration[6];
    float slope;
    int32_t clamp;
    uint32_t colorKeys;  // list
    uint32_t colorLoop;
};

class _vkmLineEx : public _vkmMomBase, public VkmFactory<_vkmLineEx, 102> {
public:
    class _line {
    public:
        _line(_vkmLineEx* owner, _line* newest, int32_t kind, const KfVector& acceleration, const KfVector& velocity,
              const KfVector& start, int32_t n, float width, float life, float slope, int32_t clamp);
        void _main(HyTextureVertex* vertices, float dt, const IzMatrix* matrix);
        void _refreshPrimitiveLine(HyTextureVertex* vertices, uint32_t colour) const;
        void _refreshPolygonLine(HyTextureVertex* vertices, uint32_t colour, const IzMatrix* matrix) const;

        _line* newer = nullptr;
        _line* older = nullptr;
        int32_t finished = 0;
        std::unique_ptr<KfVector[]> points;
        int32_t count = 0;
        int32_t kind = 0;
        _vkmLineEx* owner;
        KfVector acceleration{};
        KfVector velocity{};
        float age = 0.0f;
        float life = 0.0f;
        float slope = 0.0f;
        int32_t clamp = 0;
        float halfWidth = 0.0f;
    };

    _vkmLineEx(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    ~_vkmLineEx() override;
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    // Vertices of one line: N, or a pair per point for ribbons.
    uint32_t PerLine() const;
    int32_t LineCount() const;

    std::unique_ptr<HyTextureVertex[]> vertices;
    uint32_t lineRoom = 0;  // L
    _line* newest = nullptr;
    float clock = 0.0f;
    int32_t updated = 0;
    int32_t surface = 0;
    int32_t blend = 3;
    VkmColorKeys colors;

private:
    bool _create();
    void _deleteCheck();
    void remove(_line* line);

    const _vkmLineExParam* m_param = nullptr;
    IzRecord<_vkmLineExParam> m_record;
    HyTexture* m_texture = nullptr;
};
