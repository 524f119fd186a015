// Reflected classes of the object system: how a class is declared.
//
// Every reflected class X (namespace N, superclass S, library L) has one class
// record, a ClassRecord<X> (alias N::XClass) made by X::registerClass() and
// kept in X::__pClassObject. The record names the class ("N::X"), hangs
// under S's record in the class tree, makes and destroys X's objects and
// holds the list of X's field records. Each reflected member m has a field
// class X::mField, derived from its kind (PrimitiveField<T>,
// ObjectFieldAbstract, ArrayField<T>, ObjectArrayFieldAbstract), whose one
// object is the field record in X's list; the field class has its own record
// (X::mFieldClass, "N::mField", under the kind's record). A registration node
// N::__gXRegister (a ClassRegister<X>, alias N::XRegister) waits in the
// SelfRegister list until System::initializeSystem runs it, or registers at
// once when the object system is already up. Registration does not depend on
// the order of static initialisation: X::registerClass() registers S first,
// L on first use and the target class of every reference field, and does
// nothing the second time.
//
// A class is declared in two places. The header names the class, its
// superclass and its reflected members, in the order files store them:
//
//     namespace demo {
//     class Shape : public pelorin::Object {
//         PELORIN_CLASS(demo, Shape, pelorin::Object, width, name, parent, children, samples)
//     public:
//         int32_t width;
//         pelorin::String name;
//         Shape* parent;
//         pelorin::ObjectVector<Shape, true> children;
//         pelorin::Vector<uint16_t> samples;
//     };
//     }
//
// The source file describes each field and defines the class, in namespace N:
//
//     namespace demo {
//     PELORIN_VALUE_FIELD(Shape, width, "s32", 0, 7);    // type name, requirement, initial value
//     PELORIN_VALUE_FIELD(Shape, name, "pelorin::String", 0);
//     PELORIN_OBJECT_FIELD(Shape, parent, pelorin::WEAK, 1);
//     PELORIN_OBJECT_ARRAY_FIELD(Shape, children, "Shape", 0);
//     PELORIN_ARRAY_FIELD(Shape, samples, "u16", 0);
//     PELORIN_DEFINE_CLASS(Shape, LibDemo, pelorin::CONCRETE);
//     }
//
// A field's name in files is the member's name. Value and element types,
// the target class and the owning flag of a reference array come from the
// member's type; a value field's type name is checked against its type's
// PrimitiveTraits when it compiles. A member listed in PELORIN_CLASS without
// a field description, or described without being listed, does not compile.
// The field classes are complete in that source file only; elsewhere a
// field is reached through its class record (getFieldByName, getFieldList).
// Objects are made through the record only (pelorin::createObject<X>() or
// X::__pClassObject->_create()) and live until their last unlink.
#pragma once

#include <new>
#include <type_traits>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/SelfRegister.h"
#include "runtime/object/Vector.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

enum ClassKind : bool { ABSTRACT = false, CONCRETE = true };
enum LinkKind : bool { WEAK = false, STRONG = true };

template <class F>
void _registerField(ClassObject* owner) {
    using Kind = typename F::Kind;
    Kind::registerClass();
    ObjectSystem* system = Object::getObjectSystem();
    ClassObject* record = F::getClassObject();
    if (system == nullptr || record == nullptr) return;
    system->registerClass(record, Kind::__pClassObject);
    record->registerFields();
    if (Object* field = record->_create()) owner->registerField(static_cast<FieldObject*>(field));
}

template <class... F>
void _registerFields([[maybe_unused]] ClassObject* owner, FieldList<void, F...>) {
    (_registerField<F>(owner), ...);
}

// The record of reflected class X (N::XClass).
template <class X, bool Concrete>
class ClassRecord final : public ClassObject {
    static_assert(!Concrete || !std::is_abstract_v<X>, "a class with pure virtual operations is ABSTRACT");

public:
    ClassRecord() {
        setClassName(X::__pelorinClassName);
        setLibrary(X::__pelorinLibrary());
    }
    ~ClassRecord() override { X::__pClassObject = nullptr; }

