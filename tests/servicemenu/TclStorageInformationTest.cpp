// "STORAGE INFORMATION" on an emulated cabinet: the boot loader's files
// under its "/tmp/vornboot", the release images in its "hdb3", the boot-id
// CRC record in its EEPROM; driven through the menu stack and drawn by the
// recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amChunkData.h"
#include "cabinet/amDisk.h"
#include "cabinet/amSysData.h"
#include "device/board/Devices.h"
#include "servicemenu/pages/Qx4MainMenu.h"
#include "servicemenu/pages/TclMainMenu.h"
#include "servicemenu/pages/TclStorageInformation.h"
#include "servicemenu/tcl/TclTest.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/BootImageBuilder.h"
#include "tests/support/Capture.h"
#include "tests/support/TclRecorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The recording engine keeps the full 32-bit colour, not the overlay's small index.
constexpr unsigned long kWhite = 0xffffffff;
constexpr unsigned long kGrey = 0x808080ff;
constexpr const char* kBoot = "/tmp/vornboot/vornboot";
constexpr const char* kTestmode = "/tmp/vornboot/testmode";

class Storage : public cabinettest::EepromBackupFixture {
protected:
    // The flag is a global and would otherwise carry over into the next test.
    void TearDown() override {
        g_bGameTest = 0;
        EepromBackupFixture::TearDown();
    }
    // Maps a cabinet path to the real folder behind it. The path must begin with "/tmp", as those
    // four characters are cut off: "/tmp/vornboot/0" becomes the host folder followed by
    // "/vornboot/0".
    std::string host(const std::string& path) {
        return std::string(device::devices().temp->hostFolder("/tmp")) + path.substr(4);
    }
    void writeText(const std::string& path, const std::string& text) {
        // An output stream does not create folders, so the parent has to exist first.
        std::filesystem::create_directories(std::filesystem::path(host(path)).parent_path());
        std::ofstream(host(path), std::ios::binary) << text;
    }
    bool exists(const std::string& path) { return std::filesystem::exists(host(path)); }
    // Takes a host path as it is, unlike exists() and writeText(), which translate theirs. A
    // missing file reads as an empty vector, the same as an empty file.
    Bytes readHost(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Creates the chunk file only if the check finds no usable one, then sets the chunk. An empty
    // body gives a chunk of length 0, which is a different case from having no chunk at all. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void writeGbid(const Bytes& body) {
        if (amChunkDataCheckFile(kBoot) != 0) {
            ASSERT_EQ(amChunkDataCreateFile(kBoot), 0);
        }
        ASSERT_EQ(amChunkDataSet(kBoot, "GBID", body.data(), uint32_t(body.size())), 0);
    }
    Bytes gbid(uint8_t model) {
        boottest::BootSpec spec;
        spec.gameId = "ABCD";
        spec.model = model;
        spec.title = "COURTSIDE TENNIS";
        Bytes h = boottest::bootHeader(spec, boottest::patternData(64, 1));
        // Brings the header to the 512 bytes that expectUntouched() later asks for.
        h.resize(512);
        return h;
    }

