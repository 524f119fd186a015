/*
 * Solves a 3x3 linear system through the matrix's cofactors. The result is written while b is
 * still being read, so x and b must be different objects.
 */
#include "sceneframe/Mat3.h"

namespace KScene {

void Mat3::solve(Vec3& x, const Vec3& b) const {
    const float m00 = at(0, 0), m01 = at(0, 1), m02 = at(0, 2);
    const float m10 = at(1, 0), m11 = at(1, 1), m12 = at(1, 2);
    const float m20 = at(2, 0), m21 = at(2, 1), m22 = at(2, 2);
    // Cofactors C[r][c].
    const float c00 = m11 * m22 - m12 * m21, c01 = m12 * m20 - m10 * m22, c02 = m10 * m21 - m11 * m20;
    const float c10 = m02 * m21 - m01 * m22, c11 = m00 * m22 - m02 * m20, c12 = m01 * m20 - m00 * m21;
    const float c20 = m01 * m12 - m02 * m11, c21 = m02 * m10 - m00 * m12, c22 = m00 * m11 - m01 * m10;
    const float det = m00 * c00 + m01 * c01 + m02 * c02;
    // With a diagonal of 2, 4, 5 and b = (2, 4, 10), det is 40 and x is (1, 1, 2).
    x.x = (c00 * b.x + c10 * b.y + c20 * b.z) / det;
    x.y = (c01 * b.x + c11 * b.y + c21 * b.z) / det;
    x.z = (c02 * b.x + c12 * b.y + c22 * b.z) / det;
}

}  // namespace KScene
