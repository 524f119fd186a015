// pelorin::Object: the root of every reflected class, a reference-counted
// object that knows its class record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/NonCopyable.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

class ClassObject;
class ObjectSystem;

class Object : public NonCopyable {
public:
    // The release that takes the count from 1 to 0 destroys the object
    // through its class record.
    void link() { ++_referenceCount; }
    void unlink();
    // Destroys the object at once, whatever its count.
    void destroy();

    int32_t getReferenceCount() const { return _referenceCount; }
    // Null while the object is being constructed.
    ClassObject* getClassObject() const { return _pClassObject; }

    // Called once after construction, with the class record set.
    virtual void postCreate();
    // Called once by the class record before the destructor.
    virtual void preDestroy();
    // Called by the chunk reader when every field was restored; false
    // rejects the load.
    virtual bool postDeserialize(int version);
    // Called by the chunk writer before the fields are written.
    virtual void preSerialize();
    // Called last by every copy, for what the fields do not describe.
    virtual void userCopy(const Object* source);

    // A plain object of the root class.
    static Object* _create();
    static Object* _create(const char* file, int line);
    static void registerClass();
    // Forgets the root record without destroying it.
    static void unregisterClass();
    static void initializeObjectSystem();
    static void terminateObjectSystem();
    static ObjectSystem* getObjectSystem() { return __pObjectSystem; }

    static ClassObject* __pClassObject;
    static ObjectSystem* __pObjectSystem;

    // Objects are built in blocks from kiv::Platform::malloc.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

protected:
    Object() = default;
    virtual ~Object();

private:
    friend class ClassObject;

    int32_t _referenceCount = 1;
    ClassObject* _pClassObject = nullptr;
};

}  // namespace pelorin