    // Adding a menu is not enough to enter it; the idle tick does that.
    void push(TCL_MENU* menu) {
        ASSERT_EQ(test_.AddMenu(menu), 0);
        test_.OnTick(0);
    }
    // A press is one tick with the key and one without. The result is the menu count after the
    // release, so 0 means the last menu has been left.
    int press(unsigned long key) {
        test_.OnTick(key);
        return test_.OnTick(0);
    }
    std::vector<std::string> lines() {
        // Starts from an empty recording, so that draw_.texts holds this frame alone for drawn()
        // and the direct checks on it.
        draw_.clear();
        test_.OnRender(TCL_LOCATOR(10, 3));
        std::vector<std::string> out;
        for (const auto& t : draw_.texts) out.push_back(t.text);
        return out;
    }
    // Half a second on, then a frame drawn.
    std::vector<std::string> later() {
        cabinet_.clock().advanceUs(500000);
        return lines();
    }
    // Looks for an exact text, cursor prefix included, in the frame last drawn by lines(). The
    // pointer goes into the recorder's list, so do not keep it across another lines().
    const testsupport::DrawnText* drawn(const std::string& text) {
        for (const auto& t : draw_.texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    // Moves UP until the caption is drawn with the "->" prefix, redrawing after each step because
    // the cursor can be seen only in the text. The limit of kITEM_MAX steps ends the search when
    // the caption never gets the cursor.
    void cursorTo(const std::string& caption) {
        for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) {
            std::vector<std::string> shown = lines();
            if (std::find(shown.begin(), shown.end(), "->" + caption) != shown.end()) return;
            press(kTCL_KEY_UP);
        }
        FAIL() << "no line " << caption;
    }

    testsupport::RecordingDraw draw_;
    TCL_TEST test_;
};

struct ListCase {
    const char* name;
    // No value means that no chunk is written; an empty vector means a chunk of length 0.
    std::optional<Bytes> gbid;
    std::map<std::string, std::string> files;
    std::vector<std::string> shown;   // from the status line to the line before UNINSTALL
    // Expected for both the status line and the GAME ID line under it.
    unsigned long statusColour;
    bool uninstall;
};

TEST_F(Storage, HeaderAndReleaseListFromTheBootLoadersFiles) {
    const std::string t = "  COURTSIDE TENNIS";
    // The major number is read as decimal and shown in hex, so 16 gives "10.00", while 256 or an
    // empty line gives no list. The list counts up from file 0 and ends at the first file that is
    // missing or has no proper date: with files 0 and 2 only row 0 appears, and "7/2/27" in file 1
    // hides the good file 2 as well.
    const ListCase cases[] = {
        {"no chunk", std::nullopt, {{"major", "1\n"}, {"0", "2007/02/27\n"}},
         {"\tCHECKING\t", "  GAME ID              ", "  PROGRAM TYPE           ", " "}, kWhite, false},
        {"empty chunk", Bytes{}, {{"major", "1\n"}, {"0", "2007/02/27\n"}},
         {"GAME PROGRAM NOT FOUND", "  GAME ID              ", "  PROGRAM TYPE           ", " "}, kGrey, false},
        {"model 7", gbid(7), {{"major", "1\n"}, {"0", "2007/02/27\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     07", " ", "0)  ABCD:1.00  2007/02/27",
          " "},
         kWhite, true},
        {"files 0 and 2", gbid(0), {{"major", "1\n"}, {"0", "2007/02/27\n"}, {"2", "2007/03/01\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     CLIENT", " ",
          "0)  ABCD:1.00  2007/02/27", " "},
         kWhite, true},
        {"short date line", gbid(1),
         {{"major", "16\n"}, {"0", "2007/02/27\n"}, {"1", "7/2/27\n"}, {"2", "2007/03/01\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     SERVER", " ",
          "0)  ABCD:10.00  2007/02/27", " "},
         kWhite, true},
        {"no three numbers", gbid(0), {{"major", "2\n"}, {"0", "2007/02/27\n"}, {"1", "2007-03-01 12\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     CLIENT", " ",
          "0)  ABCD:2.00  2007/02/27", " "},
         kWhite, true},
        {"no major", gbid(0), {{"major", "\n"}, {"0", "2007/02/27\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     CLIENT", " "}, kWhite, false},
        {"major out of range", gbid(0), {{"major", "256\n"}, {"0", "2007/02/27\n"}},
         {"COURTSIDE TENNIS", "  GAME ID          ABCD", "  PROGRAM TYPE     CLIENT", " "}, kWhite, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one cabinet, so the files of the previous case have to go first.
        std::filesystem::remove_all(host("/tmp/vornboot"));
        if (c.gbid) writeGbid(*c.gbid);
        for (const auto& [name, text] : c.files) writeText("/tmp/vornboot/" + name, text);
        // A new page for each case, so that its half-second wait starts afresh.
        TCL_STORAGE_INFORMATION_MENU page;
        testsupport::StdoutCapture out;
        push(&page);
        EXPECT_EQ(out.stop(), "TCL_STORAGE_INFORMATION_MENU::OnEnter\n");
        std::vector<std::string> shown = lines();
        EXPECT_EQ(shown[1], "\tCHECKING\t") << "nothing read before half a second";
        shown = later();
        ASSERT_GE(shown.size(), 4u);
        auto uninstall = std::find(shown.begin(), shown.end(), "  UNINSTALL");
        ASSERT_NE(uninstall, shown.end());
        // Skips the page title at index 0 and compares everything up to the UNINSTALL row.
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, uninstall), c.shown);
        EXPECT_EQ(draw_.texts[1].colour, c.statusColour);
        EXPECT_EQ(draw_.texts[2].colour, c.statusColour);
        // Without a chunk the page is still on the centred CHECKING text; with one, even an empty
        // one, the status is settled and left aligned.
        EXPECT_EQ(draw_.texts[1].align, c.gbid ? TCL_TEXT_ALIGN_LEFT : TCL_TEXT_ALIGN_TITLE);
        // UNINSTALL can be chosen only if at least one release was listed; a readable header alone
        // is not enough.
        EXPECT_EQ(drawn("  UNINSTALL")->colour, c.uninstall ? kWhite : kGrey);
        EXPECT_EQ(shown.back(), "SELECT WITH SERVICE AND PRESS TEST");
        // The page is a local of this pass, so the stack must let go of it before the next case
        // pushes its own.
        test_.DeleteMenuPost();
    }
}

// Adds what an uninstall works on: a volume of three images, the two chunk files, the boot
// loader's small files and a filled CRC record. The volume is only built in memory here; a test
// that wants it on disk calls writeVolume().
class Uninstall : public Storage {
protected:
    void SetUp() override {
        Storage::SetUp();
        data_ = boottest::patternData(128, 3);
        for (uint8_t minor = 0; minor < 3; ++minor) {
            boottest::BootSpec spec;
            spec.gameId = "ABCD";
            spec.minor = minor;
            Bytes image = boottest::image(spec, data_);
            // The three images carry the same data and differ only in the minor number, so one
            // size serves as the distance between them.
            imageSize_ = image.size();
            volume_.insert(volume_.end(), image.begin(), image.end());
        }
        // Leaves room for one more boot id after the third image, filled with zeros, so there is
        // no fourth image to find.
        volume_.resize(volume_.size() + AM_DISK_BOOTID_SIZE_MAX, 0);
        writeGbid(gbid(0));
        ASSERT_EQ(amChunkDataCreateFile(kTestmode), 0);
        // There is no file "3", so "4" lies beyond a gap in the numbering; it and "other" are the
        // ones expected to survive.
        for (const char* name : {"keydisc", "gameid", "major", "minor", "dipsw", "0", "1", "2", "4", "other"})
            writeText(std::string("/tmp/vornboot/") + name, std::string(name) == "major" ? "1\n" : "2007/02/27\n");
        // Something in the boot-id CRC record for the uninstall to clear.
        AM_SYSDATAwH_BOOTID_CRC crc{};
        crc.m_Words[0] = 0x12345678;
        ASSERT_EQ(amBackupRecordWriteDup(&crc, amSysDataRecord_BootIdCrc), 0);
    }
    void writeVolume() {
        std::ofstream(stateDir_ + "/hdb3", std::ios::binary)
            .write(reinterpret_cast<const char*>(volume_.data()), std::streamsize(volume_.size()));
    }
    // On the page, the list read, the cursor on UNINSTALL.
    void open(TCL_STORAGE_INFORMATION_MENU* page) {
        // The order matters: UNINSTALL is grey until the list has been read, so the half second
        // must pass before the cursor is sent there.
        push(page);
        later();
        cursorTo("UNINSTALL");
    }
    // Builds the underline text: 30 characters between two tabs, with the leading tab as position
    // 0. In "->UNINSTALL YES NO" the Y is character 12 and the N character 16, so behind the tab
    // YES is (13, 3) and NO is (17, 2).
    std::string underline(int first, int count) {
        std::string u = "\t" + std::string(30, ' ') + "\t";
        u.replace(size_t(first), size_t(count), std::string(size_t(count), '_'));
        return u;
    }
    // Files and records as they were before.
    void expectUntouched(const Bytes& volume) {
        EXPECT_EQ(readHost(stateDir_ + "/hdb3"), volume);
        uint8_t body[512];
        // Goes in as the room in the buffer and comes back as the length of the chunk.
        uint32_t length = sizeof(body);
        EXPECT_EQ(amChunkDataGet(kBoot, "GBID", body, &length), 0);
        EXPECT_EQ(length, 512u);
        EXPECT_TRUE(exists("/tmp/vornboot/major"));
        EXPECT_TRUE(exists("/tmp/vornboot/0"));
        // SetUp created the test mode chunk file empty; an uninstall would have added to it.
        EXPECT_EQ(readHost(host(kTestmode)).size(), 0u);
    }

    Bytes data_;
    Bytes volume_;
    size_t imageSize_ = 0;
};

TEST_F(Uninstall, ConfirmingStartsOnNoAndNoChangesNothing) {
    writeVolume();
    TCL_STORAGE_INFORMATION_MENU page;
    open(&page);
    press(kTCL_KEY_DECIDE);
    std::vector<std::string> shown = lines();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "->UNINSTALL YES NO"), shown.end());
    const testsupport::DrawnText* mark = drawn(underline(17, 2));
    ASSERT_NE(mark, nullptr) << "NO underlined";
    EXPECT_EQ(mark->option, 1u);
    EXPECT_EQ(mark->row, drawn("->UNINSTALL YES NO")->row);
    // The cursor stays while confirming; UP does nothing.
    press(kTCL_KEY_UP);
    EXPECT_NE(drawn("->UNINSTALL YES NO"), nullptr);
    press(kTCL_KEY_SERVICE);
    // Only a new frame shows the moved underline, as drawn() searches the recording and does not
    // render.
    lines();
    EXPECT_NE(drawn(underline(13, 3)), nullptr) << "SERVICE steps to YES";
    press(kTCL_KEY_SERVICE);
    lines();
    EXPECT_NE(drawn(underline(17, 2)), nullptr) << "and back to NO";
    press(kTCL_KEY_DECIDE);
    shown = lines();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "->UNINSTALL"), shown.end());
    EXPECT_FALSE(page.GetUninstallItem()->GetConfirming());
    expectUntouched(volume_);
}

TEST_F(Uninstall, ClearsTheHeadersChunksFilesAndRecord) {
    writeVolume();
    TCL_STORAGE_INFORMATION_MENU page;
    open(&page);
    std::vector<std::string> shown = lines();
    // The third row proves that files 0 to 2 were all listed before the uninstall starts.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2)  ABCD:1.02  2007/02/27"), shown.end());
    // DECIDE opens the question on NO, SERVICE moves to YES, and the second DECIDE carries it out.
    press(kTCL_KEY_DECIDE);
    press(kTCL_KEY_SERVICE);
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(page.GetUninstallItem()->GetUninstalled());

    Bytes after = readHost(stateDir_ + "/hdb3");
    ASSERT_EQ(after.size(), volume_.size());
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        size_t at = i * imageSize_;
        // The first 2048 bytes of each image are its header and must be zero; the data behind them
        // must be as it was written.
        EXPECT_TRUE(std::all_of(after.begin() + long(at), after.begin() + long(at + 2048), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(after.begin() + long(at + 2048), after.begin() + long(at + imageSize_),
                               volume_.begin() + long(at + 2048)))
            << "only the header";
    }
    uint8_t body[512];
    uint32_t length = sizeof(body);
    EXPECT_EQ(amChunkDataGet(kBoot, "GBID", body, &length), 0);
    // The GBID chunk is emptied but not removed, which is why the page reports GAME PROGRAM NOT
    // FOUND at the end of this test and does not stay on CHECKING.
    EXPECT_EQ(length, 0u);
    // The file was empty before; now it holds the tag UNIN and four zero bytes.
    EXPECT_EQ(readHost(host(kTestmode)), (Bytes{'U', 'N', 'I', 'N', 0, 0, 0, 0}));
    for (const char* gone : {"keydisc", "gameid", "major", "minor", "dipsw", "0", "1", "2"})
        EXPECT_FALSE(exists(std::string("/tmp/vornboot/") + gone)) << gone;
    EXPECT_TRUE(exists("/tmp/vornboot/4")) << "the numbered files stop at the first missing one";
    EXPECT_TRUE(exists("/tmp/vornboot/other"));
    AM_SYSDATAwH_BOOTID_CRC crc{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_BootIdCrc, &crc), 0);
    EXPECT_TRUE(std::all_of(std::begin(crc.m_Words), std::end(crc.m_Words), [](uint32_t w) { return w == 0; }));

