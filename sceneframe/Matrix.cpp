/*
 * Implements single-precision matrix arithmetic on three storage schemes: plain floats, dense
 * grids of 3 x 3 blocks, and a symmetric block matrix that keeps one block per coupled pair. The
 * products are the base the solvers stand on: the block conjugate-gradient solvers hand their own
 * mulVec and a diagonal preconditioner to one shared loop, while the float version carries its own
 * copy of that loop. Block storage comes zeroed and aligned from the platform allocator and goes
 * back to it. The sparse matrix fixes its structure first, from a pair list or from another
 * matrix; block values are filled afterwards through pointers into one contiguous array. Iterative
 * solvers refine the caller's x in place and return -1 when the limit runs out.
 */
#include "sceneframe/Matrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/Platform.h"
#include "src/scene/Debug.h"

namespace KScene {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

// Appends one "%f\t" group to a debug line.
void appendValue(std::string& line, float v) {
    // The longest finite float prints 39 digits; with sign, point, six decimals and tab that is 48
    // characters, so 64 hold it with the terminator.
    char text[64];
    kiv::Platform::snprintf(text, sizeof text, "%f\t", static_cast<double>(v));
    line += text;
}

void putLine(const std::string& line) { _sDebug::putConsole("%s\n", line.c_str()); }

// Gives null for n <= 0, so an empty vector owns no memory. The carried-along w is zeroed too; the
// arithmetic here neither reads nor writes it.
Vec3Entry* allocV3(int n) {
    if (n <= 0) return nullptr;
    auto* p = static_cast<Vec3Entry*>(kiv::Platform::memalign(16, 16u * static_cast<uint32_t>(n)));
    std::memset(static_cast<void*>(p), 0, 16u * static_cast<size_t>(n));
    return p;
}

// Same contract as allocV3 at 64 bytes a block. Blocks start out zeroed, padding included, which
// the sparse solver's inverse blocks and fresh sparse matrices inherit.
Block33* allocBlocks(int n) {
    if (n <= 0) return nullptr;
    auto* p = static_cast<Block33*>(kiv::Platform::memalign(64, 64u * static_cast<uint32_t>(n)));
    std::memset(static_cast<void*>(p), 0, 64u * static_cast<size_t>(n));
    return p;
}

// Indices of the elements that count in a column-major block with a stride of four. Loops over
// this table skip the padding, so stray values there cannot reach a sum, a tolerance or a
// special-value count.
constexpr int kNine[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

float dot3(const Vec3Entry& a, const Vec3Entry& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Preconditioned conjugate gradient on vectors of 3-vectors. apply(q, p)
// computes q = A p; precond(z, r) computes z = M^-1 r entry by entry.
template <class Apply, class Precond>
int solveCGV3(VecV3& x, const VecV3& b, int limit, float sumA, int n, Apply apply, Precond precond) {
    // The tolerance grows with the size of both A and b. If the absolute values add up to 1000,
    // tol is about 1.19e-4 and tol2 about 1.42e-8; comparing squares spares a square root per
    // pass.
    float sumB = 0.0f;
    for (int i = 0; i < n; ++i) sumB += std::fabs(b[i].x) + std::fabs(b[i].y) + std::fabs(b[i].z);
    const float tol = (sumA + sumB) * kEpsilon;
    const float tol2 = tol * tol;

    VecV3 r(n), z(n), p(n), q(n);
    // r briefly holds A x, then becomes the residual b - A x, so a good start value in x saves
    // iterations.
    apply(r, x);
    for (int i = 0; i < n; ++i) {
        r[i].x = b[i].x - r[i].x;
        r[i].y = b[i].y - r[i].y;
        r[i].z = b[i].z - r[i].z;
    }
    float rhoPrev = 0.0f;
    float rr = 0.0f;
    int k = 0;
    for (; k < limit; ++k) {
        // rho weighs the residual by the preconditioner and steers the step; rr is the plain
        // squared residual and alone decides convergence.
        float rho = 0.0f;
        rr = 0.0f;
        for (int i = 0; i < n; ++i) {
            precond(i, z[i], r[i]);
            rho += dot3(r[i], z[i]);
            rr += dot3(r[i], r[i]);
        }
        // Tested before the divisions below, so a zero residual returns without computing 0 / 0.
        // The result counts completed updates: 0 means the start value was good enough. A NaN
        // residual fails the comparison and runs on to the limit.
        if (tol2 >= rr) {
            _sDebug::putConsole("%d E:%e ME:%e", k, static_cast<double>(rr), static_cast<double>(tol2));
            return k;
        }
        if (k == 0) {
            for (int i = 0; i < n; ++i) p[i] = z[i];
        } else {
            // For a symmetric A this beta makes the new direction conjugate to the previous one,
            // so the progress already made is not undone.
            const float beta = rho / rhoPrev;
            for (int i = 0; i < n; ++i) {
                p[i].x = z[i].x + beta * p[i].x;
                p[i].y = z[i].y + beta * p[i].y;
                p[i].z = z[i].z + beta * p[i].z;
            }
        }
        apply(q, p);
        float pq = 0.0f;
        for (int i = 0; i < n; ++i) pq += dot3(p[i], q[i]);
        // Step length to the minimum along p. It relies on A being positive definite, which keeps
        // pq above zero for a nonzero p.
        const float alpha = rho / pq;
        for (int i = 0; i < n; ++i) {
            x[i].x += alpha * p[i].x;
            x[i].y += alpha * p[i].y;
            x[i].z += alpha * p[i].z;
            // The residual is updated from q instead of recomputed from x, which saves a second
            // matrix product per pass; rounding can make it drift slightly from the true b - A x.
            r[i].x -= alpha * q[i].x;
            r[i].y -= alpha * q[i].y;
            r[i].z -= alpha * q[i].z;
        }
        rhoPrev = rho;
    }
    // The last update's residual is not tested: with limit 5, five updates may run and -1 still
    // comes back. x keeps the latest iterate, and the printed E is the residual from before that
    // update.
    _sDebug::putConsole("FAIL. %d E:%e ME:%e", k, static_cast<double>(rr), static_cast<double>(tol2));
    return -1;
}

// Clears the vector's whole length, not just the rows a matrix covers.
void clearV3(VecV3& y) {
    for (int i = 0; i < y.size; ++i) y[i].x = y[i].y = y[i].z = 0.0f;
}

}  // namespace

// ---- dense ----------------------------------------------------------------

VecN::VecN(int n) : size(n > 0 ? n : 0), data(new float[n > 0 ? n : 0]()), owner(true) {}

// Views and moved-from vectors have owner false, so their array is left alone.
VecN::~VecN() {
    if (owner) delete[] data;
}

// The array is allocated in the body because data is declared before rows and cols and would be
// initialised before them. Negative sizes become 0.
MatN::MatN(int r, int c) : rows(r > 0 ? r : 0), cols(c > 0 ? c : 0) { data = new float[rows * cols](); }

MatN::MatN(const MatN& other) : MatN(other.rows, other.cols) {
    std::copy(other.data, other.data + rows * cols, data);
}

MatN::~MatN() { delete[] data; }

void MatN::unit() {
    const int total = rows * cols;
    std::fill(data, data + total, 0.0f);
    for (int k = 0; k < total; k += cols + 1) data[k] = 1.0f;
}

// y must not share storage with x: y[i] is written while later rows still have to read x.
void MatN::mulVec(VecN& y, const VecN& x) const {
    for (int i = 0; i < rows; ++i) {
        float s = 0.0f;
        for (int j = 0; j < cols; ++j) s += at(i, j) * x[j];
        y[i] = s;
    }
}

void MatN::maddVec(VecN& y, const VecN& x) const {
    for (int i = 0; i < rows; ++i) {
        float s = 0.0f;
        for (int j = 0; j < cols; ++j) s += at(i, j) * x[j];
        y[i] += s;
    }
}

// Subtracts term by term instead of forming a row sum first, so its rounding can differ slightly
// from maddVec's.
void MatN::msubVec(VecN& y, const VecN& x) const {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) y[i] -= at(i, j) * x[j];
}

void MatN::print() const {
    for (int i = 0; i < rows; ++i) {
        std::string line;
        for (int j = 0; j < cols; ++j) appendValue(line, at(i, j));
        putLine(line);
    }
}

// Lets a caller fill only the elements with j >= i. Needed before the solvers and eigen, which
// read both triangles.
void SqMatN::copyUpperToLower() {
    for (int i = 0; i < rows; ++i)
        for (int j = i + 1; j < cols; ++j) at(j, i) = at(i, j);
}

// Measures how well a pair from eigen fits. The result scales with the length of v, so compare
// values only for vectors of similar length.
float SqMatN::checkEigen(float lambda, const VecN& v) const {
    float sq = 0.0f;
    for (int i = 0; i < rows; ++i) {
        float r = 0.0f;
        for (int j = 0; j < cols; ++j) r += (at(i, j) - (i == j ? lambda : 0.0f)) * v[j];
        sq += r * r;
    }
    return std::sqrt(sq);
}

// Works on a copy, rotating away the largest off-diagonal element each pass while v collects the
// rotations. The matrix must be symmetric; values needs n floats and vectors n entries of at least
// n floats. For rows (2, 1) and (1, 2) one rotation with s = c = 0.7071 gives the values 1 and 3.
bool SqMatN::eigen(float* values, VecN* vectors, int limit) const {
    const int n = rows;
    SqMatN a(*this);
    SqMatN v(n);
    v.unit();
    bool converged = false;
    for (int t = 0; t < limit && n > 1; ++t) {
        int p = 0;
        int q = 1;
        float max = std::fabs(a.at(0, 1));
        float d = 0.0f;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (i == j) {
                    d += std::fabs(a.at(i, i));
                } else if (std::fabs(a.at(i, j)) > max) {
                    max = std::fabs(a.at(i, j));
                    p = i;
                    q = j;
                }
            }
        }
        // The <= lets an all-zero matrix stop here, before norm2 = 0 would be divided by. The test
        // precedes the rotation, so a 2 x 2 matrix that needs one rotation reports convergence
        // only with limit 2 or more.
        if (max <= d * kEpsilon) {
            converged = true;
            break;
        }
        const float app = a.at(p, p);
        const float aqq = a.at(q, q);
        const float apq = a.at(p, q);
        const float alpha = (app - aqq) * 0.5f;
        const float beta = -apq;
        const float norm2 = alpha * alpha + beta * beta;
        // gamma is the absolute cosine of twice the rotation angle. Taking it as non-negative
        // selects the smaller angle, at most 45 degrees, which keeps s at or below about 0.7071.
        const float gamma = std::fabs(alpha) / std::sqrt(norm2);
        // 1 - gamma as (1 - gamma^2) / (1 + gamma): the plain difference
        // loses the small angles of the last rotations to cancellation.
        float s = std::sqrt(beta * beta / norm2 / (1.0f + gamma) * 0.5f);
        // The magnitude above has lost the direction; the sign of alpha * beta restores it. With
        // the wrong sign the rotation would not cancel a(p, q).
        if (alpha * beta < 0.0f) s = -s;
        const float c = std::sqrt(1.0f - s * s);
        // Only rows p and q change; symmetry then supplies the matching columns. The four elements
        // where these rows and columns cross come out wrong here and are replaced below.
        for (int k = 0; k < n; ++k) {
            const float pk = a.at(p, k);
            const float qk = a.at(q, k);
            a.at(p, k) = pk * c - qk * s;
            a.at(q, k) = pk * s + qk * c;
        }
        for (int k = 0; k < n; ++k) {
            a.at(k, p) = a.at(p, k);
            a.at(k, q) = a.at(q, k);
        }
        // Computed from the saved app, aqq and apq because the loops have overwritten the
        // originals. The off-diagonal pair is set to exact zero so rounding residue is not picked
        // as a maximum again.
        a.at(p, p) = app * c * c + aqq * s * s - 2.0f * apq * s * c;
        a.at(q, q) = app * s * s + aqq * c * c + 2.0f * apq * s * c;
        a.at(p, q) = 0.0f;
        a.at(q, p) = 0.0f;
        // The same rotation applied to columns of v keeps column i paired with diagonal element i
        // of a.
        for (int k = 0; k < n; ++k) {
            const float kp = v.at(k, p);
            const float kq = v.at(k, q);
            v.at(k, p) = kp * c - kq * s;
            v.at(k, q) = kp * s + kq * c;
        }
    }
    // A 1 x 1 matrix is diagonal from the start.
    if (n <= 1 && limit > 0) converged = true;
    for (int i = 0; i < n; ++i) {
        values[i] = a.at(i, i);
        for (int k = 0; k < n; ++k) vectors[i].data[k] = v.at(k, i);
    }
    return converged;
}

