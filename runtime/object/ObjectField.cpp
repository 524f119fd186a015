/*
 * A reference field's rule for what it may hold: null objects and null classes are refused before
 * the class record is asked whether it descends from the argument class.
 */
#include "runtime/object/ObjectField.h"

#include "runtime/object/Libpelorin.h"
#include "runtime/object/Reflection.h"

namespace pelorin {

void ObjectFieldAbstract::postCreate() {
    FieldObject::postCreate();
    _argClass = nullptr;
}

bool ObjectFieldAbstract::isTypeSafe(const ClassObject* c) const { return c != nullptr && c->isSubClassOf(_argClass); }

bool ObjectFieldAbstract::isTypeSafe(const Object* object) const {
    return object != nullptr && isTypeSafe(object->getClassObject());
}

PELORIN_DEFINE_CLASS(ObjectFieldAbstract, Libpelorin, ABSTRACT);

}  // namespace pelorin