    int getClassRequirement() const override { return 1; }
    bool isConcrete() const override { return Concrete; }
    Object* dynamicCast(Object* object) const override { return castTo(X::__pClassObject, object); }
    const Object* dynamicCast(const Object* object) const override {
        return castTo(X::__pClassObject, object);
    }
    Object* _create() const override { return make(); }
    Object* _create(const char* file, int line) const override {
        Object* object = make();
        kiv::Platform::dprintf(3, "+ %p <%s> created. (%s, line %d)\n", static_cast<void*>(object),
                               X::__pelorinClassName, file, line);
        return object;
    }
    void destroy(Object* object) const override {
        if constexpr (Concrete) {
            if (object == nullptr) return;
            kiv::Platform::dprintf(3, "- %p <%s> to delete.\n", static_cast<void*>(object), X::__pelorinClassName);
            object->preDestroy();
            _delete(object);
        }
    }
    void registerFields() override { _registerFields(this, typename X::__PelorinFields{}); }

    // X::registerClass(): S first; then, unless the record exists or is
    // being built, the record, its fields, and its place under S's record.
    static void registerClass() {
        using S = typename X::__PelorinSuper;
        S::registerClass();
        if (X::__pClassObject != nullptr) return;
        ObjectSystem* system = Object::getObjectSystem();
        if (system == nullptr) return;
        X::__pClassObject = registering();
        void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(ClassRecord)));
        if (block == nullptr) {
            X::__pClassObject = nullptr;
            return;
        }
        ClassRecord* record = ::new (block) ClassRecord();
        X::__pClassObject = record;
        record->registerFields();
        system->registerClass(record, S::__pClassObject);
    }

private:
    Object* make() const {
        if constexpr (Concrete) {
            static_assert(alignof(X) <= 16, "objects are built in 16-byte aligned blocks");
            void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(X)));
            if (block == nullptr) return nullptr;
            return _finishCreate(::new (block) X());
        } else {
            return nullptr;
        }
    }
};

// The registration node of reflected class X (N::XRegister).
template <class X>
class ClassRegister final : public SelfRegister {
public:
    ClassRegister() {
        if (Object::getObjectSystem() != nullptr) X::registerClass();
    }
    ~ClassRegister() override {
        if (Object::getObjectSystem() != nullptr && X::__pClassObject != nullptr) X::__pClassObject = nullptr;
    }
    void doRegister() override { X::registerClass(); }
};

// The record of field class F (X::mFieldClass), named "N::mField".
template <class F>
class FieldRecord final : public ClassObject {
public:
    FieldRecord() {
        char name[256];
        kiv::Platform::sprintf(name, "%s::%sField", F::Holder::__pelorinNamespace, F::kMemberName);
        setClassName(name);
        setLibrary(F::Holder::__pelorinLibrary());
    }

    bool isConcrete() const override { return true; }
    Object* dynamicCast(Object* object) const override { return castTo(F::getClassObject(), object); }
    const Object* dynamicCast(const Object* object) const override {
        return castTo(F::getClassObject(), object);
    }
    Object* _create() const override { return make(); }
    Object* _create(const char*, int) const override { return make(); }
    void destroy(Object* object) const override {
        if (object == nullptr) return;
        object->preDestroy();
        _delete(object);
    }
    void cultivate(Object*) const override {}
    void uncultivate(Object*) const override {}
    void registerFields() override {}

    // F::getClassObject(): made on first use.
    static ClassObject* instance() {
        if (pClassObject == nullptr) {
            if (void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(FieldRecord))))
                pClassObject = ::new (block) FieldRecord();
        }
        return pClassObject;
    }

    // Forgotten when the registry destroys the record, so that a class
    // registered again gets new records instead of dead ones.
    ~FieldRecord() override {
        if (pClassObject == this) pClassObject = nullptr;
    }

private:
    inline static ClassObject* pClassObject = nullptr;

    Object* make() const {
        static_assert(alignof(F) <= 16, "objects are built in 16-byte aligned blocks");
        void* block = kiv::Platform::malloc(static_cast<uint32_t>(sizeof(F)));
        if (block == nullptr) return nullptr;
        return _finishCreate(::new (block) F());
    }
};

// The generated part of a value field X::mField over member M of type T.
template <class F, class X, class T, T X::*M>
class PrimitiveMember : public PrimitiveField<T> {
public:
    using Kind = PrimitiveFieldAbstract;
    static ClassObject* getClassObject() { return FieldRecord<F>::instance(); }

