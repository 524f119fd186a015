// Least form of the renderer's model companion, only what the scene views
// and the frustum read, until the renderer's own model class lands; that
// class replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "src/serial/Math.h"

class _sModel;

namespace KScene {

struct SortGroup;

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

    // The companion of an engine model, and a model entry's normal drawing
    // with its main light's list index (-1: a default light): set by
    // whoever stands in for the renderer's models.
    static inline Model* (*pendingFromQv)(const _sModel*) = nullptr;
    static inline void (*pendingDrawNormal)(const SortGroup& entry, const _sSerial::_sMatrix44& viewProj,
                                            int mainLight) = nullptr;
    static Model* getFromQv(const _sModel* m) { return pendingFromQv ? pendingFromQv(m) : nullptr; }

    bool isOpaque(int batch) const {
        return batch >= 0 && batch < static_cast<int>(opaque.size()) && opaque[static_cast<std::size_t>(batch)];
    }
};

}  // namespace KScene
