// One frame of a full menu (32 items) through the text-menu framework: a
// tick with a key word and a render through TclStandardDraw onto the
// overlay; beside it the same 32 texts put straight with _sFix::putPlain,
// so the difference is the framework's own cost. Figures are texts per
// second. The overlay is not started here, so its puts return at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/Fix.h"
#include "src/system/System.h"

// The program hooks the engine calls; a benchmark has none.
void _sSystem::userInitialize() {}
void _sSystem::userExecute() {}
void _sSystem::userTerminate() {}

namespace {

constexpr int kItems = TCL_MENU::kITEM_MAX;

// A menu as the pages build them: a title, editing and link items, a guide.
class FullMenu {
public:
    FullMenu() {
        menu.AddItem(&title);
        menu.AddItem(&cost);
        menu.AddItem(&sound);
        for (int i = 0; i < kItems - 4; ++i) {
            std::snprintf(names[i], sizeof(names[i]), "TEST PAGE %02d", i);
            links[i] = new TCL_LINK_ITEM(names[i], nullptr);
            menu.AddItem(links[i]);
        }
        menu.AddItem(&guide);
        menu.SetCursor(0);
        test.AddMenu(&menu);
    }
    ~FullMenu() {
        for (TCL_LINK_ITEM* link : links) delete link;
    }
    FullMenu(const FullMenu&) = delete;
    FullMenu& operator=(const FullMenu&) = delete;

    TCL_TEST test;
    TCL_MENU menu;

private:
    static inline const char* onOff[] = {"OFF", "ON", nullptr};
    unsigned char costValue = 1, soundValue = 0;
    TCL_TITLE_ITEM title{"GAME TEST MENU"};
    TCL_INTEGER_ITEM cost{"%d CREDIT(S) AS COST1", &costValue, 1, 9};
    TCL_TOGGLE_ITEM sound{"ADVERTISE SOUND ", &soundValue, onOff};
    char names[kItems - 4][16] = {};
    TCL_LINK_ITEM* links[kItems - 4] = {};
    TCL_GUIDE_ITEM guide{"SELECT WITH SERVICE AND PRESS TEST", 0, 0, 1};
};

// Keeps the texts and cells of one render.
class CaptureDraw : public TCL_DRAW {
public:
    void DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN,
                  unsigned long) override {
        if (count >= kItems) return;
        Text& t = texts[count++];
        t.column = at.column;
        t.row = at.row;
        t.colour = colour == kTCL_COLOR_WHITE ? 7 : 0;
        std::strncpy(t.text, text, sizeof(t.text) - 1);
    }
    struct Text {
        long column, row;
        uint32_t colour;
        char text[64];
    };
    Text texts[kItems] = {};
    int count = 0;
};

// Down, up and service presses: the cursor moves, nothing is decided.
constexpr unsigned long kKeys[] = {kTCL_KEY_DOWN, 0, kTCL_KEY_SERVICE, 0, kTCL_KEY_UP, 0};

void BM_TclTickAndRender(benchmark::State& state) {
    TclStandardDraw draw;
    FullMenu m;
    size_t frame = 0;
    for (auto _ : state) {
        m.test.OnTick(kKeys[frame++ % std::size(kKeys)]);
        TCL_LOCATOR end = m.test.OnRender(TCL_LOCATOR(10, 3));
        benchmark::DoNotOptimize(end);
        _sFix::clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kItems);
}
BENCHMARK(BM_TclTickAndRender);

void BM_PutPlainStraight(benchmark::State& state) {
    CaptureDraw capture;
    {
        FullMenu m;
        m.test.OnTick(0);
        m.test.OnRender(TCL_LOCATOR(10, 3));
    }
    for (auto _ : state) {
        for (int i = 0; i < capture.count; ++i) {
            const CaptureDraw::Text& t = capture.texts[i];
            _sFix::putPlain(t.column, t.row, static_cast<_sFix::FIX_COLOR_TYPE>(t.colour), t.text);
        }
        benchmark::ClobberMemory();
        _sFix::clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * capture.count);
}
BENCHMARK(BM_PutPlainStraight);

}  // namespace
