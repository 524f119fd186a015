// Checks a library's reflected classes against a table: each class record's
// name, library, parent and whether it is concrete, then its fields in
// stored order with their type names, kinds, storage sizes, requirements,
// link strengths and targets.
#pragma once

#include <vector>

#include "runtime/object/ChunkProcessor.h"

namespace pelorin {
class LibraryBase;
}

namespace testsupport::schema {

using Kind = pelorin::ChunkProcessor::FieldKind;

inline constexpr Kind P = pelorin::ChunkProcessor::FIELD_PRIMITIVE;
inline constexpr Kind R = pelorin::ChunkProcessor::FIELD_OBJECT;
inline constexpr Kind PA = pelorin::ChunkProcessor::FIELD_ARRAY;
inline constexpr Kind RA = pelorin::ChunkProcessor::FIELD_OBJECT_ARRAY;

struct Field {
    const char* name;
    const char* type;
    Kind kind;
    int size;
    // References: the target class. Reference arrays: the target class, or
    // the element's registered name, '=', then its class. Value arrays: the
    // element's type name.
    const char* target = nullptr;
    int required = 1;
    // References and reference arrays: whether the link holds its target.
    bool strong = true;
};

struct Class {
    const char* name;
    const char* parent;
    bool concrete;
    std::vector<Field> fields;
};

// Every class of the table is registered in the library as the table has
// it. A field's own class record is named after the member, whatever class
// holds it: fieldPrefix (the namespace, "vrl::"), the member's name, "Field".
void expectClasses(const std::vector<Class>& table, const pelorin::LibraryBase* library, const char* fieldPrefix);

}  // namespace testsupport::schema
