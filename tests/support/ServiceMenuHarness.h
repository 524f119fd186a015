// The service menu program stepped frame by frame in the test's process: a
// fresh emulated cabinet (its JVS boards, EEPROM, SRAM, shell and both card
// readers) in a temporary state directory, the program's start steps after
// the engine (cabinet, JVS layer, application object with its card manager,
// menus and game data), and the application's frames without a window. The
// menus draw into a recording draw engine; the panel is driven with the
// control channel's lines. The engine's end runs the program's real end.
//
//     testsupport::ServiceMenuHarness menu;
//     ASSERT_TRUE(menu.start());
//     menu.control("tap 1 DOWN");
//     menu.frames(4);
//     EXPECT_EQ(menu.text(10, 5), "-> INPUT TEST");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emu/board/Cabinet.h"
#include "emu/cardrw/CardReaders.h"
#include "emu/shell/Shell.h"
#include "tests/support/JvsPortsSaved.h"
#include "tests/support/TclRecorder.h"

namespace testsupport {

class ServiceMenuHarness {
public:
    // The frames an end may take before a test calls it hung.
    static constexpr int kFrameLimit = 2000;

    // The cabinet's set-up file holds these lines ("jvs.boards = 1" when
    // they name no board count).
    explicit ServiceMenuHarness(std::string conf = "");
    ~ServiceMenuHarness();
    ServiceMenuHarness(const ServiceMenuHarness&) = delete;
    ServiceMenuHarness& operator=(const ServiceMenuHarness&) = delete;

    // Opens the cabinet, runs the control lines (switches held before the
    // program starts) and the start steps; false when the cabinet did not
    // open, a line was refused or the readers could not start.
    bool start(const std::vector<std::string>& heldBefore = {});
    // Ends the program the way the engine does when it is told to quit, if
    // it still runs, and puts the cabinet away. Later starts make a new run
    // on the same state directory.
    void stop();

    // One frame: the viewer's steps and the application's, then the card
    // readers answer what was written. False once the program has ended.
    bool frame();
    // n frames, fewer when the program ends; the frames run.
    int frames(int n);
    // Frames until the program ends (at most kFrameLimit); the frames run,
    // -1 when it did not end.
    int framesUntilEnded();
    bool ended() const;

    // One line of the control channel, run at once: null or what was wrong.
    const char* control(const std::string& line);

    // The last frame's texts, the last drawn at a cell, or "".
    std::string text(int column, int row) const;
    // The rows of column 10 that hold the arrow.
    int arrowRow() const;
    const RecordingDraw& draw() const { return *draw_; }

    emu::Cabinet& cabinet() { return cabinet_; }
    emu::CardReaders& readers() { return *readers_; }
    emu::Shell& shell() { return *shell_; }
    const std::string& stateDir() const { return stateDir_; }

private:
    std::string dir_;
    std::string stateDir_;
    std::string conf_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;
    std::unique_ptr<emu::CardReaders> readers_;
    std::unique_ptr<RecordingDraw> draw_;
    JvsPortsSaved jvsPorts_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
    bool running_ = false;
};

}  // namespace testsupport
