// vrl::CustomParameterSet: the run-time view of one set of named scalar
// parameters that an animation animates (a model's morph weights, under
// "_ShapeWeights"): names to indices, and each parameter's value at the
// animation's current frame or at any frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "anim/CustomParameterSetProperty.h"

namespace vrl {

class CustomParameterSet {
public:
    // Index of a name the set does not have.
    static constexpr uint16_t kNOT_FOUND = 0xFFFF;

    // Not owned; must outlive the set.
    explicit CustomParameterSet(CustomParameterSetProperty* property);
    CustomParameterSet(const CustomParameterSet&) = delete;
    CustomParameterSet& operator=(const CustomParameterSet&) = delete;

    // The default value of an unanimated parameter, else its curve's value.
    // 0.0 for an index past the parameters or a name not in the set.
    float getValue(uint16_t index) const { return getValue(index, _currentFrame); }
    float getValue(uint16_t index, float frame) const;
    float getValue(const std::string& name) const { return getValue(indexOf(name), _currentFrame); }
    float getValue(const std::string& name, float frame) const { return getValue(indexOf(name), frame); }

    // The index of the first parameter of the name, or kNOT_FOUND.
    uint16_t indexOf(const std::string& name) const;

    CustomParameterSetProperty* _pCustomParameterSetProperty;
    // Written by the animation on every applied update.
    float _currentFrame = 0.0f;
    // Owned. The first parameter of a name keeps it.
    std::unique_ptr<std::map<std::string, uint16_t>> _pName2IndexMap;
};

}  // namespace vrl