// Gauss-Seidel: each row uses the entries of x already renewed in the same sweep. Diagonal
// elements must be nonzero; convergence is assured for symmetric positive definite or strictly
// diagonally dominant matrices. With rows (4, 1) and (1, 3), b = (1, 2) and x = 0, the first sweep
// gives 0.25, then (2 - 0.25) / 3 = 0.5833.
int SqMatN::solve(VecN& x, const VecN& b, int limit) const {
    const int n = rows;
    float sumA = 0.0f;
    for (int k = 0; k < n * n; ++k) sumA += std::fabs(data[k]);
    // Unlike in solveCG, b does not enter this tolerance.
    const float tol = kEpsilon * sumA;
    const float tol2 = tol * tol;
    VecN inv(n);
    VecN r(n);
    for (int i = 0; i < n; ++i) inv[i] = 1.0f / at(i, i);
    for (int k = 0; k < limit; ++k) {
        for (int i = 0; i < n; ++i) {
            float s = b[i];
            for (int j = 0; j < n; ++j)
                if (j != i) s -= at(i, j) * x[j];
            x[i] = s * inv[i];
        }
        mulVec(r, x);
        float rr = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float e = r[i] - b[i];
            rr += e * e;
        }
        // Checked after the sweep, so 0 means one sweep was enough, whereas solveCG's 0 means none
        // was needed.
        if (tol2 >= rr) return k;
    }
    return -1;
}

