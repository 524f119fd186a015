// Fuzz target: the challenge judge on the headless root. The input's first
// 192 bytes are the game master's challenge record (any bit pattern: the
// record is plain data the players and the judge copy), then the mission,
// then a script of 150 points of serves, hits, bounces, landings, flight
// directions, clock frames and point ends, then the mission's end and six
// next days. Every table and array stays inside its bounds (the sanitizers
// check the record's, the results' and the ratio tables' reads), and the
// judge's answers keep their ranges.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerRecords.h"
#include "game/screen/challenge/ChMatch.h"
#include "src/scene/Random.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ChallengeChild.h"
#include "tests/support/HeadlessTennis.h"

using fuzz::require;
using _sSerial::_sVector3d;

namespace {

constexpr long kMASTER = 1;

std::unique_ptr<testsupport::HeadlessTennis> game;

// One root for the whole run, in challenge play with the master on side 1,
// on the kit's recording stand-in; it ends before the statics its start made.
tennis& root() {
    if (game == nullptr) {
        emu::kit::activate(true);
        emu::kit::reset();
        game = std::make_unique<testsupport::HeadlessTennis>();
        require(game->start());
        std::atexit([] { game.reset(); });
        g_pTennis->pLoopManager_->setMode(4);
        g_pTennis->pLoopManager_->exec();
        require(g_pTennis->isChallenge());
    }
    return *g_pTennis;
}

_sVector3d vector(fuzz::ByteReader& in) {
    const float x = static_cast<float>(static_cast<int8_t>(in.u8()));
    const float z = static_cast<float>(static_cast<int8_t>(in.u8())) * 1.5f;
    return {x, 1.0f, z};
}

void checkRanges(const ch_match& ch) {
    require(ch.getPoint_index() >= 0 && ch.getPoint_index() <= ch_match::kRESULT_NUM);
    require(ch.getSuccess_num() >= 0 && ch.getSuccess_num() <= ch.getPoint_index());
    require(ch.getCount_best() >= 0);
    require(ch.calcPoint_score() >= 0);
    require(ch.calcTimebonus() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tennis& t = root();
    _sRandom::initRandMT(5489);
    match& m = *t.pMatch_;
    vs& sides = *t.pVs_;
    ball& b = *t.pFirstBall_;
    ch_match& ch = *t.pChMatch_;
    testsupport::ChallengeChild child;
    t.slGameType_ = 0;
    t.slPlayerNum_ = 2;
    sides.master = 1;
    player& master = *t.pPlayer_[kMASTER];

    const size_t record = std::min(size, sizeof(ch_base));
    ch_match::resetCh_base(master.pCh_base);
    if (record != 0) std::memcpy(master.pCh_base.get(), data, record);
    const int32_t firstDay = master.pCh_base->slDay;
    fuzz::ByteReader in(data + record, size - record);
    if ((in.u8() & 1) != 0)
        master.card_data.ulCard_flag |= player::kCARD_USE;
    else
        master.card_data.ulCard_flag &= ~player::kCARD_USE;

    ch.init();
    require(std::memcmp(&ch.getCh_base(), master.pCh_base.get(), sizeof(ch_base)) == 0);
    const int8_t category = static_cast<int8_t>(in.u8());
    ch.setMs(category, static_cast<int8_t>(in.u8()));
    m.init();
    ch.addTotal_rest_time();

    tnsSwingData swings[8] = {};
    for (int point = 0; point < 150; ++point) {
        ch.ready();
        ch.resetCounter();
        m.ready();
        b.slShot_num_ = 0;
        b.ucBound_ = 0;
        child.set(in.u8() % 12);
        for (int op = 0; op < 24; ++op) {
            const uint8_t code = in.u8();
            bool ended = false;
            switch (code % 10) {
            case 0:  // a serve
                if ((code & 0x10) != 0) ch.setMaxserve();
                if ((code & 0x20) != 0) ch.setSliceserve();
                t.pPlayer_[m.getServer()]->slServe_kind = in.u8() % 4;
                m.serve();
                b.slShot_num_ = 1;
                {
                    const _sVector3d at = vector(in);
                    ch.calcSuccess_swing(nullptr, (code & 0x40) != 0 ? 1.0f : 0.5f, at, 0);
                }
                break;
            case 1:
            case 2: {  // a hit with a swing record of any attributes
                tnsSwingData& s = swings[op & 7];
                const uint32_t high = in.u16();
                s.ulFlag = high << (code & 0x10 ? 16 : 0) | in.u8();
                b.ucHitter_ = static_cast<uint8_t>(in.u8() & 3);
                b.ucBound_ = (code & 0x20) != 0 ? 1 : 0;
                const unsigned long bits = in.u16();
                const float power = (code & 0x40) != 0 ? 1.0f : in.rawFloat();
                const _sVector3d at = vector(in);
                ch.calcSuccess_swing(&s, power, at, bits);
                if ((b.ucHitter_ & 3) == kMASTER) ch.setSwing(&s, bits);
                b.ucBound_ = 0;
                if (b.slShot_num_ < 1000) ++b.slShot_num_;
                break;
            }
            case 3: ch.checkAngleshot({in.rawFloat(), 0.0f, in.rawFloat()}); break;
            case 4: {
                const _sVector3d a = vector(in), landing = vector(in), c = vector(in);
                ch.checkServe(a, landing, c, in.u16());
                break;
            }
            case 5: ch.calcSuccess_bound(in.u16()); break;
            case 6: m.checkBallEvent(in.u16() & 0x1FF); break;
            case 7:
                for (int f = in.u8() % 64; f > 0; --f) ch.execCounter();
                break;
            case 8: ch.calcSuccess_point(); break;
            default:
                b.ucHitter_ = static_cast<uint8_t>(in.u8() & 1);
                m.checkBallEvent(match::kBALL_BOUND);
                m.checkBallEvent(match::kBALL_SECOND_BOUND);
                ended = true;
                break;
            }
            checkRanges(ch);
            if (ended) break;
        }
        ch.execCounter();
    }

    ch.calcResult_score();
    require(ch.getGrade() >= 0 && ch.getGrade() <= 3);
    require(ch.getCh_base().slTitle >= 0 && ch.getCh_base().slTitle <= 40);
    for (ch_base* r : {&ch.getCh_base(), master.pCh_base.get()})
        for (int day = 0; day < 6; ++day) {
            ch.calcNext_day(r);
            if (r->slCategory >= 0)
                for (int32_t l : r->aslCategory_level_new) require(l >= 0 && l <= 12);
        }
    if (firstDay <= ch_match::kDAY_MAX) require(ch.getCh_base().slDay <= ch_match::kDAY_MAX);
    ch.isNew_record_mission();
    ch.playVoice_challenge();
    checkRanges(ch);
    return 0;
}

namespace {

// A reset record at a day, a card, a mission and points in which the master
// wins with a forehand after the serve and the return.
std::string seed(int32_t day, int8_t category, int8_t level, bool card) {
    ch_base r;
    ch_match::resetCh_base(&r);
    r.slDay = day;
    std::string s(reinterpret_cast<const char*>(&r), sizeof r);
    s += static_cast<char>(card ? 1 : 0);
    s += static_cast<char>(category);
    s += static_cast<char>(level);
    for (int point = 0; point < 150; ++point) {
        s += static_cast<char>(6);  // the rally screen
        s += std::string("\x50\x02\x00\x40", 4);  // a full serve of kind 2
        // The return, a volley at half power, then the master's forehand
        // after the bounce with command bits 0x440, at full power.
        s += std::string("\x01\x60\x00\x00\x00\x00\x00\x00\x00\x00\x3F\x00\x10", 13);
        s += std::string("\x65\x60\x00\x00\x01\x40\x04\x00\x10", 9);
        s += std::string("\x05\x01\x00", 3);  // a bounce
        s += std::string("\x09\x01", 2);  // not returned
    }
    return s;
}

}  // namespace

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(seed(0, 0, 3, false));
    seeds->push_back(seed(4, 0, 3, true));
    seeds->push_back(seed(4, 3, 12, true));
    seeds->push_back(seed(5, 1, 1, true));
    seeds->push_back(seed(-7, 99, -99, false));
    seeds->push_back(std::string(192, '\x7F') + std::string(40, '\xFF'));
}
