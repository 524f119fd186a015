// Stand-in for the renderer's pending frame values until the scene
// animation and the camera physics write the renderer's own pending half:
// what they wrote, over the renderer's glare and depth-of-field records.
#pragma once

#include "sceneframe/Scene.h"

namespace KScene {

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
