// The viewer's frame without the display: the order of its hooks, the early
// end that update asks for, and the engine's end on the quit button or the
// quit request.
#include <gtest/gtest.h>

#include <string>

#include "servicemenu/viewer/Viewer.h"
#include "src/system/Interface.h"
#include "src/system/System.h"
#include "tests/src/system/Hooks.h"

namespace {

// Shared by all the viewers made here, so it has to be cleared before each frame whose order is
// checked.
std::string g_log;

// Logs every hook, then does what the viewer does.
class LoggingViewer : public _sViewer {
public:
    // What update() hands back to the frame; 0 lets the frame run to its end.
    int updateResult = 0;

    // The base call is an argument of log, so it finishes before the name is written. A hook
    // called from inside another therefore appears ahead of it.
    int updateViewer() override { return log("updateViewer", _sViewer::updateViewer()); }
    int procStart() override { return log("procStart", _sViewer::procStart()); }
    // This hook and the others without a base call only log, so a frame needs no camera, light,
    // scene pass or display.
    void procCamera() override { log("procCamera", 0); }
    void procLight() override { log("procLight", 0); }
    int update() override { return log("update", updateResult); }
    void beginEntry() override { log("beginEntry", 0); }
    void procFix() override { log("procFix", 0); }
    void draw() override { log("draw", 0); }

private:
    int log(const char* what, int result) {
        g_log += std::string(what) + " ";
        return result;
    }
};

class ViewerFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // These flags and the system's are process-wide. They are saved before being changed, so
        // that TearDown can hand them on to the next test as they were.
        keyboard = g_isUse_Keyboard;
        mouse = g_isUse_Mouse;
        joystick = g_isUse_Joystick;
        g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = false;
        flags = _sSystem::ulFlags.load();
    }
    void TearDown() override {
        // A quit button left held would end the first frame of a later test.
        _sInterface::getPortInfo(_sInterface::PORT_1)->ulStatus = 0;
        g_isUse_Keyboard = keyboard;
        g_isUse_Mouse = mouse;
        g_isUse_Joystick = joystick;
        // Undoes the quit and terminated bits that the quit test leaves set.
        _sSystem::ulFlags = flags;
        testhooks::onTerminate = nullptr;
    }
    bool keyboard = false, mouse = false, joystick = false;
    uint32_t flags = 0;
};

TEST_F(ViewerFrameTest, OneFrameRunsTheHooksInOrder) {
    LoggingViewer viewer;
    EXPECT_EQ(viewer.procMain(), 0);
    // procStart logs when it returns, after the procFix it called.
    EXPECT_EQ(g_log, "procFix procStart procCamera procLight update updateViewer beginEntry draw ");
}

TEST_F(ViewerFrameTest, UpdateEndsTheFrameWithItsLowByte) {
    // Only the low byte of update's result counts: 0x101 ends the frame with 1, while 0x100 has a
    // low byte of 0 and runs on to draw. updateViewer runs in both cases; an early end skips just
    // beginEntry and draw.
    struct Case {
        int update;
        int frame;
        const char* log;
    } cases[] = {
        {1, 1, "procFix procStart procCamera procLight update updateViewer "},
        {0x101, 1, "procFix procStart procCamera procLight update updateViewer "},
        {0x100, 0, "procFix procStart procCamera procLight update updateViewer beginEntry draw "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        g_log.clear();
        LoggingViewer viewer;
        viewer.updateResult = c.update;
        EXPECT_EQ(viewer.procMain(), c.frame);
        EXPECT_EQ(g_log, c.log);
    }
}

TEST_F(ViewerFrameTest, QuitButtonOrQuitRequestEndsTheEngineAndTheFrame) {
    struct Case {
        const char* what;
        uint32_t button;
        uint32_t flag;
    } cases[] = {
        {"port 1 button 0x10", 0x10, 0},
        {"quit request", 0, _sSystem::FLAG_QUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        // The counter runs on through the whole process, so the test looks at its growth, not its
        // value.
        int terminates = testhooks::terminateCalls;
        _sInterface::getPortInfo(_sInterface::PORT_1)->ulStatus = c.button;
        // Built from the saved flags each time, otherwise the terminated bit of the first row
        // would still be set in the second and prove nothing.
        _sSystem::ulFlags = flags | c.flag;
        LoggingViewer viewer;
        EXPECT_EQ(viewer.procMain(), 1);
        // procFix is missing because procStart ends before calling it. updateViewer still runs,
        // though the frame is cut off right at its start.
        EXPECT_EQ(g_log, "procStart updateViewer ");
        EXPECT_EQ(testhooks::terminateCalls, terminates + 1);
        EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
    }
}

TEST_F(ViewerFrameTest, OtherButtonsOfPortOneDoNotQuit) {
    // Every bit but 0x10 is set, so a quit test with too wide a mask would end the engine here.
    _sInterface::getPortInfo(_sInterface::PORT_1)->ulStatus = ~0x10u;
    LoggingViewer viewer;
    EXPECT_EQ(viewer.procMain(), 0);
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
}

}  // namespace
