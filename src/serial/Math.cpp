#include "src/serial/Math.h"

namespace _sSerial {

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct2d& v) {
    return op << v.x << v.y;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct2d& v) {
    return op >> v.x >> v.y;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct3d& v) {
    return op << v.x << v.y << v.z;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct3d& v) {
    return op >> v.x >> v.y >> v.z;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct4d& v) {
    return op << v.x << v.y << v.z << v.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct4d& v) {
    return op >> v.x >> v.y >> v.z >> v.w;
}

}  // namespace _sSerial
