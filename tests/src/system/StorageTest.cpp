/*
 * Exercises the file wrapper and the memory partition table of the engine. The file tests run on a
 * temporary directory with a 100-byte file in which each byte equals its offset, so a value read
 * tells the position it came from. The path tests pass the buffer size with each call and expect
 * an empty string, not a cut one, when the result does not fit. The partition tests share static
 * state in _sMemoryManager, so each ends with terminatePartition().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "src/system/MemoryManager.h"
#include "src/system/Storage.h"
#include "src/system/System.h"

namespace {

class StorageFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and is copied to dir_ only afterwards.
        char dir[] = "/tmp/courtside-storage-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/data.bin";
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The stream is closed right after this, so the bytes are on file before a test opens it a
        // second time.
        for (int i = 0; i < 100; ++i) std::fputc(i, f);
        std::fclose(f);
    }
    void TearDown() override {
        // rmdir only removes an empty directory, so the file has to go first.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
        // The prefix is global and outlives the fixture; the prefix test expects it to be empty at
        // its start.
        g_current_dir[0] = '\0';
    }
    std::string dir_;
    std::string path_;
};

TEST_F(StorageFile, OpensReadsAndKeepsThePositionWhenSizing) {
    _sFileInfo info;
    _sStorage::openFile(path_.c_str(), &info);
    ASSERT_NE(info.fp, nullptr);
    unsigned char half[50];
    _sStorage::readFile(&info, half, sizeof half);
    EXPECT_EQ(half[49], 49);
    // Asking for the size must not move the position: the next read has to begin at byte 50, not
    // at 0 or at the end.
    EXPECT_EQ(_sStorage::getFileSize(&info), 100);
    unsigned char rest[50];
    _sStorage::readFile(&info, rest, sizeof rest);
    EXPECT_EQ(rest[0], 50);
    EXPECT_EQ(rest[49], 99);
    _sStorage::closeFile(&info);
    EXPECT_EQ(info.fp, nullptr);
    // The stream is null by now, so this second close must do nothing.
    _sStorage::closeFile(&info);
}

TEST_F(StorageFile, FailuresLeaveANullStream) {
    _sFileInfo info;
    _sStorage::openFile((dir_ + "/missing").c_str(), &info);
    EXPECT_EQ(info.fp, nullptr);
    std::string tooLong(5000, 'n');
    _sStorage::openFile(tooLong.c_str(), &info);
    EXPECT_EQ(info.fp, nullptr);
    _sStorage::openFile(nullptr, &info);
    EXPECT_EQ(info.fp, nullptr);
    // On a null stream the size is 0 and a read leaves the buffer as it was.
    EXPECT_EQ(_sStorage::getFileSize(&info), 0);
    char buffer[4] = "abc";
    _sStorage::readFile(&info, buffer, 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(StorageFile, ThePrefixComesFromTheExecutableDirectory) {
    _sSystem::setWorkDirectory(dir_.c_str());
    // Setting the work directory alone leaves the prefix empty. changeDirectory then joins work
    // directory, slash, argument and slash, so "." gives "/./" at the end.
    EXPECT_STREQ(_sStorage::getDirectory(), "");
    _sStorage::changeDirectory(".");
    EXPECT_EQ(std::string(_sStorage::getDirectory()), dir_ + "/./");

    _sFileInfo info;
    _sStorage::openFile("data.bin", &info);
    ASSERT_NE(info.fp, nullptr);
    _sStorage::closeFile(&info);

    char full[64];
    _sStorage::createFullPathFileName(full, "x.bin", sizeof full);
    EXPECT_EQ(std::string(full), dir_ + "/./x.bin");
    // The prefix has 32 characters here, so "x.bin" makes 37 and fits in 64, while 60 more make 92
    // and the result is emptied.
    _sStorage::createFullPathFileName(full, std::string(60, 'y').c_str(), sizeof full);
    EXPECT_STREQ(full, "");

    // A prefix that would not fit is refused; the old one stays.
    std::string tooLong(_sStorage::kPathLength, 'd');
    _sStorage::changeDirectory(tooLong.c_str());
    EXPECT_EQ(std::string(_sStorage::getDirectory()), dir_ + "/./");
}

TEST(StoragePath, SplitsAtTheLastSlashOrBackslash) {
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
    };
    // The directory part keeps its separator, so directory and name joined give the path again.
    const Case cases[] = {
        {"dir/sub\\name.bin", "name.bin", "dir/sub\\"},
        {"/abs/path/file", "file", "/abs/path/"},
        {"name.bin", "name.bin", ""},
        {"dir/", "", "dir/"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Both buffers start with text, so an expected empty string proves that the call wrote
        // one.
        char name[32] = "junk";
        char dir[32] = "junk";
        _sStorage::getFileName(name, c.path, sizeof name);
        _sStorage::getPath(dir, c.path, sizeof dir);
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
    }
    char small[4] = "abc";
    // "long-name" needs 10 bytes with its terminator, and so does "long/dir/" below; neither is
    // cut to 3 characters.
    _sStorage::getFileName(small, "a/long-name", sizeof small);
    EXPECT_STREQ(small, "");
    _sStorage::getPath(small, "long/dir/x", sizeof small);
    EXPECT_STREQ(small, "");
}

TEST(MemoryPartition, DefaultBlockIsEighteenMebibytesAligned) {
    // Zero asks for the default size, 18 * 1024 * 1024 = 18874368 bytes.
    _sMemoryManager::initializePartition(0);
    ASSERT_NE(_sMemoryManager::pPartitionBuffer, nullptr);
    EXPECT_EQ(_sMemoryManager::getPartitionBufferSize(), 18874368u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(_sMemoryManager::pPartitionBuffer) % 4096, 0u);
    EXPECT_TRUE(_sMemoryManager::fInitialized);
    // The whole block lies inside the allocation.
    auto* org = static_cast<char*>(_sMemoryManager::pMemoryAllocOrg);
    auto* block = static_cast<char*>(_sMemoryManager::pPartitionBuffer);
    EXPECT_GE(block, org);
    // Rounding up to a multiple of 4096 skips 4095 bytes at most.
    EXPECT_LT(block - org, 4096);
    block[0] = 1;
    block[18874368 - 1] = 1;

    _sMemoryManager::terminatePartition();
    EXPECT_EQ(_sMemoryManager::pPartitionBuffer, nullptr);
    EXPECT_EQ(_sMemoryManager::getPartitionBufferSize(), 0u);
    _sMemoryManager::terminatePartition();
}

TEST(MemoryPartition, PartitionsAreRecordsByIndex) {
    _sMemoryManager::initializePartition(1 << 20);
    auto* block = static_cast<char*>(_sMemoryManager::pPartitionBuffer);
    _sMemoryManager::createPartition(1, 0, 4096);
    // 31 is the last index the table takes. The offset counts from the aligned block, not from the
    // original allocation.
    _sMemoryManager::createPartition(31, 8192, 100);
    EXPECT_EQ(_sMemoryManager::getPartitionAddr(1), block);
    EXPECT_EQ(_sMemoryManager::getPartitionSize(1), 4096u);
    EXPECT_EQ(_sMemoryManager::getPartitionAddr(31), block + 8192);
    _sMemoryManager::destroyPartition(1);
    EXPECT_EQ(_sMemoryManager::getPartitionAddr(1), nullptr);
    EXPECT_EQ(_sMemoryManager::getPartitionSize(1), 0u);

    // Indexes past the table are ignored.
    _sMemoryManager::createPartition(32, 0, 1);
    EXPECT_EQ(_sMemoryManager::getPartitionAddr(32), nullptr);
    // Read as a signed number this index would be -1 and pass a plain upper bound check.
    EXPECT_EQ(_sMemoryManager::getPartitionSize(0xFFFFFFFFu), 0u);
    _sMemoryManager::destroyPartition(40);
    _sMemoryManager::terminatePartition();
}

TEST(MemoryPartition, ASizeWithoutRoomToAlignIsNotAllocated) {
    // Room to align, added in 32 bits, would wrap: 0xFFFFFFFF + 4095 gives 4094, a far smaller
    // block than was asked for. Both pointers must stay null instead.
    _sMemoryManager::initializePartition(0xFFFFFFFFu);
    EXPECT_EQ(_sMemoryManager::pPartitionBuffer, nullptr);
    EXPECT_EQ(_sMemoryManager::pMemoryAllocOrg, nullptr);
    _sMemoryManager::terminatePartition();
}

}  // namespace
