/*
 * Counts references and hands destruction to the class record: unlink leads to destroy, which
 * calls the record's destroy for the object. The static half keeps the registry and the root class
 * record, so initializeObjectSystem has to run before registerClass, which does nothing without a
 * registry.
 */
#include "runtime/object/Object.h"

#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectSystem.h"

namespace pelorin {

ClassObject* Object::__pClassObject = nullptr;
ObjectSystem* Object::__pObjectSystem = nullptr;

Object::~Object() = default;

void Object::unlink() {
    if (--_referenceCount == 0) destroy();
}

void Object::destroy() {
    // Without a class record, as during construction, this does nothing.
    if (_pClassObject != nullptr) _pClassObject->destroy(this);
}

void Object::postCreate() {}

void Object::preDestroy() {}

bool Object::postDeserialize(int) { return true; }

void Object::preSerialize() {}

void Object::userCopy(const Object*) {}

Object* Object::_create() { return ClassObject::isRecord(__pClassObject) ? __pClassObject->_create() : nullptr; }

Object* Object::_create(const char* file, int line) {
    return ClassObject::isRecord(__pClassObject) ? __pClassObject->_create(file, line) : nullptr;
}

void Object::registerClass() {
    if (__pClassObject != nullptr) return;
    ObjectSystem* system = __pObjectSystem;
    if (system == nullptr) return;
    // The marker is not null, so a further call returns at once while the record is being built. A
    // failed allocation puts null back, and registration can be tried again.
    __pClassObject = ClassObject::registering();
    void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(ClassObject)));
    if (block == nullptr) {
        __pClassObject = nullptr;
        return;
    }
    ClassObject* record = ::new (block) ClassObject();
    __pClassObject = record;
    system->registerClass(record, nullptr);
}

void Object::unregisterClass() { __pClassObject = nullptr; }

void Object::initializeObjectSystem() {
    if (__pObjectSystem == nullptr) __pObjectSystem = new ObjectSystem();
}

void Object::terminateObjectSystem() {
    // The registry clears the pointer itself once the classes are gone: they
    // find it while they unregister.
    delete __pObjectSystem;
}

}  // namespace pelorin
