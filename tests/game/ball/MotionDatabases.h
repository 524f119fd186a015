// A motion file's database array built in code, for what plays single-node
// motions (the ball in a hand, the trophies). Entry i is a clip of
// frames[i] frames (0: a null entry) whose node 0 "ball" moves along x by
// one unit a frame from i * 100 and whose node 1 "hold" turns about z.
#pragma once

#include <cmath>
#include <vector>

#include "anim/AnimDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"

namespace balltest {

class MotionDatabases {
public:
    explicit MotionDatabases(const std::vector<int>& frames) {
        serialtest::startObjectSystem();
        for (size_t i = 0; i < frames.size(); ++i)
            table_.push_back(frames[i] > 0 ? animfixture::build(clip(static_cast<int>(i), frames[i])) : nullptr);
    }
    ~MotionDatabases() {
        for (vrl::AnimDatabase* d : table_)
            if (d != nullptr) d->unlink();
    }
    MotionDatabases(const MotionDatabases&) = delete;
    MotionDatabases& operator=(const MotionDatabases&) = delete;

    vrl::AnimDatabase* const* table() const { return table_.data(); }
    long count() const { return static_cast<long>(table_.size()); }

    static animfixture::Database clip(int index, int frames) {
        animfixture::Database spec;
        spec.animationName = "clip";
        spec.frameNumber = frames;
        // x runs along the clip; y has no curve and keeps 5; z a constant.
        animfixture::Node ball{"ball", true, {0.0f, 5.0f, 0.0f}};
        ball.curves = {animfixture::ramp(frames, 100.0f * static_cast<float>(index)), {},
                       animfixture::ramp(frames, 2.0f, 0.0f)};
        // A quarter turn about z, doubled in size along x.
        animfixture::Node hold{"hold", false, {1.0f, 2.0f, 3.0f}, {2.0f, 1.0f, 1.0f}};
        hold.rotation = {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
        spec.nodes = {ball, hold};
        return spec;
    }

private:
    std::vector<vrl::AnimDatabase*> table_;
};

}  // namespace balltest
