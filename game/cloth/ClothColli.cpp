/*
 * Builds at compile time the collision spheres of each character, in a normal, a sleeveless and a
 * doubles set. Small variant tables hold the body and the left side; the append functions copy
 * them into full arrays and mirror the left limbs onto the right. Macros then pair each character
 * with a sleeve variant and a build, and gather the arrays into tables indexed by character. The
 * sizes are worked out here from the leg count and have to agree with those listed in the header.
 */
#include "game/cloth/ClothColli.h"

#include <cstddef>

// The order must follow the Bone enum, since a record stores only the number. hClothManager
// compares these names exactly, including case, with the node names of the model.
const char* const clothColliBoneName[7] = {"bobobone", "UpLeg_L", "UpLeg_R", "spine", "Spine1", "Arm_L", "Arm_R"};

namespace {

// These values are stored in the records and used as indices into clothColliBoneName, so a new
// bone has to be added in both places.
enum Bone : int32_t { kBobobone, kUpLegL, kUpLegR, kSpine, kSpine1, kArmL, kArmR };

// radius2 is already squared: 0.2704 stands for a radius of 0.52. The other three values are the
// centre in the bone's frame.
struct Sphere {
    float radius2, x, y, z;
};
// Body spheres sit on three different bones, so each row names its own. Sleeve and leg rows get
// their bone from appendPair instead.
struct BoneSphere {
    Bone bone;
    Sphere s;
};

// The sets are built from these variant tables; the left side is stored,
// the right side is the same spheres with z negated.

// Sleeve spheres on "Arm_L": A, B, C.
constexpr Sphere kSleeveA[8] = {
    {0.2704f, 1.04f, -0.04f, -0.03f}, {0.25f, 1.52f, -0.09f, -0.07f},  {0.2704f, 1.87f, -0.11f, -0.07f},
    {0.2401f, 2.24f, -0.12f, -0.05f}, {0.2704f, 1.03f, 0.16f, -0.05f}, {0.2809f, 1.48f, 0.22f, -0.03f},
    {0.2704f, 1.9f, 0.19f, -0.06f},   {0.2401f, 2.28f, 0.11f, -0.05f}};
// Each sleeve table holds two rows of four spheres running outwards in x, the first row at
// negative y and the second at positive y.
constexpr Sphere kSleeveB[8] = {
    {0.2704f, 1.11f, -0.04f, -0.05f}, {0.2601f, 1.55f, -0.14f, -0.08f}, {0.2704f, 1.96f, -0.12f, -0.08f},
    {0.2401f, 2.33f, -0.12f, -0.07f}, {0.2704f, 1.11f, 0.19f, -0.07f},  {0.2809f, 1.56f, 0.23f, -0.06f},
    {0.25f, 1.98f, 0.18f, -0.07f},    {0.2401f, 2.35f, 0.11f, -0.06f}};
constexpr Sphere kSleeveC[8] = {
    {0.2704f, 1.1f, -0.06f, -0.03f},  {0.25f, 1.55f, -0.1f, -0.08f},   {0.2704f, 1.91f, -0.12f, -0.05f},
    {0.2401f, 2.28f, -0.13f, -0.02f}, {0.2704f, 1.1f, 0.17f, -0.07f},  {0.2809f, 1.57f, 0.23f, -0.09f},
    {0.2704f, 1.97f, 0.18f, -0.05f},  {0.2401f, 2.34f, 0.09f, -0.03f}};

// Body spheres of the normal set: builds N, S, H.
constexpr BoneSphere kBodyN[11] = {
    {kSpine, {1.7956f, 0.82f, -0.25f, 0.47f}},    {kSpine, {1.9044f, 0.05f, -0.25f, 0.65f}},
    {kSpine, {1.7956f, 0.82f, -0.25f, -0.47f}},   {kSpine, {1.9044f, 0.05f, -0.25f, -0.65f}},
    {kSpine1, {1.69f, 1.32f, -0.21f, 0.44f}},     {kSpine1, {1.44f, 0.0f, -0.28f, 0.34f}},
    {kSpine1, {1.69f, 1.32f, -0.21f, -0.44f}},    {kSpine1, {1.44f, 0.0f, -0.28f, -0.34f}},
    {kBobobone, {2.0164f, 0.2f, -0.22f, -0.8f}},  {kBobobone, {2.0164f, 0.2f, -0.22f, 0.8f}},
    {kBobobone, {2.0736f, 0.42f, -0.24f, 0.0f}}};
// The body tables share one bone sequence: four rows on spine, four on Spine1, three on bobobone.
// appendWideBody inserts its extra spheres by row position, so rows cannot be moved without
// checking it.
constexpr BoneSphere kBodyS[11] = {
    {kSpine, {1.7424f, 0.81f, -0.28f, 0.49f}},    {kSpine, {2.0164f, 0.04f, -0.28f, 0.65f}},
    {kSpine, {1.7424f, 0.81f, -0.28f, -0.49f}},   {kSpine, {2.0164f, 0.04f, -0.28f, -0.65f}},
    {kSpine1, {1.69f, 1.4f, -0.19f, 0.45f}},      {kSpine1, {1.44f, 0.1f, -0.33f, 0.34f}},
    {kSpine1, {1.69f, 1.4f, -0.19f, -0.45f}},     {kSpine1, {1.44f, 0.1f, -0.33f, -0.34f}},
    {kBobobone, {2.1316f, 0.28f, -0.23f, 0.7f}},  {kBobobone, {2.1316f, 0.28f, -0.23f, -0.7f}},
    {kBobobone, {2.0736f, 0.38f, -0.24f, 0.0f}}};
constexpr BoneSphere kBodyH[11] = {
    {kSpine, {1.9321f, 0.92f, -0.25f, 0.44f}},    {kSpine, {1.96f, -0.042f, -0.25f, 0.64f}},
    {kSpine, {1.9321f, 0.92f, -0.25f, -0.44f}},   {kSpine, {1.96f, -0.042f, -0.25f, -0.64f}},
    {kSpine1, {1.69f, 1.47f, -0.21f, 0.44f}},     {kSpine1, {1.44f, 0.04f, -0.32f, 0.34f}},
    {kSpine1, {1.69f, 1.47f, -0.21f, -0.44f}},    {kSpine1, {1.44f, 0.04f, -0.32f, -0.34f}},
    {kBobobone, {2.0164f, 0.26f, -0.2f, 0.75f}},  {kBobobone, {2.0164f, 0.26f, -0.2f, -0.75f}},
    {kBobobone, {2.0736f, 0.4f, -0.29f, 0.0f}}};

// The two extra "Spine1" spheres of the sleeveless and doubles bodies.
constexpr Sphere kExtraN[2] = {{1.5625f, 0.6f, -0.28f, 0.34f}, {1.5625f, 0.6f, -0.28f, -0.34f}};
// The positive z sphere comes first in each pair, because appendWideBody puts element 0 among the
// Spine1 rows of positive z and element 1 among those of negative z.
constexpr Sphere kExtraS[2] = {{1.5625f, 0.61f, -0.29f, 0.36f}, {1.5625f, 0.61f, -0.29f, -0.36f}};
constexpr Sphere kExtraH[2] = {{1.5625f, 0.64f, -0.3f, 0.34f}, {1.5625f, 0.64f, -0.3f, -0.34f}};

// Leg spheres on "UpLeg_L".
constexpr Sphere kLegN[4] = {{1.1025f, 2.0f, -0.1f, 0.2f},
                             {0.9604f, 2.67f, -0.11f, 0.17f},
                             {0.7744f, 3.3f, -0.1f, 0.16f},
                             {0.64f, 4.0f, -0.15f, 0.2f}};
// Six spheres instead of four: the last two stations along x, 2.91 and 3.51, each have two spheres
// at different y.
constexpr Sphere kLegS[6] = {{1.1449f, 1.59f, -0.11f, 0.21f}, {1.0404f, 2.26f, -0.12f, 0.17f},
                             {0.7744f, 2.91f, -0.02f, 0.17f}, {0.7744f, 2.91f, -0.21f, 0.17f},
                             {0.5625f, 3.51f, -0.22f, 0.21f}, {0.5625f, 3.51f, 0.0f, 0.21f}};
constexpr Sphere kLegH[4] = {{1.1236f, 1.9f, -0.1f, 0.21f},
                             {1.0201f, 2.64f, -0.12f, 0.18f},
                             {0.8464f, 3.4f, -0.11f, 0.21f},
                             {0.6084f, 4.29f, -0.15f, 0.19f}};

// The pointers carry no array length. The body is read as 11 rows and the extras as 2, while the
// leg count comes separately as a template argument: 6 for kBuildS, 4 for the others.
struct Build {
    const BoneSphere* body;
    const Sphere* extra;
    const Sphere* leg;
};
constexpr Build kBuildN{kBodyN, kExtraN, kLegN};
constexpr Build kBuildS{kBodyS, kExtraS, kLegS};
constexpr Build kBuildH{kBodyH, kExtraH, kLegH};

// Writes 1 into flag to mark a real sphere. Mirroring changes only the sign of z, so a sleeve
// centre at z -0.03 on Arm_L lands at 0.03 on Arm_R.
constexpr CLOTH_COLLI sphere(int32_t part, int32_t bone, const Sphere& s, bool mirror) {
    return CLOTH_COLLI{1, part, bone, s.radius2, {s.x, s.y, mirror ? -s.z : s.z}};
}

// Appends a side's spheres, then the same mirrored onto the other side.
template <size_t N>
constexpr size_t appendPair(std::array<CLOTH_COLLI, N>& out, size_t at, const Sphere* left, size_t count, int32_t part,
                            Bone leftBone, Bone rightBone) {
    for (size_t i = 0; i < count; ++i) out[at++] = sphere(part, leftBone, left[i], false);
    // The right side takes the next part number, so left and right parts have to be neighbours in
    // the set's part list.
    for (size_t i = 0; i < count; ++i) out[at++] = sphere(part + 1, rightBone, left[i], true);
    return at;
}

// The 13 body spheres of the sleeveless and doubles sets: body rows 1 to 5,
// extra 1, body rows 6 and 7, extra 2, body rows 8 to 11.
template <size_t N>
constexpr size_t appendWideBody(std::array<CLOTH_COLLI, N>& out, size_t at, const Build& b) {
    // Inserting after rows 5 and 7 keeps the Spine1 spheres of each side in falling x. For kBuildN
    // the positive side runs 1.32, 0.6, 0.0.
    for (size_t i = 0; i < 11; ++i) {
        out[at++] = sphere(0, b.body[i].bone, b.body[i].s, false);
        if (i == 4) out[at++] = sphere(0, kSpine1, b.extra[0], false);
        if (i == 6) out[at++] = sphere(0, kSpine1, b.extra[1], false);
    }
    return at;
}

// The size is 16 sleeve spheres, 11 body spheres and two legs. With 4 per leg, sleeves fill 0 to
// 15, the body 16 to 26 and the legs 27 to 34, 35 in all.
template <size_t Legs>
constexpr std::array<CLOTH_COLLI, 27 + 2 * Legs> normalSet(const Sphere* sleeve, const Build& b) {
    std::array<CLOTH_COLLI, 27 + 2 * Legs> out{};
    size_t at = appendPair(out, 0, sleeve, 8, 0, kArmL, kArmR);
    for (size_t i = 0; i < 11; ++i) out[at++] = sphere(2, b.body[i].bone, b.body[i].s, false);
    appendPair(out, at, b.leg, Legs, 3, kUpLegL, kUpLegR);
    return out;
}

// Without sleeves the parts are renumbered: body 0, left leg 1, right leg 2. The size is 13 plus
// both legs, so 21 or 25.
template <size_t Legs>
constexpr std::array<CLOTH_COLLI, 13 + 2 * Legs> sleevelessSet(const Build& b) {
    std::array<CLOTH_COLLI, 13 + 2 * Legs> out{};
    const size_t at = appendWideBody(out, 0, b);
    appendPair(out, at, b.leg, Legs, 1, kUpLegL, kUpLegR);
    return out;
}

constexpr std::array<CLOTH_COLLI, 13> doublesSet(const Build& b) {
    std::array<CLOTH_COLLI, 13> out{};
    appendWideBody(out, 0, b);
    return out;
}

// Characters without cloth: one sphere that never catches a vertex.
constexpr std::array<CLOTH_COLLI, 1> kPlaceholder{};

}  // namespace

