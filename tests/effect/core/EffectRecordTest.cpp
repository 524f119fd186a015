// The records of an effect data block, walked back from a builder block:
// trunk -> branch -> leaf control -> module list -> module record ->
// parameter block and the lists inside it; and every step refusing what
// leads outside the block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effect/core/iz_chunk_adr.h"
#include "effect/core/vkk_chunk.h"
#include "tests/support/Capture.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using effectbuilder::Block;
using effectbuilder::Param;

// The parameter block of module 100 below, and the items of its lists.
struct TestParam {
    // Five 4-byte fields make 0x14. The record readers use kSize for their bounds check, so it has
    // to match the fields below.
    static constexpr uint32_t kSize = 0x14;
    uint32_t a;
    float b;
    // `count` and `entries` go together: `entries` is the offset of an array with one reference
    // for each entry. `single`, by contrast, leads straight to an Item.
    uint32_t count;
    uint32_t entries;
    uint32_t single;
};
// Has a list of its own after the tag, which lets the tests go down a second level through the
// same list functions.
struct Item {
    static constexpr uint32_t kSize = 0x0C;
    uint32_t tag;
    uint32_t count;
    uint32_t entries;
};
// The smallest record, one word. It still fits where larger ones are cut, so the tests use it to
// tell a bad offset from a lack of room.
struct Word {
    static constexpr uint32_t kSize = 0x04;
    uint32_t tag;
};

// Describes a block that takes in the optional cases as well: an empty trunk entry, a branch
// without leaves, a module without parameters, an empty nested list. The references taken along
// the way are used up before the container they point into grows again, as growth could move the
// elements.
effectbuilder::Data richData() {
    effectbuilder::Data d;
    auto& t = d.trunks.emplace_back().emplace();
    // The zeros at the end stand for counts and references, which the builder fills in; the tests
    // allow for this when they compare records.
    t.record = {0xDEAD0000, 0x21, 0xBEEF0008, 1.5f, 2.5f, 3.0f, -1.0f, 0, 0, 0, 0};
    t.param = 77;
    t.messages = {{1.0f, 2, 3}, {5.0f, -6, 7}};

    auto& b0 = t.branches.emplace_back();
    b0.record = {0x101, 42, 0.5f, 9.0f, 1.0f, 60.0f, 2, 1, -1, 1, 11, -12, 0, 0, -3, 2, 0, 0};
    // The two chains differ in each field, so a mix-up of fields or of order shows. The order here
    // is flags, keepRotation, target.
    b0.chains = {{1, 0, 1}, {2, 1, 0}};

    auto& l0 = b0.leaves.emplace_back();
    _vkdLeafControl& r = l0.record;
    r.flags = 0x103;
    r.id = 4;
    r.lifeMin = 10.0f;
    r.lifeMax = -1.0f;
    r.word18 = 0x18181818;
    r.probability = 100.0f;
    r.blendMode = 3;
    r.childNode = -2;
    r.attachLeaf = 1;
    r.quadX0 = -1.0f;
    r.quadY1 = 2.0f;
    r.objectType = 0;
    r.drawAttribute = 0x40;
    r.wordA8[0] = 0xA8;
    r.wordA8[2] = 0xB0;
    l0.resources[0] = {0, 1};
    // Resource list 2, at index 1, is left empty on purpose, and this list holds -1 to show that
    // indices are read back signed.
    l0.resources[2] = {-1};
    l0.resources[3] = {2};

    auto& list5 = l0.lists.emplace_back();
    list5.record = {0x55, 5, 2, 1, 7, 0, 0};
    auto& m100 = list5.moms.emplace_back();
    m100.record = {0x8, 100, 3, 0.0f, 30.0f, 0x1414, 0};
    std::vector<Param> items;
    // Each Item is built as a tag followed by list(), which supplies both the count and the
    // reference words. The first item has one nested Word, the second an empty list.
    items.push_back(Param().u32(0xA).list({Param().u32(0xD)}));
    items.push_back(Param().u32(0xB).list({}));
    // The calls follow TestParam's layout: u32 gives a, f32 gives b, list gives count and entries,
    // ref gives single. The three words passed to ref make up a whole Item.
    m100.param = Param().u32(1).f32(2.5f).list(std::move(items)).ref(Param().u32(0xC).u32(0).u32(0));
    // A list entry is two words, and the item's reference is the second. This sets the first word
    // of the first entry, so the round trip can tell the two apart.
    m100.param->links[0].entryWord = 0xE0;
    // No parameter block is given, so this record's reference stays 0 and reading parameters from
    // it must yield nothing.
    list5.moms.emplace_back().record = {0, 101, -1, 5.0f, -1.0f, 0, 0};
    auto& list9 = l0.lists.emplace_back();
    list9.record.id = 9;
    list9.moms.emplace_back().record.id = 102;

    b0.leaves.emplace_back().record.objectType = 8;
    t.branches.emplace_back().record.id = 43;

    d.trunks.emplace_back();
    auto& t2 = d.trunks.emplace_back().emplace();
    // Two spare words before the record show that trunks are found through the stored distance and
    // not at a fixed place.
    t2.blockGap = 2;
    t2.record.end = 0.0f;
    return d;
}

