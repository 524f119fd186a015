// The viewer's file search over a list of directories, on a tree the test
// writes: the order of the two passes, the '/' between directory and name,
// and the output's capacity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "servicemenu/viewer/Viewer.h"

namespace fs = std::filesystem;

namespace {

// Checks _sViewer::searchFile against real files, so each result depends on what is on disk when
// the call is made. SetUp gives every test its own empty directory in root, touch fills it, and
// TearDown deletes it with everything below. The tests build their directory lists from root,
// separated by ';', and compare both the return value and the path left in the output buffer.
class SearchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "viewer-search-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so t holds the final name only after this call.
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root = t;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(root, ec);
    }
    void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any search.
        std::ofstream(path) << "x";
    }

    std::string root;
};

TEST_F(SearchFileTest, TriesEveryDirectoryWithTheNameThenWithoutItsFolder) {
    // The second directory ends in '/' and gets no second one.
    const std::string dirs = root + "/one;" + root + "/two/";
    const std::vector<std::string> order = {
        root + "/one/sub/f.txt",
        root + "/two/sub/f.txt",
        root + "/one/f.txt",
        root + "/two/f.txt",
    };
    for (size_t first = 0; first < order.size(); ++first) {
        SCOPED_TRACE(order[first]);
        std::error_code ec;
        // Files from the previous round would otherwise still be found first.
        fs::remove_all(root + "/one", ec);
        fs::remove_all(root + "/two", ec);
        // Only candidates from first on exist: with first = 2 both sub/f.txt files are missing, so
        // /one/f.txt must win over /two/f.txt.
        for (size_t i = first; i < order.size(); ++i) touch(order[i]);
        char out[512] = "junk";
        EXPECT_EQ(_sViewer::searchFile(dirs.c_str(), "sub/f.txt", out, sizeof out), 1);
        EXPECT_EQ(std::string(out), order[first]);
    }
}

TEST_F(SearchFileTest, NothingOpensGivesZero) {
    const std::string dirs = root + "/one;" + root + "/two";
    fs::create_directories(root + "/one/sub");
    char out[512] = "junk";
    EXPECT_EQ(_sViewer::searchFile(dirs.c_str(), "sub/f.txt", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "");
    // A name without a folder is not tried a second time as something else.
    touch(root + "/one/f.txt");
    EXPECT_EQ(_sViewer::searchFile((root + "/two").c_str(), "f.txt", out, sizeof out), 0);
}

TEST_F(SearchFileTest, PathThatDoesNotFitIsNotTried) {
    const std::string longer = root + "/one/sub/f.txt";
    const std::string shorter = root + "/one/f.txt";
    touch(longer);
    touch(shorter);
    const std::string dirs = root + "/one";
    // An exact fit, terminator included.
    std::vector<char> out(longer.size() + 1);
    EXPECT_EQ(_sViewer::searchFile(dirs.c_str(), "sub/f.txt", out.data(), out.size()), 1);
    EXPECT_EQ(std::string(out.data()), longer);
    // One byte short for the terminator: the second pass's shorter path.
    EXPECT_EQ(_sViewer::searchFile(dirs.c_str(), "sub/f.txt", out.data(), longer.size()), 1);
    EXPECT_EQ(std::string(out.data()), shorter);
    // The shorter path now lacks its terminator's byte too, so neither pass fits and the output
    // must end up empty.
    EXPECT_EQ(_sViewer::searchFile(dirs.c_str(), "sub/f.txt", out.data(), shorter.size()), 0);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(SearchFileTest, NullArgumentsGiveZero) {
    char out[64];
    EXPECT_EQ(_sViewer::searchFile(nullptr, "f", out, sizeof out), 0);
    EXPECT_EQ(_sViewer::searchFile(".", nullptr, out, sizeof out), 0);
    EXPECT_EQ(_sViewer::searchFile(".", "f", nullptr, sizeof out), 0);
    EXPECT_EQ(_sViewer::searchFile(".", "f", out, 0), 0);
}

TEST_F(SearchFileTest, ShortDirectoriesGetTheirSlash) {
    touch(root + "/f.txt");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process, so it is restored before the results are
    // checked.
    ASSERT_EQ(chdir(root.c_str()), 0);
    char out[64];
    int found = _sViewer::searchFile("x;.", "f.txt", out, sizeof out);
    std::string got = out;
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(got, "./f.txt");
}

}  // namespace
