// The shader runtime stand-in's test controls. The runtime's calls
// themselves are declared in device/cg/Cg.h.
#pragma once

#include <cstdint>

#include "device/cg/Cg.h"

namespace emu::cg {

// cgGLIsProfileSupported answers true for the profile from now on, whatever
// the GL context lists. Programs still compile for the ARB profiles only.
void addSupportedProfile(CGprofile profile);
// Back to the GL context's answers.
void clearSupportedProfiles();

// Contexts and programs alive now.
int32_t contextCount();
int32_t programCount();

}  // namespace emu::cg