    shown = lines();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "  EXIT"), shown.end()) << "EXIT hidden";
    EXPECT_EQ(shown.back(), "PRESS TEST TO EXIT");
    EXPECT_NE(drawn("->\tUNINSTALLED\t"), nullptr);
    // The press's release tick counted one; 178 more keep it blinking.
    for (int i = 0; i < 178; ++i) test_.OnTick(0);
    // The comma operator draws a new frame first and then searches it. Rendering does not count as
    // a tick.
    EXPECT_NE((lines(), drawn("->\tUNINSTALLED\t")), nullptr);
    // The 180th tick: one from the release, 178 from the loop and this one.
    test_.OnTick(0);
    EXPECT_NE((lines(), drawn("->UNINSTALLED")), nullptr) << "after 180 ticks";

    testsupport::StdoutCapture out;
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0);
    EXPECT_EQ(out.stop(), "TCL_STORAGE_INFORMATION_MENU::OnExit\nTCL_STORAGE_INFORMATION_MENU::OnExit Uninstalled\n");
    EXPECT_TRUE(page.GetUninstallItem()->GetUninstalled()) << "still there for the menu below, which reads it next tick";
    // Back to its first state for the next entry.
    push(&page);
    test_.OnTick(0);
    shown = lines();
    EXPECT_EQ(shown[1], "\tCHECKING\t");
    EXPECT_EQ(shown[2], "  GAME ID              ");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "->EXIT"), shown.end()) << ::testing::PrintToString(shown);
    ASSERT_NE(drawn("  UNINSTALL"), nullptr);
    // Grey again, because the new half second has not passed and no list has been read.
    EXPECT_EQ(drawn("  UNINSTALL")->colour, kGrey);
    EXPECT_EQ(shown.back(), "SELECT WITH SERVICE AND PRESS TEST");
    EXPECT_FALSE(page.GetUninstallItem()->GetUninstalled());
    shown = later();
    EXPECT_EQ(shown[1], "GAME PROGRAM NOT FOUND");
}

