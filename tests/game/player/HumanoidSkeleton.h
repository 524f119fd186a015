// A skeleton of the player's 31 needed nodes with known bone lengths, for
// the IK tests: thighs and shins 4.5, upper arms and forearms 3, every limb
// bone along its local x axis, every rotation about z; the hips at y = 10,
// the feet's forward +x, the racket's face along z.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "tools/writers/SkeletonFixture.h"

namespace humanoid {

constexpr float kPI = 3.1415927f;
constexpr float kHALF = kPI / 2.0f;

struct Placed {
    const char* name;
    int parent;
    // World rotation about z; the local translation in the parent's frame.
    float angle;
    _sSerial::_sVector3d offset;
};

inline const std::vector<Placed>& bones() {
    static const std::vector<Placed> b = {
        {"bobobone", -1, 0.0f, {0, 10, 0}},
        {"UpLeg_L", 0, -kHALF + 0.15f, {1, 0, 0}},
        {"Leg_L", 1, -kHALF - 0.15f, {4.5f, 0, 0}},
        {"Foot_L", 2, -kHALF, {4.5f, 0, 0}},
        {"Toes_L", 3, -kHALF, {0.75f, 1.3f, 0}},
        {"UpLegRoll_L", 1, -kHALF + 0.15f, {2, 0, 0}},
        {"UpLeg_R", 0, -kHALF - 0.15f, {-1, 0, 0}},
        {"Leg_R", 6, -kHALF + 0.15f, {4.5f, 0, 0}},
        {"Foot_R", 7, -kHALF, {4.5f, 0, 0}},
        {"Toes_R", 8, -kHALF, {0.75f, 1.3f, 0}},
        {"UpLegRoll_R", 6, -kHALF - 0.15f, {2, 0, 0}},
        {"spine", 0, kHALF, {0, 1, 0}},
        {"Spine1", 11, kHALF, {2, 0, 0}},
        {"Spine2", 12, kHALF, {2, 0, 0}},
        {"Neck", 13, kHALF, {1, 0, 0}},
        {"Head", 14, kHALF, {1, 0, 0}},
        {"eye_L", 15, kHALF, {0.5f, -0.3f, 0.5f}},
        {"eye_R", 15, kHALF, {0.5f, 0.3f, 0.5f}},
        {"Shoulder_L", 13, 0.0f, {0, -1, 0}},
        {"Arm_L", 18, -kHALF + 0.3f, {1, 0, 0}},
        {"ArmRoll_L", 19, -kHALF + 0.3f, {1.5f, 0, 0}},
        {"ForeArm_L", 19, -kHALF - 0.3f, {3, 0, 0}},
        {"ForeArmRoll_L", 21, -kHALF - 0.3f, {1.5f, 0, 0}},
        {"Hand_L", 21, -kHALF, {3, 0, 0}},
        {"Shoulder_R", 13, kPI, {0, 1, 0}},
        {"Arm_R", 24, -kHALF - 0.3f, {1, 0, 0}},
        {"ArmRoll_R", 25, -kHALF - 0.3f, {1.5f, 0, 0}},
        {"ForeArm_R", 25, -kHALF + 0.3f, {3, 0, 0}},
        {"ForeArmRoll_R", 27, -kHALF + 0.3f, {1.5f, 0, 0}},
        {"Hand_R", 27, -kHALF, {3, 0, 0}},
        {"racket_model", 29, -kHALF, {1, 0, 0}},
    };
    return b;
}

// The rotation about z of bone i relative to its parent.
inline float localAngle(size_t i) {
    const Placed& p = bones()[i];
    return p.angle - (p.parent >= 0 ? bones()[static_cast<size_t>(p.parent)].angle : 0.0f);
}

inline skeletonfixture::Scene body(const std::string& leaveOut = {}) {
    skeletonfixture::Scene scene;
    scene.name = "ik";
    skeletonfixture::Skeleton s;
    s.name = "Reference";
    for (size_t i = 0; i < bones().size(); ++i) {
        const Placed& p = bones()[i];
        const std::string name = p.name == leaveOut ? std::string(p.name) + "_gone" : std::string(p.name);
        s.bones.push_back({name, p.parent, -1, -1,
                           skeletonfixture::turn(localAngle(i), p.offset.x, p.offset.y, p.offset.z)});
    }
    scene.skeletons.push_back(s);
    return scene;
}

}  // namespace humanoid