    void postCreate() override {
        PrimitiveFieldAbstract::postCreate();
        this->setFieldName(F::kMemberName);
        this->setTypeName(F::kTypeName);
    }
    int getFieldRequirement() const override { return F::kRequirement; }
    const T& get(const Object* holder) const override { return static_cast<const X*>(holder)->*M; }
    void set(Object* holder, const T& value) const override { static_cast<X*>(holder)->*M = value; }
    void cultivate(Object* holder) const override { static_cast<X*>(holder)->*M = F::initialValue(); }
    void uncultivate(Object*) const override {}
    void shallowCopy(Object* destination, const Object* source) const override {
        static_cast<X*>(destination)->*M = static_cast<const X*>(source)->*M;
    }
    void deepCopy(Object* destination, const Object* source) const override { shallowCopy(destination, source); }

protected:
    PrimitiveMember() = default;
};

// The generated part of a reference field X::mField over member M, a
// pointer to an object of class C, owning (Strong) or not.
template <class F, class X, class C, C* X::*M, bool Strong>
class ObjectMember : public ObjectFieldAbstract {
public:
    using Kind = ObjectFieldAbstract;
    static ClassObject* getClassObject() { return FieldRecord<F>::instance(); }

    void postCreate() override {
        ObjectFieldAbstract::postCreate();
        C::registerClass();
        setFieldName(F::kMemberName);
        setTypeName("ObjectId");
        setArgClass(C::__pClassObject);
    }
    int getFieldRequirement() const override { return F::kRequirement; }
    bool isStrongLink() const override { return Strong; }
    Object* get(const Object* holder) const override { return static_cast<const X*>(holder)->*M; }
    void set(Object* holder, Object* value) const override {
        C* object = typed(value);
        C*& slot = static_cast<X*>(holder)->*M;
        C* old = slot;
        if constexpr (Strong) {
            if (object != nullptr) object->link();
        }
        // Stored before the old object goes, which may end objects that
        // look at the holder.
        slot = object;
        if constexpr (Strong) {
            if (old != nullptr) old->unlink();
        }
    }
    Object** getFieldPointer(Object* holder) const override {
        return reinterpret_cast<Object**>(&(static_cast<X*>(holder)->*M));
    }
    void cultivate(Object* holder) const override { static_cast<X*>(holder)->*M = nullptr; }
    void uncultivate(Object* holder) const override {
        if constexpr (Strong) {
            C*& slot = static_cast<X*>(holder)->*M;
            C* old = slot;
            slot = nullptr;
            if (old != nullptr) old->unlink();
        }
    }
    void shallowCopy(Object* destination, const Object* source) const override {
        if (destination == source) return;
        set(destination, static_cast<const X*>(source)->*M);
    }
    void deepCopy(Object* destination, const Object* source) const override {
        if (destination == source) return;
        if constexpr (Strong) {
            uncultivate(destination);
            static_cast<X*>(destination)->*M =
                static_cast<C*>(ClassObject::clone(static_cast<const X*>(source)->*M, true));
        } else {
            static_cast<X*>(destination)->*M = static_cast<const X*>(source)->*M;
        }
    }

protected:
    ObjectMember() = default;

private:
    C* typed(Object* value) const { return value != nullptr && isTypeSafe(value) ? static_cast<C*>(value) : nullptr; }
};

// The generated part of a value-array field X::mField over member M, a
// Vector<T>.
template <class F, class X, class T, Vector<T> X::*M>
class ArrayMember : public ArrayField<T> {
public:
    using Kind = ArrayFieldAbstract;
    static ClassObject* getClassObject() { return FieldRecord<F>::instance(); }

    void postCreate() override {
        ArrayFieldAbstract::postCreate();
        this->setFieldName(F::kMemberName);
        this->setTypeName("pelorin::Vector");
        this->setArgTypeName(F::kArgTypeName);
    }
    int getFieldRequirement() const override { return F::kRequirement; }
    int getArraySize(const Object* holder) const override { return vector(holder).count; }
    void setArraySize(Object* holder, int count) const override { vector(holder).setArraySize(count); }
    const T& getByIndex(const Object* holder, int index) const override { return vector(holder).data[index]; }
    void setByIndex(Object* holder, int index, const T& value) const override {
        Vector<T>& v = vector(holder);
        if (index >= 0 && index < v.count) v.data[index] = value;
    }
    void cultivate(Object*) const override {}
    void uncultivate(Object*) const override {}
    void shallowCopy(Object* destination, const Object* source) const override {
        if (destination == source) return;
        Vector<T>& to = vector(destination);
        const Vector<T>& from = vector(source);
        to.setArraySize(from.count);
        for (int32_t i = 0; i < to.count && i < from.count; ++i) to.data[i] = from.data[i];
    }
    void deepCopy(Object* destination, const Object* source) const override { shallowCopy(destination, source); }

protected:
    ArrayMember() = default;

private:
    static Vector<T>& vector(Object* holder) { return static_cast<X*>(holder)->*M; }
    static const Vector<T>& vector(const Object* holder) { return static_cast<const X*>(holder)->*M; }
};

