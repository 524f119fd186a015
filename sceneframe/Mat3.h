// KScene::Vec3 and KScene::Mat3: a 16-byte vector of which x, y, z are
// used, and a matrix of four such rows. solve reads the first three rows as
// a 3x3 matrix; the fourth is there so that arrays of Mat3 can carry a
// translation per record (the cloth keeps its blend matrices that way).
#pragma once

namespace KScene {

struct alignas(16) Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct alignas(16) Mat3 {
    Vec3 row[4];

    float& at(int r, int c) { return (&row[r].x)[c]; }
    float at(int r, int c) const { return (&row[r].x)[c]; }

    // x such that M x = b, by Cramer's rule. A singular matrix divides by 0:
    // callers hand it regular ones.
    void solve(Vec3& x, const Vec3& b) const;
};

static_assert(sizeof(Vec3) == 16);
static_assert(sizeof(Mat3) == 64);

}  // namespace KScene
