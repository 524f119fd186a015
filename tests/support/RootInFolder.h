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

class RootInFolder : public ::testing::Test {
protected:
    explicit RootInFolder(const char* folder) : folder_(folder) {}
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        ASSERT_TRUE(game_.start());
        dir_ = makeTempDir(folder_);
        ASSERT_FALSE(dir_.empty());
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        game_.stop();
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(dir_);
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    HeadlessTennis game_;
    std::string dir_;
    std::filesystem::path before_;

private:
    const char* folder_;
};

}  // namespace testsupport