TEST_F(Uninstall, AVolumeThatWillNotOpenKeepsEverythingAndTheItemConfirming) {
    // No "hdb3" in the state directory.
    TCL_STORAGE_INFORMATION_MENU page;
    open(&page);
    press(kTCL_KEY_DECIDE);
    press(kTCL_KEY_SERVICE);
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(page.GetUninstallItem()->GetConfirming());
    EXPECT_FALSE(page.GetUninstallItem()->GetUninstalled());
    // With no "hdb3" on disk the volume reads as empty, both before and after.
    expectUntouched({});
    AM_SYSDATAwH_BOOTID_CRC crc{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_BootIdCrc, &crc), 0);
    EXPECT_EQ(crc.m_Words[0], 0x12345678u);

    // A volume without images fails at the delete the same way.
    std::ofstream(stateDir_ + "/hdb3", std::ios::binary) << std::string(8192, '\0');
    // The item is still confirming with YES chosen, so a single DECIDE tries again.
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(page.GetUninstallItem()->GetConfirming());
    expectUntouched(Bytes(8192, 0));
}

// Runs the same test once for each main menu type. The test body derives from a template here, so
// inherited members need this-> in front.
template <class MENU>
class AfterUninstall : public Uninstall {};
using MainMenus = ::testing::Types<QX4_TCL_MAIN_MENU, TCL_MAIN_MENU>;
TYPED_TEST_SUITE(AfterUninstall, MainMenus);

