/*
 * Runs both generator classes on one seeding routine and one drawing routine that work on a state
 * array and index passed in. _sRandom passes the file-wide state and _sRandomObject its own
 * members, so their sequences do not disturb each other. A float draw uses up one integer draw.
 */
#include "src/scene/Random.h"

namespace {

constexpr int kN = _sRandomObject::kStateSize;
constexpr int kM = 397;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kMag01[2] = {0x0u, 0x9908B0DFu};
// Above kN, so the same test in draw catches both an unseeded and a used-up block.
constexpr int32_t kNeverSeeded = kN + 1;
constexpr uint32_t kDefaultSeed = 5489u;
// 1/(2^32 - 1), not 1/2^32: the highest draw maps to exactly 1.0.
constexpr double kToUnit = 1.0 / 4294967295.0;

void seed(uint32_t* mt, int32_t& mti, unsigned long s) {
    mt[0] = static_cast<uint32_t>(s);
    for (int i = 1; i < kN; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mti = kN;
}

uint32_t draw(uint32_t* mt, int32_t& mti) {
    if (mti >= kN) {
        if (mti == kNeverSeeded) seed(mt, mti, kDefaultSeed);
        int k = 0;
        // The block is renewed in place: this loop reads words up to index 623, and the next wraps
        // back to words already renewed.
        for (; k < kN - kM; ++k) {
            const uint32_t y = (mt[k] & kUpperMask) | (mt[k + 1] & kLowerMask);
            mt[k] = mt[k + kM] ^ (y >> 1) ^ kMag01[y & 1u];
        }
        for (; k < kN - 1; ++k) {
            const uint32_t y = (mt[k] & kUpperMask) | (mt[k + 1] & kLowerMask);
            mt[k] = mt[k + (kM - kN)] ^ (y >> 1) ^ kMag01[y & 1u];
        }
        const uint32_t y = (mt[kN - 1] & kUpperMask) | (mt[0] & kLowerMask);
        mt[kN - 1] = mt[kM - 1] ^ (y >> 1) ^ kMag01[y & 1u];
        mti = 0;
    }
    uint32_t y = mt[mti++];
    // Tempering changes only the returned value, not the stored word.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float toUnit(uint32_t u) { return static_cast<float>(static_cast<double>(u) * kToUnit); }

uint32_t g_mt[kN];
int32_t g_mti = kNeverSeeded;

}  // namespace

void _sRandom::initRandMT(unsigned long s) { seed(g_mt, g_mti, s); }

uint32_t _sRandom::getRandMT_U32() { return draw(g_mt, g_mti); }

float _sRandom::getRandMT_F32() { return toUnit(draw(g_mt, g_mti)); }

_sRandomObject::_sRandomObject(unsigned long s) : mti(kNeverSeeded) { init_genrand(s); }

void _sRandomObject::init_genrand(unsigned long s) { seed(mt, mti, s); }

uint32_t _sRandomObject::genrand_int32() { return draw(mt, mti); }

float _sRandomObject::genrand_f32() { return toUnit(draw(mt, mti)); }
