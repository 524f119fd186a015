// Builds effect data (VKDA) and effect resource (VKRS) blocks for tests and
// fuzz seeds from a description, with every reference registered through the
// library's own code-table writer (IzChunkAddress) and the "POF0" block
// after the records.
//
//     effectbuilder::Data d;
//     auto& branch = d.trunks.emplace_back().emplace().branches.emplace_back();
//     branch.leaves.emplace_back().lists.emplace_back().moms.emplace_back().param =
//         effectbuilder::Param().u32(7).f32(0.5f);
//     effectbuilder::Block block = effectbuilder::build(d);
//     IzChunk solved = VkkSolveChunkVKDA(block.chunk());
//
// Each record of the description is the library's record struct; the builder
// fills its counts and references and leaves every other field as given.
// After build, every description node's `at` holds its record's offset, so a
// test can force any field of the block (a count, an offset, a flag) with
// Block::put32. Built blocks are 4-aligned and a multiple of 4 bytes long.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "effect/core/iz_chunk.h"
#include "effect/core/vkd_records.h"

namespace effectbuilder {

using Bytes = std::vector<uint8_t>;

// A raw parameter block (or an item of a list inside one): its bytes, and
// the references inside them, each to blocks of the same kind.
struct Param {
    struct Link {
        uint32_t at = 0;     // offset inside bytes
        bool list = false;   // a u32 count at `at` and a ref array at at + 4; else one ref at `at`
        std::vector<Param> items;
        uint32_t entryWord = 0;  // first word of every list entry (not read)
        bool direct = false;     // the array refers to the items, without entries
    };
    Bytes bytes;
    std::vector<Link> links;
    uint32_t at = 0;

    Param& u32(uint32_t v);
    Param& s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Param& f32(float v);
    // Appends a count and an array reference: a list of these items.
    Param& list(std::vector<Param> items);
    // The same with the array referring to the items themselves.
    Param& directList(std::vector<Param> items);
    // Appends one reference to item.
    Param& ref(Param item);
};

struct Mom {
    _vkdMomParam record{0, 0, 0, 0.0f, -1.0f, 0, 0};
    std::optional<Param> param;
    uint32_t at = 0;
};

struct MomList {
    _vkdMomList record{};
    std::vector<Mom> moms;
    uint32_t at = 0;
};

struct Leaf {
    _vkdLeafControl record{};
    // Resource lists 1 to 4: the slot index of each reference.
    std::vector<int32_t> resources[_vkdLeafControl::kResourceLists];
    std::vector<MomList> lists;
    uint32_t at = 0;
};

struct Branch {
    _vkdBranch record{};
    std::vector<_vkdChain> chains;
    std::vector<Leaf> leaves;
    uint32_t at = 0;
};

struct Trunk {
    _vkdTrunk record{};
    std::vector<_vkdMessage> messages;
    std::vector<Branch> branches;
    uint32_t param = 0;     // the entry's second word
    uint32_t blockGap = 0;  // words between the trunk block and its record
    uint32_t blockAt = 0;   // the trunk block; `at` is the record
    uint32_t at = 0;
};

template <class H>
H header(const char* magic) {
    H h{};
    std::memcpy(h.magic, magic, 4);
    h.version = kVkkDataVersion;
    return h;
}

struct Data {
    _vkdHeader header = effectbuilder::header<_vkdHeader>("VKDA");
    // An empty trunk leaves its entry's reference 0.
    std::vector<std::optional<Trunk>> trunks;
    // The code table to write instead of the writer's.
    std::optional<Bytes> table;
};

struct Resource {
    // An empty chunk leaves the entry's reference 0.
    std::optional<Bytes> chunk;
    int32_t virtualId = -1;
    uint32_t at = 0;
};

struct Resources {
    _vkrHeader header = effectbuilder::header<_vkrHeader>("VKRS");
    std::vector<Resource> entries;
    std::optional<Bytes> table;
};

class Block {
public:
    uint32_t size() const { return size_; }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words_.data()); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
    IzChunk chunk() { return IzChunk(data(), size_); }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(data()), size_); }

    uint32_t get32(uint32_t at) const;
    void put32(uint32_t at, uint32_t v);
    void putF32(uint32_t at, float v);
    void put16(uint32_t at, uint16_t v);
    void putBytes(uint32_t at, const void* p, uint32_t n);

    // Where the "POF0" block and its code table lie.
    uint32_t pof0 = 0;
    uint32_t table = 0;
    // Offsets of the reference fields registered with the writer, ascending.
    std::vector<uint32_t> fields;

private:
    friend class Writer;
    friend Block fromBytes(const void* p, size_t n);
    std::vector<uint32_t> words_;
    uint32_t size_ = 0;
};

Block build(Data& data);
Block build(Resources& resources);

// A block of exactly these bytes, in 4-aligned storage.
Block fromBytes(const void* p, size_t n);

// An effect of one leaf on one branch, alive until its trunk ends at frame
// end: it starts, runs and ends.
Block endingEffect(float end);
// Resources of no texture and no model.
Block noResources();

}  // namespace effectbuilder
