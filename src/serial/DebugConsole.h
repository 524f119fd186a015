// The engine's debug console as the scene library reports to it: silent in
// this build, so nothing is formatted or shown. Kept as calls so that the
// reports stay where they belong.
#pragma once

namespace _sSerial {

inline void putConsole(const char*, ...) {}

}  // namespace _sSerial
