/*
 * Implements the root class record and the services that work on class records. Records form a
 * tree through _superClass, _subClass and _nextClass, and each keeps its own fields in a singly
 * linked _fieldList; casts, copies and field teardown are walks over these links. An object takes
 * part only once setRTTI has stored its record in it, which creation does before postCreate runs.
 * Copying reads the source's record, climbs to the root and lets each field copy its own value.
 */
#include "runtime/object/ClassObject.h"

#include <cstring>

#include "runtime/object/FieldObject.h"
#include "runtime/object/Libpelorin.h"
#include "runtime/object/ObjectSystem.h"

namespace pelorin {

// The record starts out describing the root class, with its name and library set here.
ClassObject::ClassObject() {
    setClassName("pelorin::Object");
    _library = Libpelorin::getLibrary();
}

ClassObject::~ClassObject() {
    kiv::Platform::free(_name);
    _name = nullptr;
    // The root record is gone: nothing may reach it any more.
    if (Object::__pClassObject == this) Object::__pClassObject = nullptr;
}

int ClassObject::getClassRequirement() const { return 1; }

bool ClassObject::isConcrete() const { return true; }

// No check is needed, since every object is already an instance of the root class; castTo is the
// checked form for other records.
Object* ClassObject::dynamicCast(Object* object) const { return object; }

const Object* ClassObject::dynamicCast(const Object* object) const { return object; }

Object* ClassObject::_create() const {
    // Memory is taken first and the object built in place, so a failed allocation returns null
    // before a constructor or hook has run.
    void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(Object)));
    if (block == nullptr) return nullptr;
    Object* object = _finishCreate(::new (block) Object());
    kiv::Platform::dprintf(3, "+ %p <Object> created.\n", static_cast<void*>(object));
    return object;
}

Object* ClassObject::_create(const char* file, int line) const {
    void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(Object)));
    if (block == nullptr) return nullptr;
    Object* object = _finishCreate(::new (block) Object());
    kiv::Platform::dprintf(3, "+ %p <Object> created. (%s, line %d)\n", static_cast<void*>(object), file, line);
    return object;
}

void ClassObject::destroy(Object* object) const {
    if (object == nullptr) return;
    kiv::Platform::dprintf(3, "- %p <Object> to delete.\n", static_cast<void*>(object));
    // The hook runs before _delete, while the object is still whole. A null object was turned away
    // above.
    object->preDestroy();
    _delete(object);
}

// Covers only the fields this record itself declares, in list order; inherited fields are not
// visited.
void ClassObject::cultivate(Object* object) const {
    for (const FieldObject* field = _fieldList; field != nullptr; field = field->_next) field->cultivate(object);
}

void ClassObject::uncultivate(Object* object) const {
    for (const FieldObject* field = _fieldList; field != nullptr; field = field->_next) field->uncultivate(object);
}

void ClassObject::registerFields() {}

Object* ClassObject::_finishCreate(Object* object) const {
    // The record must be in place before postCreate, or the hook would run on an object that has
    // no class and fails castTo.
    setRTTI(object);
    object->postCreate();
    return object;
}

void ClassObject::cultivateLevel(const ClassObject* record, Object* object) {
    if (isRecord(record)) record->cultivate(object);
}

void ClassObject::uncultivateLevel(const ClassObject* record, Object* object) {
    if (isRecord(record)) record->uncultivate(object);
}

// An object without a record yields null, just like a null object or one of an unrelated class.
Object* ClassObject::castTo(const ClassObject* record, Object* object) {
    if (object == nullptr || object->_pClassObject == nullptr) return nullptr;
    return object->_pClassObject->isSubClassOf(record) ? object : nullptr;
}

const Object* ClassObject::castTo(const ClassObject* record, const Object* object) {
    if (object == nullptr || object->_pClassObject == nullptr) return nullptr;
    return object->_pClassObject->isSubClassOf(record) ? object : nullptr;
}

void ClassObject::setClassName(const char* name) {
    kiv::Platform::free(_name);
    _name = copyText(name);
}

void ClassObject::setTemplateClassName(const char* name, const char* argument) {
    // A null part counts as empty text: "List" with "int" gives "List<int>", and "List" with null
    // gives "List<>".
    char buffer[256];
    kiv::Platform::sprintf(buffer, "%s<%s>", name != nullptr ? name : "", argument != nullptr ? argument : "");
    setClassName(buffer);
}

void ClassObject::setRTTI(Object* object) const {
    if (object != nullptr) object->_pClassObject = const_cast<ClassObject*>(this);
}

// A class counts as a subclass of itself. A null argument gives false, because the walk stops
// before comparing null.
bool ClassObject::isSubClassOf(const ClassObject* c) const {
    for (const ClassObject* p = this; p != nullptr; p = p->_superClass)
        if (p == c) return true;
    return false;
}

