// PLACEHOLDER: the court as far as the match and the impact effects read
// and write it, until the court stage lands: its stage number, which the
// match writes directly, and the surface type of each stage.
#pragma once

class field {
public:
    static constexpr int kSTAGES = 8;
    static constexpr int surface_type_[kSTAGES] = {1, 0, 2, 2, 0, 2, 1, 3};

    // The current stage's surface type; -1 outside the stages.
    int getSurface_type() const { return stage >= 0 && stage < kSTAGES ? surface_type_[stage] : -1; }

    int stage = -1;
};