// The generated part of a reference-array field X::mField over member M, an
// ObjectVector<C, Owned>.
template <class F, class X, class C, bool Owned, ObjectVector<C, Owned> X::*M>
class ObjectArrayMember : public ObjectArrayFieldAbstract {
public:
    using Kind = ObjectArrayFieldAbstract;
    static ClassObject* getClassObject() { return FieldRecord<F>::instance(); }

    void postCreate() override {
        ObjectArrayFieldAbstract::postCreate();
        C::registerClass();
        setFieldName(F::kMemberName);
        setTypeName("pelorin::ObjectVector");
        setArgTypeName(F::kArgTypeName);
        setArgClass(C::__pClassObject);
    }
    int getFieldRequirement() const override { return F::kRequirement; }
    bool isStrongLink() const override { return Owned; }
    Object* getByIndex(Object* holder, int index) const override {
        Array& v = vector(holder);
        return index >= 0 && index < v.count ? v.data[index] : nullptr;
    }
    const Object* getByIndex(const Object* holder, int index) const override {
        const Array& v = vector(holder);
        return index >= 0 && index < v.count ? v.data[index] : nullptr;
    }
    void setByIndex(Object* holder, int index, Object* value) const override {
        Array& v = vector(holder);
        if (index < 0 || index >= v.count) return;
        v.setByIndex(index, value != nullptr && isTypeSafe(value) ? static_cast<C*>(value) : nullptr);
    }
    int getArraySize(const Object* holder) const override { return vector(holder).count; }
    void setArraySize(Object* holder, int count) const override { vector(holder).setArraySize(count); }
    Object** getFieldPointerByIndex(Object* holder, int index) const override {
        Array& v = vector(holder);
        return index >= 0 && index < v.count ? reinterpret_cast<Object**>(&v.data[index]) : nullptr;
    }
    void cultivate(Object*) const override {}
    void uncultivate(Object*) const override {}
    void shallowCopy(Object* destination, const Object* source) const override {
        if (destination == source) return;
        Array& to = vector(destination);
        const Array& from = vector(source);
        to.setArraySize(from.count);
        for (int32_t i = 0; i < to.count && i < from.count; ++i) to.setByIndex(i, from.data[i]);
    }
    void deepCopy(Object* destination, const Object* source) const override {
        if constexpr (Owned) {
            if (destination == source) return;
            Array& to = vector(destination);
            const Array& from = vector(source);
            to.setArraySize(from.count);
            for (int32_t i = 0; i < to.count && i < from.count; ++i) {
                C* copy = static_cast<C*>(ClassObject::clone(from.data[i], true));
                to.setByIndex(i, copy);
                if (copy != nullptr) copy->unlink();
            }
        } else {
            shallowCopy(destination, source);
        }
    }

protected:
    ObjectArrayMember() = default;

private:
    using Array = ObjectVector<C, Owned>;
    static Array& vector(Object* holder) { return static_cast<X*>(holder)->*M; }
    static const Array& vector(const Object* holder) { return static_cast<const X*>(holder)->*M; }
};

template <class V>
struct _VectorParts;
template <class T>
struct _VectorParts<Vector<T>> {
    using Element = T;
};

template <class V>
struct _ObjectVectorParts;
template <class C, bool Owned>
struct _ObjectVectorParts<ObjectVector<C, Owned>> {
    using Target = C;
    static constexpr bool owned = Owned;
};

}  // namespace pelorin

// The common tail of every field class X::m##Field.
#define PELORIN_PP_FIELD_TAIL(X, m, requirement)                                       \
public:                                                                                \
    using Holder = X;                                                                  \
    static constexpr const char* kMemberName = #m;                                     \
    static constexpr int kRequirement = (requirement);                                 \
    static_assert(kRequirement == 0 || kRequirement == 1, "requirement is 0 or 1");   \
                                                                                       \
