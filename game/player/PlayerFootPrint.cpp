// Footprints: each foot's contact with the court, a standing mark where a
// foot stood and lifted, a skid mark where a planted foot slid; the marks go
// to the game effects, which fade and draw them. Footstep cues by surface.
#include <algorithm>
#include <cmath>

#include "game/core/Impact.h"
#include "game/court/Field.h"
#include "game/player/PlayerStrokes.h"
#include "game/sound/Sound.h"
#include "src/system/System.h"

using _sSerial::_sMatrix34;

namespace {

// Touch-down and lift-off heights differ, so a toe hovering between 0.3 and 0.7 keeps its state
// instead of landing and lifting again from frame to frame.
constexpr float kTOUCH_DOWN = 0.3f;
constexpr float kLIFT_OFF = 0.7f;
constexpr uint32_t kSTAND_FRAMES = 4;
constexpr float kSKID_DIST = 3.0f;
constexpr float kSKID_PER_FRAME = 0.6f;
constexpr float kMARK_Y = 0.2f;
constexpr float kSKID_MAX = 10.0f;
constexpr unsigned long kSHEET_FOOT = 4;

}  // namespace

void player::initFootPrintConstructor() {
    aFootPrint[0] = aFootPrint[1] = FootPrintInfo{};
    // The player number goes into the seed so that players set up at the same moment start from
    // different seeds.
    random2.init_genrand(_sSystem::getTime() + static_cast<unsigned long>(slPlno));
}

// No mark until a foot has lifted once.
void player::initFootPrintPerPoint() {
    // With both flags set, setFootMatrix neither counts nor prints the contact a point opens with;
    // the lift clears bDown and the next landing clears bPrinted.
    for (FootPrintInfo& f : aFootPrint) {
        f.bDown = 1;
        f.bPrinted = 1;
    }
}

void player::setFootMatrix(const _sMatrix34& toeWorld, bool left) {
    // Returns before any foot state changes, so a contact under way is held as it was.
    if (const match* m = strokes::theMatch())
        if (m->isStatus_judge() || m->isStatus_demo()) return;
    FootPrintInfo& f = aFootPrint[left ? 1 : 0];
    const float x = toeWorld.m[0][3], y = toeWorld.m[1][3], z = toeWorld.m[2][3];
    if (!f.bDown) {
        if (y < kTOUCH_DOWN) {
            f.bDown = 1;
            f.ulDownFrames = 0;
            f.bPrinted = 0;
            f.mDown = _sMatrix34::unit;
            f.mDown.m[0][3] = x;
            f.mDown.m[1][3] = y;
            f.mDown.m[2][3] = z;
        }
        // The landing frame itself is not counted; ulDownFrames starts with the next call.
        return;
    }
    if (y >= kLIFT_OFF) {
        f.bDown = 0;
        // A lift after 4 counted frames leaves a standing mark, after 3 it leaves none; bPrinted
        // blocks a second mark when this contact has already skidded.
        if (!f.bPrinted && f.ulDownFrames >= kSTAND_FRAMES) setFootPrint(toeWorld, left, 1);
        return;
    }
    if (f.bPrinted) return;
    ++f.ulDownFrames;
    const float dx = x - f.mDown.m[0][3], dz = z - f.mDown.m[2][3];
    const float s = std::sqrt(dx * dx + dz * dz);
    // The slide must be both long and fast on average: 3.6 units in 5 frames is 0.72 a frame and
    // marks, the same 3.6 in 7 frames is 0.51 and does not. The draw gives kind 2, 3 or 4.
    if (s > kSKID_DIST && s / static_cast<float>(f.ulDownFrames) > kSKID_PER_FRAME)
        setFootPrint(toeWorld, left, static_cast<long>((random2.genrand_int32() & 0xFFu) % 3u + 2u));
}

void player::setFootPrint(const _sMatrix34& toeWorld, bool left, long kind) {
    FootPrintInfo& f = aFootPrint[left ? 1 : 0];
    tag_tex_fp_efx_data mark;
    mark.cell = static_cast<uint32_t>(kind);
    mark.alphaStart = 0.0f;
    mark.alphaEnd = random2.genrand_f32() * 0.2f + 0.2f;
    mark.fadeIn = 30;
    mark.frame = 0;
    _sMatrix34& m = mark.placement;
    if (kind == 1) {
        // Scaled, not turned with the foot.
        const float s = random2.genrand_f32() * 1.5f + 0.5f;
        // Only the 3x3 part is scaled below, so the mark grows about the landing point and does
        // not move.
        m = f.mDown;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] *= s;
        mark.fadeOutStart = 300;
        mark.total = 360;
    } else {
        // Stretched from the toe back to where the foot came down.
        const float x = toeWorld.m[0][3], z = toeWorld.m[2][3];
        const float dx = f.mDown.m[0][3] - x, dz = f.mDown.m[2][3] - z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // A zero distance has no direction, so the x axis stands in and nothing is divided by
        // zero.
        const float ux = d > 0.0f ? dx / d : 1.0f, uz = d > 0.0f ? dz / d : 0.0f;
        // A slide of 4 gives a mark 6 long; a slide of 7 would give 10.5 and is cut to 10.
        const float len = std::min(1.5f * d, kSKID_MAX);
        const float w = random2.genrand_f32() + 0.5f;
        m = _sMatrix34::unit;
        // Column 0 runs along the slide, column 2 is the same direction turned a quarter within
        // the floor plane, so length and width scale separately.
        m.m[0][0] = len * ux;
        m.m[1][0] = 0.0f;
        m.m[2][0] = len * uz;
        m.m[0][1] = 0.0f;
        m.m[1][1] = 1.0f;
        m.m[2][1] = 0.0f;
        m.m[0][2] = -w * uz;
        m.m[1][2] = 0.0f;
        m.m[2][2] = w * ux;
        m.m[0][3] = x;
        m.m[2][3] = z;
        mark.fadeOutStart = 600;
        mark.total = 660;
    }
    m.m[1][3] = kMARK_Y;
    // bPrinted is set below even when there are no effects to take the mark, so the contact does
    // not try again on later frames.
    if (vk_gameefx* e = g_pTennis != nullptr ? g_pTennis->pGameEfx_ : nullptr) e->addFootPrint(mark);
    f.bPrinted = 1;
}

void player::setFootPrintSE(long kind) {
    static const long aslSEClay[] = {7, 8, 9, 10, 11};
    static const long aslSEGrass[] = {18, 19, 20, 21};
    static const long aslSEHard[] = {0, 1, 2, 3, 4, 5};
    const field* court = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    // Without a court the surface is 2, which falls through to the hard table.
    const int surface = court != nullptr ? court->getSurface_type() : 2;
    const long* table = aslSEHard;
    long n = static_cast<long>(std::size(aslSEHard));
    if (surface == 0) {
        table = aslSEClay;
        n = static_cast<long>(std::size(aslSEClay));
    } else if (surface == 1 || surface == 3) {
        table = aslSEGrass;
        n = static_cast<long>(std::size(aslSEGrass));
    }
    // Kind 0 plays the first cue, other kinds one of the rest: on clay a draw of 6 gives 6 % 4 =
    // 2, so table[3], cue 10.
    const long cue = kind == 0 ? table[0] : table[1 + static_cast<long>(random.genrand_int32() & 0xFFu) % (n - 1)];
    sound* s = g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr;
    if (cue < 0 || s == nullptr || !tennis::isFoot_sound()) return;
    s->playSe_3D(kSHEET_FOOT, static_cast<unsigned long>(cue), vPos, true, false);
}
