/*
 * Checks how a path is split into volume and rest, how the single manager instance comes and goes,
 * and how an open reaches the volume its prefix names. Tests on the ManagerTest fixture find a
 * manager, a temporary directory and a registered volume called pak; the plain TEST cases create
 * and destroy the manager themselves, so they depend on no instance being left over. The last part
 * checks what the kit's players are handed when a path leads to a plain file or into an archive.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/file/FileFixture.h"

namespace {

using namespace filetest;
using corvell::FileAccessor;
using corvell::FileAccessorADX;
using corvell::Volume;
using corvell::VolumeISO;

// A single letter before the colon counts as a drive, so "C:/data/x.bin" and "z:x" stay whole in
// rest and the result is false, while the digit in "1:x" makes a volume name. A leading colon
// gives a named path with an empty name, which is not the same as a path without a colon.
TEST(FileManagerSplit, PathsSplitIntoVolumeAndRest) {
    struct Case {
        const char* path;
        bool named;
        const char* name;
        const char* rest;
    } cases[] = {
        {"ISO:resource/a.bin", true, "ISO", "resource/a.bin"},
        {"./resource/a.bin", false, "", "./resource/a.bin"},
        {"C:/data/x.bin", false, "", "C:/data/x.bin"},
        {"z:x", false, "", "z:x"},
        {"1:x", true, "1", "x"},
        {":x.bin", true, "", "x.bin"},
        {"abcdefghijklmn:x", true, "abcdefghijklmn", "x"},    // 14 characters: the longest addressable name
        {"abcdefghijklmno:x", false, "", "abcdefghijklmno:x"}, // colon at the 16th character
        {"pak:", true, "pak", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        char name[FileManager::kSplitNameSize];
        char rest[FileManager::kSplitRestSize];
        bool named = FileManager::splitPath(c.path, name, rest, FileManager::kSplitNameSize, FileManager::kSplitRestSize);
        EXPECT_EQ(named, c.named) << c.path;
        if (c.named) {
            EXPECT_STREQ(name, c.name) << c.path;
        }
        EXPECT_STREQ(rest, c.rest) << c.path;
    }
}

TEST(FileManagerSplit, TheRestIsCutToFitItsBuffer) {
    std::string longPath(400, 'a');
    std::string drive = "C:" + longPath;
    std::string named = "pak:" + longPath;
    for (const std::string& p : {longPath, drive, named}) {
        char name[FileManager::kSplitNameSize];
        // The 8 bytes beyond the size given to splitPath keep their fill. With 254 characters and
        // the terminator at index 254, index 255 must still read 'X'.
        char rest[FileManager::kSplitRestSize + 8];
        std::memset(rest, 'X', sizeof rest);
        FileManager::splitPath(p.c_str(), name, rest, FileManager::kSplitNameSize, FileManager::kSplitRestSize);
        EXPECT_EQ(std::strlen(rest), 254u) << p.substr(0, 8);
        EXPECT_EQ(rest[255], 'X') << "nothing written past the buffer";
    }
    char name[3];
    char rest[4];
    // Both sizes count the terminator: "ab" just fills 3 bytes, and "cdef" is cut to "cde" in 4.
    // Cutting the rest does not change the result, which stays true.
    EXPECT_TRUE(FileManager::splitPath("ab:cdef", name, rest, 3, 4));
    EXPECT_STREQ(name, "ab");
    EXPECT_STREQ(rest, "cde");
}

// A null pool with zero workers is refused and leaves no instance behind. Once an instance exists,
// the same arguments return it, so the result does not tell a caller whether its worker count was
// used.
TEST(FileManagerCreate, NeedsAPoolOrWorkers) {
    EXPECT_EQ(FileManager::create(nullptr, 0), nullptr);
    EXPECT_EQ(FileManager::_pInstance, nullptr);
    FileManager* m = FileManager::create(nullptr, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(FileManager::create(nullptr, 0), m) << "the existing instance, whatever the arguments";
    EXPECT_EQ(m->getThreadPool()->getWorkerCount(), 2);
    EXPECT_EQ(m->getVolumeCount(), 1);
    ASSERT_NE(m->searchVolume("ISO"), nullptr);
    EXPECT_STREQ(m->searchVolume("ISO")->volume->getPath(), "");
    FileManager::destroy();
    EXPECT_EQ(FileManager::_pInstance, nullptr);
    FileManager::destroy();
}

// Zero workers are accepted here because a pool is given. The manager borrows that pool, so
// whoever made it has to terminate it after destroy.
TEST(FileManagerCreate, UsesACallersPool) {
    quorin::ThreadPool pool;
    ASSERT_TRUE(pool.initialize(1));
    FileManager* m = FileManager::create(&pool, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getThreadPool(), &pool);
    FileManager::destroy();
    EXPECT_EQ(pool.getWorkerCount(), 1) << "a borrowed pool is left running";
    pool.terminate();
}

TEST_F(ManagerTest, RegisteringVolumes) {
    // The manager keeps the pointers it is given. Entries 0 to 4 serve the table, 5 the null name,
    // 4 to 17 the filling loop (v2 to v15, 14 volumes on top of 2) and 19 the late name; entry 4
    // can serve twice because its first registration is refused.
    FixtureVolume v[20];
    manager->unregisterVolume("pak");
    struct Case {
        const char* name;
        int index;
        bool ok;
    } cases[] = {
        {"abcdefghijklmno", 0, true},    // 15 characters
        {"abcdefghijklmnop", 1, false},  // 16
        {"", 2, false},
        {"ISO", 3, false},               // taken
        {"abcdefghijklmno", 4, false},   // taken
    };
    for (const Case& c : cases) EXPECT_EQ(manager->registerVolume(&v[c.index], c.name), c.ok) << c.name;
    EXPECT_FALSE(manager->registerVolume(nullptr, "x"));
    EXPECT_FALSE(manager->registerVolume(&v[5], nullptr));
    EXPECT_EQ(manager->getVolumeCount(), 2);
    // Fill the table: 16 in all.
    for (int i = 2; i < 16; ++i) EXPECT_TRUE(manager->registerVolume(&v[i + 2], ("v" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(manager->getVolumeCount(), 16);
    EXPECT_FALSE(manager->registerVolume(&v[19], "seventeenth"));
    // A freed entry is taken again.
    EXPECT_EQ(manager->unregisterVolume("v5"), &v[7]);
    EXPECT_EQ(manager->unregisterVolume("v5"), nullptr);
    EXPECT_TRUE(manager->registerVolume(&v[19], "seventeenth"));
    EXPECT_EQ(manager->searchVolume("seventeenth")->volume, &v[19]);
    EXPECT_EQ(manager->searchVolume("SEVENTEENTH"), nullptr) << "names are case-sensitive";
    // The volumes are locals that die before the fixture does, so their entries must go first. v5
    // is already gone, and asking for it again just yields null.
    for (int i = 2; i < 16; ++i) manager->unregisterVolume(("v" + std::to_string(i)).c_str());
    manager->unregisterVolume("seventeenth");
    manager->unregisterVolume("abcdefghijklmno");
}

TEST_F(ManagerTest, ThePlainVolumeCannotBeUnregistered) {
    std::string p = dir.write("a.bin", pattern(10, 1));
    EXPECT_EQ(manager->unregisterVolume("ISO"), nullptr);
    File f;
    EXPECT_TRUE(f.open(("ISO:" + p).c_str(), false));
}

TEST_F(ManagerTest, PathsFindTheirVolume) {
    std::string p = dir.write("a.bin", pattern(100, 1));
    // The inner name differs from the host path p, so a path sent to the wrong volume cannot open
    // by chance. The attributes are encryption, compression, start sector, size and stored size.
    pak.add("inner/a.bin", p, File::ATTR_INFO{0, 0, 0, 100, 100});
    FixtureVolume unnamed;
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {"ISO:" + p, true},
        {p, true},
        {"pak:inner/a.bin", true},
        {"pak:" + p, false},           // not an entry of pak
        {"inner/a.bin", false},        // default volume is the plain one
        {"nope:inner/a.bin", false},   // not registered
        {":" + p, false},              // empty volume name
        {p + ".missing", false},
    };
    for (const Case& c : cases) {
        File f;
        EXPECT_EQ(f.open(c.path.c_str(), false), c.opens) << c.path;
        EXPECT_EQ(f.getState(), c.opens ? File::STATE_OPEN : File::STATE_CLOSED) << c.path;
    }
    EXPECT_TRUE(manager->setDefaultVolume("pak"));
    File f;
    EXPECT_TRUE(f.open("inner/a.bin", true));
    EXPECT_FALSE(manager->setDefaultVolume("nope"));
}

TEST_F(ManagerTest, APathTooLongForTheBufferFailsInsteadOfBeingCut) {
    // Exactly 254 characters opens; one more does not, though the file exists.
    std::string base = dir.path() + "/";
    // The filler brings the path to exactly 254 characters, the most splitPath keeps, and the next
    // line makes it 255. Cut to 254, the longer path would equal the shorter one and quietly open
    // the wrong file.
    std::string fit = base + std::string(254 - base.size(), 'f');
    std::string over = base + std::string(255 - base.size(), 'f');
    ASSERT_EQ(fit.size(), 254u);
    dir.write(fit.substr(base.size()), pattern(10, 1));
    dir.write(over.substr(base.size()), pattern(10, 2));
    File f;
    EXPECT_TRUE(f.open(fit.c_str(), false));
    EXPECT_TRUE(f.open(("ISO:" + fit).c_str(), false));
    EXPECT_FALSE(f.open(over.c_str(), false));
    EXPECT_FALSE(f.open(("ISO:" + over).c_str(), false));
    std::string hugeDrive = "C:" + std::string(5000, 'x');
    EXPECT_FALSE(f.open(hugeDrive.c_str(), false));
    EXPECT_FALSE(FileManager::mwPlyStartFname(nullptr, over.c_str()));
}

// Sizes round up to sectors of 2048 bytes: 2049 bytes need two and report 4096, and an empty file
// reports 0. A buffer must be sized from getSize, not from the file's length.
TEST_F(ManagerTest, PlainSizesAreWholeSectors) {
    struct Case {
        size_t bytes;
        uint32_t size;
    } cases[] = {{0, 0}, {1, 2048}, {2048, 2048}, {2049, 4096}, {3000, 4096}};
    for (const Case& c : cases) {
        std::string p = dir.write("s" + std::to_string(c.bytes), pattern(c.bytes, 3));
        File f;
        ASSERT_TRUE(f.open(p.c_str(), false)) << c.bytes;
        EXPECT_EQ(f.getSize(), c.size) << c.bytes;
        File::ATTR_INFO a = {};
        ASSERT_TRUE(manager->searchVolume("ISO")->volume->getFileAttribute(p.c_str(), &a));
        EXPECT_EQ(a.size, c.size);
        EXPECT_EQ(a.storedSize, c.size);
        EXPECT_EQ(a.compression, 0);
        EXPECT_EQ(a.startSector, 0);
    }
}

TEST_F(ManagerTest, ThePlainVolumeHasNoDirectoryAndOnlyKitSectors) {
    VolumeISO iso;
    EXPECT_TRUE(iso.open("ignored", 2048));
    EXPECT_STREQ(iso.getPath(), "");
    EXPECT_FALSE(iso.open("", 512));
    EXPECT_FALSE(iso.setCurrentDirectory("/"));
    char buf[16];
    EXPECT_EQ(iso.getCurrentDirectory(buf, sizeof buf), nullptr);
}

TEST_F(ManagerTest, PlainAttributesWhoseSectorsDisagreeAreRefused) {
    // A plain entry read as size's sectors into a buffer sized for its stored
    // bytes would overflow.
    std::string p = dir.write("a.bin", pattern(100, 1));
    // Without any coding, a size of 6000 claims three sectors while 100 stored bytes fill one.
    // Both open modes have to refuse this.
    pak.add("odd", p, File::ATTR_INFO{0, 0, 0, 6000, 100});
    File f;
    EXPECT_FALSE(f.open("pak:odd", false));
    EXPECT_FALSE(f.open("pak:odd", true));
}

TEST_F(ManagerTest, AccessorRangesClampSeeks) {
    Bytes data = pattern(30 * 2048, 5);
    std::string p = dir.write("arc", data);
    FileAccessorADX a;
    // The accessor covers 10 sectors from sector 4 of a 30-sector file. Positions count from the
    // start of that range, so a read at 0 returns the bytes from 4 * 2048 on.
    FileAccessor::OpenInfo info{4, 10};
    ASSERT_TRUE(a.open(p.c_str(), &info, true));
    EXPECT_EQ(a.getSize(), 10);
    EXPECT_EQ(a.seek(0, FileAccessor::SEEK_FROM_END), 10);
    EXPECT_EQ(a.seek(-20, FileAccessor::SEEK_FROM_START), 0);
    EXPECT_EQ(a.seek(3, FileAccessor::SEEK_FROM_CURRENT), 3);
    EXPECT_EQ(a.tell(), 3);
    // The offset counts from the sector given at open, not from the file's start, and the second
    // number is a length: a seek to 9 stops at 5. Changing the range also moves the position to 0.
    a.setRange(2, 5);
    EXPECT_EQ(a.tell(), 0);
    EXPECT_EQ(a.seek(9, FileAccessor::SEEK_FROM_START), 5);
    EXPECT_EQ(a.seek(-1, static_cast<FileAccessor::SeekMethod>(7)), 0) << "an unknown method goes to the start";
    a.setRange(0, 10);
    Bytes buf(2 * 2048);
    EXPECT_EQ(a.read(buf.data(), 2), 2);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin() + 4 * 2048));
    EXPECT_EQ(a.getStatus(), FileAccessor::STATUS_DONE);
    a.seek(9, FileAccessor::SEEK_FROM_START);
    EXPECT_EQ(a.read(buf.data(), 2), 1) << "only one sector is left in the range";
    EXPECT_EQ(a.read(nullptr, 1), -1);
    a.close();
    EXPECT_FALSE(a.isOpened());
    EXPECT_EQ(a.getStatus(), FileAccessor::STATUS_ERROR);
    EXPECT_EQ(a.read(buf.data(), 1), -1);
    EXPECT_FALSE(a.open((p + "x").c_str(), nullptr, true));
}

TEST_F(ManagerTest, KitWrappersStartPlayersByNameOrRange) {
    std::string p = dir.write("movie.sfd", pattern(10, 1));
    FixtureVolume archive;
    archive.setArchivePath("/data/pack.xaf");
    // The entry starts at sector 37, and its 5000 bytes need three sectors of 2048. Starting a
    // player passes this range on without reading, so the 10 bytes of the backing file do not
    // matter.
    archive.add("m/intro.sfd", p, File::ATTR_INFO{0, 0, 37, 5000, 5000});
    ASSERT_TRUE(manager->registerVolume(&archive, "arc"));
    int player = 0;
    auto* adxt = reinterpret_cast<_adx_talk*>(&player);
    emu::kit::clearPlayerStarts();

    // A plain path is passed on even though no such file was written; "ISO:" is stripped and "C:"
    // is kept. A path into an archive becomes the archive's own path plus a sector range.
    EXPECT_TRUE(FileManager::mwPlyStartFname(&player, "movie/attract.sfd"));
    EXPECT_TRUE(FileManager::mwPlyStartFnameLp(&player, "ISO:movie/loop.sfd"));
    EXPECT_TRUE(FileManager::ADXT_StartFname(adxt, "C:/bgm.adx"));
    EXPECT_TRUE(FileManager::ADXT_StartFnameLp(adxt, "arc:m/intro.sfd"));
    EXPECT_TRUE(FileManager::mwPlyStartFname(&player, "arc:m/intro.sfd"));
    EXPECT_FALSE(FileManager::mwPlyStartFname(&player, "nope:movie.sfd"));
    EXPECT_FALSE(FileManager::mwPlyStartFnameLp(&player, "arc:missing.sfd"));

    auto s = emu::kit::playerStarts();
    // Two of the seven calls fail, and a failed call must not leave a player start behind.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].path, "movie/attract.sfd");
    EXPECT_EQ(s[0].kind, emu::kit::PlayerStart::MOVIE);
    EXPECT_FALSE(s[0].loop);
    EXPECT_EQ(s[1].path, "movie/loop.sfd");
    EXPECT_TRUE(s[1].loop);
    EXPECT_EQ(s[2].path, "C:/bgm.adx");
    EXPECT_EQ(s[2].kind, emu::kit::PlayerStart::AUDIO);
    EXPECT_EQ(s[3].path, "/data/pack.xaf");
    EXPECT_TRUE(s[3].range && s[3].loop);
    EXPECT_EQ(s[3].startSector, 37);
    EXPECT_EQ(s[3].sectorCount, 3);
    EXPECT_EQ(s[4].kind, emu::kit::PlayerStart::MOVIE);
    EXPECT_TRUE(s[4].range);
    EXPECT_FALSE(s[4].loop);
    manager->unregisterVolume("arc");
}

// Without the fixture there is no manager, provided earlier tests destroyed theirs. An open must
// then fail and leave the file closed.
TEST(FileManagerGone, WrappersAndOpensFailWithoutAManager) {
    EXPECT_FALSE(FileManager::mwPlyStartFname(nullptr, "x.sfd"));
    File f;
    EXPECT_FALSE(f.open("x.bin", true));
    EXPECT_EQ(f.getState(), File::STATE_CLOSED);
}

}  // namespace
