// Linked into every test program that does not test the real kit: the
// recording stand-in answers the kit's calls from the start.
#include "emu/kit/Kit.h"

namespace {

const bool gStandIn = (emu::kit::activate(true), true);

}  // namespace
