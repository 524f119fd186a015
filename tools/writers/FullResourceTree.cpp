/*
 * Makes a whole set of game resource files out of code and puts them under one root folder. The
 * work runs from writeFull: it starts the object system if needed, has the start-up tree written,
 * then builds stages, fonts, models and motions in memory and hands their bytes to Out, which
 * writes them, collects the paths and keeps one success flag. Figures and player motions read the
 * same bone table, so node names and rest offsets agree between them. The lengths and hit frames
 * of serves and swings come from the game's own tables, and the ball's toss is timed from the same
 * serve row as the server's motion.
 */
#include "tools/writers/FullResourceTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/court/OfficialTables.h"
#include "game/ball/BallLoad.h"
#include "game/core/Tennis.h"
#include "game/data/Card.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "runtime/object/System.h"
#include "tools/TypefaceFont.h"
#include "tools/writers/CollisionFixture.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tools/writers/LanguageTree.h"
#include "tools/writers/ResourceTree.h"
#include "tools/writers/SceneFixture.h"

namespace resourcetree {

namespace {

using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using animfixture::Curve;
using animfixture::Database;
using meshwriter::Bytes;
using meshwriter::Mesh;

constexpr float kPI = 3.14159265358979f;

// ---- writing ------------------------------------------------------------------

// "./resource/x" -> "resource/x"; "a//b" (a gear folder left empty) -> "a/b".
std::string relative(const std::string& path) {
    // Works on the text alone and never looks at the disk. Forward slashes come out on each
    // platform, so two spellings of one path meet as one entry in Out::files.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

// Takes the finished files. ok starts true and put can only clear it, so one failure shows at the
// end although the later files are still written. files is a set: a path put twice is listed once,
// and the list comes out sorted.
struct Out {
    std::string root;
    std::set<std::string> files;
    bool ok = true;

    void put(const std::string& path, const Bytes& bytes) {
        const std::string rel = relative(path);
        // The builders here return empty bytes when they could not make their file. Nothing is
        // written then, so a file the start-up tree already left at that path stays as it was.
        if (bytes.empty()) {
            std::fprintf(stderr, "make_resources: nothing made for %s\n", rel.c_str());
            ok = false;
            return;
        }
        const std::filesystem::path full = std::filesystem::path(root) / rel;
        std::error_code ec;
        // With an error code the call does not throw. A folder that could not be made shows up
        // below, as a stream that would not open.
        std::filesystem::create_directories(full.parent_path(), ec);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_resources: cannot write %s\n", full.c_str());
            ok = false;
        }
        // The path is entered whether or not the write succeeded; ok carries the result, not the
        // list.
        files.insert(rel);
    }
    // Text goes out byte for byte, since the stream is binary and line ends are not translated.
    // Empty text counts as a failure, like empty bytes.
    void put(const std::string& path, const std::string& text) { put(path, Bytes(text.begin(), text.end())); }
};

// ---- colours ------------------------------------------------------------------

uint32_t rgb(float r, float g, float b) {
    // Clamping first keeps a channel inside its own byte, so it cannot spill into its neighbour
    // once shifted. Rounding is to the nearest: 0.5 gives 127.5 and so 128.
    auto c = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Hue 0..1, full-ish saturation.
uint32_t hue(float h, float s = 0.85f, float v = 0.95f) {
    // Wraps the hue, so callers may pass a value that keeps growing with the stage: 1.05 becomes
    // 0.05 and -0.1 becomes 0.9.
    h = h - std::floor(h);
    const float x = h * 6.0f;
    // A tiny negative hue can round to exactly 1 after the wrap, which makes x 6; the remainder
    // brings that back to sector 0 instead of the last case.
    const int i = static_cast<int>(x) % 6;
    const float f = x - std::floor(x);
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 with the default s
    // and v gives x = 1.5, so sector 1 and f = 0.5: red is q = 0.546, green is v = 0.95 and blue
    // is p = 0.1425.
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return rgb(v, t, p);
    case 1: return rgb(q, v, p);
    case 2: return rgb(p, v, t);
    case 3: return rgb(p, q, v);
    case 4: return rgb(t, p, v);
    default: return rgb(v, p, q);
    }
}

// One scheme per character, told apart at a glance: fifteen shirt colours
// far apart in hue or lightness, shorts of a darker contrasting colour,
// three skin tones, four hair colours.
struct Scheme {
    // scheme() and officialModel() fill these by position, so a change of order has to be made
    // there too.
    uint32_t shirt, shorts, skin, hair, shoe;
};
const uint32_t kSHIRTS[15] = {0xFFD82020u, 0xFFF0D820u, 0xFFD020D0u, 0xFF80E020u, 0xFFF08010u,
                              0xFF20D0E0u, 0xFF7030C0u, 0xFFF4F4F4u, 0xFF202020u, 0xFF2040E0u,
                              0xFF805020u, 0xFFF090B0u, 0xFF182860u, 0xFF108070u, 0xFF909090u};
Scheme scheme(long chara) {
    static const uint32_t skins[3] = {0xFFF0C8A0u, 0xFFC89870u, 0xFF8C6040u};
    static const uint32_t hairs[4] = {0xFF302018u, 0xFFD8B060u, 0xFF803020u, 0xFF101010u};
    // A number outside 0 to 14 takes the colours of character 0, which keeps the index inside the
    // shirt table.
    const long c = chara >= 0 && chara < 15 ? chara : 0;
    const uint32_t shirt = kSHIRTS[c];
    // Shirts 8 and 12 are nearly as dark as the usual shorts, so these two get light shorts to
    // keep the halves of the body apart.
    const uint32_t shorts = c == 8 || c == 12 ? 0xFFE8E8E8u : 0xFF1A1A2Cu;
    // Skin and hair repeat together after twelve characters: 0 and 12 share both and differ by
    // shirt and shorts.
    return {shirt, shorts, skins[c % 3], hairs[c % 4], 0xFFF4F4F4u};
}

// ---- the figure -----------------------------------------------------------------

enum Role { NONE, SKIN, SHIRT, SHORTS, SHOE, HAIR, EYE, RACKET };

// One bone of the figure. parent is a row number in the same table, -1 for the root, and offset is
// measured from that parent. A parent's row comes before its children's.
struct Part {
    const char* name;
    int parent;
    _sVector3d offset;
    // Up to two boxes in the bone's space.
    Role role[2];
    // Opposite corners of each box, lowest and highest; they mean nothing where the role is NONE
    // or RACKET.
    _sVector3d lo[2], hi[2];
};

// Standing at the origin facing +z, the left side at +x, one unit 10 cm:
// the 31 nodes the motion code names (in its order), then the nodes the
// model loader grafts at.
const std::vector<Part>& figure() {
    // Rows are addressed by number: the parents, the first 31 taken by restPose, and row 29
    // (Hand_R) on which officialModel hangs its ball. A row put in the middle would shift all of
    // these, so new nodes belong at the end.
    static const std::vector<Part> parts = {
        {"bobobone", -1, {0, 0, 0}, {NONE, NONE}, {}, {}},
        {"UpLeg_L", 0, {1.0f, 10.0f, 0}, {SHORTS, SKIN}, {{-0.75f, -2.6f, -0.75f}, {-0.6f, -4.5f, -0.6f}}, {{0.75f, 0.4f, 0.75f}, {0.6f, -2.6f, 0.6f}}},
        {"Leg_L", 1, {0, -4.5f, 0}, {SKIN, NONE}, {{-0.55f, -4.3f, -0.55f}}, {{0.55f, 0.0f, 0.55f}}},
        {"Foot_L", 2, {0, -4.5f, 0}, {SHOE, NONE}, {{-0.5f, -1.0f, -0.6f}}, {{0.5f, 0.2f, 1.7f}}},
        {"Toes_L", 3, {0, -0.8f, 1.3f}, {NONE, NONE}, {}, {}},
        {"UpLegRoll_L", 1, {0, -2.0f, 0}, {NONE, NONE}, {}, {}},
        {"UpLeg_R", 0, {-1.0f, 10.0f, 0}, {SHORTS, SKIN}, {{-0.75f, -2.6f, -0.75f}, {-0.6f, -4.5f, -0.6f}}, {{0.75f, 0.4f, 0.75f}, {0.6f, -2.6f, 0.6f}}},
        {"Leg_R", 6, {0, -4.5f, 0}, {SKIN, NONE}, {{-0.55f, -4.3f, -0.55f}}, {{0.55f, 0.0f, 0.55f}}},
        {"Foot_R", 7, {0, -4.5f, 0}, {SHOE, NONE}, {{-0.5f, -1.0f, -0.6f}}, {{0.5f, 0.2f, 1.7f}}},
        {"Toes_R", 8, {0, -0.8f, 1.3f}, {NONE, NONE}, {}, {}},
        {"UpLegRoll_R", 6, {0, -2.0f, 0}, {NONE, NONE}, {}, {}},
        {"spine", 0, {0, 10.5f, 0}, {SHORTS, NONE}, {{-1.7f, -1.0f, -0.95f}}, {{1.7f, 1.0f, 0.95f}}},
        {"Spine1", 11, {0, 2.0f, 0}, {SHIRT, NONE}, {{-1.75f, -1.0f, -1.0f}}, {{1.75f, 2.0f, 1.0f}}},
        {"Spine2", 12, {0, 2.0f, 0}, {SHIRT, NONE}, {{-2.1f, 0.0f, -1.1f}}, {{2.1f, 2.0f, 1.1f}}},
        {"Neck", 13, {0, 2.0f, 0}, {SKIN, NONE}, {{-0.45f, 0.0f, -0.45f}}, {{0.45f, 1.0f, 0.45f}}},
        {"Head", 14, {0, 1.0f, 0}, {SKIN, HAIR}, {{-0.85f, 0.0f, -0.95f}, {-0.95f, 1.5f, -1.1f}}, {{0.85f, 2.1f, 0.95f}, {0.95f, 2.35f, 0.6f}}},
        {"eye_L", 15, {0.35f, 1.25f, 0.95f}, {EYE, NONE}, {{-0.15f, -0.12f, -0.05f}}, {{0.15f, 0.12f, 0.08f}}},
        {"eye_R", 15, {-0.35f, 1.25f, 0.95f}, {EYE, NONE}, {{-0.15f, -0.12f, -0.05f}}, {{0.15f, 0.12f, 0.08f}}},
        {"Shoulder_L", 13, {0.6f, 1.8f, 0}, {NONE, NONE}, {}, {}},
        {"Arm_L", 18, {1.4f, 0, 0}, {SHIRT, SKIN}, {{-0.5f, -1.5f, -0.5f}, {-0.42f, -3.0f, -0.42f}}, {{0.5f, 0.3f, 0.5f}, {0.42f, -1.5f, 0.42f}}},
        {"ArmRoll_L", 19, {0, -1.5f, 0}, {NONE, NONE}, {}, {}},
        {"ForeArm_L", 19, {0, -3.0f, 0}, {SKIN, NONE}, {{-0.38f, -2.7f, -0.38f}}, {{0.38f, 0.0f, 0.38f}}},
        {"ForeArmRoll_L", 21, {0, -1.4f, 0}, {NONE, NONE}, {}, {}},
        {"Hand_L", 21, {0, -2.7f, 0}, {SKIN, NONE}, {{-0.3f, -0.9f, -0.35f}}, {{0.3f, 0.0f, 0.35f}}},
        {"Shoulder_R", 13, {-0.6f, 1.8f, 0}, {NONE, NONE}, {}, {}},
        {"Arm_R", 24, {-1.4f, 0, 0}, {SHIRT, SKIN}, {{-0.5f, -1.5f, -0.5f}, {-0.42f, -3.0f, -0.42f}}, {{0.5f, 0.3f, 0.5f}, {0.42f, -1.5f, 0.42f}}},
        {"ArmRoll_R", 25, {0, -1.5f, 0}, {NONE, NONE}, {}, {}},
        {"ForeArm_R", 25, {0, -3.0f, 0}, {SKIN, NONE}, {{-0.38f, -2.7f, -0.38f}}, {{0.38f, 0.0f, 0.38f}}},
        {"ForeArmRoll_R", 27, {0, -1.4f, 0}, {NONE, NONE}, {}, {}},
        {"Hand_R", 27, {0, -2.7f, 0}, {SKIN, NONE}, {{-0.3f, -0.9f, -0.35f}}, {{0.3f, 0.0f, 0.35f}}},
        {"racket_model", 29, {0, -0.6f, 0}, {RACKET, NONE}, {}, {}},
        {"hair_base", 15, {0, 0, 0}, {NONE, NONE}, {}, {}},
        {"face_base", 15, {0, 0, 0}, {NONE, NONE}, {}, {}},
    };
    return parts;
}

// Handle and a flat head along +z, the sweet spot at z = 5.
void racketMesh(Mesh& mesh, uint32_t frame) {
    meshwriter::box(mesh, 0xFF282828u, {-0.18f, -0.18f, -0.3f}, {0.18f, 0.18f, 2.6f});
    meshwriter::box(mesh, frame, {-1.3f, -0.1f, 2.6f}, {1.3f, 0.1f, 7.0f});
    // The strings are a little thicker than the frame (0.14 against 0.1), so their faces stand
    // clear of it and do not share a plane. They are 0.25 smaller all round, which leaves the
    // frame showing as a rim.
    meshwriter::box(mesh, 0xFFEDEDE0u, {-1.05f, -0.14f, 2.85f}, {1.05f, 0.14f, 6.75f});
}

// NONE falls to the default, but figureSkeleton skips such boxes and does not ask for it.
uint32_t colourOf(Role role, const Scheme& s) {
    switch (role) {
    case SKIN: return s.skin;
    case SHIRT: return s.shirt;
    case SHORTS: return s.shorts;
    case SHOE: return s.shoe;
    case HAIR: return s.hair;
    case EYE: return 0xFF101018u;
    case RACKET: return s.shirt;
    default: return 0;
    }
}

// Bones are added in table order, so the parent numbers of the table hold in the skeleton
// unchanged.
meshwriter::Skeleton figureSkeleton(const char* name, const Scheme& s, bool racket) {
    meshwriter::Skeleton skeleton;
    skeleton.name = name;
    for (const Part& p : figure()) {
        meshwriter::Bone& b = skeleton.bones.emplace_back();
        b.name = p.name;
        b.parent = p.parent;
        b.offset = p.offset;
        for (int i = 0; i < 2; ++i)
            if (p.role[i] != NONE && p.role[i] != RACKET) meshwriter::box(b.mesh, colourOf(p.role[i], s), p.lo[i], p.hi[i]);
        // Without a racket the bone is still there, only with no mesh, so officials and players
        // have the same bone numbers.
        if (p.role[0] == RACKET && racket) racketMesh(b.mesh, s.shirt);
    }
    return skeleton;
}

// A model of named bones with no geometry, for files where the names are what counts.
meshwriter::Model emptyModel(const std::string& name, const std::vector<std::string>& bones, uint32_t version) {
    meshwriter::Model model{name, {}, version};
    meshwriter::Skeleton& s = model.skeletons.emplace_back();
    s.name = name;
    // The test is made before the bone is added: the first name becomes the root with parent -1,
    // and the later ones become its direct children with parent 0.
    for (const std::string& b : bones) s.bones.push_back({b, s.bones.empty() ? -1 : 0, {}, {}});
    return model;
}

// ---- motions ------------------------------------------------------------------

_sQuaternion axisAngle(_sVector3d axis, float angle) {
    // The axis must have length 1, or the result is no pure rotation. The order is x, y, z, w:
    // half a turn about x gives (1, 0, 0, 0), within rounding.
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// The Hamilton product a times b, whose operands cannot be swapped. Read in the usual way, b turns
// first and a turns the result.
_sQuaternion product(const _sQuaternion& a, const _sQuaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Database restPose(const std::string& name, int32_t frames) {
    Database d;
    d.animationName = name;
    d.frameNumber = frames;
    // Takes the first 31 rows, up to and including racket_model. hair_base and face_base stand
    // after them and belong to the models only.
    for (size_t i = 0; i < 31; ++i) {
        animfixture::Node n;
        n.name = figure()[i].name;
        n.translation = figure()[i].offset;
        // Ten channels a node: travel and place fill 0 to 2 with the position, rotate fills 3 to 6
        // with the quaternion, and 7 to 9 stay at their default here.
        n.curves.assign(10, Curve{});
        d.nodes.push_back(n);
    }
    return d;
}

// Returns a reference into the database for the caller to change. A name that is not found gives
// the first node, so a misspelt name would move the root without any message; the database must
// hold at least one node.
animfixture::Node& nodeOf(Database& d, const char* name) {
    for (animfixture::Node& n : d.nodes)
        if (n.name == name) return n;
    return d.nodes.front();
}

// Rotation channels sampled each frame.
void rotate(Database& d, const char* node, const std::vector<_sQuaternion>& q) {
    // q needs one rotation for each frame of the database. Each component becomes its own curve,
    // and whatever the four channels held before is replaced.
    animfixture::Node& n = nodeOf(d, node);
    for (int c = 0; c < 4; ++c) {
        Curve curve{Curve::FloatPlot, {}, {}};
        for (const _sQuaternion& r : q) curve.samples.push_back(c == 0 ? r.x : c == 1 ? r.y : c == 2 ? r.z : r.w);
        n.curves[3 + c] = curve;
    }
}

// step is the travel of one frame, as playerMotion works it out. The ramps start from 0, which is
// also the root's rest offset.
void travel(Database& d, _sVector3d step) {
    animfixture::Node& root = nodeOf(d, "bobobone");
    root.curves[0] = animfixture::ramp(d.frameNumber, 0.0f, step.x);
    root.curves[1] = animfixture::ramp(d.frameNumber, 0.0f, step.y);
    root.curves[2] = animfixture::ramp(d.frameNumber, 0.0f, step.z);
}

// Legs and arms swinging in opposition over the cycle; the root travelling.
Database cycle(const std::string& name, int32_t frames, _sVector3d step, float stride) {
    Database d = restPose(name, frames);
    travel(d, step);
    std::vector<_sQuaternion> legL, legR, armL, armR, knee;
    for (int32_t f = 0; f < frames; ++f) {
        // One full sine period over the cycle. The frame after the last would equal frame 0, so
        // the loop closes without showing a pose twice. With 12 frames and a stride of 0.35, frame
        // 3 gives 0.35 and frame 9 gives -0.35.
        const float a = stride * std::sin(2 * kPI * static_cast<float>(f) / static_cast<float>(frames));
        legL.push_back(axisAngle({1, 0, 0}, -a));
        legR.push_back(axisAngle({1, 0, 0}, a));
        armL.push_back(axisAngle({1, 0, 0}, a * 0.7f));
        armR.push_back(axisAngle({1, 0, 0}, -a * 0.7f));
        // The absolute value bends the knee one way only, backwards, whichever leg is in front.
        // Both knees share the curve; a stride of 0.6 bends them by at most 0.48.
        knee.push_back(axisAngle({1, 0, 0}, std::fabs(a) * 0.8f));
    }
    rotate(d, "UpLeg_L", legL);
    rotate(d, "UpLeg_R", legR);
    rotate(d, "Leg_L", knee);
    rotate(d, "Leg_R", knee);
    rotate(d, "Arm_L", armL);
    rotate(d, "Arm_R", armR);
    return d;
}

// Breathing: the chest rises and falls a little.
Database idle(const std::string& name) {
    // Sixty frames hold exactly one breath, so the motion loops without a jump.
    const int32_t frames = 60;
    Database d = restPose(name, frames);
    std::vector<_sQuaternion> chest;
    for (int32_t f = 0; f < frames; ++f)
        chest.push_back(axisAngle({1, 0, 0}, 0.03f * std::sin(2 * kPI * static_cast<float>(f) / frames)));
    rotate(d, "Spine1", chest);
    return d;
}

// The racket arm raised sideways sweeps round from behind to across the
// front, fastest as it passes the side (the hit) at the impact frame. The trunk turns
// with it. Backhands (the arc reversed) are told by name.
Database swing(const std::string& name, int32_t impact, int32_t end, bool overhead) {
    // The arc is divided by the impact frame below, so 0 or less is raised to 1.
    impact = std::max(impact, 1);
    // Leaves at least 15 frames after the hit, and one more because frames count from 0. Impact 20
    // and end 30 give max(30, 35) + 1 = 36 frames.
    const int32_t frames = std::max(end, impact + 15) + 1;
    Database d = restPose(name, frames);
    // "_BUP" contains "_B" as well, so it is ruled out on its own; such a name swings as a
    // forehand.
    const bool back = name.find("_B") != std::string::npos && name.find("_BUP") == std::string::npos;
    // Angles about the upright axis, in radians, at the start, the hit and the end. The backhand
    // runs from positive to negative, which makes speed below negative too; the formulas hold for
    // both signs.
    const float from = back ? 1.6f : -1.5f, hit = back ? -0.1f : 0.15f, to = back ? -1.9f : 1.9f;
    // The turn about z that lifts the hanging arm: -1.25 brings it out to the right a little below
    // level, -2.7 nearly straight up.
    const float lift = overhead ? -2.7f : -1.25f;
    // The slope at the impact frame of the squared run-up used below, so the two halves of the arc
    // join at the same speed. A forehand with impact 20 has 2 * 1.65 / 20 = 0.165 a frame.
    const float speed = 2 * (hit - from) / static_cast<float>(impact);
    // Slowing evenly from speed to rest in n frames covers speed * n / 2, solved here for n. For
    // that forehand it is 3.5 / 0.165, cut to 21 frames. If fewer remain, the arm stops sooner and
    // short of the full arc. The upper bound is at least 15, so the clamp's limits cannot cross.
    const int32_t stop = std::clamp(static_cast<int32_t>(2 * (to - hit) / speed), 1, frames - 1 - impact);
    std::vector<_sQuaternion> arm, trunk;
    for (int32_t f = 0; f < frames; ++f) {
        // Speeding up into the hit, then slowing down from that speed to a
        // stop at most at the end of the follow-through.
        const float in = static_cast<float>(f) / static_cast<float>(impact);
        // Held at stop, so the arm rests in its last position. Before the impact t is negative,
        // but the run-up branch does not use it.
        const float t = static_cast<float>(std::min(f - impact, stop));
        const float sweep = f <= impact ? from + (hit - from) * in * in : hit + speed * t - speed * t * t / (2 * stop);
        // The lift acts first and the sweep turns the lifted arm about the upright axis. Swapped,
        // the sweep would only twist the arm while it still hangs.
        arm.push_back(product(axisAngle({0, 1, 0}, sweep), axisAngle({0, 0, 1}, lift)));
        // The arm hangs from Spine1 through the shoulder, so this turn adds to its own: seen from
        // the hips it sweeps 1.35 times the angle.
        trunk.push_back(axisAngle({0, 1, 0}, 0.35f * sweep));
    }
    rotate(d, "Arm_R", arm);
    rotate(d, "Spine1", trunk);
    return d;
}

// A node's place at rest in the figure's own axes: its parents' offsets
// and its own summed.
_sVector3d restPlace(const std::string& node) {
    // Plain addition is enough because no node is turned at rest. Hand_L adds up to (2.0, 10.6,
    // 0): 10.5 + 2 + 2 + 1.8 up to the shoulder, less 3.0 and 2.7 down the arm.
    const std::vector<Part>& parts = figure();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (node != parts[i].name) continue;
        _sVector3d p{};
        for (int at = static_cast<int>(i); at >= 0; at = parts[static_cast<size_t>(at)].parent)
            p = p + parts[static_cast<size_t>(at)].offset;
        return p;
    }
    // An unknown name gives the origin, the same answer as the root itself.
    return {};
}

// The serve: the racket arm rises from behind over the head and comes
// through the ball in front of it at the serve table's impact frame, then
// on down in front, as long as the table's end frame. The free arm stays
// down: the ball's own motion tosses the ball from that hand.
Database serveSwing(const std::string& name, int32_t impact, int32_t end) {
    // The same floor and the same length rule as in swing. ballMotion repeats the length rule for
    // the toss, so a change here has to be made there too.
    impact = std::max(impact, 1);
    const int32_t frames = std::max(end, impact + 15) + 1;
    Database d = restPose(name, frames);
    // About x: 0 hangs down, pi points up; past it the arm comes forward.
    const float hit = kPI + 0.35f, to = 2 * kPI - 0.7f;
    // The arm starts at angle 0, so the whole hit angle is the run-up. With impact 60 this is 6.98
    // / 60 = 0.116 a frame, and the slowing down takes 4.18 / 0.116, cut to 35 frames, where that
    // many are left.
    const float speed = 2 * hit / static_cast<float>(impact);
    const int32_t stop = std::clamp(static_cast<int32_t>(2 * (to - hit) / speed), 1, frames - 1 - impact);
    std::vector<_sQuaternion> arm;
    for (int32_t f = 0; f < frames; ++f) {
        const float in = static_cast<float>(f) / static_cast<float>(impact);
        const float t = static_cast<float>(std::min(f - impact, stop));
        const float a = f <= impact ? hit * in * in : hit + speed * t - speed * t * t / (2 * stop);
        arm.push_back(axisAngle({1, 0, 0}, a));
    }
    rotate(d, "Arm_R", arm);
    return d;
}

// The ball's motions: node 0 the ball in court axes, node 1 the ball in
// the free hand's axes (the serve's motions are bound to that hand).
Database ballAt(const std::string& name, int32_t frames) {
    // Unlike restPose it gives the nodes no translation of their own; the ball's place comes from
    // the curves alone. place addresses the two nodes by number, so their order counts.
    Database d;
    d.animationName = name;
    d.frameNumber = frames;
    for (const char* n : {"ball_root", "ball"}) {
        animfixture::Node node;
        node.name = n;
        node.curves.assign(10, Curve{});
        d.nodes.push_back(node);
    }
    return d;
}

// Fills the position channels of one node from one point a frame. node is a plain index and is not
// checked.
void place(Database& d, long node, const std::vector<_sVector3d>& at) {
    animfixture::Node& n = d.nodes[static_cast<size_t>(node)];
    for (int c = 0; c < 3; ++c) {
        Curve curve{Curve::FloatPlot, {}, {}};
        for (const _sVector3d& p : at) curve.samples.push_back(c == 0 ? p.x : c == 1 ? p.y : p.z);
        n.curves[static_cast<size_t>(c)] = curve;
    }
}

// Where the server meets a tossed ball, in the figure's axes: above the
// racket shoulder and a little in front.
constexpr _sVector3d kTOSS_TOP{-1.6f, 27.0f, 2.5f};

// The toss: the ball rests in the free hand, then flies up on an arc whose
// top is just after the serve's impact frame, through the place where the
// racket meets it at that frame. The free arm stands still in the serve,
// so the hand's axes are the figure's, shifted to the hand.
Database toss(const std::string& name, int32_t impact, int32_t frames) {
    Database d = ballAt(name, frames);
    const _sVector3d hand = restPlace("Hand_L");
    // The ball leaves the hand 90 frames before the hit, or at frame 0 when the serve is shorter
    // than that, and its highest point comes 12 frames after the hit.
    const int32_t release = std::max(impact - 90, 0), top = impact + 12;
    const float rise = static_cast<float>(top - release);
    // Fits the arc y = peak - k * (f - top)^2 through two points: the hand at release and the
    // meeting height at impact, which is 12 frames from the top, hence 144. Impact 100 gives
    // release 10, rise 102 and k = 16.4 / 10260 = 0.0016, so the peak is 27.23. The impact frame
    // has to be above 0, or rise is 12 and the divisor vanishes.
    const float k = (kTOSS_TOP.y - hand.y) / (rise * rise - 144.0f);
    const float peak = kTOSS_TOP.y + 144.0f * k;
    std::vector<_sVector3d> at;
    for (int32_t f = 0; f < frames; ++f) {
        // Zero in the hand's axes means in the hand, so the ball needs no path of its own until it
        // is let go.
        if (f <= release) {
            at.push_back({0, 0, 0});
            continue;
        }
        // The sideways share grows evenly from 0 at release to 1 at impact and stays there, so a
        // ball that is not hit goes on straight up and down.
        const float u = std::min(static_cast<float>(f - release) / static_cast<float>(impact - release), 1.0f);
        const float y = peak - k * static_cast<float>((f - top) * (f - top));
        // Taking off the hand's place moves the point from the figure's axes to the hand's. At the
        // impact frame this gives (-3.6, 16.4, 2.5).
        at.push_back({(kTOSS_TOP.x - hand.x) * u, y - hand.y, (kTOSS_TOP.z - hand.z) * u});
    }
    place(d, 1, at);
    return d;
}

// Bounced from the hand to the ground and back while the server waits.
Database dribble(const std::string& name) {
    const int32_t frames = 40;
    Database d = ballAt(name, frames);
    // 0.45 is the radius ballModel gives the ball, so its centre turns back one radius above the
    // ground: 10.6 - 0.45 = 10.15 below the hand.
    const float drop = restPlace("Hand_L").y - 0.45f;
    std::vector<_sVector3d> at;
    for (int32_t f = 0; f < frames; ++f) {
        // Half a sine: in the hand at frame 0, lowest at frame 20, and back in the hand at frame
        // 40, which is frame 0 of the next round.
        const float s = std::sin(kPI * static_cast<float>(f) / static_cast<float>(frames));
        at.push_back({0, -drop * s, 0});
    }
    place(d, 1, at);
    return d;
}

// The serve table's row whose column plays a motion, or null.
const int32_t* serveRow(long column, long motion) {
    // A negative first column ends the table early, and the first match wins. The callers look in
    // column 3 for the server's motion, 8 for the toss and 5 for the dribble, and read columns 9
    // and 10 of the row as impact and end frame.
    for (long r = 0; r < player::kSERVE_ROWS; ++r) {
        const int32_t* row = player::aServeData[r];
        if (row[0] < 0) break;
        if (row[column] == motion) return row;
    }
    return nullptr;
}

// The swing table's record of a motion, or null.
const tnsSwingData* swingRecord(long motion) {
    for (long i = 0; i < player::kSWING_RECORDS; ++i) {
        const tnsSwingData& r = player::aSwingData[i];
        // A negative motion marks the end of the used records, so asking for a negative motion
        // gives null.
        if (r.slMotion < 0) break;
        if (r.slMotion == motion) return &r;
    }
    return nullptr;
}

// The run table's first record of a motion, or null.
const tnsRunData* runRecord(long motion) {
    for (long i = 0; i < player::kRUN_RECORDS; ++i) {
        const tnsRunData& r = player::aRunData[i];
        if (r.slMotion < 0) break;
        if (r.slMotion == motion) return &r;
    }
    return nullptr;
}

std::string stem(const char* file) {
    // Null counts as an empty name. Only the last dot cuts, so "a.b.c" gives "a.b".
    std::string s = file != nullptr ? file : "";
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// ---- stages ---------------------------------------------------------------------

constexpr float kBASE = 118.85f, kSINGLES = 41.15f, kDOUBLES = 54.85f, kSERVICE = 64.01f;
// With one unit at 10 cm the side walls stand 10 m from the centre and the end walls 19 m. The
// boards, the stands and the collision walls are measured from these values.
constexpr float kWALL_X = 100.0f, kWALL_Z = 190.0f, kWALL_H = 12.0f;

// Type 2 and any unknown type are drawn as hard court. surroundColour splits the types the same
// way, so a new type needs a case in both.
uint32_t surfaceOf(int type) {
    switch (type) {
    case 0: return 0xFFB8582Eu;  // clay
    case 1: return 0xFF3C8C38u;  // grass
    case 3: return 0xFF3A4290u;  // carpet
    default: return 0xFF2C62A6u;  // hard
    }
}
uint32_t surroundColour(int type) {
    switch (type) {
    case 0: return 0xFF9A4626u;
    case 1: return 0xFF2E7029u;
    case 3: return 0xFF2A2F6Au;
    default: return 0xFF2E8A5Au;
    }
}

void lines(Mesh& mesh) {
    const uint32_t white = 0xFFF8F8F8u;
    // w is half a line's width. The height keeps the lines above the surface, which lies at 0.02
    // over the ground's top at 0; at equal heights the faces would flicker through each other.
    const float w = 0.5f, y = 0.04f;
    auto strip = [&](float x0, float z0, float x1, float z1) {
        meshwriter::quad(mesh, white, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
    };
    for (float s : {-1.0f, 1.0f}) {
        strip(-kDOUBLES - w, s * kBASE - w, kDOUBLES + w, s * kBASE + w);     // baseline
        strip(-kSINGLES - w, s * kSERVICE - w, kSINGLES + w, s * kSERVICE + w);  // service line
        strip(s * kSINGLES - w, -kBASE, s * kSINGLES + w, kBASE);           // singles side line
        strip(s * kDOUBLES - w, -kBASE, s * kDOUBLES + w, kBASE);           // doubles side line
        strip(-w, s * kBASE - (s > 0 ? 2.0f : -2.0f) - w, w, s * kBASE);     // centre mark
    }
    strip(-w, -kSERVICE, w, kSERVICE);  // centre service line
}

// stage indexes the surface table unchecked, so it must be from 0 to kSTAGES - 1.
meshwriter::Skeleton courtSkeleton(int stage) {
    const int type = field::surface_type_[stage];
    meshwriter::Skeleton s;
    s.name = "court";
    meshwriter::Bone& ground = s.bones.emplace_back();
    ground.name = "court_ground";
    meshwriter::box(ground.mesh, surroundColour(type), {-kWALL_X, -1.0f, -kWALL_Z}, {kWALL_X, 0.0f, kWALL_Z});
    meshwriter::quad(ground.mesh, surfaceOf(type), {-kDOUBLES - 6, 0.02f, -kBASE - 20}, {-kDOUBLES - 6, 0.02f, kBASE + 20},
                     {kDOUBLES + 6, 0.02f, kBASE + 20}, {kDOUBLES + 6, 0.02f, -kBASE - 20});
    lines(ground.mesh);
    // Under the ground bone: a tree is made from the skeleton's first root.
    meshwriter::Bone& net = s.bones.emplace_back();
    net.name = "court_net";
    net.parent = 0;
    // The posts stand 9.14 outside the doubles side line, at 63.99. The singles court has the same
    // net, as both stage files use this skeleton.
    const float post = kDOUBLES + 9.14f;
    meshwriter::box(net.mesh, 0xFF1E1E22u, {-post, 0.3f, -0.08f}, {post, 9.2f, 0.08f});
    meshwriter::box(net.mesh, 0xFFF4F4F4u, {-post, 9.2f, -0.15f}, {post, 9.9f, 0.15f});
    for (float x : {-post, post}) meshwriter::box(net.mesh, 0xFF30563Au, {x - 0.4f, 0.0f, -0.4f}, {x + 0.4f, 10.7f, 0.4f});
    return s;
}

// Walls with advertising boards on the four sides, stands rising behind;
// each end's stand its own part, hidden when the camera looks from there.
std::vector<meshwriter::Skeleton> stadium(int stage) {
    // The hue moves a tenth of a turn with each stage. The boards keep half a turn away from the
    // walls (0.05 against 0.55), so they stand out at any stage.
    const uint32_t wall = hue(0.1f * static_cast<float>(stage) + 0.55f, 0.55f, 0.35f);
    const uint32_t board = hue(0.1f * static_cast<float>(stage) + 0.05f, 0.7f, 0.9f);
    const uint32_t seats = hue(0.13f * static_cast<float>(stage) + 0.3f, 0.35f, 0.55f);
    std::vector<meshwriter::Skeleton> out;
    meshwriter::Skeleton& sides = out.emplace_back();
    sides.name = "stadium";
    meshwriter::Bone& walls = sides.bones.emplace_back();
    walls.name = "stadium_walls";
    for (float s : {-1.0f, 1.0f}) {
        // Two units thick and centred on the wall line, so the inner face is at 99; collisionModel
        // puts its walls on that face.
        meshwriter::box(walls.mesh, wall, {s * kWALL_X - 1, 0, -kWALL_Z}, {s * kWALL_X + 1, kWALL_H, kWALL_Z});
        meshwriter::box(walls.mesh, wall, {-kWALL_X, 0, s * kWALL_Z - 1}, {kWALL_X, kWALL_H, s * kWALL_Z + 1});
        // Boards 40 long set 45 apart leave gaps of 5. They stand just in front of the wall's
        // inner face rather than on it. Odd ones are coloured here and even ones on the end walls,
        // so both kinds of row begin and end with a coloured board.
        for (int i = -3; i <= 3; ++i) {
            const float z = static_cast<float>(i) * 45.0f;
            meshwriter::box(walls.mesh, (i & 1) ? board : 0xFFF0F0F0u, {s * (kWALL_X - 1.5f), 0, z - 20}, {s * (kWALL_X - 1.2f), 8, z + 20});
        }
        for (int i = -2; i <= 2; ++i) {
            const float x = static_cast<float>(i) * 36.0f;
            meshwriter::box(walls.mesh, (i & 1) ? 0xFFF0F0F0u : board, {x - 16, 0, s * (kWALL_Z - 1.5f)}, {x + 16, 8, s * (kWALL_Z - 1.2f)});
        }
        // Each row is 6 deep and 4 higher than the one before: row 0 runs from 102 to 108 and is
        // 16 high, row 5 from 132 to 138 and 36 high. The boxes all start at the ground, so no gap
        // shows between rows.
        for (int row = 0; row < 6; ++row) {
            const float r = static_cast<float>(row);
            meshwriter::box(walls.mesh, seats, {s * (kWALL_X + 2 + 6 * r), 0, -kWALL_Z},
                            {s * (kWALL_X + 8 + 6 * r), kWALL_H + 4 * (r + 1), kWALL_Z});
        }
    }
    for (const char* name : {"stand_A_GAME_NORTH", "stand_B_GAME_SOUTH"}) {
        // The seventh letter tells the end: A is the stand at negative z, B the one at positive z.
        // New names must keep that letter in its place.
        const float s = name[6] == 'A' ? -1.0f : 1.0f;
        // Growing the vector may move the skeletons already in it, so sides and walls must not be
        // used from here on.
        meshwriter::Skeleton& end = out.emplace_back();
        end.name = name;
        meshwriter::Bone& b = end.bones.emplace_back();
        b.name = std::string(name) + "_seats";
        for (int row = 0; row < 6; ++row) {
            const float r = static_cast<float>(row);
            meshwriter::box(b.mesh, seats, {-kWALL_X, 0, s * (kWALL_Z + 2 + 6 * r)},
                            {kWALL_X, kWALL_H + 4 * (r + 1), s * (kWALL_Z + 8 + 6 * r)});
        }
    }
    return out;
}

// Gives empty bytes when the scene cannot be built, which Out::put then reports as a failure.
// There is no floor in it, only walls.
Bytes collisionModel(uint32_t version) {
    // The four walls' inner faces, facing the court.
    const float x = kWALL_X - 1, z = kWALL_Z - 1, h = kWALL_H;
    const std::vector<_sVector3d> p = {{-x, 0, -z}, {x, 0, -z}, {x, h, -z}, {-x, h, -z},
                                       {-x, 0, z},  {x, 0, z},  {x, h, z},  {-x, h, z}};
    // Two triangles a wall, as numbers into p: 0 to 3 are the corners at negative z, 4 to 7 those
    // at positive z. The corners run counter-clockwise seen from the court; turning a triple round
    // would make that face look outwards.
    const std::vector<uint16_t> tri = {0, 1, 2, 0, 2, 3, 5, 4, 7, 5, 7, 6, 4, 0, 3, 4, 3, 7, 1, 5, 6, 1, 6, 2};
    _sSerial::_sSceneDatabase* db = collisionfixture::build(p, collisionfixture::stripOf(tri));
    if (db == nullptr) return {};
    db->version = version;
    Bytes out = scenefixture::writeScene(db, "qfo", "collision");
    // Given up only after writeScene has made its bytes, since the scene is what it reads.
    db->unlink();
    return out;
}

meshwriter::Model passageModel() {
    // The version set here does not reach the file: write in writeFull puts its own over it. The
    // same goes for the other models below that carry a fixed one.
    meshwriter::Model model{"passage", {}, 0x04112904};
    meshwriter::Skeleton& s = model.skeletons.emplace_back();
    s.name = "passage";
    meshwriter::Bone& b = s.bones.emplace_back();
    b.name = "passage_walls";
    // The passage begins at the end wall on the positive side. The 190 is kWALL_Z written out, so
    // it has to be moved by hand along with it.
    meshwriter::box(b.mesh, 0xFF6A6258u, {-20, -1, 190}, {20, 0, 260});
    meshwriter::box(b.mesh, 0xFF3E4A3Au, {-21, 0, 190}, {-19, 25, 260});
    meshwriter::box(b.mesh, 0xFF3E4A3Au, {19, 0, 190}, {21, 25, 260});
    return model;
}

// ---- other models -----------------------------------------------------------------

meshwriter::Model ballModel() {
    meshwriter::Model model{"G_ball_all_QE", {}, 0x04112904};
    // kind 0 is a yellow ball, 1 a white one and 2 a flat dark square just above the ground. Each
    // is a skeleton of its own with a single bone.
    auto one = [&](const char* name, int kind) {
        meshwriter::Skeleton& s = model.skeletons.emplace_back();
        s.name = name;
        meshwriter::Bone& b = s.bones.emplace_back();
        b.name = "root";
        if (kind == 2)
            meshwriter::quad(b.mesh, 0xFF181818u, {-0.4f, 0.01f, -0.4f}, {-0.4f, 0.01f, 0.4f}, {0.4f, 0.01f, 0.4f}, {0.4f, 0.01f, -0.4f});
        else
            meshwriter::sphere(b.mesh, kind == 0 ? 0xFFDDF23Au : 0xFFF4F4F4u, {0, 0, 0}, 0.45f);
    };
    // Three a ball (game, second, shadow) for each ball, then the tail.
    for (int n = 0; n < 4; ++n) {
        one("G_ball_game01", 0);
        one("G_ball_game02", 1);
        one("G_ball_shadow01", 2);
    }
    one("G_ball_game01_tail", 0);
    return model;
}

meshwriter::Model officialModel(const std::string& name, uint32_t shirt, bool ball) {
    const Scheme s{shirt, 0xFF2A2A30u, 0xFFD8B090u, 0xFF403020u, 0xFF202020u};
    meshwriter::Model model{name, {figureSkeleton(name.c_str(), s, false)}, 0x04112904};
    if (ball) {
        // 29 is the row of Hand_R in figure(). The bone goes in after all the others, so their
        // numbers do not change, and it has no mesh of its own.
        meshwriter::Bone b{"ball_BB", 29, {0, -1.0f, 0.3f}, {}};
        model.skeletons[0].bones.push_back(b);
    }
    return model;
}

meshwriter::Model blockModel(const std::string& name, uint32_t colour, _sVector3d lo, _sVector3d hi) {
    meshwriter::Model model{name, {}, 0x04112904};
    meshwriter::Skeleton& s = model.skeletons.emplace_back();
    s.name = name;
    meshwriter::Bone& b = s.bones.emplace_back();
    b.name = name + "_root";
    meshwriter::box(b.mesh, colour, lo, hi);
    return model;
}

// A texture-only file: the wear and pants files change textures by name.
Bytes textureFile(const char* name, uint32_t version) {
    scenefixture::SceneOptions o;
    o.version = version;
    o.shapes = false;
    o.skeleton = false;
    o.translucent = false;
    o.parameters = false;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene(o);
    if (db == nullptr) return {};
    Bytes out = scenefixture::writeScene(db, "qfo", name);
    db->unlink();
    return out;
}

}  // namespace

uint32_t shirtColour(long chara) { return scheme(chara).shirt; }

// A stage out of range answers with the colour of stage 0. stageModel and sceneText do not check,
// so this tolerance holds only here.
uint32_t surfaceColour(int stage) { return surfaceOf(field::surface_type_[stage >= 0 && stage < field::kSTAGES ? stage : 0]); }

// The offset from the parent as it stands in the table, not the summed place that restPlace gives.
// An unknown name gives zero.
_sVector3d restOffset(const std::string& node) {
    for (const Part& p : figure())
        if (node == p.name) return p.offset;
    return {};
}

// The figure comes first, then hair and face as skeletons of one empty bone each.
meshwriter::Model playerModel(long chara, uint32_t version) {
    const Scheme s = scheme(chara);
    meshwriter::Model model{"player", {figureSkeleton("Reference", s, true)}, version};
    model.skeletons.push_back(emptyModel("hair_all", {"hair_all"}, version).skeletons[0]);
    model.skeletons.push_back(emptyModel("face_all", {"face_all"}, version).skeletons[0]);
    return model;
}

// Singles and doubles differ only in the model's name; the court carries the lines of both.
meshwriter::Model stageModel(int stage, bool doubles, uint32_t version) {
    meshwriter::Model model{doubles ? "stage_doubles" : "stage_singles", {courtSkeleton(stage)}, version};
    for (meshwriter::Skeleton& s : stadium(stage)) model.skeletons.push_back(s);
    return model;
}

std::string cameraText(int stage) {
    // Replay and win/lose shots: high behind each end, low at the sides,
    // the chair and the corners.
    char text[1024];
    // Raises the two end shots by 0, 2, 4 or 6 so that neighbouring stages differ: stage 5 gets
    // 62. They stand at 230, just past the last stand row, which ends at 228 and is 36 high.
    const float lift = 2.0f * static_cast<float>(stage % 4);
    std::snprintf(text, sizeof text,
                  "// camera points\n0,%.1f,-230\n0,%.1f,230\n-95,25,0\n95,25,0\n-80,40,-170\n80,40,170\n"
                  "-80,40,170\n80,40,-170\n0,12,-150\n0,12,150\n-70,35,0\n70,35,0\n",
                  60.0f + lift, 60.0f + lift);
    return text;
}

std::string sceneText(int stage) {
    const int type = field::surface_type_[stage];
    // Carpet is taken as the indoor surface: its main light is dimmer and its glare weaker.
    const bool indoor = type == 3;
    char text[2048];
    // The arguments must follow the text in order: the light vector's x and z, the three colour
    // parts, then the glare as a string. The x part leans the light differently at each stage,
    // from -0.3 at stage 0 to 0.1 at stage 5.
    std::snprintf(text, sizeof text,
                  "VECTOR:%.2f,-1.0,%.2f\n"
                  "BEGIN:0\nCOLOR:%.2f,%.2f,%.2f\nAMBIENT:0.40,0.40,0.44\nEND\n"
                  "BEGIN:1\nCOLOR:0.55,0.55,0.55\nAMBIENT:0.35,0.35,0.38\nEND\n"
                  "BEGIN:2\nCOLOR:0.70,0.70,0.66\nAMBIENT:0.35,0.35,0.35\nEND\n"
                  "BEGIN:3\nCOLOR:0.60,0.60,0.60\nAMBIENT:0.30,0.30,0.32\nEND\n"
                  "BEGIN:4\nCOLOR:0.50,0.50,0.52\nAMBIENT:0.30,0.30,0.30\nEND\n"
                  "SUB_POS:-60,80,-120\nSUB_POS:60,80,120\nSUB_INTENSITY:0.4\nSUB_COLOR:1.0,0.95,0.9\n"
                  "BLUR:2\nGLARE_SCALE:%s\nGLARE_BIAS:0.8\n",
                  -0.3f + 0.08f * static_cast<float>(stage), -0.4f, indoor ? 0.85f : 1.0f, indoor ? 0.85f : 0.97f,
                  indoor ? 0.9f : 0.9f, indoor ? "0.2" : "0.5");
    return text;
}

animfixture::Database playerMotion(long index) {
    // An index outside the table gets an empty name instead of reading past the end.
    const char* file = index >= 0 && index < mt_player::kCOUNT ? mt_player::l_aMotionBinInfo[index].name : "";
    const std::string name = stem(file);
    // The tables are asked in turn: serve, swing, run. The first that lists the motion decides its
    // shape, and a motion in none of them idles.
    if (const int32_t* row = serveRow(3, index)) return serveSwing(name, row[9], row[10]);
    if (const tnsSwingData* r = swingRecord(index))
        return swing(name, r->slImpactFrame, r->slEndFrame, name.find("SV") != std::string::npos);
    if (const tnsRunData* r = runRecord(index)) {
        // The run table's kind, direction sector and steps a cycle.
        const int8_t sector = r->scMove >= 0 ? r->scMove : r->scDir;
        // Sectors are eighths of a turn from straight ahead: 0 is +z, 2 is +x, 4 is backwards. A
        // run in sector 1 travels 0.85 a frame along both axes.
        const float a = static_cast<float>(sector) * kPI / 4;
        const _sVector3d d{std::sin(a), 0.0f, std::cos(a)};
        // A cycle of 0 would make a motion without frames, so it counts as one step.
        const int32_t steps = std::max<int32_t>(r->scCycle, 1);
        // A run's travel a frame: about a player's top speed on court.
        constexpr float speed = 1.2f;
        // The start, stop and side step cover only a share of the running speed, and the turn
        // stays on the spot.
        switch (r->scKind) {
        case 1: return cycle(name, 12, {d.x * speed * 0.5f, 0, d.z * speed * 0.5f}, 0.35f);  // start
        case 2: return cycle(name, 15 * steps, {d.x * speed, 0, d.z * speed}, 0.6f);         // run
        case 3: return cycle(name, 12, {d.x * speed * 0.25f, 0, d.z * speed * 0.25f}, 0.25f);  // stop
        case 4: return cycle(name, 12, {0, 0, 0}, 0.2f);                                      // turn
        case 5: return cycle(name, 20 * steps, {d.x * speed * 0.6f, 0, d.z * speed * 0.6f}, 0.3f);  // side step
        default: return idle(name);
        }
    }
    return idle(name);
}

animfixture::Database ballMotion(long index) {
    // The toss further down gets the length serveSwing works out from the same row, so both end
    // together: impact 60 and end 70 give max(70, 75) + 1 = 76 frames.
    const char* file = index >= 0 && index < mt_ball::kCOUNT ? mt_ball::l_aMotionBinInfo[index].name : "";
    const std::string name = stem(file);
    // As long as the serve it goes with.
    if (const int32_t* row = serveRow(8, index)) return toss(name, row[9], std::max(row[10], row[9] + 15) + 1);
    if (serveRow(5, index) != nullptr) return dribble(name);
    // Any other ball motion is 30 frames with its curves left at their default.
    return ballAt(name, 30);
}

bool writeFull(const std::string& root, std::vector<std::string>* files, uint32_t version) {
    // Takes the model by value, so setting the version changes only the copy and the caller's
    // model stays as it was.
    const auto write = [version](meshwriter::Model model) {
        model.version = version;
        return meshwriter::write(model);
    };
    // Has to come before the first scene is built. The system is left running when the function
    // returns.
    if (pelorin::System::_nInstance == 0) pelorin::System::initializeSystem(0);
    Out out{root, {}, true};
    // The start-up tree first; what follows replaces its stand-ins.
    out.ok = testsupport::writeResourceTree(root);
    // Listed through relative() like the paths in put, so a file that is replaced later still
    // appears once.
    for (const std::string& f : testsupport::resourceTreeFiles()) out.files.insert(relative(f));

    // Stages.
    const Bytes collision = collisionModel(version);
    // The slots of a stage's file set: singles and doubles models, camera points, scene text, two
    // collision files, then a passage and a second scene text. The last two may be null, and a
    // null must not be added to a string, hence the tests.
    for (int s = 0; s < field::kSTAGES; ++s) {
        const char* const* f = field::file_set_[s];
        const std::string dir = fieldload::root_path_;
        out.put(dir + f[0], write(stageModel(s, false)));
        out.put(dir + f[1], write(stageModel(s, true)));
        out.put(dir + f[2], cameraText(s));
        out.put(dir + f[3], sceneText(s));
        out.put(dir + f[4], collision);
        out.put(dir + f[5], collision);
        if (f[6] != nullptr) out.put(dir + f[6], write(passageModel()));
        if (f[7] != nullptr) out.put(dir + f[7], sceneText(s));
    }

    // Fonts, rendered from DejaVu Sans in the order the game loads them.
    const std::vector<uint16_t> codes = typeface::gameCodes();
    for (int i = 0; i < tennis::kFonts; ++i) {
        // Font i is drawn for file i, so the two lists have to stay in the same order.
        const typeface::GameFont& f = typeface::gameFonts()[static_cast<size_t>(i)];
        fontwriter::FontSpec spec;
        const bool rendered = typeface::render(f.face, f.style, codes, &spec);
        // A face that did not render becomes empty bytes, which put reports, instead of a font
        // file with nothing in it.
        out.put(tennis::astrFontFile_[i], rendered ? fontwriter::writeFont(spec, "dxz") : Bytes{});
    }

    // The language tables in place of the start-up tree's empty ones.
    out.ok = languagetree::write(root) && out.ok;

    // Balls, officials, press, trophies.
    out.put(ballload::kFILE, write(ballModel()));
    // Each of the three file tables must hold at least eight names.
    for (int s = 0; s < 8; ++s) {
        out.put(umpire::l_astrModelFile[s], write(officialModel("umpire", 0xFF1C2C5Au, false)));
        out.put(ballperson::l_astrModelFile[s], write(officialModel("ballperson", 0xFF6A2A6Au, true)));
        out.put(press::l_astrModelFile[s], write(officialModel("press", 0xFF5A5A5Au, false)));
    }
    for (const char* f : press::l_astrEndModelFile) out.put(f, write(officialModel("press", 0xFF5A5A5Au, false)));
    out.put(trophy::l_astrModelFile[0], write(blockModel("trophy", 0xFFE0B838u, {-1, 0, -1}, {1, 4, 1})));
    out.put(trophy::l_astrModelFile[1], write(blockModel("dish", 0xFFD8D8E0u, {-2.5f, 0, -0.2f}, {2.5f, 5, 0.2f})));

    // Players: base figures, body variants, rackets, wear and pants.
    for (long c = 0; c < playerload::kCHARAS; ++c) {
        // Variant 0 is the full figure. Variants 1 to 4, and variant 1 with the flag set, all get
        // the same file of named bones without geometry.
        out.put(player_model::getName(c, 0, false), write(playerModel(c)));
        const meshwriter::Model body = emptyModel("body", {"body", "base", "wear_M1", "wear_M2", "wear_M3", "wear_M4"}, 0x04112904);
        const Bytes bodyFile = write(body);
        for (long v = 1; v < 5; ++v) out.put(player_model::getName(c, v, false), bodyFile);
        out.put(player_model::getName(c, 1, true), bodyFile);
    }
    // Sets, because different gear may lead to the same file name; each file is then made once.
    std::set<std::string> rackets, wear, pants;
    for (unsigned kind = 0; kind < 11; ++kind)
        for (unsigned index = 0; index < 13; ++index) {
            const unsigned char gear[2] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(index)};
            rackets.insert(change_racket::getName(gear));
            for (long c = 0; c < playerload::kCHARAS; ++c) {
                wear.insert(change_wear::getName(c, gear));
                pants.insert(change_pants::getName(c, gear));
            }
        }
    for (const std::string& r : rackets) {
        meshwriter::Model m{"racket", {}, 0x04112904};
        meshwriter::Skeleton& s = m.skeletons.emplace_back();
        s.name = "racket_model";
        meshwriter::Bone& b = s.bones.emplace_back();
        // The same name as the figure's racket node, for both skeleton and bone.
        b.name = "racket_model";
        racketMesh(b.mesh, hue(static_cast<float>(rackets.size() % 7) / 7.0f, 0.5f, 0.6f));
        out.put(r, write(m));
    }
    // Built once, as the wear and pants files all get the same bytes.
    const Bytes textures = textureFile("gear", version);
    for (const std::string& w : wear) out.put(w, textures);
    for (const std::string& p : pants)
        if (!p.empty()) out.put(p, textures);  // gear without pants names none

    // The player motions: one entry for every name of the table.
    motionfile::Entries motions;
    // Entry i of the pack is motion i of the table. playerMotion returns something for each index,
    // so nothing is left out and no later entry moves up.
    for (long i = 0; i < mt_player::kCOUNT; ++i) motions.push_back(playerMotion(i));
    out.put(mt_player::l_strFileName, motionfile::pack(motions));
    motionfile::Entries balls;
    for (long i = 0; i < mt_ball::kCOUNT; ++i) balls.push_back(ballMotion(i));
    out.put(mt_ball::l_strFileName, motionfile::pack(balls));

    // Replaces what the caller's list held, in sorted order, and does so after a failure too.
    if (files != nullptr) files->assign(out.files.begin(), out.files.end());
    return out.ok;
}

}  // namespace resourcetree