// The scalar form of solveCGV3, preconditioned with the inverse diagonal; A must be symmetric
// positive definite. In exact arithmetic n updates suffice, but the residual is tested at the
// start of a pass, so limit should exceed n for that last success to be seen.
int SqMatN::solveCG(VecN& x, const VecN& b, int limit) const {
    const int n = rows;
    float sum = 0.0f;
    for (int k = 0; k < n * n; ++k) sum += std::fabs(data[k]);
    for (int i = 0; i < n; ++i) sum += std::fabs(b[i]);
    const float tol = sum * kEpsilon;
    const float tol2 = tol * tol;

    VecN inv(n), r(n), z(n), p(n), q(n);
    for (int i = 0; i < n; ++i) inv[i] = 1.0f / at(i, i);
    mulVec(r, x);
    for (int i = 0; i < n; ++i) r[i] = b[i] - r[i];
    float rhoPrev = 0.0f;
    float rr = 0.0f;
    int k = 0;
    for (; k < limit; ++k) {
        float rho = 0.0f;
        rr = 0.0f;
        for (int i = 0; i < n; ++i) {
            z[i] = inv[i] * r[i];
            rho += r[i] * z[i];
            rr += r[i] * r[i];
        }
        if (tol2 >= rr) {
            _sDebug::putConsole("%d E:%e ME:%e", k, static_cast<double>(rr), static_cast<double>(tol2));
            return k;
        }
        if (k == 0) {
            for (int i = 0; i < n; ++i) p[i] = z[i];
        } else {
            const float beta = rho / rhoPrev;
            for (int i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
        }
        mulVec(q, p);
        float pq = 0.0f;
        for (int i = 0; i < n; ++i) pq += p[i] * q[i];
        const float alpha = rho / pq;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        rhoPrev = rho;
    }
    _sDebug::putConsole("FAIL. %d E:%e ME:%e", k, static_cast<double>(rr), static_cast<double>(tol2));
    return -1;
}

// ---- blocks ---------------------------------------------------------------

VecV3::VecV3(int n) : size(n > 0 ? n : 0), data(allocV3(n)) {}

VecV3::~VecV3() { kiv::Platform::free(data); }

void Block33::zero() {
    for (int k : kNine) e[k] = 0.0f;
}

// Diagonal element c sits at 4c + c, hence 0, 5 and 10.
void Block33::unit() {
    zero();
    e[0] = e[5] = e[10] = 1.0f;
}

// Row r reads elements r, r + 4 and r + 8. x and y must be different entries, since y.x changes
// before x.x is read for the next row.
void Block33::madd(Vec3Entry& y, const Vec3Entry& x) const {
    y.x += e[0] * x.x + e[4] * x.y + e[8] * x.z;
    y.y += e[1] * x.x + e[5] * x.y + e[9] * x.z;
    y.z += e[2] * x.x + e[6] * x.y + e[10] * x.z;
}

void Block33::msub(Vec3Entry& y, const Vec3Entry& x) const {
    y.x -= e[0] * x.x + e[4] * x.y + e[8] * x.z;
    y.y -= e[1] * x.x + e[5] * x.y + e[9] * x.z;
    y.z -= e[2] * x.x + e[6] * x.y + e[10] * x.z;
}

// Reads the stored columns as rows, so a block B_ij can serve row j without a transposed copy.
void Block33::maddT(Vec3Entry& y, const Vec3Entry& x) const {
    y.x += e[0] * x.x + e[1] * x.y + e[2] * x.z;
    y.y += e[4] * x.x + e[5] * x.y + e[6] * x.z;
    y.z += e[8] * x.x + e[9] * x.y + e[10] * x.z;
}

void Block33::msubT(Vec3Entry& y, const Vec3Entry& x) const {
    y.x -= e[0] * x.x + e[1] * x.y + e[2] * x.z;
    y.y -= e[4] * x.x + e[5] * x.y + e[6] * x.z;
    y.z -= e[8] * x.x + e[9] * x.y + e[10] * x.z;
}

float Block33::absSum() const {
    float s = 0.0f;
    for (int k : kNine) s += std::fabs(e[k]);
    return s;
}

MatV3::MatV3(int r, int c) : rows(r > 0 ? r : 0), cols(c > 0 ? c : 0) { data = allocBlocks(rows * cols); }

// An empty matrix has null data, so the copy is skipped for it.
MatV3::MatV3(const MatV3& other) : MatV3(other.rows, other.cols) {
    if (data) std::memcpy(static_cast<void*>(data), other.data, 64u * static_cast<size_t>(rows * cols));
}

MatV3::~MatV3() { kiv::Platform::free(data); }

void MatV3::zero() {
    for (int k = 0; k < rows * cols; ++k) data[k].zero();
}

// The step of cols + 1 hits the diagonal of a square matrix. With more rows than columns it can
// run past it: at 4 x 2 it visits blocks 0, 3 and 6, and 6 is block (3, 0).
void MatV3::unit() {
    zero();
    for (int k = 0; k < rows * cols; k += cols + 1) data[k].unit();
}

// y is cleared before x is read, so passing one vector as both would yield zeros.
void MatV3::mulVec(VecV3& y, const VecV3& x) const {
    clearV3(y);
    maddVec(y, x);
}

void MatV3::maddVec(VecV3& y, const VecV3& x) const {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) block(i, j).madd(y[i], x[j]);
}

