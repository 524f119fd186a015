// A counting GL interposer for the renderer's tests. The test program
// defines the GL and GLX entry points the renderer calls; each records its
// call as "name(arguments)" while recording is on and forwards to the
// system's function (the next definition, dlsym RTLD_NEXT). A few answers
// can be fabricated: driver strings, integer limits, entry-point lookups.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glspy {

void record(bool on);
// The calls recorded since the last take, which starts a new list.
std::vector<std::string> take();
// How many recorded calls (since the last take) have this name.
size_t count(const std::string& name);

// Everything fabricated goes; recording stops and the list empties.
void reset();
// glGetString answers text for this name (GL_EXTENSIONS, GL_VERSION ...).
void fakeString(uint32_t name, const char* text);
// glGetIntegerv and glGetFloatv answer value for this name.
void fakeInteger(uint32_t name, int32_t value);
// glXQueryExtensionsString answers text; glXSwapIntervalSGI then goes no
// further than the record.
void fakeGlxExtensions(const char* text);
// glXGetProcAddressARB: the system's answer, an address for any name, one
// only for names without an "ARB" or "EXT" ending, or none at all.
enum class Procs { System, Any, PlainOnly, Missing };
void fakeProcs(Procs mode);
// The 16 floats last given to glLoadMatrixf.
const float* lastMatrix();
// Called with the attribute list of every glXChooseFBConfigSGIX, before
// the system's.
extern void (*onChooseFBConfig)(const int* attributes);

}  // namespace glspy
