// The service menu's application: a viewer whose frame is the operator menu
// (TclSystem) between the JVS answers and the JVS requests, with the card
// test engine's slot outputs. The program's start and end steps live here
// too, so that a test can run them on an emulated cabinet without a window.
#pragma once

#include "servicemenu/viewer/Viewer.h"

class cardManager;

class qx4_testmain : public _sViewer {
public:
    // The service menu's background, 0xAARRGGBB.
    static constexpr uint32_t kClearColor = 0x0000004C;

    void initialize() override;
    int update() override { return 0; }
    void draw() override;
    // Card manager, menus and data gone; then the boot loader's marker.
    void terminate() override;
    void procFix() override {}

    cardManager* m_pCardManager = nullptr;
};

extern qx4_testmain* g_pTestmode;

// The program's steps around the engine's start (the hooks call them).
namespace qx4program {

// The boot loader's marker, re-made at the end so that the game starts next.
inline constexpr const char* kMarker = "/tmp/vornboot/test";

// The cabinet library, the arcade manager and the JVS layer (no credits
// from coins here; with two boards port 2 reads the second one).
void startCabinet();
// The application object and its card manager; the viewer is not started.
void createApplication();
// The application's end and the JVS layer's.
void terminate();

}  // namespace qx4program