void MatV3::msubVec(VecV3& y, const VecV3& x) const {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) block(i, j).msub(y[i], x[j]);
}

MatV3& MatV3::operator+=(const MatV3& other) {
    for (int b = 0; b < rows * cols; ++b)
        for (int k : kNine) data[b].e[k] += other.data[b].e[k];
    return *this;
}

MatV3& MatV3::operator-=(const MatV3& other) {
    for (int b = 0; b < rows * cols; ++b)
        for (int k : kNine) data[b].e[k] -= other.data[b].e[k];
    return *this;
}

void MatV3::print() const {
    for (int i = 0; i < rows; ++i) {
        // One block row takes three console lines, one per scalar row, with elements r, r + 4 and
        // r + 8 taken across the columns.
        for (int r = 0; r < 3; ++r) {
            std::string line;
            for (int j = 0; j < cols; ++j) {
                const Block33& b = block(i, j);
                appendValue(line, b.e[r]);
                appendValue(line, b.e[r + 4]);
                appendValue(line, b.e[r + 8]);
            }
            putLine(line);
        }
    }
}

// Transposes inside the block as well as across the grid: l.e[1], at row 1 and column 0, takes
// u.e[4], at row 0 and column 1. Diagonal blocks are untouched, so the caller must fill them
// symmetrically.
void SqMatV3::copyUpperToLower() {
    for (int i = 0; i < rows; ++i) {
        for (int j = i + 1; j < cols; ++j) {
            const Block33& u = block(i, j);
            Block33& l = block(j, i);
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) l.e[4 * c + r] = u.e[4 * r + c];
        }
    }
}

