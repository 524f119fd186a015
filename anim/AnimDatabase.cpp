/*
 * Loads animation clips through the serializer and keeps them in a fixed slot array, indexed by id
 * minus one, and in a name map. Both creates take the same path: claimID settles the id, the
 * serializer builds the object tree, keepDatabase checks the root, and registAnimDatabase stores
 * it. Because claimID runs initialize when needed, the file kind and the curve classes are
 * registered before anything is read. The slots, the map and the initialize flag are static state
 * shared by these methods; destroy takes one database out of them and terminate empties them.
 */
#include "anim/AnimDatabase.h"

#include "anim/AnimCurve.h"
#include "anim/Libvrl.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Debug.h"

namespace vrl {

PELORIN_OBJECT_FIELD(AnimDatabase, _pSceneProperty, pelorin::STRONG, 1);
PELORIN_OBJECT_ARRAY_FIELD(AnimDatabase, _cameraPropertyVector, "CameraProperty", 1);
PELORIN_OBJECT_ARRAY_FIELD(AnimDatabase, _sceneNodePropertyVector, "SceneNodeProperty", 1);
PELORIN_OBJECT_ARRAY_FIELD(AnimDatabase, _customParameterSetVector, "CustomParameterSetProperty", 1);
PELORIN_DEFINE_CLASS(AnimDatabase, Libvrl, pelorin::CONCRETE);

bool AnimDatabase::_initializeFlag = false;
AnimDatabase* AnimDatabase::_pAnimDatabaseArray[kMAX_DATABASE] = {};
std::map<std::string, AnimDatabase*>* AnimDatabase::_pName2ObjMap = nullptr;

namespace {

// "All areas are used up" and "already registered", EUC-JP.
const char kMessageFull[] =
    "\xc1\xb4\xa4\xc6\xa4\xce\xce\xce\xb0\xe8\xa4\xf2\xbb\xc8\xa4\xa4\xb2\xcc\xa4\xbf\xa4\xb7\xa4\xde\xa4\xb7\xa4\xbf";
const char kMessageTaken[] = "\xa4\xb9\xa4\xc7\xa4\xcb\xc5\xd0\xcf\xbf\xa4\xb5\xa4\xec\xa4\xc6\xa4\xa4\xa4\xde\xa4\xb9";

// The registered root, or null after releasing whatever else came back.
AnimDatabase* keepDatabase(pelorin::Object* root) {
    // The cast gives null both for a null root and for a root of another class; the second test
    // tells them apart, so unlink is called on a real object.
    AnimDatabase* db = pelorin::dynamicCast<AnimDatabase>(root);
    if (db == nullptr && root != nullptr) root->unlink();
    return db;
}

}  // namespace

const char* AnimDatabase::getAnimationName() const {
    // The empty string matters: the name map builds a std::string key from this result, which a
    // null pointer would break.
    return _pSceneProperty != nullptr ? _pSceneProperty->getAnimationName() : "";
}

void AnimDatabase::initialize() {
    _initializeFlag = true;
    // Slots are set to null without releasing their databases. Callers here get to this point only
    // while the flag is false.
    for (AnimDatabase*& slot : _pAnimDatabaseArray) slot = nullptr;
    // Kept registered across terminate; made again only when the serializer
    // lost it.
    if (pelorin::Serializer::getHandlerByExtension("vrl") == nullptr) {
        if (auto* handler = new pelorin::SerializeHandlerBinary()) pelorin::Serializer::registerHandler(handler, "vrl");
    }
    AnimCurveFloat::registerClass();
    AnimCurveFloatPlot::registerClass();
    AnimCurveShort::registerClass();
    AnimCurveShortPlot::registerClass();
    // Replaces a map left from an earlier call, whose entries would no longer match the cleared
    // slots.
    delete _pName2ObjMap;
    _pName2ObjMap = new std::map<std::string, AnimDatabase*>();
}

void AnimDatabase::terminate() {
    // With the flag down, the next create or register call runs initialize again.
    _initializeFlag = false;
    for (AnimDatabase*& slot : _pAnimDatabaseArray) {
        AnimDatabase* db = slot;
        if (db == nullptr) continue;
        // destroy still erases names from the map, so the map must outlive this loop.
        db->destroy();
        // Needed when a database was registered twice: under 3 and then 5 it carries id 5, so
        // destroy clears slot 5 and this line clears slot 3.
        slot = nullptr;
    }
    delete _pName2ObjMap;
    _pName2ObjMap = nullptr;
}

// Takes the lowest free slot, so ids given back by destroy are reused: with 1 and 3 taken the
// result is 2. Adding one to the index leaves 0 free to mean none.
uint32_t AnimDatabase::searchEmptyID() {
    for (uint32_t i = 0; i < kMAX_DATABASE; ++i)
        if (_pAnimDatabaseArray[i] == nullptr) return i + 1;
    return 0;
}

// Writes the slot without looking at what it holds; the creates have had claimID check it, and a
// direct caller must pick a free id.
void AnimDatabase::registAnimDatabase(AnimDatabase* database, uint32_t id) {
    if (database == nullptr) return;
    if (!_initializeFlag) initialize();
    if (id >= 1 && id <= kMAX_DATABASE) {
        database->_databaseID = id;
        _pAnimDatabaseArray[id - 1] = database;
        if (_pName2ObjMap != nullptr) _pName2ObjMap->emplace(database->getAnimationName(), database);
    }
    // Numbers equal names from 0 in vector order: nodes named a, b, a get 0, 0, 1. Animation uses
    // the number to choose among scene nodes that share a name.
    std::map<std::string, uint8_t> seen;
    const auto& nodes = database->_sceneNodePropertyVector;
    for (int32_t i = 0; i < nodes.count; ++i) {
        SceneNodeProperty* node = nodes.data[i];
        if (node == nullptr) continue;
        auto [at, added] = seen.emplace(node->getName(), 0);
        if (!added) ++at->second;
        node->_sameNameIndex = at->second;
    }
}

uint32_t AnimDatabase::claimID(uint32_t id, bool report) {
    // Must come before the slots are read, since initialize clears them.
    if (!_initializeFlag) initialize();
    if (id == 0) {
        id = searchEmptyID();
        if (id == 0) {
            _sDebug::putConsole(kMessageFull);
            return 0;
        }
    }
    if (id > kMAX_DATABASE) return 0;
    // Here id is 1 to kMAX_DATABASE, so the index stays inside the array.
    if (_pAnimDatabaseArray[id - 1] != nullptr) {
        if (report) _sDebug::putConsole(kMessageTaken);
        return 0;
    }
    return id;
}

AnimDatabase* AnimDatabase::createFromFile(const char* path, uint32_t id) {
    // The id is settled before loading, so a refused id costs no file read. The slot itself stays
    // empty until registAnimDatabase fills it.
    id = claimID(id, true);
    if (id == 0 || path == nullptr) return nullptr;
    AnimDatabase* db = nullptr;
    {
        pelorin::Serializer serializer;
        db = keepDatabase(serializer.deserialize(path));
    }
    if (db == nullptr) {
        _sDebug::putConsole("[AnimDatabase] err: failed to deserialize.'%s'", path);
        return nullptr;
    }
    registAnimDatabase(db, id);
    return db;
}

// Works like createFromFile, but a taken id or failed deserialization returns null without a
// console message.
AnimDatabase* AnimDatabase::createFromMemory(const unsigned char* data, uint32_t size, uint32_t id) {
    id = claimID(id, false);
    if (id == 0 || data == nullptr) return nullptr;
    AnimDatabase* db = nullptr;
    {
        pelorin::Serializer serializer;
        db = keepDatabase(serializer.deserializeFromMemory(data, size, pelorin::Serializer::BUFFER_TYPE_AUTO));
    }
    if (db == nullptr) return nullptr;
    registAnimDatabase(db, id);
    return db;
}

AnimDatabase* AnimDatabase::get(const char* name) {
    // The map is null before the first initialize and after terminate.
    if (_pName2ObjMap == nullptr || name == nullptr) return nullptr;
    auto at = _pName2ObjMap->find(name);
    return at != _pName2ObjMap->end() ? at->second : nullptr;
}

void AnimDatabase::destroy() {
    // A database never registered (id 0) owns no slot and no name; a slot
    // given to another database since is that one's.
    if (_databaseID >= 1 && _databaseID <= kMAX_DATABASE) {
        if (_pAnimDatabaseArray[_databaseID - 1] == this) _pAnimDatabaseArray[_databaseID - 1] = nullptr;
        if (_pName2ObjMap != nullptr) _pName2ObjMap->erase(getAnimationName());
    }
    // Cleared before the release, so an object that other holders keep alive reads as
    // unregistered.
    _databaseID = 0;
    // Comes last: it may free this object, and the name above is read from it.
    unlink();
}

}  // namespace vrl