// A description record, with the counts and references the builder filled
// in taken from the block, equals the block's record byte for byte.
template <class R>
void expectRecord(const IzRecord<R>& got, R want, std::initializer_list<uint32_t R::*> filled) {
    ASSERT_TRUE(got);
    // `want` is a private copy, so the fields the builder filled in can be overwritten with the
    // block's values. They then match by definition, which is why the callers check the counts
    // separately.
    for (auto field : filled) want.*field = (*got).*field;
    EXPECT_EQ(std::memcmp(got.get(), &want, R::kSize), 0);
}

void collect(uint32_t offset, void* user) { static_cast<std::vector<uint32_t>*>(user)->push_back(offset); }

TEST(EffectRecords, RoundTrip) {
    // The description is kept beside the block, because after the build it holds the position of
    // each part and serves as the expected answer throughout.
    effectbuilder::Data d = richData();
    Block block = effectbuilder::build(d);
    const IzChunk header = VkkSolveChunkVKDA(block.chunk());
    ASSERT_TRUE(header);

    // The code table lists exactly the references the builder registered.
    std::vector<uint32_t> listed;
    const IzChunk table = block.chunk().from(block.table);
    EXPECT_EQ(IzPOF0_ManualControl(header, table, 1, collect, &listed), 1);
    // Both sides must agree in order too: the walker goes by rising offset, so the builder's list
    // has to be sorted the same way.
    EXPECT_EQ(listed, block.fields);
    // Guards against a pass in which both lists are empty or nearly so.
    EXPECT_GT(listed.size(), 20u);

    ASSERT_EQ(VkkGetTrunkNum(header), 3u);
    const auto& t = *d.trunks[0];
    const VkkTrunkData trunk = VkkGetTrunkData(header, 0);
    EXPECT_EQ(trunk.offset(), t.at);
    expectRecord(trunk, t.record, {&_vkdTrunk::messageNum, &_vkdTrunk::messages, &_vkdTrunk::branchNum,
                                   &_vkdTrunk::branches});
    EXPECT_EQ(VkkGetTrunkParam(header, 0), 77u);
    // The record comparison copied the count from the block, so it is checked here against the
    // description: two branches.
    EXPECT_EQ(block.get32(t.at + 0x24), 2u) << "branch count";

    ASSERT_EQ(VkkGetMessageNum(trunk), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const auto m = VkkGetMessageData(trunk, i);
        ASSERT_TRUE(m);
        // Messages hold no references, so they can be compared whole, without fields to leave out.
        EXPECT_EQ(std::memcmp(m.get(), &t.messages[i], _vkdMessage::kSize), 0);
    }
    EXPECT_FALSE(VkkGetMessageData(trunk, 2));

    ASSERT_EQ(VkkGetBranchNum(trunk), 2u);
    const auto& b0 = t.branches[0];
    const VkkBranchData branch = VkkGetBranchData(trunk, 0);
    EXPECT_EQ(branch.offset(), b0.at);
    expectRecord(branch, b0.record,
                 {&_vkdBranch::chainNum, &_vkdBranch::chains, &_vkdBranch::leafNum, &_vkdBranch::leaves});
    EXPECT_EQ(block.get32(b0.at + 0x40), 2u) << "leaf-control count";
    ASSERT_EQ(VkkGetChainNum(branch), 2u);
    EXPECT_EQ(VkkGetChainData(branch, 1)->flags, 2u);
    EXPECT_EQ(VkkGetChainData(branch, 1)->keepRotation, 1u);
    EXPECT_EQ(VkkGetChainData(branch, 0)->target, 1u);
    EXPECT_EQ(VkkGetBranchData(trunk, 1)->id, 43);
    // A branch with nothing in it reads as zero leaves and zero chains, without an error.
    EXPECT_EQ(VkkGetLeafNum(VkkGetBranchData(trunk, 1)), 0u);
    EXPECT_EQ(VkkGetChainNum(VkkGetBranchData(trunk, 1)), 0u);

    ASSERT_EQ(VkkGetLeafNum(branch), 2u);
    const auto& l0 = b0.leaves[0];
    const VkkLeafData leaf = VkkGetLeafData(branch, 0);
    EXPECT_EQ(leaf.offset(), l0.at);
    // The leaf's counts and references sit partly inside an array of lists, which the member
    // pointers of expectRecord cannot name. They are cleared in both copies instead, and the
    // remaining bytes are compared.
    _vkdLeafControl want = l0.record;
    for (auto& list : want.resources) list = {};
    _vkdLeafControl got = *leaf;
    for (auto& list : got.resources) list = {};
    got.momListNum = got.momLists = want.momListNum = want.momLists = 0;
    EXPECT_EQ(std::memcmp(&got, &want, _vkdLeafControl::kSize), 0);
    EXPECT_EQ(block.get32(l0.at + 0x58), 3u) << "blend mode";
    EXPECT_EQ(block.get32(l0.at + 0x84), 2u) << "length of resource list 1";
    EXPECT_EQ(block.get32(l0.at + 0xB4), 2u) << "module list count";
    // The lists are numbered from 1, so list 1 is resources[0]. Numbers 0 and 5 are outside the
    // range and count as empty lists.
    for (int list = 1; list <= 4; ++list) {
        const auto& indices = l0.resources[list - 1];
        ASSERT_EQ(VkkGetResourceRefNum(leaf, list), indices.size()) << list;
        for (uint32_t i = 0; i < indices.size(); ++i) EXPECT_EQ(VkkGetResourceRef(leaf, list, i)->index, indices[i]);
    }
    EXPECT_EQ(VkkGetResourceRefNum(leaf, 0), 0u);
    EXPECT_EQ(VkkGetResourceRefNum(leaf, 5), 0u);
    EXPECT_FALSE(VkkGetResourceRef(leaf, 5, 0));
    EXPECT_EQ(VkkGetLeafData(branch, 1)->objectType, 8u);

    ASSERT_EQ(VkkGetMomListNum(leaf), 2u);
    const auto& list5 = l0.lists[0];
    // -1 asks for the first list whatever its id; other values are matched against the ids, so 5
    // finds the same list and 6 finds none.
    EXPECT_EQ(VkkGetMomList(leaf, -1).offset(), list5.at);
    EXPECT_EQ(VkkGetMomList(leaf, 5).offset(), list5.at);
    EXPECT_EQ(VkkGetMomList(leaf, 9).offset(), l0.lists[1].at);
    EXPECT_FALSE(VkkGetMomList(leaf, 6));
    const VkkMomListData moms = VkkGetMomList(leaf, 5);
    expectRecord(moms, list5.record, {&_vkdMomList::momNum, &_vkdMomList::moms});
    EXPECT_EQ(block.get32(list5.at + 0x14), 2u);
    ASSERT_EQ(VkkGetMomNum(moms), 2u);
    EXPECT_EQ(VkkGetMomData(VkkGetMomList(leaf, 9), 0)->id, 102u);

    const auto& m100 = list5.moms[0];
    const VkkMomData mom = VkkGetMomData(moms, 0);
    expectRecord(mom, m100.record, {&_vkdMomParam::param});
    // The module's parameter reference is the word at 0x18, and it holds an offset from the start
    // of the block.
    EXPECT_EQ(block.get32(m100.at + 0x18), m100.param->at);
    const VkkMomData noParam = VkkGetMomData(moms, 1);
    EXPECT_EQ(noParam->id, 101u);
    EXPECT_FALSE(VkkGetMomParam<Word>(noParam));

    // The caller names the record type and the data carries no mark of it; what is checked is that
    // a record of that size fits.
    const IzRecord<TestParam> p = VkkGetMomParam<TestParam>(mom);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.offset(), m100.param->at);
    EXPECT_EQ(p->a, 1u);
    EXPECT_EQ(p->b, 2.5f);
    ASSERT_EQ(VkkGetListNum(p, p->count, p->entries), 2u);
    // Two steps lead to the entry: p->entries gives the reference array, and its first word gives
    // the entry, whose first word is 0xE0. The item is one further step away, through the entry's
    // second word.
    EXPECT_EQ(block.get32(block.get32(p->entries)), 0xE0u) << "an entry's first word";
    const IzRecord<Item> a = VkkGetListItem<Item>(p, p->count, p->entries, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag, 0xAu);
    ASSERT_EQ(VkkGetListNum(a, a->count, a->entries), 1u);
    EXPECT_EQ(VkkGetListItem<Word>(a, a->count, a->entries, 0)->tag, 0xDu);
    const IzRecord<Item> bItem = VkkGetListItem<Item>(p, p->count, p->entries, 1);
    EXPECT_EQ(bItem->tag, 0xBu);
    EXPECT_EQ(VkkGetListNum(bItem, bItem->count, bItem->entries), 0u);
    EXPECT_FALSE(VkkGetListItem<Item>(p, p->count, p->entries, 2));
    // Follows the reference straight to the item, with no array and no two-word entry in between.
    EXPECT_EQ(p.follow<Item>(p->single)->tag, 0xCu);

    // The other entries: none, and a trunk without branches or messages.
    EXPECT_FALSE(VkkGetTrunkData(header, 1));
    const VkkTrunkData t2 = VkkGetTrunkData(header, 2);
    EXPECT_EQ(t2.offset(), d.trunks[2]->at);
    EXPECT_EQ(t2->end, 0.0f);
    EXPECT_EQ(VkkGetBranchNum(t2), 0u);
    EXPECT_EQ(VkkGetMessageNum(t2), 0u);
    EXPECT_FALSE(VkkGetBranchData(t2, 0));
}

