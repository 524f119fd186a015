// The stage text files parsed from memory: the cleaning of bytes, comments
// and line ends, the camera points, the scene keywords with the current
// light index, the sub lights cut to the planar-shadow lights, and reads
// that stay within the given length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/StageText.h"

namespace {

using stagetext::CameraData;
using stagetext::SceneData;
using V = _sSerial::_sVector3d;

// The text in a heap block of exactly its size, so that a read past the
// length is a fault the sanitizer reports.
std::unique_ptr<char[]> exact(const std::string& text) {
    // The block has no room for a terminating zero, so a parser can find the end of the text only
    // from the length it is given.
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    return block;
}

std::vector<V> points(const std::string& text) {
    auto block = exact(text);
    CameraData camera;
    camera.initialize(block.get(), static_cast<int>(text.size()));
    // The points are copied out because camera ends with this function. With a count of 0 the
    // pointer is null, and the range from null to null gives an empty vector.
    std::vector<V> out(camera.points, camera.points + camera.count);
    if (camera.count == 0) {
        EXPECT_EQ(camera.points, nullptr);
    }
    return out;
}

std::unique_ptr<SceneData> scene(const std::string& text) {
    // The text block is freed on return while the SceneData lives on. The tests therefore read its
    // values after the text is gone, and a SceneData holding pointers into the text would be
    // reported by the sanitizer.
    auto block = exact(text);
    return std::make_unique<SceneData>(block.get(), static_cast<int>(text.size()));
}

class StageText : public ::testing::Test {
protected:
    // The light limit is shared by the whole process, so each test that changes it must leave it
    // as it was for the tests that follow.
    void SetUp() override { saved_ = tennis::slPlaner_shadow_; }
    void TearDown() override { tennis::slPlaner_shadow_ = saved_; }

private:
    long saved_ = 0;
};

TEST_F(StageText, CameraPoints) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<V> want;
    };
    // A line gives a point only when it has three fields, so "4,5" gives none. A lead byte takes
    // the next byte with it: "1,2\x82\n,3" loses the line end and reads as "1,2,3". Blanks go
    // before the split, which turns " 1 0 " into 10.
    const Case cases[] = {
        {"four lines", "1,2,3\n4,5\n# a comment\n6,7,8 # the last\n", {{1, 2, 3}, {6, 7, 8}}},
        {"no final LF", "1,2,3\n6,7,8", {{1, 2, 3}, {6, 7, 8}}},
        {"further commas stay in the third field", "1,2,3,4\n", {{1, 2, 3}}},
        {"CR LF", "1,2,3\r\n4,5,6\r\n", {{1, 2, 3}, {4, 5, 6}}},
        {"blanks join their neighbours", " 1 0 , -2.5 ,\t3e1\n", {{10, -2.5f, 30}}},
        {"not a number reads 0", "x,2y,\n", {{0, 2, 0}}},
        {"two-byte character in a comment", "#\x82\xa0 text\n1,2,3\n", {{1, 2, 3}}},
        {"a lead byte before a LF swallows it", "1,2\x82\n,3\n", {{1, 2, 3}}},
        {"a lead byte swallows a comma", "1,\x82,2,3\n", {{1, 2, 3}}},
        {"empty", "", {}},
        {"only comments and blank lines", "# one\n\n   \n#,,\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(points(c.text), c.want) << c.what;
}

TEST_F(StageText, CameraLineSplitAtTwoCommas) {
    // A writable array rather than a literal, because the pieces come back as terminated strings
    // although no buffer is passed for them.
    char line[] = "a,b,c,d";
    const char* fields[3];
    ASSERT_EQ(CameraData::splitLine(line, fields), 3);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b");
    EXPECT_STREQ(fields[2], "c,d");
    char one[] = "abc";
    // The result is the number of fields found, 1 for a line without a comma.
    EXPECT_EQ(CameraData::splitLine(one, fields), 1);
}

TEST_F(StageText, SceneKeywords) {
    // A limit above zero is needed here, since with 0 the SUB_POS line would leave no sub light to
    // check.
    tennis::slPlaner_shadow_ = 4;
    auto s = scene(
        "VECTOR:0,3,4\n"
        "BEGIN:2\nCOLOR:1,0,0\nAMBIENT:0.5,0.25,0\nEND\n"
        "COLOR:0,1,0\n"                          // outside a block: ignored
        "BEGIN:5\nAMBIENT:1,1,1\nEND\n"          // index 5: ignored
        "vector:1,0,0\n"                         // lower case: not a key
        "SUB_POS:1,2,3\nSUB_INTENSITY:80\nSUB_COLOR:0.5,0.5,1\n"
        "BLUR:3\nGLARE_SCALE:2\nGLARE_BIAS:0.5\nUNKNOWN:9\n");
    // The direction is stored at unit length: (0,3,4) has length 5 and becomes (0, 0.6, 0.8). Had
    // the lower-case "vector" line counted, x would be 1.
    EXPECT_FLOAT_EQ(s->direction.x, 0.0f);
    EXPECT_FLOAT_EQ(s->direction.y, 0.6f);
    EXPECT_FLOAT_EQ(s->direction.z, 0.8f);
    EXPECT_EQ(s->colours[2], (V{1, 0, 0}));
    EXPECT_EQ(s->ambients[2], (V{0.5f, 0.25f, 0}));
    // The COLOR after END and the block with index 5 must not spill into another light, so the
    // four lights that were not named have to stay zero.
    for (int k : {0, 1, 3, 4}) {
        EXPECT_EQ(s->colours[k], V{}) << k;
        EXPECT_EQ(s->ambients[k], V{}) << k;
    }
    ASSERT_EQ(s->subLightCount, 1);
    EXPECT_EQ(s->subLightPositions[0], (V{1, 2, 3}));
    EXPECT_EQ(s->subLightIntensity, 80.0f);
    EXPECT_EQ(s->subLightColor, (V{0.5f, 0.5f, 1}));
    EXPECT_EQ(s->blur, 3);
    EXPECT_EQ(s->glareScale, 2.0f);
    EXPECT_EQ(s->glareBias, 0.5f);
}

TEST_F(StageText, SceneEdgeCases) {
    tennis::slPlaner_shadow_ = 4;
    struct Case {
        const char* what;
        std::string text;
        V direction;
        V colour1;
        int blur;
    };
    // Only light 1 is compared, so a BEGIN without a value shows as a zero colour: its COLOR went
    // to light 0. "VECTOR:0,2" reads as (0,2,0) and is scaled to (0,1,0), while a zero vector has
    // no length to divide by and stays as it is. In "COLOR:9,9:1,2,3" the values after the second
    // colon replace the first two.
    const Case cases[] = {
        {"CR LF", "VECTOR:1,0,0\r\nBEGIN:1\r\nCOLOR:1,2,3\r\nBLUR:2\r\n", {1, 0, 0}, {1, 2, 3}, 2},
        {"no final LF", "BEGIN:1\nCOLOR:4,5,6", {}, {4, 5, 6}, 0},
        {"a zero vector stays zero", "VECTOR:0,0,0\n", {}, {}, 0},
        {"missing values read 0", "VECTOR:0,2\nBEGIN:1\nCOLOR:7\nBLUR:\n", {0, 1, 0}, {7, 0, 0}, 0},
        {"the third value runs to the end", "BEGIN:1\nCOLOR:1,2,3,4\n", {}, {1, 2, 3}, 0},
        {"a further colon restarts the values", "BEGIN:1\nCOLOR:9,9:1,2,3\n", {}, {1, 2, 3}, 0},
        {"BEGIN without a value is light 0", "BEGIN\nCOLOR:1,1,1\n", {}, {}, 0},
        {"two-byte character in a comment", "#\x93\xfa\nBLUR:5\n", {}, {}, 5},
        // "BLUR:4GLARE_BIAS:1": the second colon restarts the value.
        {"a lead byte before a LF joins the lines", "BLUR:4\x82\nGLARE_BIAS:1\n", {}, {}, 1},
        {"blanks inside a key join it", "BL UR : 6\n", {}, {}, 6},
    };
    for (const Case& c : cases) {
        auto s = scene(c.text);
        EXPECT_EQ(s->direction, c.direction) << c.what;
        EXPECT_EQ(s->colours[1], c.colour1) << c.what;
        EXPECT_EQ(s->blur, c.blur) << c.what;
    }
}

TEST_F(StageText, SceneLineSplit) {
    char line[] = "KEY:a,b,c,d";
    const char* key = nullptr;
    const char* v[3];
    SceneData::splitLine(line, &key, v);
    EXPECT_STREQ(key, "KEY");
    EXPECT_STREQ(v[0], "a");
    EXPECT_STREQ(v[1], "b");
    EXPECT_STREQ(v[2], "c,d");
    char end[] = "END";
    SceneData::splitLine(end, &key, v);
    EXPECT_STREQ(key, "END");
    // Without a colon the whole line is the key and the first value is null, so a caller has to
    // test for null before reading a number from it.
    EXPECT_EQ(v[0], nullptr);
}

TEST_F(StageText, SubLightsCutToThePlanarShadowLights) {
    const std::string text = "SUB_POS:1,0,0\nSUB_POS:2,0,0\nSUB_POS:3,0,0\n";
    struct Case {
        long lights;
        int kept;
    };
    // The count kept is the smaller of the positions in the text and the limit: three positions
    // give 1 under a limit of 1, 3 under 4 and none under 0.
    for (const Case c : {Case{1, 1}, Case{4, 3}, Case{0, 0}}) {
        tennis::slPlaner_shadow_ = c.lights;
        auto s = scene(text);
        ASSERT_EQ(s->subLightCount, c.kept) << c.lights;
        // The x values 1, 2, 3 show that the first positions in file order are the ones kept.
        for (int i = 0; i < c.kept; ++i) EXPECT_EQ(s->subLightPositions[i], (V{float(i + 1), 0, 0}));
        if (c.kept == 0) {
            EXPECT_EQ(s->subLightPositions, nullptr);
        }
    }
}

TEST_F(StageText, ReadsStopAtTheLength) {
    // A lead byte last, and a length shorter than the text: nothing past it
    // is read (the sanitizer would report it) and the cut text parses.
    const std::string text = "1,2,3\n4,5,6\x82";
    EXPECT_EQ(points(text), (std::vector<V>{{1, 2, 3}, {4, 5, 6}}));
    auto block = exact("1,2,3\n4,5,6\n");
    CameraData camera;
    // Eight of the twelve bytes are "1,2,3\n4,". The second line is cut to two fields and gives no
    // point, which leaves a count of 1.
    camera.initialize(block.get(), 8);
    EXPECT_EQ(camera.count, 1);
    // The same object is used again, so its points are released before the next initialize. A null
    // text must then give no points even though the length says 5.
    camera.terminate();
    camera.initialize(nullptr, 5);
    EXPECT_EQ(camera.count, 0);
    SceneData empty(nullptr, 0);
    EXPECT_EQ(empty.subLightCount, 0);
    auto s = scene("BLUR:7\x90");
    EXPECT_EQ(s->blur, 7);
}

}  // namespace
