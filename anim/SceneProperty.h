// vrl::SceneProperty: the header of an animation database: the clip's frame
// count and name, and counts and flags that are kept but not read.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/String.h"

namespace vrl {

class SceneProperty : public pelorin::Object {
    PELORIN_CLASS(vrl, SceneProperty, pelorin::Object, _magicWord, _frameNumber, _bQuaternion, _bIgnoreParentScale,
                  _cameraNumber, _cameraAnimationNumber, _sceneNodeNumber, _transformAnimationNumber,
                  _customParameterSetNumber, _animationName)

public:
    // "KDA0" read as a big-endian word; never compared.
    static constexpr int32_t kMAGIC_WORD = 0x4B444130;

    // The clip's name as text; "" for a name stored without text.
    const char* getAnimationName() const;

    int32_t _magicWord;
    int32_t _frameNumber;
    bool _bQuaternion;
    bool _bIgnoreParentScale;
    int32_t _cameraNumber;
    int32_t _cameraAnimationNumber;
    int32_t _sceneNodeNumber;
    int32_t _transformAnimationNumber;
    uint16_t _customParameterSetNumber;
    pelorin::String _animationName;
};

}  // namespace vrl
