/*
 * Checks the calls that AdxSetup makes to the sound library, using an emulated kit that records
 * each call as text. initializeLibrary sets up a heap first when a size is given and then the
 * library itself; terminateLibrary takes them down in the opposite order. The kit's state is
 * global, so the fixture resets it around each test, and the log is cleared before each sequence
 * that is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "sceneframe/AdxSetup.h"
#include "tests/support/Capture.h"

namespace {

using KScene::AdxSetup;
using Calls = std::vector<std::string>;

const Calls kLibrary = {"ADXLINUX_SetupAnsiFs(null)", "ADXM_SetupFramework(0, 0)", "ADXT_Init()",
                        "ADXM_SetCbErr(callback, 0)", "ADXT_SetDefSvrFreq(1)"};
// Undoes the first three calls of kLibrary in reverse order; the error callback and the server
// frequency have no closing call.
const Calls kLibraryEnd = {"ADXT_Finish()", "ADXM_ShutdownFramework()", "ADXLINUX_ShutdownAnsiFs()"};

Calls joined(std::initializer_list<Calls> parts) {
    Calls out;
    for (const Calls& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Adx : public ::testing::Test {
protected:
    void SetUp() override { emu::kit::reset(); }
    void TearDown() override { emu::kit::reset(); }
};

TEST_F(Adx, SequencesWithAndWithoutHeap) {
    struct Case {
        AdxSetup setup;
        Calls start;
        Calls end;
    };
    // With a heap size of 0 the heap and criAu calls drop out and the other values appear nowhere.
    // Otherwise the flag is passed as 1 or 0, followed by the count and the size.
    const Case cases[] = {
        {AdxSetup(0, true, 16, 524288), kLibrary, kLibraryEnd},
        {AdxSetup(50331648, true, 16, 524288),
         joined({{"criHeap_Initialize()", "criHeap_Create(buffer, 50331648)",
                  "criAu_SetupInitializeParameter_QUARMOLIX(heap, 1, 16, 524288)", "criAu_Initialize()"},
                 kLibrary}),
         joined({kLibraryEnd, {"criAu_Finalize()", "criHeap_Destroy(heap)"}})},
        {AdxSetup(4096, false, 2, 64),
         joined({{"criHeap_Initialize()", "criHeap_Create(buffer, 4096)",
                  "criAu_SetupInitializeParameter_QUARMOLIX(heap, 0, 2, 64)", "criAu_Initialize()"},
                 kLibrary}),
         joined({kLibraryEnd, {"criAu_Finalize()", "criHeap_Destroy(heap)"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup.heapSize());
        // The table is const, so each case runs on a copy, which starts without a heap.
        AdxSetup setup(c.setup);
        emu::kit::clearSetupCalls();
        setup.initializeLibrary();
        EXPECT_EQ(emu::kit::setupCalls(), c.start);
        EXPECT_EQ(setup.hasHeap(), setup.heapSize() > 0);
        emu::kit::clearSetupCalls();
        setup.terminateLibrary();
        EXPECT_EQ(emu::kit::setupCalls(), c.end);
        EXPECT_FALSE(setup.hasHeap());
    }
}

TEST_F(Adx, ConstructorsAndCopyKeepTheValuesButNeverTheHeap) {
    AdxSetup none;
    EXPECT_EQ(none.heapSize(), 0);
    EXPECT_FALSE(none.flag());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.size(), 0);
    EXPECT_FALSE(none.hasHeap());

    AdxSetup game(50331648, true, 16, 524288);
    game.initializeLibrary();
    ASSERT_TRUE(game.hasHeap());
    // Copied while the heap exists: the copy takes the four values, but the heap stays with game,
    // which alone has to terminate it.
    AdxSetup copy(game);
    EXPECT_EQ(copy.heapSize(), 50331648);
    EXPECT_TRUE(copy.flag());
    EXPECT_EQ(copy.count(), 16);
    EXPECT_EQ(copy.size(), 524288);
    EXPECT_FALSE(copy.hasHeap());
    game.terminateLibrary();
}

TEST_F(Adx, KitErrorsArePrintedAsALine) {
    AdxSetup setup;
    // raiseError returns true only while an error callback is registered: not before
    // initializeLibrary, and no longer after terminateLibrary.
    EXPECT_FALSE(emu::kit::raiseError("before set-up"));
    setup.initializeLibrary();
    testsupport::StdoutCapture out;
    EXPECT_TRUE(emu::kit::raiseError("E0402: stream broken"));
    // The callback prints the message unchanged and adds the line break.
    EXPECT_EQ(out.stop(), "E0402: stream broken\n");
    setup.terminateLibrary();
    EXPECT_FALSE(emu::kit::raiseError("after shutdown"));
}

}  // namespace
