// vrl::AnimDatabase: one animation clip, the root of an animation file's
// object tree (header, animated cameras, scene nodes and parameter groups),
// and the process-wide registry of loaded databases: 1024 slots (ids 1 to
// 1024) and a map from animation name to the first database registered
// under it. The registry sets itself up on its first create or register
// call and again after terminate. Its callers serialize their calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "anim/CustomParameterSetProperty.h"
#include "anim/SceneElementProperty.h"
#include "anim/SceneProperty.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"

namespace vrl {

class AnimDatabase : public pelorin::Object {
    PELORIN_CLASS(vrl, AnimDatabase, pelorin::Object, _pSceneProperty, _cameraPropertyVector,
                  _sceneNodePropertyVector, _customParameterSetVector)

public:
    static constexpr uint32_t kMAX_DATABASE = 1024;

    void preDestroy() override {}

    // Clears the slots, registers the "vrl" file kind (once per process),
    // the curve classes, and makes an empty name map.
    static void initialize();
    // Destroys every registered database and the name map.
    static void terminate();
    // The first free id, or 0 when all are taken.
    static uint32_t searchEmptyID();
    // Adopts the caller's reference under id (1 to 1024; any other id
    // registers nothing) and numbers the node properties of equal names.
    static void registAnimDatabase(AnimDatabase* database, uint32_t id);
    // id 0 takes the first free id. Null when there is none, the id is
    // taken or out of range, or the file does not hold a database.
    static AnimDatabase* createFromFile(const char* path, uint32_t id);
    static AnimDatabase* createFromMemory(const unsigned char* data, uint32_t size, uint32_t id);
    // The database registered first under the name, or null.
    static AnimDatabase* get(const char* name);
    // Unregisters and releases this database.
    void destroy();

    // The header's animation name; "" without a header.
    const char* getAnimationName() const;
    uint32_t getDatabaseID() const { return _databaseID; }

    static bool _initializeFlag;
    static AnimDatabase* _pAnimDatabaseArray[kMAX_DATABASE];
    static std::map<std::string, AnimDatabase*>* _pName2ObjMap;

    // Held.
    SceneProperty* _pSceneProperty;
    pelorin::ObjectVector<CameraProperty, true> _cameraPropertyVector;
    pelorin::ObjectVector<SceneNodeProperty, true> _sceneNodePropertyVector;
    pelorin::ObjectVector<CustomParameterSetProperty, true> _customParameterSetVector;
    // 0 while unregistered.
    uint32_t _databaseID = 0;

private:
    // Steps 1 to 3 of both creates: the id to use, or 0 after a refusal.
    static uint32_t claimID(uint32_t id, bool report);
};

}  // namespace vrl
