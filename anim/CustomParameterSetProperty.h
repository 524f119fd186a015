// vrl::CustomParameterSetProperty: a named group of custom scalar
// parameters.
#pragma once

#include "anim/SceneElementProperty.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/String.h"

namespace vrl {

// The stored data behind a CustomParameterSet, which keeps a plain pointer to it and reads values
// through it. The order of the parameters matters, because their positions serve as indices.
class CustomParameterSetProperty : public pelorin::Object {
    PELORIN_CLASS(vrl, CustomParameterSetProperty, pelorin::Object, _name, _customParameterVector)

public:
    void preDestroy() override {}

    pelorin::String _name;
    // Held.
    pelorin::ObjectVector<CustomParameter, true> _customParameterVector;
};

}  // namespace vrl
