// pelorin::FieldObject: the record of one reflected field. It is itself a
// reflected object; the four field kinds derive from it.
#pragma once

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"

namespace pelorin {

class FieldObject : public Object {
    PELORIN_CLASS(pelorin, FieldObject, Object)

public:
    // Name, type name, owner and next become null.
    void postCreate() override;
    // Leaves the owner's list and frees the names.
    void preDestroy() override;

    // 0 optional, 1 required: a reader that does not know a required field
    // refuses the file.
    virtual int getFieldRequirement() const = 0;
    // Bytes one value takes in a chunk file; 0 when the size varies.
    virtual int getStorageSize() const = 0;
    virtual void cultivate(Object* holder) const = 0;
    virtual void uncultivate(Object* holder) const = 0;
    virtual void shallowCopy(Object* destination, const Object* source) const = 0;
    virtual void deepCopy(Object* destination, const Object* source) const = 0;

    // The key under which files store and match the field.
    void setFieldName(const char* name);
    // Keeps the part after the last ':' ("pelorin::String" is kept as "String").
    void setTypeName(const char* name);

    const char* getFieldName() const { return _name; }
    const char* getTypeName() const { return _typeName; }
    ClassObject* getOwner() const { return _owner; }
    FieldObject* getNextField() const { return _next; }

    // A heap copy of the text after the last ':' of name (all of it when it
    // holds none); null for null.
    static char* copyUnqualified(const char* name);

private:
    friend class ClassObject;

    char* _name = nullptr;
    char* _typeName = nullptr;
    ClassObject* _owner = nullptr;
    FieldObject* _next = nullptr;
};

// A heap copy of a text from kiv::Platform::malloc; null for null.
char* copyText(const char* text);

}  // namespace pelorin