int SqMatV3::solveCG(VecV3& x, const VecV3& b, int limit) const {
    const int n = rows;
    float sumA = 0.0f;
    for (int k = 0; k < n * n; ++k) sumA += data[k].absSum();
    // The preconditioner uses just the three scalar diagonal elements of each diagonal block,
    // which must be nonzero. The sparse solver inverts the whole block instead.
    VecV3 inv(n);
    for (int i = 0; i < n; ++i) {
        const Block33& d = block(i, i);
        inv[i].x = 1.0f / d.e[0];
        inv[i].y = 1.0f / d.e[5];
        inv[i].z = 1.0f / d.e[10];
    }
    return solveCGV3(
        x, b, limit, sumA, n, [this](VecV3& y, const VecV3& v) { mulVec(y, v); },
        [&inv](int i, Vec3Entry& z, const Vec3Entry& r) {
            z.x = inv[i].x * r.x;
            z.y = inv[i].y * r.y;
            z.z = inv[i].z * r.z;
        });
}

// ---- sparse ---------------------------------------------------------------

SynMatSparseV3::SynMatSparseV3(int n, std::vector<std::pair<int, int>>& pairs) {
    blockCount = n > 0 ? n : 0;
    // A marker that sorts behind any valid pair. Once duplicates are gone at most one marker is
    // left, at the end, so a single pop_back removes the rejected pairs.
    constexpr int kDiagonal = INT_MAX;
    for (auto& pr : pairs) {
        if (pr.first < 0 || pr.second < 0 || pr.first >= blockCount || pr.second >= blockCount) {
            // Out of range: dropped with the diagonal pairs.
            pr = {kDiagonal, kDiagonal};
        } else if (pr.first == pr.second) {
            pr = {kDiagonal, kDiagonal};
        } else if (pr.second < pr.first) {
            std::swap(pr.first, pr.second);
        }
    }
    // The sorted order also defines storage: pair number k owns offBlocks[k]. For n = 3, the pairs
    // (2,0), (1,1), (0,2), (1,2) shrink to (0,2) and (1,2), using off-diagonal blocks 0 and 1.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    if (!pairs.empty() && pairs.back().first == kDiagonal) pairs.pop_back();
    pairCount = static_cast<int>(pairs.size());
    // Reads blockCount and pairCount, so both must be final by now.
    allocMem();

    std::vector<std::pair<int, int>> directed;
    directed.reserve(2 * pairs.size());
    for (const auto& pr : pairs) {
        directed.push_back(pr);
        directed.emplace_back(pr.second, pr.first);
    }
    // Listing both directions and sorting groups the entries by row with ascending columns. That
    // puts the lower ones first and allows the binary search in get. In the example above row 2
    // gets columns 0 and 1, both lower.
    std::sort(directed.begin(), directed.end());
    std::size_t at = 0;
    Neighbour* next = neighbours;
    for (int row = 0; row < blockCount; ++row) {
        RowInfo& info = rowInfo[row];
        info.first = next;
        info.count = 0;
        info.lower = 0;
        for (; at < directed.size() && directed[at].first == row; ++at) {
            const int column = directed[at].second;
            const std::pair<int, int> key(std::min(row, column), std::max(row, column));
            // The search always hits, because both directions were made from this list. Rows i and
            // j therefore end up pointing at the same block.
            const auto found = std::lower_bound(pairs.begin(), pairs.end(), key);
            next->block = offBlocks + (found - pairs.begin());
            next->column = column;
            if (column < row) ++info.lower;
            ++info.count;
            ++next;
        }
    }
}

