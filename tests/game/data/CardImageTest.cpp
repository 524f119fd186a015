/*
 * Checks the tagged image that a card slot is stored as, and the record read back from it.
 * encode_card_data_tag packs a slot's record, life and penalty into image, and
 * decode_card_data_tag unpacks them again. A block is a count byte followed by entries of tag,
 * length and data, closed by tag 255; a full image holds two copies of the block, 722 bytes apart.
 * Hand-built images then try what the encoder does not produce, such as unknown tags, long entries
 * and data running past the end. The last tests cover the copy between two slots, the defaults and
 * the range-checked getters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/Card.h"

namespace {

// A record with a value in every field, so that misplaced bytes show.
CARD_DATA filledRecord() {
    CARD_DATA d;
    auto* bytes = reinterpret_cast<uint8_t*>(&d);
    // Written byte by byte so that no padding inside the struct stays indeterminate, since the
    // round trip compares whole records with memcmp. Neighbouring bytes differ by 7 modulo 256.
    for (size_t i = 0; i < sizeof(d); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // A pad that the image does not carry comes back as zero, so it has to be zero here for that
    // comparison to hold.
    std::memset(d.aucPad, 0, sizeof(d.aucPad));
    // Clears the whole name before the copy, because decoding keeps at most 31 characters and a
    // terminator.
    std::memset(d.acName, 0, sizeof(d.acName));
    std::memcpy(d.acName, "ACE", 4);
    d.slFormat = 2;
    return d;
}

struct Image {
    std::vector<uint8_t> bytes;
    // Returns itself so that calls can be chained. The length is a single byte, so data must stay
    // at 255 bytes or fewer.
    Image& entry(uint8_t tag, std::vector<uint8_t> data) {
        bytes.push_back(tag);
        bytes.push_back(static_cast<uint8_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    void into(card& c, int slot) const {
        // The cleared remainder also gives a one-block image a count of 0 where a second block
        // would begin, which differs from the counts used in these tests.
        std::memset(c.image[slot], 0, card::kIMAGE_SIZE);
        std::memcpy(c.image[slot], bytes.data(), std::min<size_t>(bytes.size(), card::kIMAGE_SIZE));
    }
};

TEST(CardImage, DefaultRecordFirstBlockGolden) {
    auto c = std::make_unique<card>();
    reset_card_data_defaults(&c->slotData[0]);
    c->life[0] = card::kNEW_LIFE;
    // A fill the encoder would not leave by chance, so that a byte it never touched can be
    // recognised at 1444.
    std::memset(c->image[0], 0xEE, card::kIMAGE_SIZE);
    c->encode_card_data_tag(0, false);
    const uint8_t* p = c->image[0];
    // The count of 50 includes the closing tag. Then come tags 1 to 4 with one byte each, tag 5
    // with format 2 in four bytes, low byte first, and tag 6 with the 32-byte name.
    const uint8_t head[] = {50, 1, 1, 0, 2, 1, 0, 3, 1, 0, 4, 1, 0, 5, 4, 2, 0, 0, 0, 6, 32, 'n', 'o', 'n', 'a', 'm', 'e', 0};
    EXPECT_EQ(0, std::memcmp(p, head, sizeof(head)));
    // life 199 follows the name
    const uint8_t life[] = {7, 4, 199, 0, 0, 0, 8, 4, 0, 0, 0, 0, 9, 4, 0xE7, 3, 0, 0};
    // Tag 6 starts at 1 + 4 * 3 + 6 = 19 and takes 34 bytes with its tag and length, so tag 7 is
    // at 53.
    EXPECT_EQ(0, std::memcmp(p + 19 + 34, life, sizeof(life)));
    EXPECT_EQ(255, p[720]);
    EXPECT_EQ(255, p[721]);
    EXPECT_EQ(50, p[722]);  // block 1 follows
    EXPECT_EQ(0, std::memcmp(p, p + 722, 722));
    EXPECT_EQ(0xEE, p[1444]);
}

TEST(CardImage, EveryTagOnceInTableOrderWithChecksum) {
    auto c = std::make_unique<card>();
    c->slotData[1] = filledRecord();
    c->encode_card_data_tag(1, true);
    const uint8_t* p = c->image[1];
    // Starts at 1 to step over the count byte.
    uint32_t at = 1, expectTag = 1, entries = 0;
    while (p[at] != 255) {
        while (expectTag >= 31 && expectTag <= 34) ++expectTag;
        ASSERT_EQ(expectTag, p[at]);
        // The table is indexed by tag - 1, and tags 31 to 34 keep their rows there even though the
        // encoder writes no entry for them.
        ASSERT_EQ(ic_card_data_tag_table[expectTag - 1].length, p[at + 1]);
        if (p[at] == 50) {
            uint32_t sum;
            std::memcpy(&sum, p + at + 2, 4);
            EXPECT_EQ(card_data_checksum(c->slotData[1]), sum);
        }
        // Steps by the stored length, so a 255 inside the data is not mistaken for the closing
        // tag.
        at += 2 + p[at + 1];
        ++expectTag;
        ++entries;
    }
    // Tags 1 to 53 without the four skipped ones make 49; the closing tag brings the count byte to
    // 50.
    EXPECT_EQ(49u, entries);
    EXPECT_EQ(720u, at);
}

TEST(CardImage, SingleZeroesUpTo958AndKeepsTheRest) {
    auto c = std::make_unique<card>();
    std::memset(c->image[0], 0xAB, card::kIMAGE_SIZE);
    reset_card_data_defaults(&c->slotData[0]);
    c->encode_card_data_tag(0, true);
    // A zero at 722 cannot equal the count of 50 in block 0, so decoding does not pick up an old
    // second block left in the image.
    for (uint32_t i = 722; i < 958; ++i) ASSERT_EQ(0, c->image[0][i]) << i;
    for (uint32_t i = 958; i < card::kIMAGE_SIZE; ++i) ASSERT_EQ(0xAB, c->image[0][i]) << i;
}

TEST(CardImage, RoundTripKeepsRecordLifeAndPenalty) {
    for (bool single : {false, true}) {
        auto c = std::make_unique<card>();
        c->slotData[0] = filledRecord();
        c->life[0] = -16;
        c->penalty[0] = 1;
        c->encode_card_data_tag(0, single);
        // Copied after the encode, so the expected record includes any change the encode makes to
        // it.
        const CARD_DATA want = c->slotData[0];
        // Cleared together with life and penalty, so that matching values can only have come out
        // of the image.
        std::memset(&c->slotData[0], 0, sizeof(CARD_DATA));
        c->life[0] = 0;
        c->penalty[0] = 0;
        c->decode_card_data_tag(0);
        EXPECT_EQ(0, std::memcmp(&want, &c->slotData[0], sizeof(CARD_DATA))) << single;
        EXPECT_EQ(-16, c->life[0]);
        EXPECT_EQ(1, c->penalty[0]);
    }
}

TEST(CardImage, DecodeCases) {
    // Block 1 read only when its count equals block 0's; unknown tags skipped
    // with their data; tags 2-4 ignored; lengths beyond the table cut.
    struct Case {
        const char* what;
        Image image;
        int32_t character;
        int32_t ranking;
    };
    std::vector<Case> cases;
    Image same;
    same.bytes = {2};
    // The closing entry takes two bytes, tag and length, so block 1 starts right behind them. The
    // count of 2 is the tag 8 entry plus the closing one.
    same.entry(8, {5, 0, 0, 0}).entry(255, {});
    same.bytes.push_back(2);
    same.entry(8, {6, 0, 0, 0}).entry(255, {});
    cases.push_back({"block 1 same count", same, 6, 0});
    Image differ;
    differ.bytes = {2};
    differ.entry(8, {5, 0, 0, 0}).entry(255, {});
    differ.bytes.push_back(3);
    differ.entry(8, {6, 0, 0, 0}).entry(255, {});
    cases.push_back({"block 1 other count", differ, 5, 0});
    Image unknown;
    unknown.bytes = {4};
    // The skipped data begins 8, 4, which would read as a tag 8 entry if only the tag and length
    // were stepped over.
    unknown.entry(99, {8, 4, 9}).entry(8, {7, 0, 0, 0}).entry(3, {1}).entry(255, {});
    cases.push_back({"unknown tag", unknown, 7, 0});
    Image wide;
    wide.bytes = {3};
    // Only four of the six bytes go into the field, but the read position moves by all six;
    // otherwise tag 8 would not be found.
    wide.entry(10, {1, 2, 3, 4, 5, 6}).entry(8, {9, 0, 0, 0}).entry(255, {});
    cases.push_back({"long entry", wide, 9, 0x04030201});
    Image skipped;
    skipped.bytes = {1};
    // The count of 1 is used up by the first entry, so the tag 8 entry behind it is not read and
    // the character stays 0.
    skipped.entry(32, std::vector<uint8_t>(156, 0x77)).entry(8, {3, 0, 0, 0});
    cases.push_back({"count ends the block", skipped, 0, 0});
    for (const Case& k : cases) {
        auto c = std::make_unique<card>();
        k.image.into(*c, 1);
        c->decode_card_data_tag(1);
        EXPECT_EQ(k.character, c->slotData[1].slChara) << k.what;
        EXPECT_EQ(k.ranking, c->slotData[1].slWorld_ranking) << k.what;
    }
}

TEST(CardImage, DecodeStopsAtTheImageEnd) {
    auto c = std::make_unique<card>();
    std::memset(c->image[0], 0, card::kIMAGE_SIZE);
    // The largest count a byte can hold, far above the eight entries that follow, so the decoder
    // has to stop at the image end and not at the count.
    c->image[0][0] = 255;
    // Entries of 253 bytes walk off the end; the last one is cut at 1919.
    uint32_t at = 1;
    while (at + 2 < card::kIMAGE_SIZE) {
        c->image[0][at] = 46;
        c->image[0][at + 1] = 253;
        at += 255;
    }
    c->image[0][card::kIMAGE_SIZE - 1] = 0x5A;
    c->decode_card_data_tag(0);
    // The last entry starts at 1786: 132 of its bytes lie inside the image.
    const auto* stats = reinterpret_cast<const uint8_t*>(c->slotData[0].aulCount);
    // The data of the last entry begins at 1788, so image byte 1919 lands at index 131; index 132
    // keeps its zero.
    EXPECT_EQ(0x5A, stats[131]);
    EXPECT_EQ(0, stats[132]);
}

TEST(CardImage, NameIsTerminatedWithinItsBytes) {
    auto c = std::make_unique<card>();
    Image img;
    img.bytes = {2};
    img.entry(6, std::vector<uint8_t>(32, 'X')).entry(255, {});
    img.into(*c, 0);
    c->decode_card_data_tag(0);
    // All 32 bytes arrive as X, and the last one gives way to the terminator.
    EXPECT_EQ(31u, std::strlen(c->slotData[0].acName));
}

TEST(CardImage, SwapRowCopiesToTheTargetSlot) {
    struct Case {
        uint32_t target;
        int32_t to;
    };
    // A target serial that matches neither slot, here 0x99, falls back to slot 0.
    for (const Case& k : {Case{0x22, 1}, Case{0x11, 0}, Case{0x99, 0}}) {
        auto c = std::make_unique<card>();
        c->serial[0] = 0x11;
        c->serial[1] = 0x22;
        c->slotData[0].slChara = 10;
        c->slotData[1].slChara = 20;
        c->penalty[0] = c->penalty[1] = 1;
        c->targetSerial = k.target;
        c->swap_row_card_data();
        // The target slot receives the record of the other slot: 10 moves from slot 0 to slot 1,
        // or 20 the other way.
        EXPECT_EQ(k.to == 1 ? 10 : 20, c->slotData[k.to].slChara);
        EXPECT_EQ(199, c->life[k.to]);
        // The source card is left with life -16, the value that the card judgement reports as
        // disabled, while the target starts with a full 199.
        EXPECT_EQ(-16, c->life[1 - k.to]);
        EXPECT_EQ(0, c->penalty[0] + c->penalty[1]);
        EXPECT_EQ(c->serial[k.to], c->currentSerial);
        EXPECT_EQ(k.to, c->get_current_card_no());
    }
}

TEST(CardImage, UserStatusAndDefaults) {
    auto c = std::make_unique<card>();
    c->set_used_card_flag(1);
    c->reset_user_status();
    EXPECT_FALSE(c->isUsedCard());
    EXPECT_FALSE(c->isDecremntCard_Versus());
    // The card counts as decremented only after this call; the reset before it has cleared that
    // state.
    c->decrement_rest_versus();
    EXPECT_TRUE(c->isDecremntCard_Versus());
    c->reset_card_data();
    EXPECT_STREQ("noname", c->data.acName);
    EXPECT_EQ(999, c->data.slWorld_ranking);
    EXPECT_EQ(-1, c->data.scNew_gear_kind);
    EXPECT_EQ(-1, c->data.scPlaystyle_old);
    EXPECT_EQ(2, c->data.slFormat);
}

// Values read from a card index the game's tables; out of range they read as
// the default and the card stays usable.
TEST(CardRecord, IndexingValuesAreRangeChecked) {
    struct Case {
        int32_t chara;
        int8_t playstyle;
        uint8_t wearModel, wearColour, racketModel;
        int32_t wantChara, wantPlaystyle, wantWearModel, wantWearColour, wantRacket;
    };
    // The accepted ranges are 0 to 14 for the character, 0 to 61 for the play style, 0 to 10 for
    // wear model and colour, and 0 to 2 for the racket. Each field is checked on its own: in the
    // last row a wear model of 11 reads as 0 and the other values pass unchanged.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {14, 61, 10, 10, 2, 14, 61, 10, 10, 2},
        {15, 62, 11, 11, 3, 0, 0, 0, 0, 0},
        {-1, -1, 255, 255, 255, 0, 0, 0, 0, 0},
        {0x7FFFFFFF, 127, 10, 11, 1, 0, 0, 10, 0, 1},
        {12, 30, 11, 4, 2, 12, 30, 0, 4, 2},
    };
    for (const Case& k : cases) {
        CARD_DATA d;
        reset_card_data_defaults(&d);
        d.slChara = k.chara;
        d.scPlaystyle = k.playstyle;
        d.wear = {k.wearModel, k.wearColour};
        d.racket = {k.racketModel, 0};
        SCOPED_TRACE(k.chara);
        EXPECT_EQ(k.wantChara, d.chara());
        EXPECT_EQ(k.wantPlaystyle, d.playstyle());
        EXPECT_EQ(k.wantWearModel, d.wearChecked().model);
        EXPECT_EQ(k.wantWearColour, d.wearChecked().colour);
        EXPECT_EQ(k.wantRacket, d.racketModel());
        // The stored values are kept as read.
        EXPECT_EQ(k.chara, d.slChara);
    }
}

}  // namespace
