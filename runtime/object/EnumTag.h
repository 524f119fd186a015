// pelorin::EnumTag: one entry of an enumeration's name table, as an
// enumeration's stream operators hand the table to
// PrimitiveOperator::writeEnum and readEnum. A table ends with an entry whose
// name is null. The binary encodings store the value alone.
#pragma once

namespace pelorin {

class EnumTag {
public:
    int value;
    const char* name;
};

}  // namespace pelorin
