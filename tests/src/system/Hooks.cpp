/*
 * Defines the engine's user hooks as a counter increment followed by an optional callback, all in
 * process-wide globals.
 */
#include "tests/src/system/Hooks.h"

#include "src/system/System.h"

namespace testhooks {

int initializeCalls = 0;
int executeCalls = 0;
int terminateCalls = 0;
// No hook clears these pointers, so a callback stays installed until reset to null.
void (*onInitialize)() = nullptr;
void (*onExecute)() = nullptr;
void (*onTerminate)() = nullptr;

}  // namespace testhooks

void _sSystem::userInitialize() {
    // Counted first, so the first callback already reads 1.
    ++testhooks::initializeCalls;
    if (testhooks::onInitialize != nullptr) testhooks::onInitialize();
}

void _sSystem::userExecute() {
    ++testhooks::executeCalls;
    if (testhooks::onExecute != nullptr) testhooks::onExecute();
}

void _sSystem::userTerminate() {
    ++testhooks::terminateCalls;
    if (testhooks::onTerminate != nullptr) testhooks::onTerminate();
}
