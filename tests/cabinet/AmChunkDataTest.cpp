// The boot loader's chunk files: fixtures written byte by byte in a folder
// of the test's own, and the cabinet's "/tmp/vornboot" on an emulated
// cabinet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/amChunkData.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"

namespace {

// Read by the rename below. The fixture's TearDown clears it, so a test that stops early cannot
// leave later renames failing.
bool g_failRename = false;

}  // namespace

// Every rename of the test program comes here; one the test asks for fails.
extern "C" int rename(const char* from, const char* to) {
    // EXDEV is what the system reports for a rename across file systems, so the caller sees a
    // realistic error.
    if (g_failRename) {
        errno = EXDEV;
        return -1;
    }
    // Goes straight to the kernel, because calling rename from here would only enter this function
    // again. AT_FDCWD keeps relative paths relative to the working folder, as with the library's
    // own function.
    return int(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

using Bytes = std::string;

// Lays out one chunk: four name bytes, a four-byte length with the high byte first, then the body.
// The stated length is separate from the body so that damaged files can be built: a stated 4 with
// the body "abc" promises one byte more than follows.
Bytes chunk(const char* name, const Bytes& body, uint32_t stated) {
    Bytes b(name, 4);
    for (int shift : {24, 16, 8, 0}) b += char(uint8_t(stated >> shift));
    return b + body;
}
// For intact chunks, where the stated length is the body's own.
Bytes chunk(const char* name, const Bytes& body) { return chunk(name, body, uint32_t(body.size())); }

// Gives each test a folder of its own. Setting a chunk works through a file named "vorntemp"
// beside the target, so a shared folder would let tests disturb each other.
class ChunkFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cabinettest::makeTempDir();
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/vornboot";
    }
    void TearDown() override {
        g_failRename = false;
        amChunkDataDebugLevel = 0;
        std::error_code ec;
        // The error code overload reports trouble through ec instead of throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    // Replaces whatever the file held. An empty path stands for path_.
    void write(const Bytes& bytes, const std::string& path = "") {
        std::ofstream(path.empty() ? path_ : path, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, just like an empty one, so tests that care about
    // the difference also use exists.
    Bytes read(const std::string& path = "") {
        std::ifstream in(path.empty() ? path_ : path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& path) {
        struct stat st;
        // lstat does not follow links, so a link left behind counts as existing even if its target
        // is gone.
        return lstat(path.c_str(), &st) == 0;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(ChunkFiles, Reading) {
    const Bytes gbid512 = chunk("GBID", Bytes(512, 'g'));
    // On success, end is start + 8 + the body's length: behind an empty UNIN, "abc" starts at 8
    // and ends at 19. The search goes by bytes, not by chunks. With "..GBID" inside an earlier
    // body the name is found at 10, and the next four letters, "GBID" again, are taken as a length
    // far above the capacity, hence -1.
    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        uint32_t capacity;
        int32_t code;
        Bytes body;
        uint32_t start;
        int32_t end;
    } cases[] = {
        {"empty GBID", chunk("GBID", ""), "GBID", 512, 0, "", 0, 8},
        {"no UNIN beside it", chunk("GBID", ""), "UNIN", 512, -3, "", 0, 0},
        {"second chunk", chunk("UNIN", "") + chunk("GBID", "abc"), "GBID", 512, 0, "abc", 8, 19},
        {"at an odd offset", "x" + chunk("GBID", "ab"), "GBID", 512, 0, "ab", 1, 11},
        {"inside an earlier body", chunk("ABCD", "..GBID") + chunk("GBID", "real"), "GBID", 512, -1, "", 10, 0},
        {"earlier body names a length", chunk("ABCD", "GBID" + Bytes("\0\0\0\2", 4) + "xy") + chunk("GBID", "real"),
         "GBID", 512, 0, "xy", 8, 18},
        {"length past the end", chunk("GBID", "abc", 4), "GBID", 512, -5, "", 0, 11},
        {"cut inside its length", Bytes("GBID\0\0", 6), "GBID", 512, -3, "", 0, 0},
        {"empty file", "", "GBID", 512, -3, "", 0, 0},
        {"512 bytes fill the capacity", gbid512, "GBID", 512, 0, Bytes(512, 'g'), 0, 520},
        {"513 bytes do not", chunk("GBID", Bytes(513, 'g')), "GBID", 512, -1, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        // The extra byte is a guard that shows any write past the stated capacity.
        std::vector<char> buffer(c.capacity + 1, '#');
        // Goes in as the buffer's capacity and comes back as the body's length.
        uint32_t length = c.capacity;
        // Values that no row expects, so a result left unset shows up. Both are set on failure
        // too: a name not found gives 0 and 0.
        uint32_t start = 77;
        int32_t end = 77;
        EXPECT_EQ(amChunkDataGetWithPosition(path_.c_str(), c.name, buffer.data(), &length, &start, &end), c.code);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        if (c.code == 0) {
            EXPECT_EQ(length, c.body.size());
            EXPECT_EQ(Bytes(buffer.data(), length), c.body);
        } else if (c.code != -5) {
            // Under the other errors length and buffer keep what the caller put in. For -5 neither
            // is pinned down, so a caller should not rely on them.
            EXPECT_EQ(length, c.capacity);
            EXPECT_EQ(buffer[0], '#') << "nothing copied";
        }
        EXPECT_EQ(buffer[c.capacity], '#') << "nothing past the capacity";
    }
}

// The file is searched a piece at a time: an identifier that lies across the
// end of the first piece is still found.
TEST_F(ChunkFiles, AnIdentifierAcrossTheFirstReadsEndIsFound) {
    for (uint32_t at = 4093; at <= 4100; ++at) {
        SCOPED_TRACE(at);
        const Bytes before(at, 'x');
        // The filler behind the chunk shrinks as the start grows, so the file is 5012 bytes long
        // each time and only the position varies.
        write(before + chunk("GBID", "body") + Bytes(5000 - at, 'y'));
        char buffer[16] = {};
        uint32_t length = sizeof buffer;
        uint32_t start = 0;
        int32_t end = 0;
        ASSERT_EQ(amChunkDataGetWithPosition(path_.c_str(), "GBID", buffer, &length, &start, &end), 0);
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, int32_t(at + 8 + 4));
        EXPECT_EQ(Bytes(buffer, length), "body");
    }
}

TEST_F(ChunkFiles, SettingAppendsOrReplaces) {
    const Bytes before = chunk("HEAD", "12");
    const Bytes after = chunk("TAIL", "xyz");
    // Only the first chunk of the name is replaced and a missing one goes at the end. The
    // neighbours must come through byte for byte whether the body shrinks from 512 bytes to none
    // or grows from one to five.
    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        Bytes body;
        Bytes result;
    } cases[] = {
        {"UNIN appended", chunk("GBID", "id"), "UNIN", "", chunk("GBID", "id") + Bytes("UNIN\0\0\0\0", 8)},
        {"GBID emptied", before + chunk("GBID", Bytes(512, 'g')) + after, "GBID", "", before + chunk("GBID", "") + after},
        {"GBID grown", before + chunk("GBID", "a") + after, "GBID", "bcdef", before + chunk("GBID", "bcdef") + after},
        {"the first of two", chunk("GBID", "1") + chunk("GBID", "2"), "GBID", "3", chunk("GBID", "3") + chunk("GBID", "2")},
        {"into an empty file", "", "GBID", "new", chunk("GBID", "new")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        EXPECT_EQ(amChunkDataSet(path_.c_str(), c.name, c.body.data(), uint32_t(c.body.size())), 0);
        EXPECT_EQ(read(), c.result);
        // After a success the temporary file has taken the target's place, so nothing may be left
        // under its own name.
        EXPECT_FALSE(exists(dir_ + "/vorntemp"));
    }
    // A null body with length 0.
    write(chunk("GBID", "id"));
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", nullptr, 0), 0);
    EXPECT_EQ(read(), chunk("GBID", ""));
}

TEST_F(ChunkFiles, FailuresLeaveTheFileAsItWas) {
    const Bytes file = chunk("HEAD", "12") + chunk("GBID", "abc") + chunk("TAIL", "");
    const std::string missing = dir_ + "/none";
    uint32_t length = 512;
    char buffer[512];
    EXPECT_EQ(amChunkDataGet(missing.c_str(), "GBID", buffer, &length), -2);
    EXPECT_EQ(amChunkDataSet(missing.c_str(), "GBID", "x", 1), -2);
    // Setting a chunk changes an existing file only; it does not create a missing one.
    EXPECT_FALSE(exists(missing));

    // The chunk states 9 bytes and 3 follow, so there is no telling where it ends and what should
    // be kept behind it. The set refuses with -5 and writes nothing.
    write(chunk("GBID", "abc", 9));
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", "x", 1), -5);
    EXPECT_EQ(read(), chunk("GBID", "abc", 9));

    write(file);
    // By the time of the rename the new contents are already written beside the target. The target
    // must be untouched and the temporary file removed.
    g_failRename = true;
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", "x", 1), -2);
    g_failRename = false;
    EXPECT_EQ(read(), file);
    EXPECT_FALSE(exists(dir_ + "/vorntemp"));

    // Nothing can be made under the temporary name.
    ASSERT_EQ(mkdir((dir_ + "/vorntemp").c_str(), 0755), 0);
    amChunkDataDebugLevel = 1;
    // Captures descriptor 2, standard error, where the debug messages go.
    testsupport::StdoutCapture err(2);
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", "x", 1), -2);
    // EEXIST is the answer to an exclusive create. Opening the folder for writing without that
    // would give EISDIR on Linux, so the text also pins how the temporary file is opened.
    EXPECT_EQ(err.stop(), "amChunkDataSet : Failed Open Temp File[" + dir_ + "/vorntemp]\n" +
                              "amChunkDataSet : errno = " + std::to_string(EEXIST) + "\n");
    EXPECT_EQ(read(), file);
}

TEST_F(ChunkFiles, ALinkAtTheTemporaryNameIsNotFollowed) {
    const std::string victim = dir_ + "/victim";
    write("keep me", victim);
    ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/vorntemp").c_str()), 0);
    write(chunk("GBID", "abc"));
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", "", 0), 0);
    // Had the link been opened instead of replaced, the new chunk would have landed in this file.
    EXPECT_EQ(read(victim), "keep me");
    EXPECT_EQ(read(), chunk("GBID", ""));
    EXPECT_FALSE(exists(dir_ + "/vorntemp"));
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    // The rename must put a real file in place; moving the link itself would have left the target
    // a link to the other file.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask can be read only by setting it, so the lambda sets 0 and at once puts the old value
    // back. With a mask of 022 the mode expected is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());
}

TEST_F(ChunkFiles, FilesComeAndGo) {
    const std::string folder = dir_ + "/vornboot2";
    const std::string file = folder + "/testmode";
    EXPECT_EQ(amChunkDataCheckFile(file.c_str()), -2);
    EXPECT_EQ(amChunkDataDeleteFile(file.c_str()), -2);
    // The folder "vornboot2" does not exist yet, so this call has to make it before the file.
    EXPECT_EQ(amChunkDataCreateFile(file.c_str()), 0);
    EXPECT_EQ(read(file), "");
    EXPECT_EQ(amChunkDataCheckFile(file.c_str()), 0);
    EXPECT_EQ(amChunkDataCreateFile(file.c_str()), -2) << "created only once";
    EXPECT_EQ(amChunkDataDeleteFile(file.c_str()), 0);
    EXPECT_FALSE(exists(file));
    // Both "a" and "b" are missing, and only the file's immediate folder would be made.
    EXPECT_EQ(amChunkDataCreateFile((dir_ + "/a/b/c").c_str()), -2) << "one folder level only";

    EXPECT_EQ(amChunkDataInit(), 0);
    EXPECT_EQ(amChunkDataContext, 1);
    EXPECT_EQ(amChunkDataExit(), 0);
    EXPECT_EQ(amChunkDataContext, 0);
    EXPECT_STREQ(amChunkDataVersion, "\namChunkData Ver.0.20 Build:Feb 27 2007 19:51:28\n");
}

TEST_F(ChunkFiles, ArgumentsAndFolders) {
    char buffer[8];
    uint32_t length = sizeof(buffer);
    EXPECT_EQ(amChunkDataGet(nullptr, "GBID", buffer, &length), -6);
    EXPECT_EQ(amChunkDataGet(path_.c_str(), nullptr, buffer, &length), -6);
    EXPECT_EQ(amChunkDataGet(path_.c_str(), "GBID", buffer, nullptr), -6);
    EXPECT_EQ(amChunkDataGet(path_.c_str(), "GBID", nullptr, &length), -6);
    // A null body is refused only when its length is not 0; with length 0 it is the way to store
    // an empty chunk.
    EXPECT_EQ(amChunkDataSet(path_.c_str(), "GBID", nullptr, 1), -6);
    EXPECT_EQ(amChunkDataSet(nullptr, "GBID", "", 0), -6);
    EXPECT_EQ(amChunkDataCheckFile(nullptr), -6);

    // The path is cut at its last slash. "/vornboot" and "vornboot" both leave an empty folder, so
    // only the code tells a file in the root from a path without a folder.
    struct Case {
        const char* path;
        int32_t code;
        const char* directory;
    } cases[] = {
        {"/tmp/vornboot/vornboot", 0, "/tmp/vornboot"},
        {"/vornboot", 0, ""},
        {"a/", 0, "a"},
        {"vornboot", -1, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, to show that the output is cleared even when the call returns -1.
        char directory[64] = "junk";
        EXPECT_EQ(amChunkDataGetDirectoryPath(c.path, directory), c.code) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
    }
    char directory[8];
    EXPECT_EQ(amChunkDataGetDirectoryPath(nullptr, directory), -6);
    EXPECT_EQ(amChunkDataGetDirectoryPath("/a/b", nullptr), -6);
}

class CabinetChunkFiles : public cabinettest::EmuFixture {};

TEST_F(CabinetChunkFiles, TheBootLoaderFolderIsTheCabinets) {
    // Where the cabinet's "/tmp" lies on the host. Looking there directly shows that the calls
    // went to the emulated folder and not to the machine's own.
    const std::string tmp = cabinet_.tempFolders().hostFolder("/tmp");
    EXPECT_EQ(amChunkDataCreateFile("/tmp/vornboot/testmode"), 0);
    EXPECT_EQ(amChunkDataSet("/tmp/vornboot/testmode", "UNIN", nullptr, 0), 0);
    std::ifstream in(tmp + "/vornboot/testmode", std::ios::binary);
    // Eight bytes with zeros among them, so the length has to be given; a plain literal would end
    // at the first zero.
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), Bytes("UNIN\0\0\0\0", 8));
    EXPECT_EQ(amChunkDataSet("/tmp/vornboot/testmode", "UNIN", "1", 1), 0);
    // The capacity of 4 is replaced by the body's length, 1.
    uint32_t length = 4;
    char body[4] = {};
    EXPECT_EQ(amChunkDataGet("/tmp/vornboot/testmode", "UNIN", body, &length), 0);
    EXPECT_EQ(Bytes(body, length), "1");
    // The file exists at this moment, so the -2 comes from the ".." in the path and not from a
    // missing file.
    EXPECT_EQ(amChunkDataCheckFile("/tmp/vornboot/../vornboot/testmode"), -2) << "no way out of the folder";
    EXPECT_EQ(amChunkDataDeleteFile("/tmp/vornboot/testmode"), 0);
    EXPECT_EQ(access((tmp + "/vornboot/testmode").c_str(), F_OK), -1);
}

}  // namespace
