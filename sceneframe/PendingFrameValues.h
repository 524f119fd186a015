// Stand-in for the renderer's pending frame values until the renderer hub
// lands: the glare and depth-of-field records and the game-side half that
// the scene animation and the camera physics write. Remove when the
// renderer's own records and its pending half take over.
#pragma once

namespace KScene {

struct GlareParam {
    float scale = 0.0f;
    float bias = 0.0f;
    GlareParam() = default;
    GlareParam(float s, float b) : scale(s), bias(b) {}
};

struct DofParam {
    float v[4] = {1000.0f, 0.0f, 0.0f, 0.0f};
    DofParam() = default;
    DofParam(float a, float b, float c) { set(a, b, c); }
    void set(float a, float b, float c) {
        v[0] = a;
        v[1] = b;
        v[2] = -b / c;
        v[3] = c;
    }
};

struct PendingFrameValues {
    static inline GlareParam glare{};
    static inline DofParam dof{};
    // How often each was written, so tests see writes of equal values.
    static inline int glareWrites = 0;
    static inline int dofWrites = 0;
    static void setGlareParam(const GlareParam& g) {
        glare = g;
        ++glareWrites;
    }
    static void setDofParam(const DofParam& d) {
        dof = d;
        ++dofWrites;
    }
    static void reset() {
        glare = GlareParam();
        dof = DofParam();
        glareWrites = 0;
        dofWrites = 0;
    }
};

}  // namespace KScene