SynMatSparseV3::~SynMatSparseV3() { freeMem(); }

// Diagonal and off-diagonal blocks share one array, so whole-matrix loops need a single index.
// Existing pointers are overwritten, so a matrix that already holds storage goes through freeMem
// first.
void SynMatSparseV3::allocMem() {
    blocks = allocBlocks(blockCount + pairCount);
    offBlocks = blocks ? blocks + blockCount : nullptr;
    rowInfo = blockCount > 0 ? new RowInfo[blockCount]() : nullptr;
    neighbours = pairCount > 0 ? new Neighbour[2 * pairCount]() : nullptr;
}

// The counts keep their values, so methods that walk the blocks must wait until allocMem has run
// again.
void SynMatSparseV3::freeMem() {
    kiv::Platform::free(blocks);
    delete[] rowInfo;
    delete[] neighbours;
    blocks = offBlocks = nullptr;
    rowInfo = nullptr;
    neighbours = nullptr;
}

void SynMatSparseV3::copyStructure(const SynMatSparseV3& other) {
    // Without this, freeMem would destroy the structure about to be copied.
    if (&other == this) return;
    freeMem();
    blockCount = other.blockCount;
    pairCount = other.pairCount;
    allocMem();
    for (int i = 0; i < blockCount; ++i) {
        rowInfo[i] = other.rowInfo[i];
        // The copied pointer still refers to the other matrix's array; its offset there is applied
        // to this one. The block pointers below are rebased the same way.
        rowInfo[i].first = neighbours + (other.rowInfo[i].first - other.neighbours);
    }
    for (int k = 0; k < 2 * pairCount; ++k) {
        neighbours[k].column = other.neighbours[k].column;
        neighbours[k].block = blocks + (other.neighbours[k].block - other.blocks);
    }
}

