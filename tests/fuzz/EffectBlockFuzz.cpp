// Fuzz target: effect blocks from any bytes, as data (VKDA) and as resources
// (VKRS). A solve either fails and leaves the bytes as they were, or marks
// the block and changes nothing else; the accessors and the whole record
// walk (trunks, branches, chains, leaf controls, resource lists, module
// lists, module records, parameter blocks and the lists nested in them)
// stay inside the block, on solved and unsolved bytes alike. The block is
// copied to exactly its size, so any read past it is caught.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/core/iz_chunk_adr.h"
#include "effect/core/vkk_chunk.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/EffectTree.h"

namespace {

using fuzz::require;

// How many records one input may visit: counts may claim the whole block at
// every level.
constexpr int kBudget = 4000;

// A parameter block read as a nested list head: count, then entries.
struct ListHead {
    static constexpr uint32_t kSize = 0x08;
    uint32_t count;
    uint32_t entries;
};

template <class R>
bool inside(const IzRecord<R>& r, const IzChunk& c) {
    if (!r) return false;
    require(r.offset() % 4 == 0 && uint64_t(r.offset()) + R::kSize <= c.size);
    require(reinterpret_cast<const uint8_t*>(r.get()) == c.bytes + r.offset());
    return true;
}

void walkList(const IzRecord<ListHead>& p, const IzChunk& c, int depth, int& budget) {
    if (!inside(p, c) || depth > 3) return;
    const uint32_t n = VkkGetListNum(p, p->count, p->entries);
    require(n <= p->count);
    for (uint32_t i = 0; i < n && --budget > 0; ++i)
        walkList(VkkGetListItem<ListHead>(p, p->count, p->entries, i), c, depth + 1, budget);
}

void walkLeaf(const VkkLeafData& leaf, const IzChunk& c, int& budget) {
    if (!inside(leaf, c)) return;
    for (int list = 0; list <= 5; ++list)
        for (uint32_t i = 0; i < VkkGetResourceRefNum(leaf, list) && --budget > 0; ++i)
            inside(VkkGetResourceRef(leaf, list, i), c);
    (void)inside(VkkGetMomList(leaf, -1), c);
    for (uint32_t l = 0; l < VkkGetMomListNum(leaf) && --budget > 0; ++l) {
        const VkkMomListData list = VkkGetMomListData(leaf, l);
        if (!inside(list, c)) continue;
        // A readable list is found by its id (-1 stands for the first list's).
        if (list->id != -1) require(static_cast<bool>(VkkGetMomList(leaf, list->id)));
        for (uint32_t m = 0; m < VkkGetMomNum(list) && --budget > 0; ++m) {
            const VkkMomData mom = VkkGetMomData(list, m);
            if (inside(mom, c)) walkList(VkkGetMomParam<ListHead>(mom), c, 0, budget);
        }
    }
}

void walkData(const IzChunk& c) {
    int budget = kBudget;
    const uint32_t trunks = VkkGetTrunkNum(c);
    for (uint32_t t = 0; t <= trunks && budget > 0; ++t) {
        (void)VkkGetTrunkParam(c, t);
        const VkkTrunkData trunk = VkkGetTrunkData(c, t);
        if (!inside(trunk, c)) continue;
        require(t < trunks);
        for (uint32_t i = 0; i < VkkGetMessageNum(trunk) && --budget > 0; ++i) inside(VkkGetMessageData(trunk, i), c);
        for (uint32_t b = 0; b < VkkGetBranchNum(trunk) && --budget > 0; ++b) {
            const VkkBranchData branch = VkkGetBranchData(trunk, b);
            if (!inside(branch, c)) continue;
            for (uint32_t i = 0; i < VkkGetChainNum(branch) && --budget > 0; ++i)
                inside(VkkGetChainData(branch, i), c);
            for (uint32_t l = 0; l < VkkGetLeafNum(branch) && --budget > 0; ++l)
                walkLeaf(VkkGetLeafData(branch, l), c, budget);
        }
    }
}

void walkResources(const IzChunk& c) {
    const uint32_t n = VkkGetResourceNum(c);
    for (uint32_t i = 0; i <= n && i < kBudget; ++i) {
        (void)VkkGetVirtualResourceId(c, i);
        const IzChunk r = VkkGetResourceData(c, i);
        if (!r) continue;
        require(i < n && r.bytes > c.bytes && r.bytes + r.size == c.bytes + c.size);
    }
}

void collect(uint32_t offset, void* user) { static_cast<std::vector<uint32_t>*>(user)->push_back(offset); }

void run(const uint8_t* data, size_t size, bool resources) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const IzChunk chunk(copy.get(), static_cast<uint32_t>(size));
    resources ? walkResources(chunk) : walkData(chunk);

