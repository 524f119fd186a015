/*
 * Maps parameter names to their positions in the property's vector once, at construction, and
 * evaluates by position afterwards.
 */
#include "anim/CustomParameterSet.h"

namespace vrl {

CustomParameterSet::CustomParameterSet(CustomParameterSetProperty* property)
    : _pCustomParameterSetProperty(property), _pName2IndexMap(std::make_unique<std::map<std::string, uint16_t>>()) {
    if (property == nullptr) return;
    const auto& parameters = property->_customParameterVector;
    for (int32_t i = 0; i < parameters.count; ++i) {
        const CustomParameter* p = parameters.data[i];
        // emplace ignores a name already present. A null entry gets no name but still uses up its
        // index, so indices match the vector.
        if (p != nullptr) _pName2IndexMap->emplace(p->getName(), static_cast<uint16_t>(i));
    }
}

uint16_t CustomParameterSet::indexOf(const std::string& name) const {
    const auto at = _pName2IndexMap->find(name);
    return at != _pName2IndexMap->end() ? at->second : kNOT_FOUND;
}

float CustomParameterSet::getValue(uint16_t index, float frame) const {
    if (_pCustomParameterSetProperty == nullptr) return 0.0f;
    const auto& parameters = _pCustomParameterSetProperty->_customParameterVector;
    // This also catches kNOT_FOUND from indexOf, as long as the set has no more than 65535
    // parameters.
    if (index >= parameters.count) return 0.0f;
    const CustomParameter* p = parameters.data[index];
    if (p == nullptr) return 0.0f;
    return p->_bHasAnim ? p->calcChannel(0, frame, p->_defaultValue) : p->_defaultValue;
}

}  // namespace vrl
