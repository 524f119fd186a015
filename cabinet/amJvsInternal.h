// What the link and the packet helpers of the JVS module share.
#pragma once

#include <cstdint>

#include "cabinet/amJvs.h"

namespace amjvsinternal {

// The maker-specific report handler; null clears it.
void setMakerUnique(AM_JVS_MAKER_UNIQUE handler);

// Takes an answer as the base board delivered it (escaped, n bytes, at most
// 256 used): unescapes it into answer, checks it and finds its reports.
// What amJvsRecvAcknowledge returns once the answer has come.
int32_t takeAnswer(const uint8_t* raw, uint32_t n, const AM_JVS_REQ* request, AM_JVS_ACK* answer);

}  // namespace amjvsinternal