const Block33* SynMatSparseV3::get(int i, int j) const {
    if (i < 0 || j < 0 || i >= blockCount || j >= blockCount) return nullptr;
    if (i == j) return blocks + i;
    const RowInfo& info = rowInfo[i];
    const Neighbour* begin = info.first;
    const Neighbour* end = begin + info.count;
    const Neighbour* found =
        std::lower_bound(begin, end, j, [](const Neighbour& e, int column) { return e.column < column; });
    // lower_bound stops at the first column not below j, which may be a later one: with columns 1
    // and 4, asking for 3 finds 4, and the comparison turns that into null.
    return found != end && found->column == j ? found->block : nullptr;
}

Block33* SynMatSparseV3::get(int i, int j) {
    return const_cast<Block33*>(static_cast<const SynMatSparseV3*>(this)->get(i, j));
}

void SynMatSparseV3::mulVec(VecV3& y, const VecV3& x) const {
    clearV3(y);
    maddVec(y, x);
}

// Row i writes only y[i]. Entries before info.lower hold the block of the mirrored pair and are
// applied transposed: for pair (0, 2), row 2 adds the transpose of B_02 times x[0]. Diagonal
// blocks are used as stored, so all nine elements must be filled.
void SynMatSparseV3::maddVec(VecV3& y, const VecV3& x) const {
    for (int i = 0; i < blockCount; ++i) {
        blocks[i].madd(y[i], x[i]);
        const RowInfo& info = rowInfo[i];
        for (int k = 0; k < info.count; ++k) {
            const Neighbour& e = info.first[k];
            if (k < info.lower)
                e.block->maddT(y[i], x[e.column]);
            else
                e.block->madd(y[i], x[e.column]);
        }
    }
}

void SynMatSparseV3::msubVec(VecV3& y, const VecV3& x) const {
    for (int i = 0; i < blockCount; ++i) {
        blocks[i].msub(y[i], x[i]);
        const RowInfo& info = rowInfo[i];
        for (int k = 0; k < info.count; ++k) {
            const Neighbour& e = info.first[k];
            if (k < info.lower)
                e.block->msubT(y[i], x[e.column]);
            else
                e.block->msub(y[i], x[e.column]);
        }
    }
}

void SynMatSparseV3::zero() {
    for (int b = 0; b < blockCount + pairCount; ++b) blocks[b].zero();
}

void SynMatSparseV3::unit() {
    for (int b = 0; b < blockCount; ++b) blocks[b].unit();
    for (int b = 0; b < pairCount; ++b) offBlocks[b].zero();
}

