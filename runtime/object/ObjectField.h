// Reference fields: the kind pelorin::ObjectFieldAbstract, a field holding
// one reference to another reflected object.
#pragma once

#include "runtime/object/FieldObject.h"

namespace pelorin {

class ObjectFieldAbstract : public FieldObject {
    PELORIN_CLASS(pelorin, ObjectFieldAbstract, FieldObject)

public:
    // FieldObject's, then no argument class.
    void postCreate() override;

    // A reference is stored as a 16-bit object id.
    int getStorageSize() const override { return 2; }

    // True: the holder owns one counted reference on the object it points
    // to; false: a plain pointer.
    virtual bool isStrongLink() const = 0;
    virtual Object* get(const Object* holder) const = 0;
    // An object that is not of the argument class (or below it) is stored as
    // null.
    virtual void set(Object* holder, Object* value) const = 0;
    // The address of the holder's reference, for readers that fill it later.
    virtual Object** getFieldPointer(Object* holder) const = 0;

    // True when the class is the argument class or below it.
    bool isTypeSafe(const ClassObject* c) const;
    // False for null.
    bool isTypeSafe(const Object* object) const;

    // The class the referenced object must be of, or derive from.
    ClassObject* getArgClass() const { return _argClass; }

protected:
    void setArgClass(ClassObject* c) { _argClass = c; }

private:
    ClassObject* _argClass = nullptr;
};

}  // namespace pelorin
