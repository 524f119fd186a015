// pelorin::ClassObject: the class record, one per reflected class. It names
// the class, links it into the class tree, creates and destroys its objects
// and holds the records of the fields the class itself declares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/object/Object.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

class FieldObject;
class LibraryBase;

class ClassObject : public NonCopyable {
public:
    // Named "pelorin::Object", of the object system's own library; a derived
    // record then sets its own name and library.
    ClassObject();

    virtual int getClassRequirement() const;
    virtual bool isConcrete() const;
    // Null for null and for an object that is not of this class or below it.
    virtual Object* dynamicCast(Object* object) const;
    virtual const Object* dynamicCast(const Object* object) const;
    // A new object with one reference, or null (abstract class, no memory).
    virtual Object* _create() const;
    virtual Object* _create(const char* file, int line) const;
    // preDestroy, then the deleting destructor.
    virtual void destroy(Object* object) const;
    // Give every field this class declares its initial value, or let go of
    // what the fields own.
    virtual void cultivate(Object* object) const;
    virtual void uncultivate(Object* object) const;
    // Creates and registers the records of the class's fields.
    virtual void registerFields();
    virtual ~ClassObject();

    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

    void setClassName(const char* name);
    // name<argument>, cut to 255 characters.
    void setTemplateClassName(const char* name, const char* argument);
    void setLibrary(LibraryBase* library) { _library = library; }
    void setRTTI(Object* object) const;

    // True when c is this record or one of its ancestors.
    bool isSubClassOf(const ClassObject* c) const;
    // True when this record is a strict ancestor of c.
    bool isSuperClassOf(const ClassObject* c) const;
    // sub becomes super's first subclass.
    static void associateClass(ClassObject* super, ClassObject* sub);
    static void dissociateClass(ClassObject* super, ClassObject* sub);

    // Appends the field to this class's list; the record holds its one
    // reference.
    void registerField(FieldObject* field);
    void unregisterField(FieldObject* field);
    // Releases every field record and unregisters its class record.
    void unregisterFields();
    // The same for every class below this one, then for this one.
    void unregisterFieldsRecursive();
    // Only this class's own fields are searched.
    FieldObject* getFieldByName(const char* name) const;

    // Copy the fields of source's class and of each superclass in turn, the
    // most derived first, then call destination's userCopy. The destination
    // must be of source's class or below it; otherwise nothing is copied.
    static void deepCopy(Object* destination, const Object* source);
    static void shallowCopy(Object* destination, const Object* source);
    // A new object of source's class filled by a deep or shallow copy; null
    // for null.
    static Object* clone(const Object* source, bool deep);

    const char* getClassName() const { return _name; }
    int32_t getClassID() const { return _classId; }
    LibraryBase* getLibrary() const { return _library; }
    ClassObject* getSuperClass() const { return _superClass; }
    ClassObject* getSubClass() const { return _subClass; }
    ClassObject* getNextClass() const { return _nextClass; }
    FieldObject* getFieldList() const { return _fieldList; }

    // The value a class's record pointer holds while registerClass builds
    // the record.
    static ClassObject* registering() { return reinterpret_cast<ClassObject*>(~uintptr_t{0}); }
    // A record that can be used: neither null nor the marker.
    static bool isRecord(const ClassObject* record) { return record != nullptr && record != registering(); }

    // The generated constructors and destructors: the fields of one class
    // level of object.
    static void cultivateLevel(const ClassObject* record, Object* object);
    static void uncultivateLevel(const ClassObject* record, Object* object);

protected:
    // The object's deleting destructor.
    static void _delete(Object* object) { delete object; }
    // Stamps a newly constructed object with this record and runs its
    // postCreate.
    Object* _finishCreate(Object* object) const;
    // dynamicCast against the given record.
    static Object* castTo(const ClassObject* record, Object* object);
    static const Object* castTo(const ClassObject* record, const Object* object);

private:
    friend class ObjectSystem;

    char* _name = nullptr;
    int32_t _classId = 0;
    LibraryBase* _library = nullptr;
    ClassObject* _superClass = nullptr;
    ClassObject* _subClass = nullptr;
    ClassObject* _nextClass = nullptr;
    FieldObject* _fieldList = nullptr;
};

// A new object of the reflected class X, or null.
template <class X>
X* createObject() {
    const ClassObject* record = X::__pClassObject;
    return ClassObject::isRecord(record) ? static_cast<X*>(record->_create()) : nullptr;
}

// The object as an X when it is one (or of a class below X), else null.
template <class X>
X* dynamicCast(Object* object) {
    const ClassObject* record = X::__pClassObject;
    return ClassObject::isRecord(record) ? static_cast<X*>(record->dynamicCast(object)) : nullptr;
}

template <class X>
const X* dynamicCast(const Object* object) {
    const ClassObject* record = X::__pClassObject;
    return ClassObject::isRecord(record) ? static_cast<const X*>(record->dynamicCast(object)) : nullptr;
}

}  // namespace pelorin
