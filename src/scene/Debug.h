// The engine's debug console. Its body is empty in this build: nothing is
// formatted or shown, so no caller may depend on its output. The reports
// stay as calls where they belong.
#pragma once

class _sDebug {
public:
    static void putConsole(const char*, ...) {}
};
