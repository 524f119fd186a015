// The card judgements: one card by its content, two cards by the pair of
// results, and event mode, over search results made in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/serial/CardLayout.h"
#include "emu/cardrw/CardReaders.h"
#include "game/data/CardManager.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/support/CardBuilder.h"

namespace {

using testsupport::CardBuilder;

// The name and character differ from the defaults, so a test can tell a record read from the card
// from one that was merely reset.
CARD_DATA record(int32_t format = 2) {
    CARD_DATA d;
    reset_card_data_defaults(&d);
    std::strcpy(d.acName, "RALLY");
    d.slChara = 3;
    d.slFormat = format;
    return d;
}

// Puts a card into search result slot k.
void put(IccdSearchResult& res, int k, const CardBuilder& b, bool foreign = false) {
    IccdSearchCard& c = res.card(k);
    std::memcpy(c.id, b.image().page(0), 8);
    c.bytes = 1920;
    std::memcpy(c.data, b.image().data(), 1920);
    // The codes in the header, not the card's content, decide whether it counts as foreign.
    c.header.code[0] = foreign ? emu::kForeignCode0 : device::card::kGameCode0;
    c.header.code[1] = foreign ? emu::kForeignCode1 : device::card::kGameCode1;
    c.header.zero = 0;
    c.header.serial = b.image().serial();
    c.header.value = 100;
    // The count follows the last slot filled, so filling slot 1 and then slot 0 leaves 1; a test
    // that does so has to set the count itself.
    res.count = static_cast<uint8_t>(k + 1);
}

// Gives each test its own store, two cards and a manager over them. The search result is a static
// member of cardManager and outlives a test, so it is cleared before use.
class CardJudge : public backuptest::BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        store_ = start();
        for (auto& c : cards_) c = std::make_unique<card>();
        card* ptrs[2] = {cards_[0].get(), cards_[1].get()};
        // The manager gets raw pointers while the fixture keeps ownership, so the cards and the
        // store have to outlive it.
        manager_ = std::make_unique<cardManager>(store_.get(), ptrs, nullptr);
        std::memset(&cardManager::m_r_result_[0], 0, sizeof(IccdSearchResult));
    }
    void TearDown() override {
        // Released before the store it points to, and both before the base fixture is torn down.
        manager_.reset();
        store_.reset();
        BackupFixture::TearDown();
    }
    int32_t judgeOne(const CardBuilder& b, bool foreign = false) {
        std::memset(&cardManager::m_r_result_[0], 0, sizeof(IccdSearchResult));
        put(cardManager::m_r_result_[0], 0, b, foreign);
        // The second argument picks the card within the search result.
        return manager_->read_judge_card_data(0, 0);
    }

    std::unique_ptr<backup> store_;
    std::unique_ptr<card> cards_[2];
    std::unique_ptr<cardManager> manager_;
};

TEST_F(CardJudge, OneCard) {
    struct Case {
        const char* what;
        int32_t life;
        int32_t format;
        int32_t want;
    };
    // More than 10 lives give 3, 1 to 10 give 2, none gives 5 and a negative life gives 4. The
    // format is judged before the lives: format 1 with no lives gives 6, not 5.
    const Case cases[] = {
        {"lives 11", 11, 2, 3}, {"lives 10", 10, 2, 2},  {"lives 1", 1, 2, 2},   {"no lives", 0, 2, 5},
        {"disabled", -16, 2, 4}, {"all bits", -1, 2, 4}, {"format 0", 50, 0, 6}, {"format 1", 0, 1, 6},
    };
    for (const Case& k : cases) {
        CardBuilder b("judge");
        b.game(record(k.format), k.life);
        EXPECT_EQ(k.want, judgeOne(b)) << k.what;
        // The serial is taken over for refused cards too.
        EXPECT_EQ(b.image().serial(), cards_[0]->serial[0]) << k.what;
    }
    CardBuilder good("good");
    good.game(record(), 42);
    ASSERT_EQ(3, judgeOne(good));
    EXPECT_STREQ("RALLY", cards_[0]->slotData[0].acName);
    EXPECT_EQ(3, cards_[0]->slotData[0].slChara);
    EXPECT_EQ(42, cards_[0]->life[0]);
    // The same good content is refused once the header codes are foreign.
    EXPECT_EQ(6, judgeOne(good, true)) << "foreign codes";
}

