// The tactics interface: construction, the factory, binding to a brain and
// its partner, the base answers that the brain relies on, and the doubles
// formation helpers.
#include <gtest/gtest.h>

#include "game/ai/AiScore.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

// Counts its own destruction in a variable of the test, which has to outlive the object. That
// makes it visible when a slot gives up its tactics.
class Counted : public ai_tactics {
public:
    explicit Counted(long* gone) : gone_(gone) {}
    ~Counted() override { ++*gone_; }

private:
    long* gone_;
};

TEST(TacticsConstruction, Defaults) {
    ai_tactics t;
    EXPECT_EQ(5, t.slBaseTactics);
    EXPECT_EQ(3, t.slBaseSub);
    EXPECT_TRUE(t.bLeader);
    EXPECT_FALSE(t.bPartnerHuman);
    EXPECT_EQ(-1, t.slType);
    EXPECT_EQ(0.0f, t.fStrength + t.fStrength_eff + t.fWeakness);
    EXPECT_EQ(nullptr, t.pAdvSwingData);
    for (int i = 0; i < ai_tactics::kSEARCH_RECORDS; ++i) {
        SCOPED_TRACE(i);
        // -1 marks an empty record, because 0 is a valid swing kind.
        EXPECT_EQ(-1, t.pSearchBuff[i].slSwing);
        // Every other byte cleared, not the empty record's defaults.
        EXPECT_EQ(0, t.pSearchBuff[i].slTable);
        EXPECT_EQ(0.0f, t.pSearchBuff[i].fSpeed);
        EXPECT_EQ(0, t.pSearchNum[i]);
    }
    EXPECT_EQ((_sVector3d{1.0f, 0.0f, 0.0f}), ai_tactics::vX_);
    t.pSearchBuff[2].slSwing = 4;
    t.pSearchNum[2] = 5;
    // The reset empties used records again: the kind goes back to -1 and the count to 0.
    t.resetSearchBuff();
    EXPECT_EQ(-1, t.pSearchBuff[2].slSwing);
    EXPECT_EQ(0, t.pSearchNum[2]);
}

TEST(TacticsConstruction, BaseScoreSetsTheSwingKindsWeight) {
    ai_tactics t;
    for (const long swing : {0L, 1L, 2L}) {
        AIScore s{};
        // The terms are filled with 9 so that one set to zero can be told from one left alone.
        for (float& term : s.afTerm) term = 9.0f;
        s.slSwing = static_cast<int32_t>(swing);
        t.calcBaseScore(s);
        // Kind 0 gets its weight in term 1 and kind 1 in term 2; kind 2 gets neither.
        EXPECT_EQ(swing == 0 ? 1.0f : 0.0f, s.afTerm[1]) << swing;
        EXPECT_EQ(swing == 1 ? 1.0f : 0.0f, s.afTerm[2]) << swing;
        EXPECT_EQ(0.0f, s.afTerm[0] + s.afTerm[3] + s.afTerm[5]);
        // Terms 4 and 6 are the tactics classes' own.
        EXPECT_EQ(9.0f, s.afTerm[4]);
        EXPECT_EQ(9.0f, s.afTerm[6]);
    }
}

TEST_F(AiTest, AttachReplacesWhatTheSlotHolds) {
    setUpMatch(2);
    player_ai& a = ai(0);
    long gone = 0;
    // The fixture's own tactics are detached first, since the assignment below would otherwise
    // overwrite the pointer to them.
    ai_tactics::detach(a.pTactics);
    a.pTactics = new Counted(&gone);
    ai_tactics::attach(&a, a.pTactics, 9, 4);
    EXPECT_EQ(1, gone);
    ASSERT_NE(nullptr, a.pTactics);
    EXPECT_EQ(9, a.pTactics->slType);
    EXPECT_EQ(4, a.pTactics->slParam);
    EXPECT_EQ(&a, a.pTactics->pAI);
    EXPECT_EQ(&pl(0), a.pTactics->pPlayer);
    // This is the address of the adversary's position, not a copy, so it follows the player as it
    // moves.
    EXPECT_EQ(&pl(1).vPos, a.pTactics->pAdvPos);
    // An id no table names still builds the base class.
    ai_tactics::attach(&a, a.pTactics, 99, 0);
    ASSERT_NE(nullptr, a.pTactics);
    EXPECT_EQ(99, a.pTactics->slType);
    ai_tactics::detach(a.pTactics);
    EXPECT_EQ(nullptr, a.pTactics);
    // The pointer is already null here, and a second detach has to accept that.
    ai_tactics::detach(a.pTactics);
}

