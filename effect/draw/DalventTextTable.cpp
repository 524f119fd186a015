/*
 * Streams text variants and the table's records, and keeps the table's vectors and its per-trunk
 * bindings. A string read from a stream lands in a new character array; inside a DefaultData that
 * array belongs to the record, which duplicates it on copy and frees it in release. The bindings
 * live in two maps with the same keys, one for the array pointer and one for its count. They are
 * made by postDeserialize or by the first setUserData, whichever comes first, and preDestroy
 * deletes them.
 */
#include "effect/draw/DalventTextTable.h"

#include <cstring>
#include <new>

#include "runtime/object/Reflection.h"

namespace _sFontDef {

// The last row shares the value 0 with kTYPE_SIGNED_INTEGER, so only its null name marks the end.
const pelorin::EnumTag __enumVariantTypeID[6] = {
    {kTYPE_SIGNED_INTEGER, "kTYPE_SIGNED_INTEGER"},
    {kTYPE_UNSIGNED_INTEGER, "kTYPE_UNSIGNED_INTEGER"},
    {kTYPE_FLOAT, "kTYPE_FLOAT"},
    {kTYPE_STRING, "kTYPE_STRING"},
    {kTYPE_MAX, "kTYPE_MAX"},
    {0, nullptr},
};

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const VariantTypeID& t) {
    return op.writeEnum(__enumVariantTypeID, static_cast<int>(t));
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, VariantTypeID& t) {
    // The enumeration is read through a plain int; one that readEnum leaves untouched becomes
    // kTYPE_SIGNED_INTEGER.
    int value = 0;
    op.readEnum(__enumVariantTypeID, value);
    t = static_cast<VariantTypeID>(value);
    return op;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const Variant& v) {
    switch (v.type) {
    case kTYPE_SIGNED_INTEGER:
    case kTYPE_UNSIGNED_INTEGER:
        // Unsigned values go out through the signed member: 4294967295 is written as -1 and has
        // the same bits again once read back.
        return op << v.type << v.value.s;
    case kTYPE_FLOAT:
        return op << v.type << v.value.f;
    case kTYPE_STRING:
        return op << v.type << pelorin::String(v.value.str);
    default:
        return op;
    }
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, Variant& v) {
    // The type has to come first, because it picks the form of the value that follows. A string
    // pointer already in v is overwritten without being freed, so an owner releases it before
    // reading, as the DefaultData reader does.
    op >> v.type;
    switch (v.type) {
    case kTYPE_SIGNED_INTEGER:
    case kTYPE_UNSIGNED_INTEGER:
        op >> v.value.s;
        break;
    case kTYPE_FLOAT:
        op >> v.value.f;
        break;
    case kTYPE_STRING: {
        pelorin::String text;
        op >> text;
        // A stored length of 0 is the empty text.
        const uint32_t size = text.getSize() == 0 ? 1 : text.getSize();
        // The size counts the terminator: for size 4, three characters are copied and index 3 gets
        // the null. An empty text gives size 1, copies nothing and holds just the null.
        char* characters = new char[size];
        std::memcpy(characters, text.getText(), size - 1);
        characters[size - 1] = '\0';
        v.value.str = characters;
        break;
    }
    default:
        break;
    }
    return op;
}

}  // namespace _sFontDef

