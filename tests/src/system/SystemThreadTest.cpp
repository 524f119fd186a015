/*
 * Checks that the worker pool is created once and may be destroyed twice, and that a start without
 * a display still brings up the pool but not the graphics, which ends the main loop after one
 * frame.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "runtime/thread/ThreadPool.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/system/Hooks.h"

namespace {

TEST(SystemThreadPool, IsCreatedOnce) {
    ASSERT_EQ(_sSystem::pThreadPool, nullptr);
    EXPECT_TRUE(_sSystem::createThreadPool());
    quorin::ThreadPool* pool = _sSystem::pThreadPool;
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getWorkerCount(), 3);
    // The second call reports false and keeps the existing pool.
    EXPECT_FALSE(_sSystem::createThreadPool());
    EXPECT_EQ(_sSystem::pThreadPool, pool);

    _sSystem::destroyThreadPool();
    EXPECT_EQ(_sSystem::pThreadPool, nullptr);
    _sSystem::destroyThreadPool();
    EXPECT_EQ(_sSystem::pThreadPool, nullptr);
}

TEST(SystemInitialize, WithoutADisplayFailsGraphicsAndMakesOneLoopPass) {
    // Makes the X connection fail on a desktop as well.
    unsetenv("DISPLAY");
    _sSystem::create();
    _sSystem::ulFlags |= _sSystem::FLAG_FULL_SCREEN;
    _sSystem::initialize(nullptr, 0x04112904);
    uint32_t flags = _sSystem::ulFlags.load();
    EXPECT_EQ(flags & 0xE, 0xEu);
    EXPECT_EQ(flags & _sSystem::FLAG_GRAPHICS_UP, 0u);
    EXPECT_EQ(g_pDisplay, nullptr);
    // The pool is started before the graphics.
    ASSERT_NE(_sSystem::pThreadPool, nullptr);

    sSystem_MainLoop();
    EXPECT_EQ(testhooks::executeCalls, 1);
    EXPECT_EQ(testhooks::terminateCalls, 0);
    // The loop ended without terminate(), so the test has to release the connection and the pool
    // itself.
    sWinProc_CloseXWindow();
    _sSystem::destroyThreadPool();
}

}  // namespace