TYPED_TEST(AfterUninstall, TheMainMenuGreysGameTestModeAtOnce) {
    this->writeVolume();
    this->board().setPresent(false);
    TypeParam menu;
    this->push(&menu);
    this->later();
    this->test_.OnTick(0);
    std::vector<std::string> shown = this->lines();
    ASSERT_NE(this->drawn("  GAME TEST MODE"), nullptr) << ::testing::PrintToString(shown);
    // The starting point: the line must be available now, or the grey at the end would prove
    // nothing.
    EXPECT_EQ(this->drawn("  GAME TEST MODE")->colour, kWhite);
    // Goes down two levels, first from the main menu to the storage page and then to its UNINSTALL
    // item. later() comes before each cursorTo() to give the page its half second, and the last
    // DECIDE opens the question on NO.
    for (const char* caption : {"STORAGE INFORMATION", "UNINSTALL"}) {
        this->later();
        this->cursorTo(caption);
        this->press(kTCL_KEY_DECIDE);
    }
    // Moves from NO to YES; the DECIDE after it uninstalls.
    this->press(kTCL_KEY_SERVICE);
    this->press(kTCL_KEY_DECIDE);
    this->lines();
    this->press(kTCL_KEY_DECIDE);   // the guide leaves the page
    // The single tick in which the main menu, on top again, may notice the uninstall; no time is
    // added on the clock.
    this->test_.OnTick(0);
    shown = this->lines();
    ASSERT_NE(this->drawn("  GAME TEST MODE"), nullptr) << ::testing::PrintToString(shown);
    EXPECT_EQ(this->drawn("  GAME TEST MODE")->colour, kGrey) << "on return";
    EXPECT_EQ(menu.GetGameAvailable(), 0);
}

}  // namespace
