// The text table: an object-system class an effect resource block carries,
// holding the texts its text modules print, the default values of their
// variable escapes and the table's name; beside them, per playing trunk, an
// array of text variants the game binds (setUserData). Also the stream form
// of the text variant (_sFontDef::Variant) and its enumeration tag.
#pragma once

#include <cstdint>
#include <map>

#include "src/scene/FontDef.h"
#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/EnumTag.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"

struct _vkkTrunkStatus;

namespace _sFontDef {

// The five names with their values, then a null end.
extern const pelorin::EnumTag __enumVariantTypeID[6];

// The type through the enumeration writer, then the value by type: both
// integers signed 32-bit, a float, a string. Any other type writes nothing.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const Variant& v);
// A string value comes back in a new character array that the reader owns.
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, Variant& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const VariantTypeID& t);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, VariantTypeID& t);

}  // namespace _sFontDef

namespace dalvent_text_table_pelorin {

class Libdalvent_text_table_pelorin : public pelorin::Library<Libdalvent_text_table_pelorin> {
public:
    const char* getLibraryName() const override;
    int getVersion() const override;
    // 1000 only.
    bool testVersion(int version) const override;
};

struct DalventText {
    uint32_t id = 0;
    pelorin::String text;
};

// A default value. A string value's characters belong to the record: copies
// duplicate them, so no two records share an array.
struct DefaultData {
    uint32_t id = 0;
    _sFontDef::Variant variant;

    DefaultData() = default;
    DefaultData(const DefaultData& other);
    DefaultData& operator=(const DefaultData& other);
    ~DefaultData() { release(); }
    // Frees a string value's characters; the value becomes integer 0.
    void release();
};

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const DalventText& t);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, DalventText& t);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const DefaultData& d);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, DefaultData& d);

class DalventTextTable : public pelorin::Object {
    PELORIN_CLASS(dalvent_text_table_pelorin, DalventTextTable, pelorin::Object, _vecText, _vecDefaultData, _strName)

public:
    using UserDataMap = std::map<const _vkkTrunkStatus*, const _sFontDef::Variant*>;
    using UserDataCountMap = std::map<const _vkkTrunkStatus*, uint32_t>;

    // The caller keeps index below the count.
    void getDalventText(uint32_t index, DalventText* out) const;
    void setDalventText(uint32_t index, const DalventText& in);
    void getDefaultData(uint32_t index, DefaultData* out) const;
    void setDefaultData(uint32_t index, const DefaultData& in);
    // Resizes, keeping the first entries.
    void setVectorSize(uint32_t count);
    void setDefaultDataVectorSize(uint32_t count);
    // "int" 0, "uint" 1, "float" 2, "string" 3, anything else 4.
    static uint32_t getDefaultDataType(const char* name);

    // Binds a variant array (the caller's) to a trunk's status record; a
    // later binding of the same trunk replaces it.
    void setUserData(const _vkkTrunkStatus* trunk, const _sFontDef::Variant* variants, uint32_t count);
    // Drops a trunk's binding; the trunk calls it when it ends.
    void removeUserData(const _vkkTrunkStatus* trunk);

    bool postDeserialize(int version) override;
    void preDestroy() override;

    pelorin::Vector<DalventText> _vecText;
    pelorin::Vector<DefaultData> _vecDefaultData;
    pelorin::String _strName;
    UserDataMap* _mapUserData = nullptr;
    UserDataCountMap* _mapUserDataCount = nullptr;

    static bool _bDeserialize;
    static const char* const kDEFAULT_DATA_TYPE[5];
};

}  // namespace dalvent_text_table_pelorin

template <>
struct pelorin::ArrayElementTraits<dalvent_text_table_pelorin::DalventText> {
    // The id and a 16-bit length.
    static constexpr int minStreamSize = 4 + 2;
};
template <>
struct pelorin::ArrayElementTraits<dalvent_text_table_pelorin::DefaultData> {
    // The id; a value of no known type writes nothing.
    static constexpr int minStreamSize = 4;
};

using dalvent_text_table_pelorin::DalventTextTable;