TEST(EffectRecords, ResourceRoundTrip) {
    effectbuilder::Resources r;
    // Eleven bytes, not a multiple of 4, while the other resource is 36 long.
    const effectbuilder::Bytes pelx{'P', 'E', 'L', 'X', 1, 2, 3, 4, 5, 6, 7};
    const effectbuilder::Bytes scene(36, 0x5C);
    r.entries.push_back({scene, 100});
    r.entries.push_back({std::nullopt, 101});
    r.entries.push_back({pelx, -1});
    Block block = effectbuilder::build(r);
    const IzChunk header = VkkSolveChunkVKRS(block.chunk());
    ASSERT_TRUE(header);
    std::vector<uint32_t> listed;
    EXPECT_EQ(IzPOF0_ManualControl(header, block.chunk().from(block.table), 1, collect, &listed), 1);
    // Entries 0 and 2 have data, so their references at 0x1C and 0x1C + 16 are listed. Entry 1 has
    // none and is left out of the table.
    EXPECT_EQ(listed, (std::vector<uint32_t>{0x1C, 0x1C + 16}));
    ASSERT_EQ(VkkGetResourceNum(header), 3u);
    const std::vector<effectbuilder::Bytes> chunks = {scene, {}, pelx};
    for (uint32_t i = 0; i < 3; ++i) {
        const IzChunk c = VkkGetResourceData(header, i);
        EXPECT_EQ(VkkGetVirtualResourceId(header, i), r.entries[i].virtualId);
        if (chunks[i].empty()) {
            EXPECT_FALSE(c);
            continue;
        }
        ASSERT_TRUE(c);
        EXPECT_EQ(c.bytes - block.data(), r.entries[i].at);
        EXPECT_EQ(r.entries[i].at % 4, 0u) << "on a word";
        // Compares just the expected length, since the chunk reaches to the end of the block and
        // holds more than the resource.
        EXPECT_EQ(effectbuilder::Bytes(c.bytes, c.bytes + chunks[i].size()), chunks[i]);
    }
}

