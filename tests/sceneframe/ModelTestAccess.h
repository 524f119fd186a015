// Gives a companion made without a bone record a row of batches whose
// opacity a test chooses, so that the views' filing and order can be tested
// without shapes, materials or GL.
#pragma once

#include <memory>
#include <vector>

#include "sceneframe/Batch.h"
#include "sceneframe/Model.h"

namespace KScene {

struct ModelTestAccess {
    static void setOpaque(Model& m, const std::vector<bool>& opaque) {
        const int n = static_cast<int>(opaque.size());
        m.batches_ = std::make_unique<Batch[]>(opaque.size());
        m.texLists_ = std::make_unique<TexList*[]>(opaque.size());
        m.batchCount_ = n;
        for (int i = 0; i < n; ++i) {
            m.batches_[i].notTranslucent_ = opaque[static_cast<size_t>(i)];
            m.texLists_[i] = nullptr;
        }
    }
};

}  // namespace KScene