// Sleeve variant and build (body and legs) of each character.
#define CLOTH_COLLI_DEFINE(token, sleeve, build, legs)                                             \
    constexpr std::array<CLOTH_COLLI, 27 + 2 * legs> token##_colli = normalSet<legs>(sleeve, build); \
    constexpr std::array<CLOTH_COLLI, 13 + 2 * legs> token##_sleeveless_colli = sleevelessSet<legs>(build); \
    constexpr std::array<CLOTH_COLLI, 13> token##_doubles_colli = doublesSet(build);
// The last argument must equal the length of the build's leg table. A larger one reads past the
// table, which constant evaluation rejects; a smaller one would drop spheres without an error.
CLOTH_COLLI_DEFINE(vantrell, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(kobrisk, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(morvo, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(teskaviron, kSleeveB, kBuildS, 6)
CLOTH_COLLI_DEFINE(gullfen, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(pruk, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(strell, kSleeveA, kBuildN, 4)
CLOTH_COLLI_DEFINE(javorn, kSleeveB, kBuildS, 6)
CLOTH_COLLI_DEFINE(obrel, kSleeveC, kBuildH, 4)
CLOTH_COLLI_DEFINE(wisk, kSleeveB, kBuildN, 4)
CLOTH_COLLI_DEFINE(calvanto, kSleeveB, kBuildN, 4)
CLOTH_COLLI_DEFINE(bremoulin, kSleeveB, kBuildS, 6)
#undef CLOTH_COLLI_DEFINE

#define CLOTH_COLLI_PLACEHOLDER(token)                                    \
    constexpr std::array<CLOTH_COLLI, 1> token##_colli = kPlaceholder;     \
    constexpr std::array<CLOTH_COLLI, 1> token##_sleeveless_colli = kPlaceholder; \
    constexpr std::array<CLOTH_COLLI, 1> token##_doubles_colli = kPlaceholder;
CLOTH_COLLI_PLACEHOLDER(edit)
CLOTH_COLLI_PLACEHOLDER(boss1)
CLOTH_COLLI_PLACEHOLDER(boss2)
#undef CLOTH_COLLI_PLACEHOLDER

#define CLOTH_COLLI_ENTRY(token, normal, sleeveless, doubles) \
    {token##_colli.data(), static_cast<int32_t>(token##_colli.size())},
constexpr CLOTH_COLLI_SET colli_total[kClothCharacterNum] = {CLOTH_COLLI_CHARACTERS(CLOTH_COLLI_ENTRY)};
#undef CLOTH_COLLI_ENTRY
#define CLOTH_COLLI_ENTRY(token, normal, sleeveless, doubles) \
    {token##_sleeveless_colli.data(), static_cast<int32_t>(token##_sleeveless_colli.size())},
// Both this table and the other two expand the same character list, so one index picks the same
// character in each. Reordering the list changes what every stored index means.
constexpr CLOTH_COLLI_SET sleeveless_colli_total[kClothCharacterNum] = {CLOTH_COLLI_CHARACTERS(CLOTH_COLLI_ENTRY)};
#undef CLOTH_COLLI_ENTRY
#define CLOTH_COLLI_ENTRY(token, normal, sleeveless, doubles) \
    {token##_doubles_colli.data(), static_cast<int32_t>(token##_doubles_colli.size())},
constexpr CLOTH_COLLI_SET doubles_colli_total[kClothCharacterNum] = {CLOTH_COLLI_CHARACTERS(CLOTH_COLLI_ENTRY)};
#undef CLOTH_COLLI_ENTRY
