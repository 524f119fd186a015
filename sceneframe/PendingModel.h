// Least form of the renderer's model companion, only what the scene views
// and the frustum read, until the renderer's own model class lands; that
// class replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "src/serial/Math.h"

namespace KScene {

class Model {
public:
    struct Sphere {
        _sSerial::_sVector3d local;
        _sSerial::_sVector3d draw;
        _sSerial::_sVector3d view;
        float radius = 0.0f;
        bool moves = true;
    };

    // One sphere from the start: the first gives the model's sorting depth.
    std::vector<Sphere> spheres = std::vector<Sphere>(1);
    uint32_t flags = 0;
    int groupId = -1;
    int lightId = 0;
    std::vector<bool> opaque;

    bool isOpaque(int batch) const {
        return batch >= 0 && batch < static_cast<int>(opaque.size()) && opaque[static_cast<std::size_t>(batch)];
    }
};

}  // namespace KScene