TEST_F(CardJudge, BlankCardCountsNonZeroBytes) {
    // Up to nine non-zero bytes still count as blank; the tenth makes the card be read as a
    // record.
    for (int nonZero : {0, 9, 10}) {
        CardBuilder b("blank");
        uint8_t one = 1;
        // Spaced 150 bytes apart, so the bytes are spread from 0 to 1350 and not gathered at the
        // start of the data.
        for (int i = 0; i < nonZero; ++i) b.data(&one, 1, static_cast<uint32_t>(i * 150));
        // Cleared on each pass, so that a 1 afterwards was set by this judgement.
        cards_[0]->isNew[0] = 0;
        const int32_t r = judgeOne(b);
        if (nonZero <= 9) {
            EXPECT_EQ(1, r) << nonZero;
            EXPECT_EQ(199, cards_[0]->life[0]);
            EXPECT_EQ(1, cards_[0]->isNew[0]);
        } else {
            EXPECT_NE(1, r) << nonZero;
        }
    }
    // With this flag at 0 a blank card is no longer reported as 1 but as 3, like a card with
    // lives.
    manager_->set_nameentry_flag(0);
    CardBuilder b("blank2");
    EXPECT_EQ(3, judgeOne(b));
}

TEST_F(CardJudge, HostileFieldsAreKept) {
    // A name without its terminator and wild indices: the card is kept.
    CARD_DATA d = record();
    // Fills all 32 bytes, so the card carries no terminator and the 31 characters found below come
    // from decoding.
    std::memset(d.acName, 'Z', sizeof(d.acName));
    d.slChara = 0x7FFFFFFF;
    d.scPlaystyle = 100;
    CardBuilder b("wild");
    b.game(d, 20);
    EXPECT_EQ(3, judgeOne(b));
    EXPECT_EQ(31u, std::strlen(cards_[0]->slotData[0].acName));
}

TEST_F(CardJudge, TwoCardsByTheirResults) {
    // Results per kind of card: 1 blank, 2 few lives, 3 lives, 4 disabled,
    // 5 no lives, 6 foreign.
    struct Case {
        int32_t a, b;
        int32_t kind;
        int32_t message;   // 0: none (transfer)
    };
    // The 21 rows are all the unordered pairs of the six results. A blank card beside one with
    // result 2, 3 or 5 is the transfer case, kind 9 without a message.
    const Case cases[] = {
        {1, 1, 7, 11},  {2, 2, 8, 9},   {3, 3, 8, 9},  {2, 3, 8, 9},  {5, 5, 8, 9},  {2, 5, 8, 9},
        {3, 5, 8, 9},   {2, 6, 10, 9},  {3, 6, 10, 9}, {5, 6, 10, 9}, {1, 2, 9, 0},  {1, 3, 9, 0},
        {1, 5, 9, 0},   {4, 4, 12, 10}, {4, 6, 12, 10}, {1, 4, 11, 10}, {2, 4, 10, 10}, {3, 4, 10, 10},
        {4, 5, 10, 10}, {6, 6, 12, 12}, {1, 6, 11, 12},
    };
    // Kinds 1 and 6 both stay without a record; 6 differs only by the foreign codes that put
    // writes.
    auto make = [](int32_t kind, const char* name) {
        CardBuilder b(name);
        switch (kind) {
        case 2: b.game(record(), 5); break;
        case 3: b.game(record(), 50); break;
        case 4: b.game(record(), -16); break;
        case 5: b.game(record(), 0); break;
        default: break;
        }
        return b;
    };
    for (const Case& k : cases) {
        // The second pass swaps the slots, because the judgement of a pair must not depend on
        // which card was found first.
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(testing::Message() << k.a << "+" << k.b << " order " << order);
            CardBuilder a = make(k.a, "first"), b = make(k.b, "second");
            IccdSearchResult& res = cardManager::m_r_result_[0];
            std::memset(&res, 0, sizeof(res));
            put(res, order, a, k.a == 6);
            put(res, 1 - order, b, k.b == 6);
            // Needed for order 1, where slot 0 is filled last and put leaves a count of 1.
            res.count = 2;
            const int32_t r0 = manager_->read_judge_card_data(0, 0);
            const int32_t r1 = manager_->read_judge_card_data(0, 1);
            EXPECT_EQ(order == 0 ? k.a : k.b, r0);
            EXPECT_EQ(order == 0 ? k.b : k.a, r1);
            // Starts at -1, a value no row expects, so message 0 has to be written and cannot pass
            // by being left alone.
            int32_t message = -1;
            EXPECT_EQ(k.kind, cardManager::judge_two_cards(r0, r1, &message));
            EXPECT_EQ(k.message, message);
        }
    }
}

}  // namespace
