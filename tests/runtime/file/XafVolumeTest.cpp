/*
 * Builds archives in memory, writes them to a temporary directory and checks how VolumeXAF opens,
 * searches and lists them. A layout can be changed between building and writing, which is how the
 * damaged and unusual archives are made. Later tests register the volume as "arc" and load files
 * through the manager, so that paths, shared handles, decoding and player starts are covered from
 * end to end. The number of open handles is checked along the way, because a refused or closed
 * archive must not keep one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/file/VolumeXAF.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/XafBuilder.h"

// The entry point that libFuzzer calls. It is declared here so that the validation table can feed
// it the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using namespace filetest;
using corvell::VolumeXAF;
using testsupport::XafBuilder;
using Record = VolumeXAF::XAF_RECORD;

// The archive most tests use, and its record indices:
//   a/            0      abc/       4      top.bin     6
//   a/b/          1      abc/de/    5      f.dat       7 (its type-2 child alt, 8)
//   a/b/c.bin     2                        data.lzw    9
//   a/x.bin       3
enum { A, AB, ABC_BIN, AX, ABC, ABCDE, TOP, FDAT, ALT, DATA, kSampleRecords };

// One small tree with a case of each kind: nested directories, plain files, a file with a type-2
// child and a compressed file. Records are numbered in the order they are added, so the calls in
// builder have to match the enum above.
struct Sample {
    Bytes c = pattern(3000, 1);
    Bytes x = pattern(10, 2);
    Bytes top = pattern(100, 3);
    Bytes f = {1, 2, 3, 4, 5};
    Bytes alt = {9, 8, 7};
    Bytes plain = pattern(5000, 4);
    // Made from plain, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    Bytes packed = lzw(plain);

    XafBuilder builder(bool big) const {
        XafBuilder b(big);
        int32_t a = b.addDirectory("a");
        int32_t ab = b.addDirectory("b", a);
        b.addFile("c.bin", ab, c);
        b.addFile("x.bin", a, x);
        int32_t abc = b.addDirectory("abc");
        b.addDirectory("de", abc);
        b.addFile("top.bin", -1, top);
        int32_t fd = b.addFile("f.dat", -1, f);
        b.addFile("alt", fd, alt, 0, UINT32_MAX, VolumeXAF::TYPE_FILE_CHILD);
        b.addFile("data.lzw", -1, packed, 1, static_cast<uint32_t>(plain.size()));
        return b;
    }
};

class XafTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        emu::kit::reset();
        manager = FileManager::create(nullptr, 1);
        ASSERT_NE(manager, nullptr);
    }
    // GoogleTest calls this even when SetUp has failed, so there may be no manager. The volume
    // leaves the table before the manager goes; if a test never registered "arc", that call finds
    // nothing.
    void TearDown() override {
        if (FileManager::_pInstance != nullptr) {
            FileManager::_pInstance->unregisterVolume("arc");
            FileManager::destroy();
        }
    }

    std::string write(const std::string& name, const XafBuilder::Bytes& bytes) { return dir.write(name, bytes); }
    // Opens the sample archive in the given byte order and registers it as
    // "arc".
    void openSample(bool big) {
        path = write(big ? "big.xaf" : "little.xaf", sample.builder(big).build());
        // A failing ASSERT leaves just this helper. The calling test goes on, so its later
        // failures may only be a consequence.
        ASSERT_TRUE(volume.open(path.c_str(), 2048));
        ASSERT_TRUE(manager->registerVolume(&volume, "arc"));
    }
    // Runs frames until the file's request has ended.
    void runUntilDone(File& f) {
        // Waits for an end state, which depends on the request: closed, loaded, stopped or error.
        // After 20 frames it gives up and leaves the verdict to the checks of the caller.
        for (int i = 0; i < 20; ++i) {
            int32_t s = f.getState();
            if (s == File::STATE_CLOSED || s == File::STATE_LOADED || s == File::STATE_STOPPED ||
                s == File::STATE_ERROR)
                return;
            manager->execute();
            drainPool(manager->getThreadPool());
        }
    }
    Record* record(int i) { return volume.getRecord(static_cast<uint32_t>(i)); }

    // Declared first and therefore destroyed last, so the directory is still there while the
    // volume that reads from it is being destroyed.
    TempDir dir;
    Sample sample;
    VolumeXAF volume;
    std::string path;
    FileManager* manager = nullptr;
};

TEST_F(XafTest, BothByteOrdersReadTheSameTree) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // The layout serves as the expected result. The bytes are written from it and the parsed
        // records are compared with it field by field, which would show a field left unswapped in
        // one of the two orders.
        XafBuilder::Layout l = sample.builder(big).layout();
        std::string p = write("order.xaf", XafBuilder::write(l));
        VolumeXAF v;
        ASSERT_TRUE(v.open(p.c_str(), 2048));
        EXPECT_STREQ(v.getPath(), p.c_str());
        ASSERT_EQ(v.getRecordCount(), static_cast<uint32_t>(kSampleRecords));
        for (int i = 0; i < kSampleRecords; ++i) {
            const XafBuilder::Record& want = l.records[static_cast<size_t>(i)];
            Record* r = v.getRecord(static_cast<uint32_t>(i));
            EXPECT_STREQ(r->name, want.name.c_str());
            EXPECT_EQ(r->attribute, want.attribute);
            EXPECT_EQ(r->size, want.size);
            EXPECT_EQ(r->storedSize, want.storedSize);
            EXPECT_EQ(r->startSector, want.startSector);
            // The file stores links as record indices, with a negative one meaning none; after
            // opening they are pointers into the record table, or null.
            EXPECT_EQ(r->child, want.child < 0 ? nullptr : v.getRecord(static_cast<uint32_t>(want.child)));
            EXPECT_EQ(r->next, want.next < 0 ? nullptr : v.getRecord(static_cast<uint32_t>(want.next)));
        }
        // The top level hangs from the root, which is its own parent.
        EXPECT_EQ(v.getRoot()->child, v.getRecord(A));
        EXPECT_EQ(v.getRoot()->parent, v.getRoot());
        for (int top : {A, ABC, TOP, FDAT, DATA}) EXPECT_EQ(v.getRecord(top)->parent, v.getRoot()) << top;
        EXPECT_EQ(v.getRecord(ABC_BIN)->parent, v.getRecord(AB));

        File::ATTR_INFO a = {};
        ASSERT_TRUE(v.getFileAttribute("data.lzw", &a));
        EXPECT_EQ(a.compression, 1);
        EXPECT_EQ(a.encryption, 0);
        EXPECT_EQ(a.size, 5000u);
        EXPECT_EQ(a.storedSize, sample.packed.size());
        EXPECT_EQ(a.startSector, static_cast<int32_t>(l.records[DATA].startSector));
    }
}

TEST_F(XafTest, FilesReadFromTheirSectorsWithOnlyTheLow32BitsOfTheStart) {
    XafBuilder::Layout l = sample.builder(true).layout();
    // Sets bits above the low 32 of the start sector. The reader has to drop them: the file must
    // load as before, and the start sector it reports is the low half.
    l.records[TOP].startSector |= uint64_t{0xABCD} << 32;
    path = write("high.xaf", XafBuilder::write(l));
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    ASSERT_TRUE(manager->registerVolume(&volume, "arc"));
    File f;
    ASSERT_TRUE(f.loadAuto("arc:top.bin"));
    EXPECT_EQ(f.getSize(), 2048u);
    EXPECT_TRUE(std::equal(sample.top.begin(), sample.top.end(), static_cast<const uint8_t*>(f.getData())));

    // A private accessor covers the file's sectors alone.
    File::ATTR_INFO a = {};
    // This accessor has a handle of its own and belongs to the caller, who deletes it. Its range
    // is the file itself, so the start sector comes back as 0 and the 3000 bytes give a size of 2
    // sectors; asking for 3 returns 2.
    corvell::FileAccessorADX* sync = volume.createSyncAccessor("a/b/c.bin", &a);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(a.startSector, 0);
    EXPECT_EQ(sync->getSize(), 2);
    Bytes buf(2 * 2048);
    EXPECT_EQ(sync->read(buf.data(), 3), 2);
    EXPECT_TRUE(std::equal(sample.c.begin(), sample.c.end(), buf.begin()));
    delete sync;
    EXPECT_EQ(volume.createSyncAccessor("a/b", &a), nullptr) << "a directory has no data";

    // Asynchronous reads share the archive's own accessor.
    corvell::FileAccessorADX* shared = volume.getAsyncAccessor("top.bin", &a);
    ASSERT_NE(shared, nullptr);
    // The shared accessor covers the whole archive, so here the start sector is the file's real
    // place in it, not 0 as above. Code that reads through it has to add this offset.
    EXPECT_EQ(a.startSector, static_cast<int32_t>(l.records[TOP].startSector & 0xFFFFFFFFu));
    EXPECT_EQ(volume.getAsyncAccessor("a/x.bin", nullptr), shared);
    // Giving the shared accessor back must not close it, since other requests may be using it. The
    // single handle goes when the volume is closed.
    volume.closeAsyncAccessor(shared);
    EXPECT_TRUE(shared->isOpened()) << "it stays open with the volume";
    EXPECT_EQ(emu::kit::openHandleCount(), 1);
    manager->unregisterVolume("arc");
    volume.close();
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    EXPECT_EQ(volume.getAsyncAccessor("top.bin", &a), nullptr);
}

// One change to a sound layout and the report it should cause. An empty report asks for a refusal
// without checking its words, because an empty string is found in any text.
struct Damage {
    const char* name;
    std::function<void(XafBuilder::Layout&)> apply;
    // A piece of the report; null: the archive opens.
    const char* report;
};

TEST_F(XafTest, ValidationTable) {
    using L = XafBuilder::Layout;
    // A row should break one rule and leave the others intact, so that the report shows which
    // check caught it. That is why some rows change several fields at once.
    const Damage cases[] = {
        {"sound", [](L&) {}, nullptr},
        {"magic", [](L& l) { l.header.magic[2] = 'g'; }, "magic"},
        {"order byte '2'", [](L& l) { l.header.order = '2'; }, "byte order 0x32"},
        {"order byte names the other order", [](L& l) { l.header.order = l.bigEndian ? '0' : '1'; }, ""},
        {"version 1.1", [](L& l) { l.header.versionMinor = 1; }, "version 1.1"},
        {"version 1.0", [](L& l) { l.header.versionMinor = 0; }, "version"},
        {"version 0.65535", [](L& l) { l.header.versionMajor = 0; l.header.versionMinor = 65535; }, "version"},
        {"version 2.0", [](L& l) { l.header.versionMajor = 2; l.header.versionMinor = 0; }, nullptr},
        {"version 1.65535", [](L& l) { l.header.versionMinor = 65535; }, nullptr},
        {"field 8 below 256", [](L& l) { l.header.field8 = 255; }, "field 8"},
        {"field 8 large", [](L& l) { l.header.field8 = 0xFFFFFFFF; }, nullptr},
        {"record count off by one", [](L& l) { l.header.recordCount += 1; }, "11 records are not"},
        {"no directories",
         [](L& l) {
             // The record count is lowered along with it, so that the sum still holds and the zero
             // itself has to be noticed.
             l.header.directoryCount = 0;
             l.header.recordCount = l.header.fileCount;
         },
         "zero count"},
        {"no files",
         [](L& l) {
             l.header.fileCount = 0;
             l.header.recordCount = l.header.directoryCount;
         },
         "zero count"},
        {"counts that add up only in 32 bits",
         [](L& l) {
             // 0xFFFFFFFF + 11 is 0x10000000A, whose low 32 bits are 10, the real record count. A
             // sum taken in 32 bits would accept these counts.
             l.header.directoryCount = 0xFFFFFFFF;
             l.header.fileCount = 11;
         },
         "are not"},
        {"zero field 24", [](L& l) { l.header.field24 = 0; }, "64-bit"},
        {"zero field 40", [](L& l) { l.header.field40 = 0; }, "64-bit"},
        {"zero directory area", [](L& l) { l.header.directorySectors = 0; }, "64-bit"},
        {"directory area in the high bits only", [](L& l) { l.header.directorySectors = uint64_t{1} << 32; },
         "past the directory area"},
        {"directory area's high bits ignored", [](L& l) { l.header.directorySectors |= uint64_t{7} << 32; }, nullptr},
        {"records past the directory area",
         [](L& l) {
             // Both counts grow by 20, which keeps the sum right. What fails is the room: 30
             // records no longer fit in the directory area.
             l.header.recordCount += 20;
             l.header.directoryCount += 20;
         },
         "past the directory area"},
        {"directory area past the end of the file", [](L& l) { l.header.directorySectors = 1000; },
         "runs past the archive"},
        {"parent index past the records", [](L& l) { l.records[ABC_BIN].parent = kSampleRecords; }, "parent index 10"},
        {"next index below -1", [](L& l) { l.records[AX].next = -2; }, "next sibling index -2"},
        {"child index huge", [](L& l) { l.records[A].child = 0x7FFFFFFF; }, "first child index 2147483647"},
        {"name without terminator", [](L& l) { l.records[TOP].name = std::string(64, 't'); }, "not terminated"},
        {"63-character name", [](L& l) { l.records[TOP].name = std::string(63, 't'); }, nullptr},
        {"top-level sibling chain loops", [](L& l) { l.records[DATA].next = A; }, "linked twice"},
        {"directory is its own child", [](L& l) { l.records[AB].child = AB; }, "record 1"},
        {"two directories share a child", [](L& l) { l.records[ABCDE].child = ABC_BIN; }, "record 2"},
        {"record outside the tree", [](L& l) { l.records[AB].next = -1; }, "record 3 is not in the tree"},
        {"parent is not the listing directory", [](L& l) { l.records[ABC_BIN].parent = A; },
         "record 2 names record 0 as its parent but is listed under 1"},
        {"top-level record with a parent", [](L& l) { l.records[ABC].parent = A; }, "record 4 names record 0"},
        {"file data past the end",
         [](L& l) {
             // Dropping the payload while keeping the size in the record leaves it pointing at
             // sector 5000, where the archive has no data.
             l.records[TOP].startSector = 5000;
             l.records[TOP].data.clear();
         },
         "record 6: its data"},
        {"file start in the sign bit",
         [](L& l) {
             // As a signed 32-bit number this sector is negative, and start sectors are handed out
             // as int32_t. A signed comparison with the end of the archive would let it pass.
             l.records[TOP].startSector = 0x80000000u;
             l.records[TOP].data.clear();
         },
         "record 6: its data"},
        {"stored size past the end", [](L& l) { l.records[DATA].storedSize = 1u << 30; }, "record 9: its data"},
        {"plain size past the end", [](L& l) { l.records[TOP].size = 1u << 30; }, "record 6: its data"},
        {"coded size is not read from the file", [](L& l) { l.records[DATA].size = 1u << 30; }, nullptr},
        {"archive cut inside the last file",
         [](L& l) { l.fileSize = l.records[DATA].startSector * XafBuilder::kSectorSize; }, "record 9: its data"},
        {"archive cut inside the header", [](L& l) { l.fileSize = 200; }, ""},
    };
    for (bool big : {false, true}) {
        for (const Damage& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (big-endian)" : " (little-endian)"));
            XafBuilder::Layout l = sample.builder(big).layout();
            c.apply(l);
            Bytes bytes = XafBuilder::write(l);
            std::string p = write("case.xaf", bytes);
            // Must exist before the open, or the report would be missed.
            testsupport::DiagnosisCapture capture;
            VolumeXAF v;
            bool opened = v.open(p.c_str(), 2048);
            EXPECT_EQ(opened, c.report == nullptr);
            EXPECT_EQ(v.isOpened(), opened);
            std::vector<std::string> reports = capture.texts(kiv::ERROR);
            if (c.report == nullptr) {
                EXPECT_TRUE(reports.empty());
            } else {
                // One refusal gives one report, which names the method and the archive's path. A
                // second report would mean that checking went on after the first fault.
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(reports[0].find("corvell::VolumeXAF::open() : " + p + " : "), std::string::npos)
                    << reports[0];
                EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
                // After a refusal the volume must behave as if it had never been opened: searches
                // find nothing, there is no list to build and no handle is held.
                EXPECT_EQ(v.searchRecordByPath("a"), nullptr);
                EXPECT_FALSE(v.getFileAttribute("top.bin", nullptr));
                EXPECT_FALSE(v.createFileList());
                EXPECT_EQ(emu::kit::openHandleCount(), 0) << "the archive is closed again";
            }
            // This also runs for the archives that were refused, so closing a volume that is not
            // open has to be accepted.
            v.close();
            // The fuzz target takes the same bytes without a fault.
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
    }
}

TEST_F(XafTest, OpenRefusals) {
    std::string good = write("good.xaf", sample.builder(false).build());
    std::string empty = write("empty.xaf", {});
    // The file name alone passes 255 characters. The path has to be refused by its length and not
    // shortened, which could name some other file.
    std::string longPath = good + std::string(300, 'x');
    struct Case {
        const char* name;
        const char* path;
        uint32_t sectorSize;
        const char* report;
    } cases[] = {
        {"no path", nullptr, 2048, "no archive path"},
        {"empty path", "", 2048, "no archive path"},
        {"missing file", "/nonexistent/a.xaf", 2048, "cannot open the archive"},
        {"empty file", empty.c_str(), 2048, "cannot read the header"},
        {"sectors of 512", good.c_str(), 512, "sector size 512"},
        {"sectors of 4096", good.c_str(), 4096, "sector size 4096"},
        {"path longer than the field", longPath.c_str(), 2048, "longer than 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DiagnosisCapture capture;
        VolumeXAF v;
        EXPECT_FALSE(v.open(c.path, c.sectorSize));
        std::vector<std::string> reports = capture.texts(kiv::ERROR);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
    }
    // A failed open leaves a volume that was open closed.
    VolumeXAF v;
    ASSERT_TRUE(v.open(good.c_str(), 2048));
    testsupport::DiagnosisCapture capture;
    // The volume holds a good archive at this point. Opening another gives that one up first, so
    // the failure does not fall back to the earlier archive.
    EXPECT_FALSE(v.open(empty.c_str(), 2048));
    EXPECT_FALSE(v.isOpened());
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

TEST_F(XafTest, PathResolutionTable) {
    openSample(false);
    ASSERT_TRUE(volume.setCurrentDirectory("/a"));
    constexpr int kNone = -1;
    // The root is not among the numbered records, so it needs a marker of its own; -1 already
    // stands for no record.
    constexpr int kRoot = -2;
    struct Case {
        std::string path;
        int record;
    } cases[] = {
        {"b/c.bin", ABC_BIN},
        {"b\\c.bin", ABC_BIN},
        {"x.bin", AX},
        {"./x.bin", AX},
        {"b/../x.bin", AX},
        {"b/./c.bin", ABC_BIN},
        {"b", AB},
        {".", A},
        {"..", kRoot},
        {"../top.bin", TOP},
        {"..\\abc\\de", ABCDE},
        {"/abc/de", ABCDE},
        {"\\abc/de", ABCDE},
        {"/b/c.bin", kNone},               // from the root there is no b
        {"../../../a/x.bin", AX},          // ".." stops at the root
        {"/../..", kRoot},
        {"f.dat", kNone},                  // not in /a
        {"/f.dat", ALT},                   // a file whose first child has type 2
        {"../f.dat", ALT},
        {"/f.dat/alt", kNone},             // a file is no directory
        {"b/c.bin/x", kNone},
        {"a//b", kNone},
        {"b//c.bin", kNone},
        {"b/", kNone},
        {"/", kNone},
        {"", kNone},
        {"X.BIN", kNone},                  // names are case-sensitive
        {"b/missing", kNone},
        {std::string(65, 'n'), kNone},
        {std::string(66, 'n'), kNone},
        {std::string(300, 'n') + "/x.bin", kNone},
    };
    for (const Case& c : cases) {
        // Turns the row's number into a pointer: null for none, the root for its marker, and the
        // record itself for the rest. Comparing pointers shows that the very record was found and
        // not one of the same name.
        Record* want = c.record == kNone ? nullptr : c.record == kRoot ? volume.getRoot() : record(c.record);
        EXPECT_EQ(volume.searchRecordByPath(c.path.c_str()), want) << c.path;
    }
    EXPECT_EQ(volume.searchRecordByPath(nullptr), nullptr);
    // searchRecord resolves one name inside a given directory and does not depend on the current
    // one. The root is its own parent, which is why ".." there returns the root again.
    EXPECT_EQ(volume.searchRecord(record(A), ".."), volume.getRoot());
    EXPECT_EQ(volume.searchRecord(volume.getRoot(), ".."), volume.getRoot());
    EXPECT_EQ(volume.searchRecord(record(A), "x.bin"), record(AX));
    EXPECT_EQ(volume.searchRecord(nullptr, "x.bin"), nullptr);

    // Through the manager, paths inside the archive follow the current
    // directory too.
    File f;
    // The current directory is /a, so the path reaches c.bin, whose 3000 bytes are reported as two
    // sectors. For the same reason "top.bin" is not found until a leading slash starts the search
    // at the root.
    EXPECT_TRUE(f.open("arc:b/c.bin", false));
    EXPECT_EQ(f.getSize(), 4096u);
    EXPECT_FALSE(f.open("arc:top.bin", false));
    EXPECT_TRUE(f.open("arc:/top.bin", true));
}

TEST_F(XafTest, CurrentDirectory) {
    openSample(false);
    EXPECT_EQ(volume.getCurrentRecord(), volume.getRoot());
    EXPECT_TRUE(volume.setCurrentDirectory("abc/de"));
    EXPECT_EQ(volume.getCurrentRecord(), record(ABCDE));
    // Files and missing paths are refused and change nothing.
    for (const char* p : std::vector<const char*>{"/top.bin", "../../a/b/c.bin", "/f.dat", "nope", "", "/", nullptr}) {
        // "../../a/b/c.bin" does resolve from /abc/de, but to a file, and "/" alone does not
        // resolve at all. To get back to the root, callers have to climb with "..".
        EXPECT_FALSE(volume.setCurrentDirectory(p)) << (p != nullptr ? p : "null");
        EXPECT_EQ(volume.getCurrentRecord(), record(ABCDE));
    }
    // ".." climbs to the root and no further.
    EXPECT_TRUE(volume.setCurrentDirectory(".."));
    EXPECT_EQ(volume.getCurrentRecord(), record(ABC));
    // The first step goes from /abc to the root, and the other two stay there and still report
    // success. A loop that climbs until the call fails would never end.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(volume.setCurrentDirectory(".."));
    EXPECT_EQ(volume.getCurrentRecord(), volume.getRoot());
    char text[16];
    EXPECT_STREQ(volume.getCurrentDirectory(text, sizeof text), "/");
    EXPECT_TRUE(volume.setCurrentDirectory("a/b"));
    EXPECT_STREQ(volume.getCurrentDirectory(text, sizeof text), "/a/b");
    // Closing, or opening again (on the path the volume keeps), goes back
    // to the root.
    ASSERT_TRUE(volume.open(volume.getPath(), 2048));
    // The argument was the volume's own path field. The path has to survive the closing of the old
    // archive, or open would be left with an empty or broken name.
    EXPECT_STREQ(volume.getPath(), path.c_str());
    EXPECT_EQ(volume.getCurrentRecord(), volume.getRoot());
    EXPECT_TRUE(volume.setCurrentDirectory("a"));
    volume.close();
    EXPECT_EQ(volume.getCurrentRecord(), volume.getRoot());
    // The root itself remains after closing, but its link to the records must be cut, because
    // those are gone.
    EXPECT_EQ(volume.getRoot()->child, nullptr);
}

TEST_F(XafTest, CurrentDirectoryTextInSmallBuffers) {
    openSample(false);
    ASSERT_TRUE(volume.setCurrentDirectory("/abc/de"));
    // The size counts the terminator, so the 7 characters of "/abc/de" need 8. With 7 the last
    // name is dropped whole and its slash stays, giving "/abc/"; with 5 that no longer fits either
    // and "/" remains. A name is never cut in the middle.
    struct Case {
        int32_t size;
        const char* text;
    } cases[] = {
        {64, "/abc/de"}, {8, "/abc/de"}, {7, "/abc/"}, {6, "/abc/"}, {5, "/"}, {2, "/"}, {1, ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The fill reveals a write past the given size, which the loop below looks for from that
        // index on.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(volume.getCurrentDirectory(buffer, c.size), buffer);
        EXPECT_STREQ(buffer, c.text) << c.size;
        for (size_t i = static_cast<size_t>(c.size); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << c.size;
    }
    char untouched[4] = {'Z', 'Z', 'Z', 'Z'};
    // With a size of 0 there is no room even for the terminator, so the buffer must come back
    // unchanged. It then holds no valid text from this call.
    EXPECT_EQ(volume.getCurrentDirectory(untouched, 0), untouched);
    EXPECT_EQ(untouched[0], 'Z');
    EXPECT_EQ(volume.getCurrentDirectory(nullptr, 16), nullptr);
}

TEST_F(XafTest, DeepDirectoryChains) {
    // 400 levels of "d": far deeper than any buffer of names on the stack.
    XafBuilder b;
    int32_t at = -1;
    // Passing the last index as the parent puts each directory inside the one before it; -1 stands
    // for the top level.
    for (int i = 0; i < 400; ++i) at = b.addDirectory("d", at);
    b.addFile("leaf", at, {1});
    path = write("deep.xaf", b.build());
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    std::string rooted;
    for (int i = 0; i < 400; ++i) rooted += "/d";
    ASSERT_TRUE(volume.setCurrentDirectory(rooted.c_str()));
    std::vector<char> text(1000);
    // The path is 400 * 2 = 800 characters and needs 801 bytes. One byte less drops the last "d"
    // but keeps the slash before it, which leaves 799.
    EXPECT_EQ(std::string(volume.getCurrentDirectory(text.data(), 801)), rooted);
    EXPECT_EQ(std::string(volume.getCurrentDirectory(text.data(), 800)), rooted.substr(0, 799))
        << "the last name does not fit";
    EXPECT_NE(volume.searchRecordByPath("leaf"), nullptr);
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(volume.setCurrentDirectory(".."));
    EXPECT_EQ(volume.getCurrentRecord(), volume.getRoot());
    // Paths past a slot's length are left out of the file list.
    ASSERT_TRUE(volume.createFileList());
    // The only file has a path of 400 * 2 + 4 = 804 characters. Creating the list still succeeds,
    // so a caller must look at the count and not just at the result.
    EXPECT_EQ(volume.getFileListCount(), 0u);
}

TEST_F(XafTest, FileList) {
    XafBuilder b;
    int32_t a = b.addDirectory("a");
    int32_t bb = b.addDirectory("b");
    b.addFile("x.bin", a, {1});
    b.addFile("y.bin", bb, {2});
    path = write("list.xaf", b.build());
    // A list needs an open archive, and a second one is refused until the first is destroyed.
    // Destroying it by hand or closing the volume both clear the pointer.
    EXPECT_FALSE(volume.createFileList()) << "closed";
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    EXPECT_EQ(volume.getFileList(), nullptr);
    ASSERT_TRUE(volume.createFileList());
    EXPECT_FALSE(volume.createFileList()) << "one list at a time";
    ASSERT_EQ(volume.getFileListCount(), 2u);
    EXPECT_STREQ(volume.getFileList()[0], "a/x.bin");
    EXPECT_STREQ(volume.getFileList()[1], "b/y.bin");
    volume.destroyFileList();
    EXPECT_EQ(volume.getFileList(), nullptr);
    EXPECT_EQ(volume.getFileListCount(), 0u);
    ASSERT_TRUE(volume.createFileList());
    // The list goes with the archive, so pointers taken from getFileList are not valid beyond this
    // call.
    volume.close();
    EXPECT_EQ(volume.getFileList(), nullptr);

    // The sample: files in tree order, a type-2 child not listed apart.
    openSample(true);
    ASSERT_TRUE(volume.createFileList());
    // Copies the entries into strings, so that the whole list is compared at once and a missing,
    // extra or misplaced name fails the test.
    std::vector<std::string> names(volume.getFileList(), volume.getFileList() + volume.getFileListCount());
    EXPECT_EQ(names, (std::vector<std::string>{"a/b/c.bin", "a/x.bin", "top.bin", "f.dat", "data.lzw"}));
}

TEST_F(XafTest, FileListNeverOverflows) {
    // More files than the header counts: the extra names are dropped.
    XafBuilder b;
    int32_t a = b.addDirectory("a");
    b.addFile("x.bin", a, {1});
    b.addFile("y.bin", a, {2});
    XafBuilder::Layout l = b.layout();
    // The archive holds one directory and two files, but the header claims two and one. The sum is
    // still 3, so the archive opens, and a list sized for one file then meets two.
    l.header.fileCount = 1;
    l.header.directoryCount = 2;
    path = write("few.xaf", XafBuilder::write(l));
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    ASSERT_TRUE(volume.createFileList());
    ASSERT_EQ(volume.getFileListCount(), 1u);
    EXPECT_STREQ(volume.getFileList()[0], "a/x.bin");
    volume.close();

    // Names of exactly 255 characters are kept; longer ones are left out
    // rather than cut.
    std::string n63(63, 'n');
    XafBuilder c;
    int32_t d1 = c.addDirectory(n63);
    int32_t d2 = c.addDirectory(n63, d1);
    int32_t d3 = c.addDirectory(n63, d2);
    c.addFile(n63, d3, {1});                          // 4 * 63 + 3 = 255 characters
    int32_t d4 = c.addDirectory(n63, d3);             // its own path is 256
    c.addFile("x", d4, {2});
    int32_t o = c.addDirectory("o", d3);
    // The three outer directories take 3 * 63 + 2 = 191 characters and "/o/" brings that to 194. A
    // name of 62 gives 256 and is left out, while one of 61 gives 255 and is kept.
    c.addFile(std::string(62, 'm'), o, {3});          // 256
    c.addFile(std::string(61, 'k'), o, {4});          // 255
    path = write("long.xaf", c.build());
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    ASSERT_TRUE(volume.createFileList());
    std::string stem = n63 + "/" + n63 + "/" + n63 + "/";
    ASSERT_EQ(volume.getFileListCount(), 2u);
    EXPECT_EQ(std::string(volume.getFileList()[0]), stem + n63);
    EXPECT_EQ(std::string(volume.getFileList()[1]), stem + "o/" + std::string(61, 'k'));
    // Four files were added and two names kept, so the next slot is still there and must be empty.
    // Skipped names leave no gap: the kept ones fill the first slots.
    EXPECT_EQ(volume.getFileList()[2][0], '\0');
}

TEST_F(XafTest, LzwFileInABigEndianArchiveLoadsAsynchronously) {
    openSample(true);
    CallbackLog log;
    File f;
    // Lets the log note the file's state from inside the callback, which is already over by the
    // time the test looks.
    log.watched = &f;
    ASSERT_TRUE(f.loadAutoRequest("arc:data.lzw", &CallbackLog::record, &log, 50));
    runUntilDone(f);
    // A request with its own buffer and a callback ends closed, not loaded, yet the data and the
    // size stay available. Code that waits for the loaded state would wait in vain.
    EXPECT_EQ(f.getState(), File::STATE_CLOSED);
    ASSERT_EQ(f.getSize(), sample.plain.size());
    const uint8_t* out = static_cast<const uint8_t*>(f.getData());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(std::equal(sample.plain.begin(), sample.plain.end(), out));
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].data, out);
    EXPECT_EQ(log.calls[0].size, 5000);
    // Decoding runs on a worker, but the callback is delivered by execute on the thread that calls
    // it. Callbacks therefore need no locking against the code that runs the frames.
    EXPECT_EQ(log.calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(log.calls[0].stateInCallback, File::STATE_CALLBACK);
    EXPECT_EQ(emu::kit::openHandleCount(), 1) << "only the archive's own handle";
}

TEST_F(XafTest, RawAndCodedRequestsShareTheArchiveAccessor) {
    openSample(true);
    ASSERT_TRUE(volume.setCurrentDirectory("a"));
    File raw;
    File coded;
    File child;
    // c.bin has 3000 bytes and is read as two whole sectors, so 4096 bytes are written. The 16
    // bytes behind them keep the fill and reveal a read that goes too far.
    Bytes dest(4096 + 16, 0xCD);
    ASSERT_TRUE(raw.open("arc:b/c.bin", true));
    ASSERT_TRUE(raw.loadRequest(dest.data(), nullptr, nullptr, 50));
    // The best priority of the three, so this request can go ahead of the raw one queued before
    // it. All three reads use the archive's single handle at different sectors.
    ASSERT_TRUE(coded.loadAutoRequest("arc:../data.lzw", nullptr, nullptr, 10));
    ASSERT_TRUE(child.loadAutoRequest("arc:/f.dat", nullptr, nullptr, 60));
    // The three requests end in different states, so the loop waits for the one that belongs to
    // each. The plain file with its own buffer ends closed even without a callback.
    for (int i = 0; i < 20 && (raw.getState() != File::STATE_LOADED || coded.getState() != File::STATE_LOADED ||
                               child.getState() != File::STATE_CLOSED);
         ++i) {
        manager->execute();
        drainPool(manager->getThreadPool());
    }
    EXPECT_EQ(raw.getState(), File::STATE_LOADED);
    EXPECT_TRUE(std::equal(sample.c.begin(), sample.c.end(), dest.begin()));
    // The rest of the second sector is read as well and must be zero, from byte 3000 to 4095.
    // Callers get this padding along with the file.
    for (size_t i = sample.c.size(); i < 4096; ++i) ASSERT_EQ(dest[i], 0) << i;
    EXPECT_EQ(dest[4096], 0xCD);
    // A decoded auto-buffer request without a callback ends loaded.
    EXPECT_EQ(coded.getState(), File::STATE_LOADED);
    EXPECT_TRUE(std::equal(sample.plain.begin(), sample.plain.end(), static_cast<const uint8_t*>(coded.getData())));
    EXPECT_EQ(child.getState(), File::STATE_CLOSED);
    EXPECT_TRUE(std::equal(sample.alt.begin(), sample.alt.end(), static_cast<const uint8_t*>(child.getData())))
        << "f.dat stands for its type-2 child";
    raw.close();

    // The same files synchronously, through private accessors.
    File s;
    ASSERT_TRUE(s.loadAuto("arc:../data.lzw"));
    EXPECT_TRUE(std::equal(sample.plain.begin(), sample.plain.end(), static_cast<const uint8_t*>(s.getData())));
    ASSERT_TRUE(s.open("arc:x.bin", false));
    // read counts in sectors, so even the 10 bytes of x.bin need a buffer of 2048.
    Bytes one(2048);
    EXPECT_EQ(s.read(one.data(), 1), 1);
    EXPECT_TRUE(std::equal(sample.x.begin(), sample.x.end(), one.begin()));
    s.close();
    // The private accessors of the synchronous loads have given their handles back. The one that
    // remains belongs to the open archive.
    EXPECT_EQ(emu::kit::openHandleCount(), 1);
}

TEST_F(XafTest, KitWrappersStartOnSectorRanges) {
    // 5000 bytes make three sectors, the last one partly filled, and the 2048 bytes of the other
    // file make exactly one. This shows that the count rounds up without adding a sector to a full
    // one.
    Bytes movie = pattern(5000, 7);
    XafBuilder b;
    int32_t m = b.addDirectory("m");
    b.addFile("intro.sfd", m, movie);
    b.addFile("bgm.adx", -1, pattern(2048, 8));
    XafBuilder::Layout l = b.layout();
    path = write("av.xaf", XafBuilder::write(l));
    ASSERT_TRUE(volume.open(path.c_str(), 2048));
    ASSERT_TRUE(manager->registerVolume(&volume, "arc"));
    emu::kit::clearPlayerStarts();
    int player = 0;
    auto* adxt = reinterpret_cast<_adx_talk*>(&player);
    EXPECT_TRUE(FileManager::mwPlyStartFname(&player, "arc:m/intro.sfd"));
    // Reaches the same record as the call before, since the current directory is the root and a
    // leading slash starts there too.
    EXPECT_TRUE(FileManager::mwPlyStartFnameLp(&player, "arc:/m/intro.sfd"));
    EXPECT_TRUE(FileManager::ADXT_StartFname(adxt, "arc:bgm.adx"));
    EXPECT_TRUE(FileManager::ADXT_StartFnameLp(adxt, "arc:bgm.adx"));
    // A directory has no sectors to play, so it fails like a missing file. Neither call may add a
    // start, which leaves four from the six calls.
    EXPECT_FALSE(FileManager::mwPlyStartFname(&player, "arc:m")) << "a directory";
    EXPECT_FALSE(FileManager::mwPlyStartFname(&player, "arc:m/outro.sfd"));
    auto s = emu::kit::playerStarts();
    ASSERT_EQ(s.size(), 4u);
    for (const auto& start : s) {
        EXPECT_EQ(start.path, path);
        EXPECT_TRUE(start.range);
    }
    EXPECT_EQ(s[0].kind, emu::kit::PlayerStart::MOVIE);
    EXPECT_FALSE(s[0].loop);
    EXPECT_EQ(s[0].startSector, static_cast<int32_t>(l.records[1].startSector));
    EXPECT_EQ(s[0].sectorCount, 3);
    EXPECT_TRUE(s[1].loop);
    EXPECT_EQ(s[2].kind, emu::kit::PlayerStart::AUDIO);
    EXPECT_FALSE(s[2].loop);
    EXPECT_EQ(s[2].startSector, static_cast<int32_t>(l.records[2].startSector));
    EXPECT_EQ(s[2].sectorCount, 1);
    EXPECT_TRUE(s[3].loop);
}

TEST_F(XafTest, CreatedAndDestroyedAloneOrInArrays) {
    std::string p = write("arr.xaf", sample.builder(false).build());
    VolumeXAF* one = VolumeXAF::create();
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->isOpened());
    EXPECT_TRUE(one->open(p.c_str(), 2048));
    VolumeXAF::destroy(one);
    VolumeXAF::destroy(nullptr);
    // An empty array is null, and null is accepted by both destroy functions, so a caller can hand
    // the result back without looking at it.
    EXPECT_EQ(VolumeXAF::createArray(0), nullptr);
    VolumeXAF* many = VolumeXAF::createArray(3);
    ASSERT_NE(many, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(many[i].isOpened());
        EXPECT_EQ(many[i].getCurrentRecord(), many[i].getRoot());
    }
    // Two of the three volumes open the same archive, each with its own handle, and the middle one
    // stays closed. That the count is 2 also shows that destroying the single volume above closed
    // its archive.
    EXPECT_TRUE(many[0].open(p.c_str(), 2048));
    EXPECT_TRUE(many[2].open(p.c_str(), 2048));
    EXPECT_EQ(emu::kit::openHandleCount(), 2);
    // Must close the open volumes along with freeing the array, and cope with the one that was
    // never opened. An array goes back through this function, a single volume through destroy.
    VolumeXAF::destroyArray(many);
    VolumeXAF::destroyArray(nullptr);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

}  // namespace
