// PLACEHOLDER. The least of the effect library's drawing back end (the
// drawing environments HyEnv, the drawing resources HyModel, HyTexture,
// HyMotion, HyDalventFont and HyCamera with their container, the light
// HyLight), of its two object-system classes (the text table and the camera
// resource) and of the system object's text-table register, under the names
// the library's own units will have. The data instance, the modules and the
// light stack are written against these names; when the real units land,
// delete this file and EffectStandIn.cpp and include theirs instead.
//
// What the stand-in does: the containers keep their deferred deletion list;
// an environment keeps its scene pass, its named cameras and camera slots and
// the shared map of scene databases waiting for their dependencies; a camera
// builds its engine camera's view (and, for a perspective resource on a pass
// with a viewport, its projection) from the resource; the light is a plain
// record of what the light stack copies, not yet the engine light.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/AnimDatabase.h"
#include "effect/core/iz_base.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/String.h"
#include "src/scene/Camera.h"
#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"

class _sSceneManager;
class VkkDataInst;

// Four float channels.
struct HyColorReal {
    float r;
    float g;
    float b;
    float a;
};

// ---- object-system classes of the resource block ------------------------------------------------

namespace dalvent_text_table_pelorin {

class Libdalvent_text_table_pelorin : public pelorin::Library<Libdalvent_text_table_pelorin> {
public:
    const char* getLibraryName() const override;
    int getVersion() const override;
    bool testVersion(int version) const override;
};

// Only the name so far: the texts and their default values come with the
// real class.
class DalventTextTable : public pelorin::Object {
    PELORIN_CLASS(dalvent_text_table_pelorin, DalventTextTable, pelorin::Object, _strName)

public:
    pelorin::String _strName;
};

}  // namespace dalvent_text_table_pelorin

namespace velkora_kiv {

class Libvelkora_kiv : public pelorin::Library<Libvelkora_kiv> {
public:
    const char* getLibraryName() const override;
    int getVersion() const override;
    bool testVersion(int version) const override;
};

class VelkoraCameraResource : public pelorin::Object {
    PELORIN_CLASS(velkora_kiv, VelkoraCameraResource, pelorin::Object, _cameraID, _position, _target, _upVector,
                  _fFovY, _fAspect, _fNear, _fFar, _width, _height, _bPerspective)

public:
    uint8_t _cameraID;
    _sSerial::_sVector3d _position;
    _sSerial::_sVector3d _target;
    _sSerial::_sVector3d _upVector;
    float _fFovY;
    float _fAspect;
    float _fNear;
    float _fFar;
    bool _bPerspective;
    uint32_t _width;
    uint32_t _height;
};

}  // namespace velkora_kiv

using dalvent_text_table_pelorin::DalventTextTable;
using velkora_kiv::VelkoraCameraResource;

// ---- drawing resources ---------------------------------------------------------------------------

// Base of the drawing resources: never deleted directly; Destroy releases
// the wrapped engine object and enters the wrapper in the deletion list,
// which deletes it at the second DeleteCheck after.
class HyContainer : public IzBase {
public:
    // The first word is the resource's status; bit 0x40000000 marks it failed.
    uint32_t status = 0;
    uint32_t word04 = 0;
    uint32_t word08 = 0;
    int32_t countdown = 0;

    static void DeleteCheck();
    static void DeleteAll();
    static size_t PendingCount();

protected:
    // Countdown 1 and into the list.
    void EnterDestroyList();
};

class HyModel : public HyContainer {
public:
    HyModel(_sSerial::_sSceneDatabase* database, bool ownsDatabase) : database(database), ownsDatabase(ownsDatabase) {}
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
    float GetMaxMotionFrame() const;

    vrl::AnimDatabase* database;
};

class HyDalventFont : public HyContainer {
public:
    explicit HyDalventFont(DalventTextTable* table) : table(table) {}
    int Destroy();

    DalventTextTable* table;
};

class HyDummyCamera : public _sCamera {};

class HyCamera : public HyContainer {
public:
    // Over a pass's own engine camera (shared, never deleted).
    explicit HyCamera(_sCamera* shared) : camera(shared), resource(nullptr) {}
    explicit HyCamera(VelkoraCameraResource* resource);
    int Destroy();

    _sCamera* camera;
    VelkoraCameraResource* resource;
};

// What the light stack copies of an engine light.
class HyLight {
public:
    uint32_t type = 0;
    _sSerial::_sVector3d direction{};
    _sSerial::_sVector4d color[2] = {};
};

// ---- drawing environments ------------------------------------------------------------------------

class HyEnv {
public:
    static constexpr int kCameraSlots = 8;

    HyEnv() = default;
    // Destroys the cameras registered by name.
    ~HyEnv();
    HyEnv(const HyEnv&) = delete;
    HyEnv& operator=(const HyEnv&) = delete;

    // Enters an environment for the pass under its number (an existing one
    // stays); the default one becomes current and gets a camera over the
    // pass's attached camera.
    static HyEnv* createHyEnv(_sSceneManager* sceneManager, bool isDefault);
    static void TerminateHyEnv();
    static HyEnv* get(uint32_t number);
    // 0 means the default pass; a number without an environment changes nothing.
    static void setCurrent(uint32_t number);

    // Inserts name -> camera and fills the next slot; a name already there,
    // or no slot left, changes nothing.
    void registCamera(const char* name, HyCamera* camera);
    HyCamera* getCamera(const char* name) const;
    void removeCamera(HyCamera* camera);
    int isRegisted(const _sCamera* engineCamera) const;
    HyCamera* GetCurrentCamera() const { return currentCamera; }
    void SetCurrentCamera(HyCamera* camera) { currentCamera = camera; }
    _sSceneManager* GetSceneManager() const { return sceneManager; }

    static std::map<uint32_t, HyEnv*>* _pEnvMap;
    static uint32_t _defaultID;
    static uint32_t _currentIndex;
    static HyCamera* _pDefaultCamera;
    // Scene databases waiting for their dependencies, shared by every data
    // instance; keyed by the database.
    static std::map<_sSerial::_sSceneDatabase*, uint32_t>* g_pSceneDatabaseMap;

private:
    HyCamera* cameras[kCameraSlots] = {};
    std::map<std::string, HyCamera*> cameraMap;
    HyCamera* currentCamera = nullptr;
    uint8_t cameraCount = 0;
    _sSceneManager* sceneManager = nullptr;
};

// The current environment.
extern HyEnv* g_pEnv;

class HyScreen {
public:
    static void GetAspect2D(float* x, float* y) {
        *x = 1.0f;
        *y = 1.0f;
    }
};

// ---- the system object's text tables ---------------------------------------------------------------

class KivVelkoraSystem {
public:
    // (name, data instance) -> table; the first entry of a key stays. A null
    // name is the empty one.
    void addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table);
    DalventTextTable* getDalventTextTable(const char* name, VkkDataInst* dataInst) const;
    void removeDalventTextTable(const char* name, VkkDataInst* dataInst);

    static KivVelkoraSystem* _pInstance;

private:
    std::map<std::pair<std::string, VkkDataInst*>, DalventTextTable*> tables;
};