TEST_F(AiTest, BindingReadsThePartner) {
    setUpMatch(4);
    const struct {
        const char* name;
        uint8_t entry;
        int32_t kind;
        bool partner, human, leader;
    } cases[] = {
        {"not in play", 0, 4, false, false, true},
        {"a person", 1, 0, true, true, true},
        {"the computer", 1, 4, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pl(2).bEntry = c.entry;
        pl(2).slPlayer = c.kind;
        // Slots 0 and 2 are partners, so 2 - slot gives the other one. Each pass binds a new
        // object, because the partner is read at the time of setAI.
        for (const long slot : {0L, 2L}) {
            ai_tactics t;
            t.setAI(&ai(slot));
            const long other = 2 - slot;
            if (slot == 0) {
                EXPECT_EQ(c.partner ? &pl(2) : nullptr, t.pPartner);
                EXPECT_EQ(c.human, t.bPartnerHuman);
                EXPECT_EQ(c.leader, t.bLeader);
            } else if (c.kind == 4) {
                // Slot 2 binds slot 0, a computer partner: the higher slot follows.
                EXPECT_EQ(&pl(other), t.pPartner);
                EXPECT_FALSE(t.bLeader);
            }
        }
    }
    // The fixture's player is put back to a computer in play after the last row.
    pl(2).bEntry = 1;
    pl(2).slPlayer = 4;
}

TEST_F(AiTest, FormationPlacesFollowTheDistanceFromTheNet) {
    setUpMatch(4);
    ai_tactics& me = *ai(1).pTactics;
    ai_tactics& mate = *ai(3).pTactics;
    me.setAI(&ai(1));
    mate.setAI(&ai(3));
    // In forms 2 and 3 one player gets place 2 and the other place 0. Form 0 hands the given
    // place, 7, to both.
    const struct {
        float ownZ, mateZ;
        long form, pos;
        int32_t mine, theirs;
    } cases[] = {
        {30.0f, 100.0f, 2, 7, 2, 0},  // nearer the net: place 2
        {100.0f, 30.0f, 2, 7, 0, 2},
        {60.0f, 60.0f, 3, 7, 0, 2},    // a tie gives this object place 0
        {60.0f, 20.0f, 0, 7, 7, 7},    // form 0: both the given place
    };
    for (const auto& c : cases) {
        place(1, {0.0f, 0.0f, c.ownZ});
        place(3, {0.0f, 0.0f, c.mateZ});
        // -5 is a value no row uses, so it can't be mistaken for a place set by the call.
        me.slFormationPosNext = mate.slFormationPosNext = -5;
        me.setFormationM(c.form, c.pos);
        EXPECT_EQ(c.form, me.slFormation);
        EXPECT_EQ(c.form, mate.slFormation);
        EXPECT_EQ(c.mine, me.slFormationPos) << c.ownZ << " " << c.mateZ;
        EXPECT_EQ(c.theirs, mate.slFormationPos) << c.ownZ << " " << c.mateZ;
    }
    me.setFormation(5, 1);
    EXPECT_EQ(5, mate.slFormationNext);
    // The last row left form 0 with place 7. setFormation changes only what comes next, so
    // restoring brings back that 0 and 7, for the partner too.
    me.restoreFormation();
    EXPECT_EQ(0, me.slFormationNext);
    EXPECT_EQ(7, mate.slFormationPosNext);
    me.slSideX = 1;
    mate.slSideX = -1;
    // One call swaps the sides of both partners, so calling it on each of them would undo it.
    me.exchangePosX();
    EXPECT_EQ(-1, me.slSideX);
    EXPECT_EQ(1, mate.slSideX);

    // With a person beside it a brain changes nothing.
    pl(3).slPlayer = 0;
    // A new object is bound after the partner has become a person, because me still holds what it
    // read when it was bound.
    ai_tactics alone;
    alone.setAI(&ai(1));
    alone.slSideX = 1;
    alone.setFormationM(2, 0);
    alone.exchangePosX();
    EXPECT_EQ(0, alone.slFormation);
    EXPECT_EQ(1, alone.slSideX);
    EXPECT_EQ(1, mate.slSideX);
    pl(3).slPlayer = 4;
}

}  // namespace
