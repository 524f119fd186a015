// The scene framework's small linear-algebra kit: dense float matrices and
// vectors, dense matrices of 3 x 3 blocks over vectors of 3-vectors, and a
// symmetric sparse block matrix, with a Jacobi eigen decomposition, a
// Gauss-Seidel solve and preconditioned conjugate-gradient solves. All
// arithmetic is single precision; tolerances are relative (FLT_EPSILON times
// a sum of absolute values). Sizes are the caller's business: vectors must
// have at least as many entries as the matrix has (block) rows and columns.
#pragma once

#include <utility>
#include <vector>

namespace KScene {

// n floats. An owning vector frees its array; a view does not.
class VecN {
public:
    VecN() = default;
    explicit VecN(int n);
    // A view of n floats the caller keeps alive.
    VecN(int n, float* view) : size(n), data(view), owner(false) {}
    VecN(const VecN&) = delete;
    VecN(VecN&& other) noexcept : size(other.size), data(other.data), owner(other.owner) {
        other.data = nullptr;
        other.owner = false;
    }
    VecN& operator=(const VecN&) = delete;
    ~VecN();

    float& operator[](int i) { return data[i]; }
    float operator[](int i) const { return data[i]; }

    int size = 0;
    float* data = nullptr;
    bool owner = false;
};

// Row-major: element (i, j) at i * cols + j. Zeroed on construction.
class MatN {
public:
    MatN(int rows, int cols);
    MatN(const MatN& other);
    MatN& operator=(const MatN&) = delete;
    ~MatN();

    float& at(int i, int j) { return data[i * cols + j]; }
    float at(int i, int j) const { return data[i * cols + j]; }

    // Ones at every (cols + 1)-th element from 0, zeros elsewhere: the
    // identity of a square matrix.
    void unit();
    void mulVec(VecN& y, const VecN& x) const;
    void maddVec(VecN& y, const VecN& x) const;
    void msubVec(VecN& y, const VecN& x) const;
    // One debug-console line per row.
    void print() const;

    float* data = nullptr;
    int rows = 0;
    int cols = 0;
};

class SqMatN : public MatN {
public:
    explicit SqMatN(int n) : MatN(n, n) {}

    void copyUpperToLower();
    // |(A - lambda I) v|.
    float checkEigen(float lambda, const VecN& v) const;
    // Classical Jacobi, one rotation per iteration, at most limit rotations.
    // values[i] is the i-th diagonal element, vectors[i] receives column i of
    // the rotation (neither sorted). True when it converged within limit;
    // values and vectors are written either way.
    bool eigen(float* values, VecN* vectors, int limit) const;
    // x holds the start value. The sweep or iteration count at which the
    // residual fell within tolerance, or -1.
    int solve(VecN& x, const VecN& b, int limit) const;
    int solveCG(VecN& x, const VecN& b, int limit) const;
};

// Four floats an entry (x, y, z and one that carries nothing), 16-byte
// aligned.
struct alignas(16) Vec3Entry {
    float x, y, z, w;
};

class VecV3 {
public:
    explicit VecV3(int n);
    VecV3(const VecV3&) = delete;
    VecV3& operator=(const VecV3&) = delete;
    ~VecV3();

    Vec3Entry& operator[](int i) { return data[i]; }
    const Vec3Entry& operator[](int i) const { return data[i]; }

    int size = 0;
    Vec3Entry* data = nullptr;
};

// A 3 x 3 block: three columns of four floats, column c at 4c .. 4c + 2.
// Elements 3, 7, 11 and 12 to 15 carry nothing.
struct alignas(64) Block33 {
    float e[16];

    void zero();
    void unit();
    // y = B x, y += B x, y -= B x, and the same with the transpose.
    void madd(Vec3Entry& y, const Vec3Entry& x) const;
    void msub(Vec3Entry& y, const Vec3Entry& x) const;
    void maddT(Vec3Entry& y, const Vec3Entry& x) const;
    void msubT(Vec3Entry& y, const Vec3Entry& x) const;
    // The sum of the nine elements' absolute values.
    float absSum() const;
};

class MatV3 {
public:
    MatV3(int rows, int cols);
    MatV3(const MatV3& other);
    MatV3& operator=(const MatV3&) = delete;
    ~MatV3();

    Block33& block(int i, int j) { return data[i * cols + j]; }
    const Block33& block(int i, int j) const { return data[i * cols + j]; }

    void zero();
    void unit();
    void mulVec(VecV3& y, const VecV3& x) const;
    void maddVec(VecV3& y, const VecV3& x) const;
    void msubVec(VecV3& y, const VecV3& x) const;
    // Both matrices of one size.
    MatV3& operator+=(const MatV3& other);
    MatV3& operator-=(const MatV3& other);
    void print() const;

    Block33* data = nullptr;
    int rows = 0;
    int cols = 0;
};

class SqMatV3 : public MatV3 {
public:
    explicit SqMatV3(int n) : MatV3(n, n) {}

    // B_ji = transpose of B_ij for j > i.
    void copyUpperToLower();
    int solveCG(VecV3& x, const VecV3& b, int limit) const;
};

// A symmetric matrix of n x n blocks storing the diagonal blocks and, for
// every pair (i, j), i < j, the block B_ij once; row j reads it transposed.
class SynMatSparseV3 {
public:
    struct Neighbour {
        Block33* block;
        int column;
    };
    struct RowInfo {
        Neighbour* first;
        int count;
        // Entries whose column is below the row: they come first.
        int lower;
    };

    SynMatSparseV3() = default;
    // Normalises, sorts and deduplicates pairs in place; diagonal pairs and
    // pairs outside 0 .. n - 1 are dropped. Block values are left unset.
    SynMatSparseV3(int n, std::vector<std::pair<int, int>>& pairs);
    SynMatSparseV3(const SynMatSparseV3&) = delete;
    SynMatSparseV3& operator=(const SynMatSparseV3&) = delete;
    ~SynMatSparseV3();

    void allocMem();
    void freeMem();
    // The other matrix's structure; block values are not copied.
    void copyStructure(const SynMatSparseV3& other);

    // Diagonal block i for i = j; else the stored block of the pair (for
    // i > j it holds B_ji, the caller transposes), or null.
    Block33* get(int i, int j);
    const Block33* get(int i, int j) const;

    void mulVec(VecV3& y, const VecV3& x) const;
    void maddVec(VecV3& y, const VecV3& x) const;
    void msubVec(VecV3& y, const VecV3& x) const;
    void zero();
    void unit();
    // Both matrices must share one structure.
    SynMatSparseV3& operator+=(const SynMatSparseV3& other);
    SynMatSparseV3& operator-=(const SynMatSparseV3& other);
    // How many of the stored elements are infinite, NaN or denormal.
    int isSpecial() const;
    void print() const;
    int solveCG(VecV3& x, const VecV3& b, int limit) const;

    int blockCount = 0;
    int pairCount = 0;
    RowInfo* rowInfo = nullptr;
    Neighbour* neighbours = nullptr;
    Block33* blocks = nullptr;
    Block33* offBlocks = nullptr;
};

}  // namespace KScene
