// The viewer on the X display: an application derived from it starts, runs
// three frames through the engine's frame, shows its pass's clear colour and
// its overlay texts, and ends on the quit request, giving back its pass and
// its light slot.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "runtime/object/System.h"
#include "servicemenu/viewer/TaskManager.h"
#include "servicemenu/viewer/Viewer.h"
#include "servicemenu/viewer/ViewerCamera.h"
#include "servicemenu/viewer/ViewerLight.h"
#include "src/scene/Light.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/system/Interface.h"
#include "src/system/MemoryManager.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/system/Hooks.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WindowCapture.h"

namespace {

// Checks the viewer's life from inside its own hooks. preInitialize has to run before any part is
// built and initialize after all of them, which the expectations in the two hooks pin down; the
// log then shows that each ran once and in order.
class ViewerApp : public _sViewer {
public:
    int draws = 0;
    int fixes = 0;
    std::string log;

    void preInitialize() override {
        log += "preInitialize ";
        EXPECT_STREQ(_sSystem::strTitleName, "_sView");
        EXPECT_EQ(_sScene::ulFSAASample, 0u);
        EXPECT_EQ(pTaskManager, nullptr);
        EXPECT_EQ(pCamera, nullptr);
    }
    void initialize() override {
        log += "initialize ";
        EXPECT_NE(pTaskManager, nullptr);
        EXPECT_NE(pCamera, nullptr);
        EXPECT_NE(pLight, nullptr);
        EXPECT_NE(pSceneManager, nullptr);
    }
    void draw() override { ++draws; }
    // Counts the call but still runs the base version, which the overlay texts depend on.
    void procFix() override {
        ++fixes;
        _sViewer::procFix();
    }
    void terminate() override { log += "terminate "; }
};

// The engine hooks below capture nothing and reach the viewer through this pointer. It points at a
// local of the test body and is null while no viewer takes part.
ViewerApp* g_app = nullptr;

class ViewerOnDisplay : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so it has to
        // be asked for here before going on without a window.
        if (HasFatalFailure() || IsSkipped()) return;
        // As main does: the overlay's font loads through the object system.
        pelorin::System::initializeSystem(0);
        // Remembered so that TearDown, which also runs after the early return above, does not end
        // an object system that was never started.
        objectSystem = true;
        keyboard = g_isUse_Keyboard;
        mouse = g_isUse_Mouse;
        joystick = g_isUse_Joystick;
        // As main runs the programs.
        g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = false;
        // Puts the viewer's frame inside the engine's: each _sSystem::execute() in the test
        // reaches procMain this way.
        testhooks::onExecute = [] {
            if (g_app != nullptr) g_app->procMain();
        };
        // When the engine ends, the viewer gives back its parts through this hook. That is how the
        // quit request in the test leads to the app's terminate().
        testhooks::onTerminate = [] {
            if (g_app != nullptr) g_app->terminateViewer();
        };
    }
    void TearDown() override {
        // The hooks go before the base TearDown, because the viewer was a local of the test body
        // and no longer exists by then.
        testhooks::onExecute = nullptr;
        testhooks::onTerminate = nullptr;
        g_app = nullptr;
        EngineWindowFixture::TearDown();
        // The object system started after the window was up, so it ends after the window is gone
        // from the fixture's hands, and only if it was started.
        if (objectSystem) pelorin::System::terminateSystem();
        g_isUse_Keyboard = keyboard;
        g_isUse_Mouse = mouse;
        g_isUse_Joystick = joystick;
    }

    // If SetUp returns early these defaults are what TearDown writes to the engine's flags.
    bool keyboard = true, mouse = true, joystick = true;
    bool objectSystem = false;
};

