// Reference-array fields: the kind pelorin::ObjectArrayFieldAbstract over a
// pelorin::ObjectVector member.
#pragma once

#include "runtime/object/FieldObject.h"

namespace pelorin {

class ObjectArrayFieldAbstract : public FieldObject {
    PELORIN_CLASS(pelorin, ObjectArrayFieldAbstract, FieldObject)

public:
    // FieldObject's, then no argument type name and no argument class.
    void postCreate() override;
    // Frees the argument type name, then FieldObject's.
    void preDestroy() override;

    int getStorageSize() const override { return 0; }

    // True: the array holds one counted reference on every element.
    virtual bool isStrongLink() const = 0;
    // Null for an index outside the array.
    virtual Object* getByIndex(Object* holder, int index) const = 0;
    virtual const Object* getByIndex(const Object* holder, int index) const = 0;
    // Ignored for an index outside the array; an object that is not of the
    // argument class (or below it) is stored as null.
    virtual void setByIndex(Object* holder, int index, Object* value) const = 0;
    virtual int getArraySize(const Object* holder) const = 0;
    // Releases the old elements and gives count empty slots.
    virtual void setArraySize(Object* holder, int count) const = 0;
    // The address of slot i, or null outside the array.
    virtual Object** getFieldPointerByIndex(Object* holder, int index) const = 0;

    bool isTypeSafe(const ClassObject* c) const;
    bool isTypeSafe(const Object* object) const;

    // The target's type name, kept as given (namespace included).
    void setArgTypeName(const char* name);
    const char* getArgTypeName() const { return _argTypeName; }
    ClassObject* getArgClass() const { return _argClass; }

protected:
    void setArgClass(ClassObject* c) { _argClass = c; }

private:
    char* _argTypeName = nullptr;
    ClassObject* _argClass = nullptr;
};

}  // namespace pelorin
