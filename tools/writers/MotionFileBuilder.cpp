/*
 * Builds player motions as plain animation specs and turns them into file bytes. Every motion
 * starts from base, which gives each player node ten empty curves; run, swing and serve then fill
 * a few curves of chosen nodes. playerSet and standSet collect such specs, and pack sends them one
 * at a time through entry, which builds the database, writes it and drops its reference. The
 * skeleton takes its bone names from the same node list as the motions, so the two agree by name.
 */
#include "tools/writers/MotionFileBuilder.h"

#include <cmath>

namespace motionfile {

namespace {

using animfixture::Curve;
using animfixture::Database;
using animfixture::Node;

// A node held at its rest place: no curves.
Node still(const std::string& name) {
    Node n;
    n.name = name;
    n.translation = {0.0f, 0.0f, 0.0f};
    n.curves.assign(10, Curve{});
    return n;
}

Database base(const std::string& name, int32_t frames) {
    Database d;
    d.animationName = name;
    d.frameNumber = frames;
    for (const std::string& n : playerNodes()) d.nodes.push_back(still(n));
    return d;
}

// Looks a node up by exact name and falls back to the first one, so a misspelt name edits
// "bobobone". The list must not be empty, and the reference holds only until nodes are added.
Node& node(Database& d, const std::string& name) {
    for (Node& n : d.nodes)
        if (n.name == name) return n;
    return d.nodes.front();
}

// A float channel that peaks at `peak` (1 there, 0 at both ends).
Curve peakAt(int32_t frames, int32_t peak) {
    Curve c{Curve::FloatPlot, {}, {}};
    for (int32_t f = 0; f < frames; ++f) {
        const float d = static_cast<float>(f - peak);
        // A bell curve: at the peak exp(0) is 1, 5 frames away exp(-0.5) is about 0.61, and 40
        // frames away it is practically 0. The 1 is sampled only when peak lies in 0..frames - 1.
        c.samples.push_back(std::exp(-0.02f * d * d));
    }
    return c;
}

}  // namespace

const std::vector<std::string>& playerNodes() {
    static const std::vector<std::string> names = {
        "bobobone", "UpLeg_L",  "Leg_L",   "Foot_L",      "Toes_L",    "UpLegRoll_L",   "UpLeg_R", "Leg_R",
        "Foot_R",   "Toes_R",   "UpLegRoll_R", "spine",   "Spine1",    "Spine2",        "Neck",    "Head",
        "eye_L",    "eye_R",    "Shoulder_L",  "Arm_L",   "ArmRoll_L", "ForeArm_L",     "ForeArmRoll_L",
        "Hand_L",   "Shoulder_R", "Arm_R",     "ArmRoll_R", "ForeArm_R", "ForeArmRoll_R", "Hand_R",
        "racket_model"};
    return names;
}

Database stand(int32_t frames) { return base("stand", frames); }

Database run(int32_t frames, _sSerial::_sVector3d step) {
    Database d = base("run", frames);
    Node& root = node(d, "bobobone");
    root.curves.assign(10, Curve{});
    root.curves[0] = animfixture::ramp(frames, 0.0f, step.x);
    root.curves[1] = animfixture::ramp(frames, 0.0f, step.y);
    root.curves[2] = animfixture::ramp(frames, 0.0f, step.z);
    return d;
}

Database swing(int32_t frames, int32_t impact) {
    Database d = base("swing", frames);
    Node& racket = node(d, "racket_model");
    racket.curves.assign(10, Curve{});
    racket.curves[0] = peakAt(frames, impact);
    Node& arm = node(d, "Arm_R");
    arm.curves.assign(10, Curve{});
    arm.curves[2] = peakAt(frames, impact);
    return d;
}

Database serve(int32_t frames, int32_t impact) {
    Database d = base("serve", frames);
    Node& racket = node(d, "racket_model");
    racket.curves.assign(10, Curve{});
    racket.curves[1] = peakAt(frames, impact);
    return d;
}

Entries playerSet(long count) {
    Entries out;
    for (long i = 0; i < count; ++i) {
        Database d;
        // Entry 3, for example, runs 1.3 a frame along z, so the runs differ in speed. Ids 9..44,
        // 442..455 and from 472 on fall through to the stand loop.
        if (i <= 8)
            d = run(30, {0.0f, 0.0f, 1.0f + 0.1f * static_cast<float>(i)});
        else if (i >= 45 && i <= 441)
            d = swing(80, 40);
        else if (i >= 456 && i <= 471)
            d = serve(120, 60);
        else
            d = stand(30);
        d.animationName = "entry " + std::to_string(i);
        out.push_back(d);
    }
    return out;
}

Entries standSet(long count) {
    Entries out;
    for (long i = 0; i < count; ++i) {
        Database d = stand(10);
        d.animationName = "entry " + std::to_string(i);
        out.push_back(d);
    }
    return out;
}

Bytes entry(const Database& spec) {
    vrl::AnimDatabase* db = animfixture::build(spec);
    if (db == nullptr) return {};
    Bytes out = animfixture::write(db, false);
    db->unlink();
    return out;
}

Bytes pack(const Entries& entries) {
    Bytes out;
    for (const Database& d : entries) {
        const Bytes one = entry(d);
        // One failed entry empties the whole pack, since leaving it out would move every later
        // entry down a place.
        if (one.empty()) return {};
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

skeletonfixture::Scene playerSkeleton() {
    skeletonfixture::Scene scene;
    scene.name = "player";
    skeletonfixture::Skeleton s;
    s.name = "Reference";
    const std::vector<std::string>& names = playerNodes();
    // Each bone's parent is the one before it: bone 0 gets -1 and is the root, bone 30 hangs from
    // bone 29.
    for (size_t i = 0; i < names.size(); ++i)
        s.bones.push_back({names[i], static_cast<int32_t>(i) - 1, -1, -1, skeletonfixture::move(0.0f, 1.0f, 0.0f)});
    scene.skeletons.push_back(s);
    return scene;
}

Bytes playerModel() {
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(playerSkeleton());
    if (db == nullptr) return {};
    Bytes out = scenefixture::writeScene(db, "qfo", "player");
    db->unlink();
    return out;
}

}  // namespace motionfile