// `apply` harms the block after it was solved, finding its targets through the description, and
// `check` then reads it with the ordinary accessors.
struct Damage {
    const char* name;
    std::function<void(Block&, const effectbuilder::Data&)> apply;
    std::function<void(const IzChunk&, const Block&, const effectbuilder::Data&)> check;
};

TEST(EffectRecords, RefusesWhatLeadsOutside) {
    // These helpers walk down from the header at each call, so they pick up the damaged words. A
    // step that finds nothing passes an empty record on, and the next step has to accept it.
    const auto trunkOf = [](const IzChunk& h) { return VkkGetTrunkData(h, 0); };
    const auto branchOf = [&](const IzChunk& h) { return VkkGetBranchData(trunkOf(h), 0); };
    const auto leafOf = [&](const IzChunk& h) { return VkkGetLeafData(branchOf(h), 0); };
    const auto momsOf = [&](const IzChunk& h) { return VkkGetMomList(leafOf(h), 5); };
    using D = const effectbuilder::Data&;
    const auto& trunk0 = [](D d) -> const effectbuilder::Trunk& { return *d.trunks[0]; };
    const std::vector<Damage> cases = {
        {"a branch count past the block is cut to the words that fit",
         [&](Block& b, D d) { b.put32(trunk0(d).at + 0x24, 0xFFFFFFFF); },
         [&](const IzChunk& h, const Block& b, D d) {
             const VkkTrunkData t = trunkOf(h);
             const uint32_t array = b.get32(trunk0(d).at + 0x28);
             // The count is cut to the whole words between the start of the array and the end of
             // the block.
             ASSERT_EQ(VkkGetBranchNum(t), (b.size() - array) / 4);
             // Goes two past the count. Most words beyond the real array are not branch
             // references, so the results are dropped; the point is that following them does not
             // read outside the block.
             for (uint32_t i = 0; i < VkkGetBranchNum(t) + 2; ++i) (void)VkkGetLeafNum(VkkGetBranchData(t, i));
             EXPECT_EQ(VkkGetBranchData(t, 0).offset(), trunk0(d).branches[0].at);
             EXPECT_FALSE(VkkGetBranchData(t, VkkGetBranchNum(t)));
         }},
        {"a branch array at the very end holds nothing",
         [&](Block& b, D d) { b.put32(trunk0(d).at + 0x28, b.size()); },
         [&](const IzChunk& h, const Block&, D) {
             // An offset equal to the block's size leaves room for 0 words, so the stored count of
             // 2 shrinks to 0.
             EXPECT_EQ(VkkGetBranchNum(trunkOf(h)), 0u);
             EXPECT_FALSE(branchOf(h));
         }},
        {"a branch array out of line holds nothing",
         [&](Block& b, D d) { b.put32(trunk0(d).at + 0x28, b.get32(trunk0(d).at + 0x28) + 2); },
         [&](const IzChunk& h, const Block&, D) { EXPECT_EQ(VkkGetBranchNum(trunkOf(h)), 0u); }},
        {"a branch record cut by the end",
         [&](Block& b, D d) { b.put32(b.get32(trunk0(d).at + 0x28), b.size() - 0x44); },
         [&](const IzChunk& h, const Block&, D) {
             // The array is intact, so the count stays 2. The record has its leaf reference at
             // 0x44 and so needs at least 0x48 bytes; with 0x44 left it is refused as a whole.
             EXPECT_EQ(VkkGetBranchNum(trunkOf(h)), 2u);
             EXPECT_FALSE(branchOf(h));
             EXPECT_EQ(VkkGetLeafNum(branchOf(h)), 0u);
             EXPECT_FALSE(VkkGetLeafData(branchOf(h), 0));
         }},
        {"a branch record out of line",
         [&](Block& b, D d) { b.put32(b.get32(trunk0(d).at + 0x28), trunk0(d).branches[0].at + 1); },
         [&](const IzChunk& h, const Block&, D) { EXPECT_FALSE(branchOf(h)); }},
        {"a leaf-control reference past the end",
         [&](Block& b, D d) { b.put32(b.get32(trunk0(d).branches[0].at + 0x44), 0xFFFFFFFC); },
         [&](const IzChunk& h, const Block&, D) {
             // With 0xFFFFFFFC, adding a record's size wraps around in 32 bits, so a plain sum
             // would look small enough. The empty leaf then gives zero or an empty result at each
             // later call.
             EXPECT_FALSE(leafOf(h));
             EXPECT_EQ(VkkGetMomListNum(leafOf(h)), 0u);
             EXPECT_FALSE(VkkGetMomList(leafOf(h), -1));
             EXPECT_EQ(VkkGetResourceRefNum(leafOf(h), 1), 0u);
         }},
        {"an unreadable first module list leaves -1 without a list, but not other ids",
         [&](Block& b, D d) {
             const uint32_t lists = b.get32(trunk0(d).branches[0].leaves[0].at + 0xB8);
             b.put32(lists, b.size() - 4);
         },
         [&](const IzChunk& h, const Block&, D d) {
             // -1 means the first reference in the array and not the first readable list, so it
             // fails here. The search by id passes over the bad entry and still finds 9.
             EXPECT_FALSE(VkkGetMomList(leafOf(h), -1));
             EXPECT_FALSE(VkkGetMomList(leafOf(h), 5));
             EXPECT_EQ(VkkGetMomList(leafOf(h), 9).offset(), trunk0(d).branches[0].leaves[0].lists[1].at);
         }},
        {"a resource list longer than the block",
         [&](Block& b, D d) { b.put32(trunk0(d).branches[0].leaves[0].at + 0x84, 0x40000000); },
         [&](const IzChunk& h, const Block& b, D) {
             const VkkLeafData leaf = leafOf(h);
             const uint32_t n = VkkGetResourceRefNum(leaf, 1);
             // 0x40000000 references of 4 bytes come to 2^32, which is 0 in 32 bits; the expected
             // value comes from dividing the room left, where nothing can overflow.
             EXPECT_EQ(n, (b.size() - leaf->resources[0].refs) / 4);
             for (uint32_t i = 0; i < n; ++i) (void)VkkGetResourceRef(leaf, 1, i);
         }},
        {"a module record reference of 0",
         [&](Block& b, D d) { b.put32(b.get32(trunk0(d).branches[0].leaves[0].lists[0].at + 0x18), 0); },
         [&](const IzChunk& h, const Block&, D) {
             // A reference of 0 means no record. It keeps its place in the count, so the record
             // after it is still number 1.
             EXPECT_EQ(VkkGetMomNum(momsOf(h)), 2u);
             EXPECT_FALSE(VkkGetMomData(momsOf(h), 0));
             EXPECT_EQ(VkkGetMomData(momsOf(h), 1)->id, 101u);
             EXPECT_FALSE(VkkGetMomParam<Word>(VkkGetMomData(momsOf(h), 0)));
         }},
        {"a parameter block near the end fits a small record only",
         [&](Block& b, D d) { b.put32(trunk0(d).branches[0].leaves[0].lists[0].moms[0].at + 0x18, b.size() - 8); },
         [&](const IzChunk& h, const Block&, D) {
             // Eight bytes are left: too few for TestParam's 20 or Item's 12, enough for Word's 4.
             // The same reference is therefore good or bad depending on the type asked for.
             const VkkMomData mom = VkkGetMomData(momsOf(h), 0);
             EXPECT_FALSE(VkkGetMomParam<TestParam>(mom));
             EXPECT_FALSE(VkkGetMomParam<Item>(mom));
             EXPECT_TRUE(VkkGetMomParam<Word>(mom));
         }},
        {"a nested list whose entries point anywhere",
         [&](Block& b, D d) {
             const uint32_t p = trunk0(d).branches[0].leaves[0].lists[0].moms[0].param->at;
             b.put32(p + 8, 0x7FFFFFFF);
             const uint32_t entries = b.get32(p + 12);
             // An entry takes 8 bytes and 4 are left, so entry 0 fails below even when just a Word
             // is asked for.
             b.put32(entries, b.size() - 4);                   // an entry cut by the end
             // Entry 1 itself stays whole, and its second word now leads to 8 bytes of room. An
             // Item does not fit there, a Word does.
             b.put32(b.get32(entries + 4) + 4, b.size() - 8);  // an item cut by the end
         },
         [&](const IzChunk& h, const Block& b, D) {
             const IzRecord<TestParam> p = VkkGetMomParam<TestParam>(VkkGetMomData(momsOf(h), 0));
             ASSERT_TRUE(p);
             EXPECT_EQ(VkkGetListNum(p, p->count, p->entries), (b.size() - p->entries) / 4);
             EXPECT_FALSE(VkkGetListItem<Word>(p, p->count, p->entries, 0));
             EXPECT_FALSE(VkkGetListItem<Item>(p, p->count, p->entries, 1));
             EXPECT_TRUE(VkkGetListItem<Word>(p, p->count, p->entries, 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        effectbuilder::Data d = richData();
        Block block = effectbuilder::build(d);
        // The solve comes before the damage on purpose: some of these changes would fail it, and
        // the accessors have to hold on their own afterwards.
        const IzChunk header = VkkSolveChunkVKDA(block.chunk());
        ASSERT_TRUE(header);
        c.apply(block, d);
        c.check(header, block, d);
    }

    // An empty record leads nowhere.
    EXPECT_EQ(VkkGetBranchNum(VkkTrunkData()), 0u);
    EXPECT_FALSE(VkkGetBranchData(VkkTrunkData(), 0));
    EXPECT_EQ(VkkGetMomNum(VkkMomListData()), 0u);
    EXPECT_FALSE(VkkGetMomList(VkkLeafData(), -1));
    EXPECT_FALSE(VkkGetMomParam<Word>(VkkMomData()));
}

TEST(EffectRecords, ReferencesAreCheckedAtTheSolve) {
    // A listed reference that holds an offset past the block fails the
    // solve; one within it, even near the end, is left to the records.
    effectbuilder::Data d = richData();
    Block block = effectbuilder::build(d);
    // The trunk's word at 0x28 holds the offset of its branch array, so get32 of it gives the
    // place of the first branch reference.
    const uint32_t branches = d.trunks[0]->at + 0x28;
    block.put32(block.get32(branches), block.size() + 4);
    testsupport::StdoutCapture capture;
    EXPECT_FALSE(VkkSolveChunkVKDA(block.chunk()));
    // An offset equal to the size still passes the solve, while size + 4 does not. The failed
    // attempt left the flag clear, so this second one runs the full check again.
    block.put32(block.get32(branches), block.size());
    EXPECT_TRUE(VkkSolveChunkVKDA(block.chunk()));
    // Two solves and one message: the text belongs to the first, and the second was quiet.
    EXPECT_EQ(capture.stop(), "[Vkk][Err]VKDA entry or field lies outside the chunk.\n");
    // The solve let this reference through, but no branch record fits at the very end, so the
    // lookup refuses it.
    EXPECT_FALSE(VkkGetBranchData(VkkGetTrunkData(block.chunk(), 0), 0));
}

}  // namespace