namespace dalvent_text_table_pelorin {

using _sFontDef::Variant;

const char* Libdalvent_text_table_pelorin::getLibraryName() const { return "dalvent_text_table_pelorin"; }
int Libdalvent_text_table_pelorin::getVersion() const { return 1000; }
bool Libdalvent_text_table_pelorin::testVersion(int version) const { return version == 1000; }
PELORIN_DEFINE_LIBRARY(Libdalvent_text_table_pelorin);

// ---- records -------------------------------------------------------------------------------------

namespace {

// The array comes from new[] to match the delete[] in release; a null text stays null.
const char* duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

// The initializer copies the other record's pointer, and the body replaces it with a duplicate.
// Without that, both destructors would delete the same array.
DefaultData::DefaultData(const DefaultData& other) : id(other.id), variant(other.variant) {
    if (variant.type == _sFontDef::kTYPE_STRING) variant.value.str = duplicate(other.variant.value.str);
}

DefaultData& DefaultData::operator=(const DefaultData& other) {
    // Assigning a record to itself must stop here, since release would free the characters before
    // they could be duplicated.
    if (this == &other) return *this;
    release();
    id = other.id;
    variant = other.variant;
    if (variant.type == _sFontDef::kTYPE_STRING) variant.value.str = duplicate(other.variant.value.str);
    return *this;
}

void DefaultData::release() {
    if (variant.type == _sFontDef::kTYPE_STRING) delete[] variant.value.str;
    // Resetting the type makes a second release harmless, as when preDestroy runs before the
    // destructor.
    variant.type = _sFontDef::kTYPE_SIGNED_INTEGER;
    variant.value.s = 0;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const DalventText& t) {
    return op << t.id << t.text;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, DalventText& t) { return op >> t.id >> t.text; }

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const DefaultData& d) {
    return op << d.id << d.variant;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, DefaultData& d) {
    // The record starts from type and value cleared.
    d.release();
    return op >> d.id >> d.variant;
}

// ---- the table -----------------------------------------------------------------------------------

bool DalventTextTable::_bDeserialize = false;
// Each name's position equals its VariantTypeID value, so the order must follow that enumeration;
// the null ends the search in getDefaultDataType.
const char* const DalventTextTable::kDEFAULT_DATA_TYPE[5] = {"int", "uint", "float", "string", nullptr};

void DalventTextTable::getDalventText(uint32_t index, DalventText* out) const { *out = _vecText.data[index]; }

void DalventTextTable::setDalventText(uint32_t index, const DalventText& in) { _vecText.data[index] = in; }

// The assignment duplicates a string value, so the caller's record stays valid when the table's
// entry changes later.
void DalventTextTable::getDefaultData(uint32_t index, DefaultData* out) const { *out = _vecDefaultData.data[index]; }

void DalventTextTable::setDefaultData(uint32_t index, const DefaultData& in) { _vecDefaultData.data[index] = in; }

namespace {

// Vector resizes discard; the kept entries go through a copy.
template <class T>
void resizeKeeping(pelorin::Vector<T>& vector, uint32_t count) {
    // Going from 5 entries to 3 keeps 3, and going from 3 to 5 also keeps 3.
    const int32_t keep = vector.count < static_cast<int32_t>(count) ? vector.count : static_cast<int32_t>(count);
    pelorin::Vector<T> kept;
    kept.setArraySize(keep);
    for (int32_t i = 0; i < kept.count; ++i) kept.data[i] = vector.data[i];
    vector.setArraySize(static_cast<int32_t>(count));
    // Bounded by the counts both vectors report after resizing, not by the requested one.
    for (int32_t i = 0; i < kept.count && i < vector.count; ++i) vector.data[i] = kept.data[i];
}

}  // namespace

void DalventTextTable::setVectorSize(uint32_t count) { resizeKeeping(_vecText, count); }

void DalventTextTable::setDefaultDataVectorSize(uint32_t count) { resizeKeeping(_vecDefaultData, count); }

uint32_t DalventTextTable::getDefaultDataType(const char* name) {
    if (name == nullptr) return _sFontDef::kTYPE_MAX;
    // The match is exact, including case: "float" returns 2, while "Float" runs to the null and
    // returns 4.
    for (uint32_t i = 0; kDEFAULT_DATA_TYPE[i] != nullptr; ++i)
        if (std::strcmp(kDEFAULT_DATA_TYPE[i], name) == 0) return i;
    return _sFontDef::kTYPE_MAX;
}

// Only the pointer is stored, so the array must outlive the binding. If either map cannot be
// allocated, neither receives an entry.
void DalventTextTable::setUserData(const _vkkTrunkStatus* trunk, const Variant* variants, uint32_t count) {
    if (_mapUserData == nullptr) _mapUserData = new (std::nothrow) UserDataMap();
    if (_mapUserDataCount == nullptr) _mapUserDataCount = new (std::nothrow) UserDataCountMap();
    if (_mapUserData == nullptr || _mapUserDataCount == nullptr) return;
    (*_mapUserData)[trunk] = variants;
    (*_mapUserDataCount)[trunk] = count;
}

void DalventTextTable::removeUserData(const _vkkTrunkStatus* trunk) {
    if (_mapUserData != nullptr) _mapUserData->erase(trunk);
    if (_mapUserDataCount != nullptr) _mapUserDataCount->erase(trunk);
}

bool DalventTextTable::postDeserialize(int) {
    _bDeserialize = true;
    // Maps that setUserData has already made are kept, along with their bindings.
    if (_mapUserData == nullptr) _mapUserData = new (std::nothrow) UserDataMap();
    if (_mapUserDataCount == nullptr) _mapUserDataCount = new (std::nothrow) UserDataCountMap();
    return true;
}

void DalventTextTable::preDestroy() {
    // Only the maps that exist; the bound arrays are the caller's.
    delete _mapUserData;
    // The null pointer lets a later removeUserData skip the deleted map.
    _mapUserData = nullptr;
    delete _mapUserDataCount;
    _mapUserDataCount = nullptr;
    for (int32_t i = 0; i < _vecDefaultData.count; ++i) _vecDefaultData.data[i].release();
}

PELORIN_ARRAY_FIELD(DalventTextTable, _vecText, "DalventText", 1);
PELORIN_ARRAY_FIELD(DalventTextTable, _vecDefaultData, "DefaultData", 1);
PELORIN_VALUE_FIELD(DalventTextTable, _strName, "pelorin::String", 1);
PELORIN_DEFINE_CLASS(DalventTextTable, Libdalvent_text_table_pelorin, pelorin::CONCRETE);

}  // namespace dalvent_text_table_pelorin

// These explicit instantiations emit the ArrayField members for both record types in this
// translation unit.
template class pelorin::ArrayField<dalvent_text_table_pelorin::DalventText>;
template class pelorin::ArrayField<dalvent_text_table_pelorin::DefaultData>;
