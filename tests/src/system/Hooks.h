// The three program hooks for test programs that link the engine: they count
// their calls and run what a test installs.
#pragma once

namespace testhooks {

extern int initializeCalls;
extern int executeCalls;
extern int terminateCalls;
// Run by the hooks when set.
extern void (*onInitialize)();
extern void (*onExecute)();
extern void (*onTerminate)();

}  // namespace testhooks