// Blocks are matched by index, not by row and column, so equal counts alone are not enough: the
// pair lists must be identical.
SynMatSparseV3& SynMatSparseV3::operator+=(const SynMatSparseV3& other) {
    for (int b = 0; b < blockCount + pairCount; ++b)
        for (int k : kNine) blocks[b].e[k] += other.blocks[b].e[k];
    return *this;
}

SynMatSparseV3& SynMatSparseV3::operator-=(const SynMatSparseV3& other) {
    for (int b = 0; b < blockCount + pairCount; ++b)
        for (int k : kNine) blocks[b].e[k] -= other.blocks[b].e[k];
    return *this;
}

int SynMatSparseV3::isSpecial() const {
    int count = 0;
    for (int b = 0; b < blockCount + pairCount; ++b) {
        for (int k : kNine) {
            uint32_t bits;
            std::memcpy(&bits, &blocks[b].e[k], sizeof bits);
            // An exponent of all ones means infinity or NaN; a zero exponent with a nonzero
            // fraction means denormal. So 1e-40 is counted, while zero of either sign is not.
            const uint32_t exponent = bits & 0x7f800000u;
            const uint32_t fraction = bits & 0x007fffffu;
            if (exponent == 0x7f800000u || (exponent == 0 && fraction != 0)) ++count;
        }
    }
    return count;
}

void SynMatSparseV3::print() const {
    for (int i = 0; i < blockCount; ++i) {
        for (int r = 0; r < 3; ++r) {
            std::string line;
            for (int k = 0; k < blockCount; ++k) {
                // Prints the full square matrix, with absent pairs as zeros. Left of the diagonal
                // the stored block is read transposed, hence 4 * r + c in place of r + 4 * c.
                const Block33* b = k < i ? get(k, i) : get(i, k);
                for (int c = 0; c < 3; ++c) {
                    float v = 0.0f;
                    if (b) v = k < i ? b->e[4 * r + c] : b->e[r + 4 * c];
                    appendValue(line, v);
                }
            }
            putLine(line);
        }
    }
}

int SynMatSparseV3::solveCG(VecV3& x, const VecV3& b, int limit) const {
    const int n = blockCount;
    float sumA = 0.0f;
    for (int i = 0; i < n; ++i) sumA += blocks[i].absSum();
    // A stored pair stands for two blocks of the full matrix, so it counts twice in the tolerance.
    for (int i = 0; i < pairCount; ++i) sumA += 2.0f * offBlocks[i].absSum();

    // Inverse diagonal blocks: adjugate over determinant.
    Block33* inv = allocBlocks(n);
    for (int i = 0; i < n; ++i) {
        const float* m = blocks[i].e;
        // Element (row r, column c) at 4c + r.
        const float a = m[0], bb = m[4], c = m[8];
        const float d = m[1], e = m[5], f = m[9];
        const float g = m[2], h = m[6], k = m[10];
        // Cofactors of the first row, used for both the determinant and the first column of the
        // inverse. For a diagonal block of 2, 4, 5: A = 20, det = 40, and o[0] = 0.5. Diagonal
        // blocks must be invertible, or the division by det yields no finite inverse.
        const float A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
        const float det = a * A + bb * B + c * C;
        const float s = 1.0f / det;
        float* o = inv[i].e;
        o[0] = A * s;
        o[1] = B * s;
        o[2] = C * s;
        o[4] = -(bb * k - c * h) * s;
        o[5] = (a * k - c * g) * s;
        o[6] = -(a * h - bb * g) * s;
        o[8] = (bb * f - c * e) * s;
        o[9] = -(a * f - c * d) * s;
        o[10] = (a * e - bb * d) * s;
    }
    const int result = solveCGV3(
        x, b, limit, sumA, n, [this](VecV3& y, const VecV3& v) { mulVec(y, v); },
        [inv](int i, Vec3Entry& z, const Vec3Entry& r) {
            // madd accumulates, so the z of the previous pass has to be cleared first.
            z.x = z.y = z.z = 0.0f;
            inv[i].madd(z, r);
        });
    // The preconditioner holds only a plain pointer to inv, so it can be released no earlier than
    // here.
    kiv::Platform::free(inv);
    return result;
}

}  // namespace KScene