// Unlike isSubClassOf this is strict: a class is not its own superclass.
bool ClassObject::isSuperClassOf(const ClassObject* c) const {
    return c != nullptr && c != this && c->isSubClassOf(this);
}

void ClassObject::associateClass(ClassObject* super, ClassObject* sub) {
    if (super == nullptr || sub == nullptr) return;
    sub->_superClass = super;
    // The new subclass goes to the front, so siblings are listed latest first. It must not be in
    // another list, since its _nextClass is overwritten.
    sub->_nextClass = super->_subClass;
    super->_subClass = sub;
}

void ClassObject::dissociateClass(ClassObject* super, ClassObject* sub) {
    if (super == nullptr || sub == nullptr) return;
    // Walking the address of each link lets the first subclass be removed the same way as a later
    // one.
    for (ClassObject** link = &super->_subClass; *link != nullptr; link = &(*link)->_nextClass) {
        if (*link == sub) {
            *link = sub->_nextClass;
            break;
        }
    }
    sub->_superClass = nullptr;
    sub->_nextClass = nullptr;
}

// Appends at the tail, so the list keeps registration order. The field must not be listed already:
// clearing _next would cut off what follows it.
void ClassObject::registerField(FieldObject* field) {
    if (field == nullptr) return;
    field->_owner = this;
    field->_next = nullptr;
    FieldObject** link = &_fieldList;
    while (*link != nullptr) link = &(*link)->_next;
    *link = field;
}

// A field that is not in the list is left unchanged.
void ClassObject::unregisterField(FieldObject* field) {
    for (FieldObject** link = &_fieldList; *link != nullptr; link = &(*link)->_next) {
        if (*link == field) {
            *link = field->_next;
            field->_next = nullptr;
            return;
        }
    }
}

void ClassObject::unregisterFields() {
    for (FieldObject* field = _fieldList; field != nullptr;) {
        // The successor and the field's record are fetched now, because the field must not be
        // touched after unlink.
        FieldObject* next = field->_next;
        ClassObject* record = field->getClassObject();
        // The record holds the field's only reference: this ends it, and its
        // preDestroy takes it out of the list.
        field->unlink();
        // The field's own class record is unregistered after its field has gone; with no object
        // system this step is skipped.
        if (ObjectSystem* system = Object::getObjectSystem()) system->unregisterClass(record);
        field = next;
    }
}

// Works depth first, so fields of derived classes go before those of the classes they derive from.
void ClassObject::unregisterFieldsRecursive() {
    for (ClassObject* sub = _subClass; sub != nullptr;) {
        ClassObject* next = sub->_nextClass;
        sub->unregisterFieldsRecursive();
        sub = next;
    }
    unregisterFields();
}

// Searches this record alone; for an inherited field the caller has to ask the superclass's
// record.
FieldObject* ClassObject::getFieldByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (FieldObject* field = _fieldList; field != nullptr; field = field->_next)
        if (field->_name != nullptr && std::strcmp(field->_name, name) == 0) return field;
    return nullptr;
}

namespace {

// Copies are only made into an object of the source's class or below it:
// the field operations treat the destination as one.
bool copyable(const Object* destination, const Object* source) {
    if (destination == nullptr || source == nullptr) return false;
    const ClassObject* from = source->getClassObject();
    const ClassObject* to = destination->getClassObject();
    // With C derived from B and B from A, a B may be copied into a B or a C, but not into an A.
    return from != nullptr && to != nullptr && to->isSubClassOf(from);
}

}  // namespace

void ClassObject::deepCopy(Object* destination, const Object* source) {
    if (!copyable(destination, source)) return;
    // Starts at the source's class, so fields that only a more derived destination has keep their
    // values.
    for (const ClassObject* c = source->_pClassObject; c != nullptr; c = c->_superClass)
        for (const FieldObject* field = c->_fieldList; field != nullptr; field = field->_next)
            field->deepCopy(destination, source);
    // Runs last, so the destination's hook sees the reflected fields already copied.
    destination->userCopy(source);
}

void ClassObject::shallowCopy(Object* destination, const Object* source) {
    if (!copyable(destination, source)) return;
    for (const ClassObject* c = source->_pClassObject; c != nullptr; c = c->_superClass)
        for (const FieldObject* field = c->_fieldList; field != nullptr; field = field->_next)
            field->shallowCopy(destination, source);
    destination->userCopy(source);
}

Object* ClassObject::clone(const Object* source, bool deep) {
    if (source == nullptr || source->_pClassObject == nullptr) return nullptr;
    // The copy has gone through postCreate before its fields are overwritten, so values set by
    // that hook do not survive in copied fields.
    Object* copy = source->_pClassObject->_create();
    if (copy == nullptr) return nullptr;
    if (deep) {
        deepCopy(copy, source);
    } else {
        shallowCopy(copy, source);
    }
    return copy;
}

}  // namespace pelorin