    // The table as the solve will find it, read before the solve marks the
    // block: what it lists lies inside the block.
    const bool marked = size >= 0x10 && (copy[0x0D] & 1) != 0;
    const uint32_t pof = chunk.word(0x18);
    const IzChunk table = chunk.from(pof + chunk.word(pof + 8));
    std::vector<uint32_t> fields;
    const bool tableOk = IzPOF0_ManualControl(chunk, table, 1, collect, &fields) == 1;
    for (uint32_t f : fields) require(f % 4 == 0 && f + 4ull <= size && chunk.word(f) <= size);

    const IzChunk solved = resources ? VkkSolveChunkVKRS(chunk) : VkkSolveChunkVKDA(chunk);
    if (!solved) {
        require(size == 0 || std::memcmp(copy.get(), data, size) == 0);
        return;
    }
    require(solved.bytes == chunk.bytes && solved.size == chunk.size);
    require(marked || tableOk);
    // Only the flag word changed, and it carries the mark.
    require((copy[0x0D] & 1) != 0);
    require(std::memcmp(copy.get(), data, 0x0C) == 0 && std::memcmp(copy.get() + 0x0E, data + 0x0E, size - 0x0E) == 0);
    resources ? walkResources(solved) : walkData(solved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The solve's failure lines would flood the run.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size > (1u << 20)) return 0;
    run(data, size, false);
    run(data, size, true);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    using namespace effectbuilder;
    Data d;
    auto& trunk = d.trunks.emplace_back().emplace();
    trunk.messages = {{1.0f, 2, 3}};
    auto& branch = trunk.branches.emplace_back();
    branch.chains = {{1, 0, 0}};
    auto& leaf = branch.leaves.emplace_back();
    leaf.resources[0] = {0, -1};
    leaf.resources[3] = {1};
    auto& list = leaf.lists.emplace_back();
    list.record.id = 3;
    std::vector<Param> items;
    items.push_back(Param().u32(1).list({Param().u32(0).u32(0)}));
    list.moms.emplace_back().param = Param().list(std::move(items)).ref(Param().u32(9));
    list.moms.emplace_back();
    leaf.lists.emplace_back().record.id = -1;
    d.trunks.emplace_back();
    d.trunks.emplace_back().emplace().blockGap = 3;
    seeds->push_back(build(d).bytes());

    Resources r;
    r.entries.push_back({Bytes{'P', 'E', 'L', 'X', 0, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4}, 7});
    r.entries.push_back({std::nullopt, 8});
    r.entries.push_back({Bytes(24, 0x11), -1});
    seeds->push_back(build(r).bytes());

    // Hostile resources: sizes past the end of the block, by either kind of
    // chunk, and a count claiming more entries than the block holds.
    Resources hostile;
    hostile.entries.push_back({Bytes{'P', 'E', 'L', 'X', 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 1});
    hostile.entries.push_back({Bytes{'Q', 'Q', 'Q', 'Q', 0xFF, 0xFF, 0xFF, 0xFF}, -1});
    hostile.entries.push_back({Bytes(4, 0), 0x7FFFFFFF});
    Block claims = build(hostile);
    seeds->push_back(claims.bytes());
    claims.put32(0x14, 0x40000000u);
    seeds->push_back(claims.bytes());

    Data empty;
    seeds->push_back(build(empty).bytes());

    // A pair of the project's own tree (the maker logo: a panel and a text
    // box on its table), whole, cut short and with its counts claiming more
    // than the block holds.
    const effecttree::Effect* logo = effecttree::effect(14);
    if (logo == nullptr) return;
    const effecttree::Rows rows;
    for (Block block : {effecttree::data(*logo, rows), effecttree::resources(*logo, rows, 0x04112905)}) {
        seeds->push_back(block.bytes());
        seeds->push_back(block.bytes().substr(0, block.size() / 2));
        seeds->push_back(block.bytes().substr(0, block.pof0));
        block.put32(0x14, block.get32(0x14) ^ 0x00010000u);
        seeds->push_back(block.bytes());
    }
}