// A file that can't be opened gives an empty list, so the caller's check on the line count reports
// it.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ViewerOnDisplay, ThreeFramesShowThePassAndTheTextsThenTheQuitRequestEndsIt) {
    const std::string dump = ::testing::TempDir() + "viewer_fix_dump.txt";
    // Set before the engine starts and kept until the test ends, so all frames run with the dump
    // turned on.
    testsupport::ScopedEnv dumpTo("COURTSIDE_FIX_DUMP", dump.c_str());
    _sSystem::ulWindowSizeX = 320;
    _sSystem::ulWindowSizeY = 240;
    _sViewer::initializeSystem();
    // Fatal on failure, since everything after it needs the graphics to be up.
    ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
    EXPECT_NE(_sMemoryManager::getPartitionAddr(1), nullptr);
    EXPECT_EQ(_sMemoryManager::getPartitionSize(1), 64u * 1024u * 1024u);

    ViewerApp app;
    // Set before initializeViewer, so the hooks can already reach the viewer if the engine calls
    // them.
    g_app = &app;
    app.initializeViewer();
    EXPECT_EQ(app.log, "preInitialize initialize ");
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    _sSceneManager* pass = app.getSceneManager();
    ASSERT_NE(pass, nullptr);
    // Kept as a number, because the pass is gone by the time its slot is checked for being empty.
    const uint32_t slot = pass->ulSlotNumber;
    EXPECT_EQ(slot, 1u);
    EXPECT_EQ(_sSceneManager::get(slot), pass);
    EXPECT_EQ(pass->getAttachedCamera(), app.getCamera()->getCamera());
    // The top byte is alpha, so this colour reads as 0x8080C0 in the captured window.
    EXPECT_EQ(pass->backgroundColor, _sSerial::_sColor8{0xff8080c0u});
    ASSERT_NE(app.getLight(), nullptr);
    EXPECT_EQ(_sLight::get(1), app.getLight()->getLight());
    ASSERT_NE(app.getTaskManager(), nullptr);
    EXPECT_EQ(app.getTaskManager()->getInstance(), 1u);
    EXPECT_EQ(app.getTaskManager()->getListCount(), 4u);
    EXPECT_EQ(app.getTaskManager()->getLevelCount(), 4u);
    EXPECT_EQ(app.getCamera()->getCamera()->vEye, (_sSerial::_sVector3d{0, 0, 40}));
    EXPECT_EQ(_sPrimitive::getVertexMaxSize(), 0x400000u);
    EXPECT_EQ(_sPrimitive::getAttributeMaxNumber(), 0x1000u);

    // Each execute has to give exactly one draw and one procFix, so both counters stand at 3
    // afterwards.
    for (int frame = 0; frame < 3; ++frame) _sSystem::execute();
    EXPECT_EQ(app.draws, 3);
    EXPECT_EQ(app.fixes, 3);

    // The last frame drew the second one's list and texts.
    glFinish();
    testsupport::WindowImage shot = testsupport::captureWindow(other_, g_hWin);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.at(160, 200), 0x8080C0u);
    // Only the lower half is counted, rows 120 to 239, which leaves out the texts near the top. A
    // single pixel of another colour makes the count fall short of 38400.
    EXPECT_EQ(shot.count(0, 120, 320, 120, 0x8080C0u), 320 * 120);
    if (HasFailure()) shot.savePpm(::testing::TempDir() + "viewer_shot.ppm");

    const std::vector<std::string> lines = readLines(dump);
    ASSERT_EQ(lines.size(), 2u);
    // The frame rate depends on the machine, so only its form is checked. Two lines after three
    // frames means the dump holds one frame's texts and does not grow with each frame.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("0 0 7 FPS [0-9]+/[0-9]+"))) << lines[0];
    EXPECT_EQ(lines[1], "40 1 7 LIGHT[rotate]");

    // The request is answered inside the next procMain: it returns 1 without drawing, and the
    // engine's end calls back into the app through the terminate hook.
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT;
    EXPECT_EQ(app.procMain(), 1);
    EXPECT_EQ(app.draws, 3);
    EXPECT_EQ(app.fixes, 3);
    EXPECT_EQ(app.log, "preInitialize initialize terminate ");
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
    EXPECT_EQ(app.getSceneManager(), nullptr);
    EXPECT_EQ(app.getCamera(), nullptr);
    EXPECT_EQ(app.getLight(), nullptr);
    EXPECT_EQ(app.getTaskManager(), nullptr);
    // The tables are asked as well as the app's pointers, since a pointer set to null would not
    // show whether the slot was given up.
    EXPECT_EQ(_sSceneManager::get(slot), nullptr);
    EXPECT_EQ(_sLight::get(1), nullptr);
    EXPECT_EQ(_sTaskManager::pInstanceList[1], nullptr);
    EXPECT_EQ(_sPrimitive::getVertexMaxSize(), 0u);
    EXPECT_EQ(_sPrimitive::getAttributeMaxNumber(), 0u);
}

}  // namespace
