// The drawing resources: small wrappers over what an effect resource block
// holds (HyModel and HyTexture over scene databases, HyMotion over an
// animation database, HyDalventFont over a text table, HyCamera over a
// camera resource), the screen helpers HyScreen and the engine camera and
// light the library makes (HyDummyCamera, HyLight). Each wrapper releases
// its engine object in Destroy and is deleted by the container's check two
// frames later.
#pragma once

#include <cstdint>

#include "effect/core/kf_vector.h"
#include "effect/draw/hy_env.h"
#include "src/scene/Camera.h"
#include "src/scene/Light.h"

namespace _sSerial {
class _sSceneDatabase;
}
namespace vrl {
class AnimDatabase;
}
namespace dalvent_text_table_pelorin {
class DalventTextTable;
}
namespace velkora_kiv {
class VelkoraCameraResource;
}
using dalvent_text_table_pelorin::DalventTextTable;
using velkora_kiv::VelkoraCameraResource;

class HyModel : public HyContainer {
public:
    HyModel(_sSerial::_sSceneDatabase* database, bool ownsDatabase) : database(database), ownsDatabase(ownsDatabase) {}
    // The database goes only when owned.
    int Destroy();

    _sSerial::_sSceneDatabase* database;
    uint8_t ownsDatabase;
};

class HyTexture : public HyContainer {
public:
    HyTexture(_sSerial::_sSceneDatabase* database, int) : database(database) {}
    ~HyTexture() override { database = nullptr; }
    int Destroy();

    _sSerial::_sSceneDatabase* database;
};

class HyMotion : public HyContainer {
public:
    explicit HyMotion(vrl::AnimDatabase* database) : database(database) {}
    int Destroy();
    // The motion's frame count; 0 without a database.
    float GetMaxMotionFrame() const;
    int GetLocalMatrix(IzMatrix*, void*, float, int) const { return 1; }

    vrl::AnimDatabase* database;
};

// A motion with no data.
class HyMorphMotion {
public:
    void SetFrame(float) {}
    void AddFrame(float) {}
    float GetFrame() const { return 0.0f; }
    float GetMaxMotionFrame() const { return 0.0f; }
};

class HyDalventFont : public HyContainer {
public:
    explicit HyDalventFont(DalventTextTable* table) : table(table) {}
    // Unlinks the table.
    int Destroy();

    DalventTextTable* table;
};

class HyDummyCamera : public _sCamera {};

class HyCamera : public HyContainer {
public:
    // Over a pass's own engine camera (shared, never deleted).
    explicit HyCamera(_sCamera* shared) : camera(shared), resource(nullptr) {}
    // On the resource's pass: that pass's camera for the default pass, else
    // an engine camera of its own built from the resource.
    explicit HyCamera(VelkoraCameraResource* resource);

    KfVector* GetPosition();
    KfVector* GetTarget();
    void GetPosition(KfVector* v) const;
    void GetTarget(KfVector* v) const;
    void GetUpVector(KfVector* v) const;
    void SetPosition(const KfVector* v);
    void SetTarget(const KfVector* v);
    // The y axis turned by angle (65536 a turn) about the stored view
    // direction; not accumulated.
    void SetRoll(int32_t angle);
    int32_t GetRoll() const { return 0; }
    void GetRoll(int32_t*) const {}
    void AddRoll(int32_t) {}
    int ExecMotion(HyMotion*) { return 1; }
    int ExecOffsetMotion(HyMotion*) { return 1; }
    int Destroy();

    _sCamera* camera;
    VelkoraCameraResource* resource;

private:
    // A target on the eye moves to unit distance from the origin; then the view.
    void repairAndLook();
};

// An engine light with nothing added.
class HyLight : public _sLight {};

// Screen geometry of the current environment's pass and the window.
class HyScreen {
public:
    static int CalculateProjection(const IzMatrix* matrix, const KfVector* point, float* x, float* y);
    static int CalculateProjection(const IzMatrix* matrix, const KfVector* point, KfVector* out);
    static float GetWidth();
    static float GetHeight();
    static void GetSize(float* w, float* h);
    static void GetCenter(float* x, float* y);
    static void GetCenter2D(float* x, float* y) {
        *x = 0.5f;
        *y = 0.5f;
    }
    static void GetAspect2D(float* x, float* y) {
        *x = 1.0f;
        *y = 1.0f;
    }
    // Everything counts as visible.
    static int CheckInnerSphere(const IzMatrix*, const KfVector*, float) { return 1; }
};

float HySystemGetDisplayWidth();
float HySystemGetDisplayHeight();
