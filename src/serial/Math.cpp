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

namespace _sSerial {

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sColor8& c) {
    return op << c.getR() << c.getG() << c.getB() << c.getA();
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sColor8& c) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    op >> r >> g >> b >> a;
    c.set(r, g, b, a);
    return op;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector2d& v) {
    return op << v.x << v.y;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector2d& v) { return op >> v.x >> v.y; }

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector3d& v) {
    return op << v.x << v.y << v.z;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector3d& v) {
    return op >> v.x >> v.y >> v.z;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector4d& v) {
    return op << v.x << v.y << v.z << v.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector4d& v) {
    return op >> v.x >> v.y >> v.z >> v.w;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sQuaternion& q) {
    return op << q.x << q.y << q.z << q.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sQuaternion& q) {
    return op >> q.x >> q.y >> q.z >> q.w;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sMatrix34& m) {
    for (const auto& row : m.m)
        for (float f : row) op << f;
    return op;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sMatrix34& m) {
    for (auto& row : m.m)
        for (float& f : row) op >> f;
    return op;
}

}  // namespace _sSerial

template class pelorin::PrimitiveField<_sSerial::_sColor8>;
template class pelorin::PrimitiveField<_sSerial::_sVector2d>;
template class pelorin::PrimitiveField<_sSerial::_sVector3d>;
template class pelorin::PrimitiveField<_sSerial::_sVector4d>;
template class pelorin::PrimitiveField<_sSerial::_sQuaternion>;
template class pelorin::PrimitiveField<_sSerial::_sMatrix34>;
