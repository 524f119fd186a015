/*
 * Keeps the argument type name and class of a reference-array field and tests candidates against
 * that class. The array itself is reached only through the virtual methods a concrete kind
 * supplies.
 */
#include "runtime/object/ObjectArrayField.h"

#include "runtime/object/Libpelorin.h"
#include "runtime/object/Reflection.h"

namespace pelorin {

void ObjectArrayFieldAbstract::postCreate() {
    FieldObject::postCreate();
    _argTypeName = nullptr;
    _argClass = nullptr;
}

void ObjectArrayFieldAbstract::preDestroy() {
    kiv::Platform::free(_argTypeName);
    _argTypeName = nullptr;
    FieldObject::preDestroy();
}

void ObjectArrayFieldAbstract::setArgTypeName(const char* name) {
    kiv::Platform::free(_argTypeName);
    _argTypeName = copyText(name);
}

bool ObjectArrayFieldAbstract::isTypeSafe(const ClassObject* c) const {
    return c != nullptr && c->isSubClassOf(_argClass);
}

// An object still under construction fails as well, since its class record is null.
bool ObjectArrayFieldAbstract::isTypeSafe(const Object* object) const {
    return object != nullptr && isTypeSafe(object->getClassObject());
}

PELORIN_DEFINE_CLASS(ObjectArrayFieldAbstract, Libpelorin, ABSTRACT);

}  // namespace pelorin
