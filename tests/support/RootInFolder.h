// A fixture: the game root headless over the scene framework's loading
// parts (two database workers), in a working folder of its own where the
// test writes the files the root loads; the folder goes at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Writes bytes to path, making its folders.
inline void putFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The scene framework's loading parts and a working folder of the
// fixture's own, around a root the fixture starts: `startFrames` before the
// root starts, `enter` after, `leave` once it stopped.
class FilesFolder {
public:
    static bool startFrames() { return scenetest::startDatabaseFrames(2); }
    bool enter(const char* folder) {
        dir_ = makeTempDir(folder);
        if (dir_.empty()) return false;
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        return true;
    }
    void leave() {
        if (!dir_.empty()) {
            std::filesystem::current_path(before_);
            std::filesystem::remove_all(dir_);
            dir_.clear();
        }
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::filesystem::path before_;
};

class RootInFolder : public ::testing::Test {
protected:
    explicit RootInFolder(const char* folder) : folder_(folder) {}
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(FilesFolder::startFrames());
        ASSERT_TRUE(game_.start());
        ASSERT_TRUE(files_.enter(folder_));
        dir_ = files_.dir();
    }
    void TearDown() override {
        game_.stop();
        files_.leave();
    }
    HeadlessTennis game_;
    std::string dir_;

private:
    FilesFolder files_;
    const char* folder_;
};

}  // namespace testsupport
