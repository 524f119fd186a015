// The engine's MT19937 generators against the standard library's, seeding
// and re-seeding, and the conversion of a draw to a float in [0, 1]. Each test
// runs in a process of its own, so the process-wide generator starts unseeded.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "src/scene/Random.h"

namespace {

constexpr double kToUnit = 1.0 / 4294967295.0;

// Leaves the process-wide generator as a fresh one: seeded with 5489 it
// repeats the sequence of an unseeded one.
class ProcessRandom : public ::testing::Test {
protected:
    void TearDown() override { _sRandom::initRandMT(5489); }
};

// Reaches the state so that the next draw can be chosen.
class Poked : public _sRandomObject {
public:
    Poked() : _sRandomObject(5489) { genrand_int32(); }
    // The next draw tempers word.
    void setNextWord(uint32_t word) { mt[mti] = word; }
};

uint32_t undoRightShift(uint32_t y, int shift) {
    uint32_t x = y;
    for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ (x >> shift);
    return x;
}

uint32_t undoLeftShift(uint32_t y, int shift, uint32_t mask) {
    uint32_t x = y;
    for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ ((x << shift) & mask);
    return x;
}

// The state word whose tempered form is value.
uint32_t untemper(uint32_t value) {
    uint32_t y = undoRightShift(value, 18);
    y = undoLeftShift(y, 15, 0xEFC60000u);
    y = undoLeftShift(y, 7, 0x9D2C5680u);
    return undoRightShift(y, 11);
}

}  // namespace

TEST_F(ProcessRandom, UnseededStartsFromTheDefaultSeed) {
    std::mt19937 reference;  // 5489
    for (int i = 1; i < 10000; ++i) ASSERT_EQ(_sRandom::getRandMT_U32(), reference()) << "draw " << i;
    EXPECT_EQ(_sRandom::getRandMT_U32(), 4123659995u);
}

TEST_F(ProcessRandom, SeedingBeforeTheFirstDrawWithTheDefaultChangesNothing) {
    _sRandom::initRandMT(5489);
    std::mt19937 reference;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(_sRandom::getRandMT_U32(), reference());
}

TEST_F(ProcessRandom, SeededAndFloats) {
    for (unsigned long seed : {0ul, 1ul, 20050712ul, 0xFFFFFFFFul}) {
        _sRandom::initRandMT(seed);
        std::mt19937 reference(static_cast<uint32_t>(seed));
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(_sRandom::getRandMT_U32(), reference()) << seed << " draw " << i;
            const float f = _sRandom::getRandMT_F32();
            ASSERT_EQ(f, static_cast<float>(static_cast<double>(reference()) * kToUnit));
            ASSERT_GE(f, 0.0f);
            ASSERT_LE(f, 1.0f);
        }
    }
}

TEST(RandomObject, MatchesTheReferenceForSeveralSeeds) {
    for (unsigned long seed : {0ul, 1ul, 5489ul, 19650218ul, 0x80000000ul, 0xFFFFFFFFul}) {
        _sRandomObject r(seed);
        std::mt19937 reference(static_cast<uint32_t>(seed));
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(r.genrand_int32(), reference()) << seed << " draw " << i;
    }
    _sRandomObject fresh(5489);
    for (int i = 1; i < 10000; ++i) fresh.genrand_int32();
    EXPECT_EQ(fresh.genrand_int32(), 4123659995u);
}

TEST(RandomObject, SeedsCountByTheirLowThirtyTwoBits) {
    static_assert(sizeof(unsigned long) == 8);
    _sRandomObject wide(0x7'0000'1234ul), narrow(0x1234ul);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(wide.genrand_int32(), narrow.genrand_int32());
    _sRandomObject again(1);
    again.init_genrand(0xFFFF'FFFF'0000'0001ul);
    std::mt19937 reference(1);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(again.genrand_int32(), reference());
}

TEST(RandomObject, ReseedingRestartsTheSequenceOfANewObject) {
    _sRandomObject used(5489);
    for (int i = 0; i < 1000; ++i) used.genrand_int32();  // mid-block
    used.init_genrand(77);
    _sRandomObject fresh(77);
    for (int i = 0; i < 1300; ++i) ASSERT_EQ(used.genrand_int32(), fresh.genrand_int32()) << "draw " << i;
}

TEST(RandomObject, FloatsCoverBothEnds) {
    struct Case {
        uint32_t draw;
        float value;
    };
    const Case cases[] = {
        {0u, 0.0f},
        {4294967295u, 1.0f},
        {4294967168u, 1.0f},  // the highest draws round up to 1.0 as well
        {2147483648u, 0.5f},
        {1u, static_cast<float>(kToUnit)},
    };
    for (const auto& c : cases) {
        Poked ints, floats;
        ints.setNextWord(untemper(c.draw));
        floats.setNextWord(untemper(c.draw));
        ASSERT_EQ(ints.genrand_int32(), c.draw);
        EXPECT_EQ(floats.genrand_f32(), c.value) << c.draw;
    }
    // Below the top the floats stay under 1.
    Poked below;
    below.setNextWord(untemper(4294967040u));
    EXPECT_LT(below.genrand_f32(), 1.0f);
}
