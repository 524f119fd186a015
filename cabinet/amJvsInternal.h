// What the link and the packet helpers of the JVS module share.
#pragma once

#include "cabinet/amJvs.h"

namespace amjvsinternal {

// The maker-specific report handler; null clears it.
void setMakerUnique(AM_JVS_MAKER_UNIQUE handler);

}  // namespace amjvsinternal