private:                                                                               \
    friend class ::pelorin::FieldRecord<X::m##Field>;                                  \
    m##Field() = default;

// Value field of member m: its type name (checked against the member type's
// PrimitiveTraits), requirement (0 optional, 1 required) and, optionally, the
// initial value (the arguments of the type's brace initialiser; zero or empty
// when left out).
#define PELORIN_VALUE_FIELD(X, m, typeName, requirement, ...)                                         \
    class X::m##Field final : public ::pelorin::PrimitiveMember<X::m##Field, X, decltype(X::m), &X::m> { \
    public:                                                                                           \
        static constexpr const char* kTypeName = typeName;                                            \
        static_assert(::pelorin::acceptsTypeName<decltype(X::m)>(typeName),                           \
                      "the type name does not belong to the member's type");                          \
        static decltype(X::m) initialValue() { return decltype(X::m){__VA_ARGS__}; }                 \
        PELORIN_PP_FIELD_TAIL(X, m, requirement)                                                      \
    }

// Reference field of member m, a pointer to an object of a reflected class:
// pelorin::STRONG (the holder owns a reference) or pelorin::WEAK.
#define PELORIN_OBJECT_FIELD(X, m, link, requirement)                                          \
    class X::m##Field final                                                                    \
        : public ::pelorin::ObjectMember<X::m##Field, X, std::remove_pointer_t<decltype(X::m)>, \
                                         &X::m, static_cast<bool>(link)> {                     \
        static_assert(std::is_pointer_v<decltype(X::m)>, "a reference field's member is a pointer"); \
        PELORIN_PP_FIELD_TAIL(X, m, requirement)                                               \
    }

// Value-array field of member m, a pelorin::Vector<T>, with the element
// type's name.
#define PELORIN_ARRAY_FIELD(X, m, elementTypeName, requirement)                                      \
    class X::m##Field final                                                                          \
        : public ::pelorin::ArrayMember<X::m##Field, X,                                              \
                                        typename ::pelorin::_VectorParts<decltype(X::m)>::Element, &X::m> { \
    public:                                                                                          \
        static constexpr const char* kArgTypeName = elementTypeName;                                 \
        static_assert(::pelorin::acceptsTypeName<                                                    \
                          typename ::pelorin::_VectorParts<decltype(X::m)>::Element>(elementTypeName), \
                      "the element type name does not belong to the element type");                  \
        PELORIN_PP_FIELD_TAIL(X, m, requirement)                                                     \
    }

// Reference-array field of member m, a pelorin::ObjectVector<C, owned>
// (owned: a strong link), with the target's type name as files give it.
#define PELORIN_OBJECT_ARRAY_FIELD(X, m, targetTypeName, requirement)                              \
    class X::m##Field final                                                                        \
        : public ::pelorin::ObjectArrayMember<                                                     \
              X::m##Field, X, typename ::pelorin::_ObjectVectorParts<decltype(X::m)>::Target,       \
              ::pelorin::_ObjectVectorParts<decltype(X::m)>::owned, &X::m> {                       \
    public:                                                                                        \
        static constexpr const char* kArgTypeName = targetTypeName;                                \
        PELORIN_PP_FIELD_TAIL(X, m, requirement)                                                   \
    }

// Defines class X declared with PELORIN_CLASS: its record pointer, library
// (a pelorin::Library class), constructor and destructor, registerClass, the
// names N::XClass and N::XRegister and the registration node
// N::__gXRegister. kind is pelorin::CONCRETE or pelorin::ABSTRACT (no
// objects). Used once, after X's field descriptions, in X's namespace.
#define PELORIN_DEFINE_CLASS(X, L, kind)                                                   \
    ::pelorin::ClassObject* X::__pClassObject = nullptr;                                   \
    ::pelorin::LibraryBase* X::__pelorinLibrary() { return L::getLibrary(); }             \
    void X::registerClass() { ::pelorin::ClassRecord<X, (kind)>::registerClass(); }        \
    X::X() { ::pelorin::ClassObject::cultivateLevel(__pClassObject, this); }               \
    X::~X() { ::pelorin::ClassObject::uncultivateLevel(__pClassObject, this); }            \
    using X##Class = ::pelorin::ClassRecord<X, (kind)>;                                    \
    using X##Register = ::pelorin::ClassRegister<X>;                                       \
    static X##Register __g##X##Register
