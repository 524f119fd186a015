// Bookkeeping: where each counter lies, saturation through adders and
// commits, the pending buffers of the two sides, play times and their
// zones, the timers, the run-time clock and the day history.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/game/data/BackupFixture.h"

namespace {

using namespace backuptest;
using arcade::_sArcadeManager;

class BackupBookkeepingTest : public BackupFixture {
protected:
    // One play of the given length on a side, counted by the cabinet clock
    // a second at a time (the 32-bit microseconds wrap every 71 minutes).
    void play(backup& b, int32_t side, uint32_t seconds) {
        // Run time is the measure here, not the number of passes. Each pass is one microsecond
        // over a second because exactly 1000000 would not count as one from a standing start. With
        // seconds at 0 the loop is skipped and a play of length 0 is recorded.
        b.startPlay_time(side);
        uint32_t start = b.getRun_time();
        while (b.getRun_time() - start < seconds) {
            pass(b, 1000001);
            b.updatePlay_time(side);
        }
        b.setPlay_time(side);
    }
};

using Getter = std::function<uint32_t(const backup&)>;
using Adder = std::function<void(backup&)>;

TEST_F(BackupBookkeepingTest, CountersLieAtTheirOffsetsAndStopAtTheTop) {
    struct Case {
        uint32_t offset;
        Getter get;
        Adder add;
    };
    // Offsets are bytes in the stored region, four to a counter, so coin 3 lies at 4 + 4 * 3 = 16.
    // An index out of range is cut to the nearest end: coin 9 counts as coin 3, zone 40 as zone 17
    // (732 + 4 * 17 = 800), player -3 as player 0 and player 12 as player 11.
    const Case cases[] = {
        {4, [](const backup& b) { return b.getCoin(0); }, [](backup& b) { b.addCoin(0); }},
        {16, [](const backup& b) { return b.getCoin(3); }, [](backup& b) { b.addCoin(3); }},
        {16, [](const backup& b) { return b.getCoin(9); }, [](backup& b) { b.addCoin(9); }},
        {20, [](const backup& b) { return b.getTotal_coin(); }, [](backup& b) { b.addTotal_coin(); }},
        {24, [](const backup& b) { return b.getCredit(); }, [](backup& b) { b.addCredit(); }},
        {28, [](const backup& b) { return b.getService_credit(); }, [](backup& b) { b.addService_credit(); }},
        {32, [](const backup& b) { return b.getTotal_credit(); }, [](backup& b) { b.addTotal_credit(); }},
        {676, [](const backup& b) { return b.getNum_of_play(); }, [](backup& b) { b.addNum_of_play(); }},
        {680, [](const backup& b) { return b.getCard_play(0); }, [](backup& b) { b.addCard_play(0); }},
        {684, [](const backup& b) { return b.getCard_play(1); }, [](backup& b) { b.addCard_play(5); }},
        {688, [](const backup& b) { return b.getNew_card(); }, [](backup& b) { b.addNew_card(); }},
        {692, [](const backup& b) { return b.getPulling_card_out(); }, [](backup& b) { b.addPulling_card_out(); }},
        {696, [](const backup& b) { return b.getTotal_time(); }, [](backup& b) { b.addTotal_time(); }},
        {700, [](const backup& b) { return b.getTotal_play_time(); }, [](backup& b) { b.addTotal_play_time(); }},
        {712, [](const backup& b) { return b.getAi_play_time(); }, [](backup& b) { b.addAi_play_time(); }},
        {716, [](const backup& b) { return b.getVs_play_time(); }, [](backup& b) { b.addVs_play_time(); }},
        {720, [](const backup& b) { return b.getDoubles_play_time(); }, [](backup& b) { b.addDoubles_play_time(); }},
        {732, [](const backup& b) { return b.getPlay_time_zone(0); }, [](backup& b) { b.addPlay_time_zone(0); }},
        {800, [](const backup& b) { return b.getPlay_time_zone(17); }, [](backup& b) { b.addPlay_time_zone(40); }},
        {804, [](const backup& b) { return b.getTournament_mode_play_count(); },
         [](backup& b) { b.addTournament_mode_play_count(); }},
        {808, [](const backup& b) { return b.getChallenge_mode_play_count(); },
         [](backup& b) { b.addChallenge_mode_play_count(); }},
        {812, [](const backup& b) { return b.getVs_mode_play_count(); }, [](backup& b) { b.addVs_mode_play_count(); }},
        {816, [](const backup& b) { return b.getDoubles_mode_play_count(); },
         [](backup& b) { b.addDoubles_mode_play_count(); }},
        {820, [](const backup& b) { return b.getSelect_player(0); }, [](backup& b) { b.addSelect_player(0); }},
        {864, [](const backup& b) { return b.getSelect_player(11); }, [](backup& b) { b.addSelect_player(11); }},
        {868, [](const backup& b) { return b.getVs_win_player(0); }, [](backup& b) { b.addVs_win_player(-3); }},
        {916 + 4 * 11, [](const backup& b) { return b.getVs_lose_player(11); },
         [](backup& b) { b.addVs_lose_player(12); }},
    };
    auto b = start();
    for (const Case& c : cases) {
        // The raw write followed by the getter, and the adder followed by the raw read, tie both
        // functions to the same offset. A getter and an adder that were wrong together would
        // otherwise agree with each other.
        b->writeLong_sram(c.offset, 41);
        EXPECT_EQ(c.get(*b), 41u) << c.offset;
        c.add(*b);
        EXPECT_EQ(b->readLong_sram(c.offset), 42u) << c.offset;
        // At the top value an add must leave the counter alone, since a wrap would turn it into 0.
        b->writeLong_sram(c.offset, 0xFFFFFFFFu);
        c.add(*b);
        EXPECT_EQ(c.get(*b), 0xFFFFFFFFu) << c.offset;
        b->writeLong_sram(c.offset, 0);
    }
    // Stored big-endian, like every number of the regions.
    b->setCredit(0x01020304u);
    // The setter changes the backup's working copy. The region has to be written before its bytes
    // can be examined in the SRAM.
    ASSERT_EQ(b->updateBackup_sram_data(), 0);
    std::vector<uint8_t> book = regionData(sram(), kBook);
    EXPECT_EQ(book[24], 1);
    EXPECT_EQ(book[27], 4);
    // Raw access stays inside the region.
    b->writeLong_sram(977, 0x11223344u);
    // Offset 977 is the last one at which a four-byte number fits. The write at 978 is dropped and
    // the read there gives 0.
    EXPECT_EQ(b->readLong_sram(977), 0x11223344u);
    b->writeLong_sram(978, 5);
    EXPECT_EQ(b->readLong_sram(978), 0u);
    // In 32 bits this offset plus 4 wraps round to 3, so a bounds check that added first would let
    // it through.
    EXPECT_EQ(b->readLong_sram_buf(0, 0xFFFFFFFFu), 0u);
}

TEST_F(BackupBookkeepingTest, TheStrongestComputerLevelStopsAt99) {
    auto b = start();
    const struct {
        uint8_t stored;
        uint32_t read, afterAdd;
    } cases[] = {{0, 0, 1}, {98, 98, 99}, {99, 99, 99}, {200, 99, 99}};
    for (const auto& c : cases) {
        // The level is a single byte at offset 964. Numbers are stored big-endian, so the shift by
        // 24 puts it in the first of the four bytes.
        b->writeLong_sram(964, static_cast<uint32_t>(c.stored) << 24);
        EXPECT_EQ(b->getKing_level(), c.read) << int(c.stored);
        // A stored 200 reads as 99, and adding to it also gives 99, not 201.
        b->addKing_level();
        EXPECT_EQ(b->getKing_level(), c.afterAdd) << int(c.stored);
        // The three bytes behind the level must stay zero, which shows that the add writes one
        // byte and does not treat the level as a 32-bit counter.
        EXPECT_EQ(b->readLong_sram(964) & 0x00FFFFFFu, 0u);
    }
}

TEST_F(BackupBookkeepingTest, CommitsMovePendingCountsAndSaturate) {
    struct Case {
        uint32_t offset;          // in the stored region and in the side's buffer
        int32_t side;
        Adder addPending;
        Adder commit;
    };
    // A side's buffer uses the same offsets as the stored region. Counters whose functions take no
    // side are kept in the buffer of side 0, and a side above 1, such as 7, is taken as side 1.
    const Case cases[] = {
        {676, 1, [](backup& b) { b.addNum_of_play_buf(1); }, [](backup& b) { b.updateNum_of_play_buf(1); }},
        {684, 1, [](backup& b) { b.addCard_play_buf(1); }, [](backup& b) { b.updateCard_play_buf(1); }},
        {680, 0, [](backup& b) { b.addCard_play_buf(0); }, [](backup& b) { b.updateCard_play_buf(0); }},
        {688, 0, [](backup& b) { b.addNew_card_buf(0); }, [](backup& b) { b.updateNew_card_buf(0); }},
        {692, 1, [](backup& b) { b.addPulling_card_out_buf(7); },
         [](backup& b) { b.updatePulling_card_out_buf(7); }},
        {712, 1, [](backup& b) { b.addAi_play_time_buf(1); }, [](backup& b) { b.updateAi_play_time_buf(1); }},
        {700, 0, [](backup& b) { b.addTotal_play_time_buf(); }, [](backup& b) { b.updateTotal_play_time_buf(); }},
        {716, 0, [](backup& b) { b.addVs_play_time_buf(); }, [](backup& b) { b.updateVs_play_time_buf(); }},
        {720, 0, [](backup& b) { b.addDoubles_play_time_buf(); },
         [](backup& b) { b.updateDoubles_play_time_buf(); }},
        {804, 1, [](backup& b) { b.addTournament_mode_play_count_buf(1); },
         [](backup& b) { b.updateTournament_mode_play_count_buf(1); }},
        {808, 0, [](backup& b) { b.addChallenge_mode_play_count_buf(0); },
         [](backup& b) { b.updateChallenge_mode_play_count_buf(0); }},
        {812, 0, [](backup& b) { b.addVs_mode_play_count_buf(); },
         [](backup& b) { b.updateVs_mode_play_count_buf(); }},
        {816, 0, [](backup& b) { b.addDoubles_mode_play_count_buf(); },
         [](backup& b) { b.updateDoubles_mode_play_count_buf(); }},
        {820 + 4 * 5, 1, [](backup& b) { b.addSelect_player_buf(1, 5); },
         [](backup& b) { b.updateSelect_player_buf(1); }},
        {868 + 4 * 11, 0, [](backup& b) { b.addVs_win_player_buf(0, 11); },
         [](backup& b) { b.updateVs_win_player_buf(0); }},
        {916, 1, [](backup& b) { b.addVs_lose_player_buf(1, 0); }, [](backup& b) { b.updateVs_lose_player_buf(1); }},
    };
    auto b = start();
    for (const Case& c : cases) {
        int32_t other = 1 - c.side;
        b->writeLong_sram(c.offset, 10);
        // Two pending adds must show only in this side's buffer. The stored 10 moves to 12 at the
        // commit, which also empties the buffer so that a second commit would not count them
        // again.
        c.addPending(*b);
        c.addPending(*b);
        EXPECT_EQ(b->readLong_sram_buf(c.side, c.offset), 2u) << c.offset;
        EXPECT_EQ(b->readLong_sram_buf(other, c.offset), 0u) << c.offset;
        EXPECT_EQ(b->readLong_sram(c.offset), 10u) << c.offset;
        c.commit(*b);
        EXPECT_EQ(b->readLong_sram(c.offset), 12u) << c.offset;
        EXPECT_EQ(b->readLong_sram_buf(c.side, c.offset), 0u) << c.offset;

        // 0xFFFFFFFE has room for one more, and three are pending. The commit stops at the top and
        // still clears the buffer, so the other two are dropped and not carried over.
        b->writeLong_sram(c.offset, 0xFFFFFFFEu);
        for (int i = 0; i < 3; ++i) c.addPending(*b);
        c.commit(*b);
        EXPECT_EQ(b->readLong_sram(c.offset), 0xFFFFFFFFu) << c.offset;
        EXPECT_EQ(b->readLong_sram_buf(c.side, c.offset), 0u) << c.offset;
        // A pending count at the top stays there too.
        b->writeLong_sram_buf(c.side, c.offset, 0xFFFFFFFFu);
        c.addPending(*b);
        EXPECT_EQ(b->readLong_sram_buf(c.side, c.offset), 0xFFFFFFFFu) << c.offset;
        // The full pending count must go before the next case, and the stored counter is zeroed
        // with it.
        b->clearSram_buf(c.side);
        b->writeLong_sram(c.offset, 0);
    }
    EXPECT_EQ(backup::getPlayer(0), 0);
    EXPECT_EQ(backup::getPlayer(1), 1);
    EXPECT_EQ(backup::getPlayer(2), 1);
    EXPECT_EQ(backup::getPlayer(-1), 0);
}

TEST_F(BackupBookkeepingTest, TheThreeCommitsTakeTheirFieldsAndOnlyThose) {
    auto b = start();
    // The functions without a side run once in each of the two passes, so their pending counts
    // reach 2, while each side's own counts reach 1.
    for (int32_t s = 0; s < 2; ++s) {
        b->addNum_of_play_buf(s);
        b->addCard_play_buf(s);
        b->addSelect_player_buf(s, 3);
        b->addTotal_play_time_buf();
        b->addVs_play_time_buf();
        b->addVs_mode_play_count_buf();
        b->addDoubles_play_time_buf();
        b->addDoubles_mode_play_count_buf();
    }
    // Only side 1 is committed. Card play 0 therefore stays 0, since side 0's count is still
    // pending, and so does the total play time, which belongs to the common commits.
    ASSERT_EQ(b->updateBackup_player_buf(1), 0);
    EXPECT_EQ(b->getNum_of_play(), 1u);
    EXPECT_EQ(b->getCard_play(1), 1u);
    EXPECT_EQ(b->getCard_play(0), 0u);
    EXPECT_EQ(b->getSelect_player(3), 1u);
    EXPECT_EQ(b->getTotal_play_time(), 0u);
    // Written with the commit.
    EXPECT_EQ(be32(regionData(sram(), kBook).data() + 676), 1u);

    // This commit takes the total and the versus counts but leaves the doubles counts pending. It
    // also writes the region, as the read at offset 812 shows.
    ASSERT_EQ(b->updateBackup_player_common_every_buf(), 0);
    EXPECT_EQ(b->getTotal_play_time(), 2u);
    EXPECT_EQ(b->getVs_play_time(), 2u);
    EXPECT_EQ(b->getVs_mode_play_count(), 2u);
    EXPECT_EQ(b->getDoubles_play_time(), 0u);
    EXPECT_EQ(be32(regionData(sram(), kBook).data() + 812), 2u);

    // The earlier commit emptied the pending total, so one more add brings the stored 2 to 3. This
    // shows that the finishing commit takes the total as well as the doubles counts.
    b->addTotal_play_time_buf();
    b->updateBackup_player_common_finish_buf();
    EXPECT_EQ(b->getTotal_play_time(), 3u);
    EXPECT_EQ(b->getDoubles_play_time(), 2u);
    EXPECT_EQ(b->getDoubles_mode_play_count(), 2u);
    // No write of its own.
    EXPECT_EQ(be32(regionData(sram(), kBook).data() + 816), 0u);
    // The finishing commit changed only the working copy, so a separate write is needed before 816
    // holds the 2 in the SRAM.
    ASSERT_EQ(b->updateBackup_sram_data_all_with_player(), 0);
    EXPECT_EQ(be32(regionData(sram(), kBook).data() + 816), 2u);
}

TEST_F(BackupBookkeepingTest, UncommittedCountsAreNotStored) {
    {
        auto b = start();
        b->addNum_of_play_buf(0);
        b->addNum_of_play_buf(1);
        b->addNew_card_buf(1);
        // Side 0's play is committed and stored. Side 1's play and new card are only pending when
        // this backup ends with the block, so the next one reads a count of 1 and no new card.
        ASSERT_EQ(b->updateBackup_player_buf(0), 0);
    }
    auto b = start();
    EXPECT_EQ(b->getNum_of_play(), 1u);
    EXPECT_EQ(b->getNew_card(), 0u);
    EXPECT_EQ(b->readLong_sram_buf(1, 676), 0u);
}

TEST_F(BackupBookkeepingTest, PlayLengthsFallIntoTheirZones) {
    const struct {
        uint32_t seconds, zone;
    } cases[] = {{0, 0}, {239, 0}, {240, 1}, {299, 1}, {300, 2}, {1199, 16}, {1200, 17}, {5000, 17}};
    // Zone 0 holds plays under 240 seconds, and from there each zone spans 60 seconds: 299 is in
    // zone 1, 300 in zone 2, and 1199 gives 1 + 959 / 60 = 16. From 1200 on, everything falls into
    // zone 17.
    for (const auto& c : cases) {
        auto b = start();
        play(*b, 1, c.seconds);
        EXPECT_EQ(b->getPlay_time(1), c.seconds);
        EXPECT_EQ(b->getTotal_play_time_player(1), c.seconds);
        EXPECT_EQ(b->getTotal_play_time_player(0), 0u);
        // All eighteen zones are checked, so a play counted in two zones, or in a neighbour, is
        // noticed.
        for (uint32_t z = 0; z < 18; ++z) EXPECT_EQ(b->getPlay_time_zone(z), z == c.zone ? 1u : 0u) << c.seconds;
        // Without this the next start would find this play's counts in the stored region.
        b->clearSram();
    }
}

TEST_F(BackupBookkeepingTest, LongestAndShortestPlays) {
    const struct {
        int32_t side;
        uint32_t seconds, longest, shortest;
    } plays[] = {{0, 300, 300, 300}, {1, 500, 500, 300}, {0, 100, 500, 100}, {1, 200, 500, 100}};
    auto b = start();
    // Zero stands for no play yet. The first play must replace it with 300, because a plain
    // minimum would keep the shortest at 0 for good.
    EXPECT_EQ(b->getShortest_play_time(), 0u);
    uint32_t total[2] = {};
    for (const auto& p : plays) {
        play(*b, p.side, p.seconds);
        total[p.side] += p.seconds;
        EXPECT_EQ(b->getLongest_play_time(), p.longest) << p.seconds;
        EXPECT_EQ(b->getShortest_play_time(), p.shortest) << p.seconds;
        // The longest and shortest are shared by both sides, while the totals are kept for each
        // side.
        EXPECT_EQ(b->getTotal_play_time_player(p.side), total[p.side]) << p.seconds;
    }
    // The side's play-time counter saturates.
    b->writeLong_sram(704, 0xFFFFFF00u);
    // Only 255 seconds fit above 0xFFFFFF00, so adding 1000 has to stop at the top.
    play(*b, 0, 1000);
    EXPECT_EQ(b->getTotal_play_time_player(0), 0xFFFFFFFFu);
}

TEST_F(BackupBookkeepingTest, ARunTimeSecondNeedsMoreThanAMillionMicroseconds) {
    const struct {
        uint64_t step;
        uint32_t run;
    } steps[] = {{1000000, 0}, {1, 1}, {999999, 1}, {2, 2}, {5500000, 7}, {500000, 8}};
    // Left-over microseconds carry on to the next step. One million exactly is no second, and one
    // more makes it 1 with 1 left over. Adding 999999 gives a million again and no second, and
    // adding 2 makes it 2 with 2 left. Then 5500002 gives five more, and the remaining 500002 plus
    // 500000 gives the eighth.
    auto b = start();
    uint32_t total = b->getTotal_time();
    for (const auto& s : steps) {
        pass(*b, s.step);
        EXPECT_EQ(b->getRun_time(), s.run) << s.step;
        EXPECT_EQ(b->getTotal_time(), total + s.run) << s.step;
    }
    // Saturating total.
    b->writeLong_sram(696, 0xFFFFFFFEu);
    // Three seconds are added where one fits, so the total stops at the top.
    pass(*b, 3000000);
    EXPECT_EQ(b->getTotal_time(), 0xFFFFFFFFu);
}

TEST_F(BackupBookkeepingTest, AWrapOfTheMicrosecondClockCountsOneMicrosecondShort) {
    auto b = start();
    // Up to the last microsecond before the 32-bit wrap.
    uint32_t toTop = 0xFFFFFFFFu - static_cast<uint32_t>(cabinet_.clock().nowUs());
    pass(*b, toTop);
    // These are the microseconds the backup has left over after the long pass. Exactly one million
    // would not have counted as a second, hence the case apart.
    uint32_t remainder = toTop > 1000000 ? toTop % 1000000 : toTop;
    uint32_t run = b->getRun_time();
    // This step would bring the left-over time to 1000001 and complete a second, but it crosses
    // the wrap and counts as one less. If the clock began at 0, the remainder would be 967295 and
    // the step 32706, counted as 32705, which makes exactly one million. The single microsecond
    // that follows completes the second.
    pass(*b, 1000001 - remainder);
    EXPECT_EQ(b->getRun_time(), run);
    pass(*b, 1);
    EXPECT_EQ(b->getRun_time(), run + 1);
}

TEST_F(BackupBookkeepingTest, TimersCountSecondsIntoTheirCounters) {
    auto b = start();
    b->startTotal_play_time();
    b->startAi_play_time();
    b->startVs_play_time();
    b->startDoubles_play_time();
    // Three seconds pass with 1 microsecond left over, which is why the even 2000000 below counts
    // as two more and the timers reach 5.
    pass(*b, 3000001);
    b->updateTotal_play_time();
    b->updateAi_play_time(1);
    b->updateVs_play_time();
    b->updateDoubles_play_time();
    pass(*b, 2000000);
    b->updateTotal_play_time();
    b->updateAi_play_time(1);
    b->updateVs_play_time();
    b->updateDoubles_play_time();
    // Each update moves the timer's mark forward, so calling it again in the same second adds
    // nothing.
    b->updateTotal_play_time();   // nothing new
    EXPECT_EQ(b->readLong_sram_buf(0, 700), 5u);
    EXPECT_EQ(b->getAi_play_time_buf(1), 5u);
    EXPECT_EQ(b->getAi_play_time_buf(0), 0u);
    EXPECT_EQ(b->getVs_play_time(), 5u);   // straight into the stored counter
    EXPECT_EQ(b->readLong_sram_buf(0, 720), 5u);
    EXPECT_EQ(b->getTotal_play_time(), 0u);
    // A restart counts from its own second.
    b->startAi_play_time();
    pass(*b, 1000001);
    // The start takes no side. The one given to the update decides which buffer gets the seconds,
    // so the earlier 5 stay with side 1.
    b->updateAi_play_time(0);
    EXPECT_EQ(b->getAi_play_time_buf(0), 1u);
}

TEST_F(BackupBookkeepingTest, EachCountedSecondCopiesTheCabinetsCreditBookkeeping) {
    auto b = start();
    AM_CREDIT_BOOKKEEPING& book = _sArcadeManager::_arcadeContext.backup.m_Bookkeeping;
    // The cabinet's bookkeeping is one shared object, so the test keeps a copy and puts it back at
    // the end for the tests that follow.
    AM_CREDIT_BOOKKEEPING saved = book;
    for (uint32_t i = 0; i < 8; ++i) book.counter[i] = 100 + i;
    // Only eight counters are copied, to offsets 4 to 32. A ninth copied the same way would land
    // at 4 + 4 * 8 = 36, the start of the day rows, where the last check expects 100 and not 999.
    book.counter[8] = 999;
    pass(*b, 1000000);   // not a second yet
    EXPECT_EQ(b->getCoin(0), 0u);
    pass(*b, 1);
    EXPECT_EQ(b->getCoin(0), 100u);
    EXPECT_EQ(b->getCoin(3), 103u);
    EXPECT_EQ(b->getTotal_coin(), 104u);
    EXPECT_EQ(b->getCredit(), 105u);
    EXPECT_EQ(b->getService_credit(), 106u);
    EXPECT_EQ(b->getTotal_credit(), 107u);
    EXPECT_EQ(b->readLong_sram(36), 100u);   // the first second opened a business day
    book = saved;
}

TEST_F(BackupBookkeepingTest, DayRowsRollOnceAt6) {
    auto b = start();
    AM_CREDIT_BOOKKEEPING& book = _sArcadeManager::_arcadeContext.backup.m_Bookkeeping;
    AM_CREDIT_BOOKKEEPING saved = book;
    // A stamp of Tuesday 05:59:59 (the business day that began on Monday).
    book.counter[0] = 10;
    setWall(2024, 1, 2, 5, 59, 58);
    pass(*b, 1000001);
    EXPECT_EQ(b->readLong_sram(0), static_cast<uint32_t>(epochOf(2024, 1, 2, 5, 59, 59)));
    EXPECT_EQ(b->readLong_sram(36), 10u);   // blank stamp: one roll
    book.counter[0] = 25;
    // One microsecond is left from the step before, so this one counts two full seconds and
    // carries the stamp past 06:00, where a new business day begins.
    pass(*b, 2000000);   // 06:00:01
    EXPECT_EQ(b->readLong_sram(0), static_cast<uint32_t>(epochOf(2024, 1, 2, 6, 0, 1)));
    EXPECT_EQ(b->readLong_sram(36), 25u);
    // A row holds eight counters of four bytes, so a roll moves the old row 32 bytes on. The third
    // row is still 0, which shows that the blank stamp and the change at 06:00 rolled once each.
    EXPECT_EQ(b->readLong_sram(36 + 32), 10u);
    EXPECT_EQ(b->readLong_sram(36 + 64), 0u);
    book.counter[0] = 31;
    pass(*b, 1000000);   // 06:00:02
    EXPECT_EQ(b->readLong_sram(36), 25u);   // once only
    // Today's coins are the current 31 less the 25 at the day's start. The day before is 25 less
    // 10.
    EXPECT_EQ(b->getCoin_today(0), 6u);
    EXPECT_EQ(b->getCoin_old(0, 0), 15u);

    // A stamp of Monday 07:00 and now Tuesday 05:59: the same business day.
    b->writeLong_sram(0, static_cast<uint32_t>(epochOf(2024, 1, 1, 7, 0, 0)));
    setWall(2024, 1, 2, 5, 59, 0);
    pass(*b, 1000001);
    // The counter already stands at 31, so a roll here would have put 31 in the first row.
    EXPECT_EQ(b->readLong_sram(36), 25u);
    // Monday 05:59 lies in Sunday's business day, so it rolls.
    b->writeLong_sram(0, static_cast<uint32_t>(epochOf(2024, 1, 1, 5, 59, 0)));
    pass(*b, 1000001);
    EXPECT_EQ(b->readLong_sram(36), 31u);
    EXPECT_EQ(b->readLong_sram(36 + 32), 25u);
    book = saved;
}

TEST_F(BackupBookkeepingTest, DayHistoryGivesTheDifferencesOfTheRows) {
    auto b = start();
    // Current values and three day rows of the eight counters.
    for (uint32_t f = 0; f < 8; ++f) {
        // Current values, first row and older rows differ by fixed steps, so each expected result
        // points to the two rows it came from.
        b->writeLong_sram(4 + 4 * f, 1000 + f);
        b->writeLong_sram(36 + 4 * f, 900 + f);
        b->writeLong_sram(36 + 32 + 4 * f, 700);
        b->writeLong_sram(36 + 64 + 4 * f, 600);
    }
    b->writeLong_sram(36 + 32 * 19 + 16, 50);   // row 19, total coins
    b->writeLong_sram(36 + 32 * 18 + 16, 80);
    // Today is the current value less the first row: 1002 - 902 = 100.
    EXPECT_EQ(b->getCoin_today(2), 100u);
    EXPECT_EQ(b->getTotal_coin_today(), 100u);
    EXPECT_EQ(b->getCredit_today(), 100u);
    EXPECT_EQ(b->getService_credit_today(), 100u);
    EXPECT_EQ(b->getTotal_credit_today(), 100u);
    // Day 0 is the first row less the second: 901 - 700 = 201. Day 1 is the second less the third,
    // 700 - 600 = 100.
    EXPECT_EQ(b->getCoin_old(1, 0), 201u);
    EXPECT_EQ(b->getTotal_coin_old(0), 204u);
    EXPECT_EQ(b->getCredit_old(0), 205u);
    EXPECT_EQ(b->getService_credit_old(0), 206u);
    EXPECT_EQ(b->getTotal_credit_old(0), 207u);
    EXPECT_EQ(b->getCredit_old(1), 100u);
    // Each difference needs the row after it, so with row 19 as the last one, 18 is the highest
    // day: 80 - 50 = 30. A higher index is cut to 18.
    EXPECT_EQ(b->getTotal_coin_old(18), 30u);
    EXPECT_EQ(b->getTotal_coin_old(40), 30u);   // the oldest difference there is
    // Setters.
    b->setCoin(1, 7);
    b->setTotal_coin(8);
    b->setService_credit(9);
    b->setTotal_credit(10);
    EXPECT_EQ(b->readLong_sram(8), 7u);
    EXPECT_EQ(b->readLong_sram(20), 8u);
    EXPECT_EQ(b->readLong_sram(28), 9u);
    EXPECT_EQ(b->readLong_sram(32), 10u);
}

}  // namespace
