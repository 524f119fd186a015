/*
 * Checks how the library start claims I/O ports and the base board and how the exit gives them
 * back. The tests call amLibInit and amLibExit against an emulated cabinet and then read three
 * things: the global amLibContext, the permissions held by the emulated port bus, and the
 * descriptors open on the emulated board. A start may run again without an exit in between, and
 * its results replace the earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "tests/cabinet/EmuFixture.h"

using cabinettest::EmuFixture;
using cabinettest::StderrCapture;

namespace {

class Library : public EmuFixture {
protected:
    emu::PortBus& ports() { return cabinet_.ports(); }
};

TEST_F(Library, StartAsksForExactlyThePortsItUses) {
    ASSERT_EQ(amLibInit(), 0);
    EXPECT_EQ(amLibContext.started, 1u);
    EXPECT_EQ(amLibContext.ioBaseKnown, 1u);
    EXPECT_EQ(amLibContext.gpioBase, emu::PciSpace::kGpioBase);
    EXPECT_EQ(amLibContext.secondBase, emu::PciSpace::kSecondBase);
    EXPECT_EQ(amLibIsBasebdAvailable(), 1);

    const uint16_t gpio = emu::PciSpace::kGpioBase;
    // Four offsets from gpioBase plus one from secondBase, each a 4-byte range; with the single
    // byte at 0x80 that makes 5 * 4 + 1 = 21 permitted ports.
    const uint16_t granted[] = {gpio + 0x00, gpio + 0x0C, gpio + 0x30, gpio + 0x38,
                                static_cast<uint16_t>(emu::PciSpace::kSecondBase + 0x34)};
    for (uint16_t p : granted) EXPECT_TRUE(ports().permitted(p, 4)) << std::hex << p;
    EXPECT_TRUE(ports().permitted(0x80, 1));
    EXPECT_EQ(ports().permittedCount(), 5u * 4u + 1u);
    EXPECT_FALSE(ports().permitted(gpio + 0x04, 1));
    EXPECT_FALSE(ports().permitted(0x81, 1));

    cabinet::portOutl(0x00180000u, gpio + 0x0C);
    EXPECT_EQ(cabinet::portInl(gpio + 0x0C), 0x00180000u);
    EXPECT_EQ(ports().violations(), 0u);

    EXPECT_EQ(amLibExit(), 0);
    EXPECT_EQ(ports().permittedCount(), 0u);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(g_fdBb, -1);
}

TEST_F(Library, RefusedPortAccessFailsTheStart) {
    ports().refuse(true);
    amLibDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amLibInit(), -1);
    EXPECT_EQ(err.stop(), "amLibInit: iopl ng.\n");
    // The started mark stays set although the call returned -1, so a caller has to go by the
    // return value.
    EXPECT_EQ(amLibContext.started, 1u);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    amLibDebugLevel = 0;
}

TEST_F(Library, MissingPartsAreReportedAndTheStartStillSucceeds) {
    cabinet_.pci().removeFile(emu::PciSpace::kLpcBridge);
    board().setPresent(false);
    amLibDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amLibInit(), 0);
    EXPECT_EQ(err.stop(), "amLibInit: cannot open /proc/bus/pci/00/1f.0\namLibInit: bcLibInit ng.\n");
    EXPECT_EQ(amLibContext.ioBaseKnown, 0u);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(ports().permittedCount(), 1u);   // only the delay port
    amLibDebugLevel = 0;

    // Quiet at debug level 0.
    StderrCapture quiet;
    EXPECT_EQ(amLibInit(), 0);
    EXPECT_EQ(quiet.stop(), "");
}

TEST_F(Library, OptionsChooseTheParts) {
    AM_LIB_INIT_OPTION none{0, 0, 0};
    EXPECT_EQ(amLibInit(&none), 0);
    EXPECT_EQ(amLibContext.ioBaseKnown, 0u);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(board().openDescriptors(), 0u);
    // With just the third field set, the base board comes up and the I/O bases stay unknown. The
    // local name hides the fixture's board(), hence this->board() further down.
    AM_LIB_INIT_OPTION board{0, 0, 1};
    EXPECT_EQ(amLibInit(&board), 0);
    EXPECT_EQ(amLibIsBasebdAvailable(), 1);
    EXPECT_EQ(amLibContext.ioBaseKnown, 0u);
    // A second start redoes everything without a second descriptor.
    EXPECT_EQ(amLibInit(), 0);
    EXPECT_EQ(amLibContext.ioBaseKnown, 1u);
    EXPECT_EQ(this->board().openDescriptors(), 1u);
    EXPECT_EQ(ports().permittedCount(), 21u);
}

TEST(LibraryVersions, BannersNameTheirModules) {
    // rfind with position 0 can match at index 0 alone, so this is a starts-with test and the
    // build stamp after it stays free.
    EXPECT_EQ(std::string(amLibVersion).rfind("\namLib Ver.0.02 Build:", 0), 0u);
    EXPECT_EQ(std::string(bcLibVersion).rfind("\nbcLib Ver.0.20 Build:", 0), 0u);
    EXPECT_EQ(std::string(bcCmdOldVersion).rfind("\nbcCmdOld Ver.0.16 Build:", 0), 0u);
    EXPECT_EQ(std::string(amLibVersion).back(), '\n');
}

}  // namespace
