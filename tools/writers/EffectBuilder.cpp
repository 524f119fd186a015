/*
 * Flattens a description of an effect or its resources into one block whose references are offsets
 * from its start. The header and entry table come first; the walk then appends each record
 * followed by its children, and patches the parent's count and reference once the children's
 * offsets are known. Reference fields are collected on the way, and the finishing step makes the
 * code table from them, so it has to run last. The walk also stores offsets in the description, so
 * build needs it non-const.
 */
#include "tools/writers/EffectBuilder.h"

#include <algorithm>
#include <cstdlib>

#include "effect/core/iz_chunk_adr.h"
#include "effect/runtime/vkk_leaf.h"

namespace effectbuilder {

Param& Param::u32(uint32_t v) {
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

Param& Param::f32(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return u32(w);
}

Param& Param::list(std::vector<Param> items) {
    // The offset is taken before the two zero words go in, because those words are the count and
    // array reference that Writer::param fills later. After u32(7).f32(0.5f) the count lies at 8
    // and the reference at 12.
    const auto at = static_cast<uint32_t>(bytes.size());
    u32(0).u32(0);
    links.push_back({at, true, std::move(items), 0});
    return *this;
}

Param& Param::directList(std::vector<Param> items) {
    list(std::move(items));
    // list has just pushed its link, so the last one is the one to mark.
    links.back().direct = true;
    return *this;
}

Param& Param::ref(Param item) {
    const auto at = static_cast<uint32_t>(bytes.size());
    u32(0);
    std::vector<Param> items;
    items.push_back(std::move(item));
    links.push_back({at, false, std::move(items), 0});
    return *this;
}

uint32_t Block::get32(uint32_t at) const {
    // The 64-bit sum keeps an offset near the 32-bit limit from wrapping round and passing. In a
    // 16-byte block the last readable offset is 12.
    if (at + 4ull > size_) std::abort();
    uint32_t v;
    std::memcpy(&v, data() + at, 4);
    return v;
}

void Block::put32(uint32_t at, uint32_t v) { putBytes(at, &v, 4); }

void Block::putF32(uint32_t at, float v) { putBytes(at, &v, 4); }

void Block::put16(uint32_t at, uint16_t v) { putBytes(at, &v, 2); }

void Block::putBytes(uint32_t at, const void* p, uint32_t n) {
    // The other put methods go through here, so a write past the end aborts and does not grow the
    // block.
    if (at + uint64_t(n) > size_) std::abort();
    std::memcpy(data() + at, p, n);
}

// Lays records out one after another, parents before their children, and
// remembers every reference field for the code table.
class Writer {
public:
    uint32_t reserve(size_t n) {
        const auto at = static_cast<uint32_t>(out_.size());
        // Sizes round up to 4, so 5 bytes take 8 and the next offset stays aligned. New bytes are
        // zero, which is what unfilled fields rely on. The resize may move the storage, so records
        // are addressed by offset and not by pointer.
        out_.resize(at + ((n + 3) & ~size_t(3)));
        return at;
    }
    void put32(uint32_t at, uint32_t v) { std::memcpy(out_.data() + at, &v, 4); }
    void ref(uint32_t field, uint32_t target) {
        put32(field, target);
        // Fields with a null target are registered too; finish leaves those out of the block's
        // fields.
        refs_.push_back(field);
    }
    template <class R>
    uint32_t record(const R& r) {
        const uint32_t at = reserve(R::kSize);
        std::memcpy(out_.data() + at, &r, R::kSize);
        return at;
    }
    // A reference array over targets; 0 when there are none.
    uint32_t array(const std::vector<uint32_t>& targets) {
        if (targets.empty()) return 0;
        const uint32_t at = reserve(4 * targets.size());
        for (size_t i = 0; i < targets.size(); ++i) ref(at + 4 * static_cast<uint32_t>(i), targets[i]);
        return at;
    }
    // count at countField and the array of targets at arrayField.
    void counted(uint32_t countField, uint32_t arrayField, const std::vector<uint32_t>& targets) {
        put32(countField, static_cast<uint32_t>(targets.size()));
        ref(arrayField, array(targets));
    }
    // The same over items, each written by write (which gives its offset).
    template <class Items, class Write>
    void counted(uint32_t countField, uint32_t arrayField, Items& items, Write write) {
        // Each item is written with everything below it before the next one, so the items need not
        // be adjacent. The array of their offsets follows them all.
        std::vector<uint32_t> targets;
        for (auto& item : items) targets.push_back(write(item));
        counted(countField, arrayField, targets);
    }
    uint32_t bytes(const Bytes& b) {
        const uint32_t at = reserve(b.size());
        if (!b.empty()) std::memcpy(out_.data() + at, b.data(), b.size());
        return at;
    }

    uint32_t param(Param& p) {
        // A copy is padded, so the description's bytes stay as given. It grows until every link
        // fits: a list at 8 needs 16 bytes, a single reference there 12.
        Bytes own = p.bytes;
        for (const auto& l : p.links)
            if (own.size() < l.at + (l.list ? 8u : 4u)) own.resize(l.at + (l.list ? 8u : 4u));
        // Without this word an empty block would share its offset with the next record.
        if (own.empty()) own.resize(4);
        p.at = bytes(own);
        for (auto& l : p.links) {
            if (!l.list) {
                // A single-reference link writes only its first item, or 0 when it has none.
                ref(p.at + l.at, l.items.empty() ? 0 : param(l.items[0]));
                continue;
            }
            counted(p.at + l.at, p.at + l.at + 4, l.items, [&](Param& item) {
                const uint32_t target = param(item);
                if (l.direct) return target;
                // In an ordinary list the array points to a two-word entry, whose second word
                // points to the item.
                const uint32_t entry = reserve(_vkdListEntry::kSize);
                put32(entry, l.entryWord);
                ref(entry + 4, target);
                return entry;
            });
        }
        return p.at;
    }

    uint32_t mom(Mom& m) {
        // The record is copied as given first; the calls after it then overwrite its references,
        // and in the other node types its counts too.
        m.at = record(m.record);
        ref(m.at + offsetof(_vkdMomParam, param), m.param ? param(*m.param) : 0);
        return m.at;
    }

    uint32_t momList(MomList& l) {
        l.at = record(l.record);
        counted(l.at + offsetof(_vkdMomList, momNum), l.at + offsetof(_vkdMomList, moms), l.moms,
                [&](Mom& m) { return mom(m); });
        return l.at;
    }

    uint32_t leaf(Leaf& f) {
        f.at = record(f.record);
        for (int i = 0; i < _vkdLeafControl::kResourceLists; ++i) {
            // The lists are 8-byte pairs of count and reference side by side, so i = 2 starts 16
            // bytes into resources.
            const uint32_t list = f.at + offsetof(_vkdLeafControl, resources) + 8 * i;
            counted(list, list + 4, f.resources[i], [&](int32_t index) { return record(_vkdResourceRef{index}); });
        }
        counted(f.at + offsetof(_vkdLeafControl, momListNum), f.at + offsetof(_vkdLeafControl, momLists), f.lists,
                [&](MomList& l) { return momList(l); });
        return f.at;
    }

    uint32_t branch(Branch& b) {
        b.at = record(b.record);
        counted(b.at + offsetof(_vkdBranch, chainNum), b.at + offsetof(_vkdBranch, chains), b.chains,
                [&](const _vkdChain& c) { return record(c); });
        counted(b.at + offsetof(_vkdBranch, leafNum), b.at + offsetof(_vkdBranch, leaves), b.leaves,
                [&](Leaf& f) { return leaf(f); });
        return b.at;
    }

    uint32_t trunk(Trunk& t) {
        // The last field is the distance from this block to the trunk record. With a blockGap of 2
        // it is kSize + 8, and the reserve below makes the matching gap.
        t.blockAt = record(_vkdTrunkBlock{0, 0, _vkdTrunkBlock::kSize + 4 * t.blockGap});
        reserve(4 * size_t(t.blockGap));
        t.at = record(t.record);
        counted(t.at + offsetof(_vkdTrunk, messageNum), t.at + offsetof(_vkdTrunk, messages), t.messages,
                [&](const _vkdMessage& m) { return record(m); });
        counted(t.at + offsetof(_vkdTrunk, branchNum), t.at + offsetof(_vkdTrunk, branches), t.branches,
                [&](Branch& b) { return branch(b); });
        // The entry refers to the trunk block, so that offset is returned, not the record's.
        return t.blockAt;
    }

    // The code table, the "POF0" block before it, and the block itself.
    Block finish(uint32_t pofField, const std::optional<Bytes>& forcedTable) {
        Bytes table;
        if (forcedTable) {
            table = *forcedTable;
        } else {
            // The address writer is given a pointer into out_, so it must be finished before the
            // table is appended, which may move those bytes.
            IzChunkAddress writer(IzChunk(out_.data(), static_cast<uint32_t>(out_.size())));
            for (uint32_t field : refs_)
                if (writer.AttachOffsetAddressEx(field) == 0) std::abort();
            table.resize(writer.GetSize());
            if (writer.Out(table.data()) == 0) table = {4, 0, 0, 0};
        }
        Block block;
        for (uint32_t field : refs_) {
            uint32_t v;
            std::memcpy(&v, out_.data() + field, 4);
            if (v != 0) block.fields.push_back(field);
        }
        // A parent's reference is registered after those inside its children, so the fields are
        // not yet in offset order.
        std::sort(block.fields.begin(), block.fields.end());
        block.pof0 = record(_vkdPOF0{{'P', 'O', 'F', '0'}, static_cast<uint32_t>(table.size()), _vkdPOF0::kSize});
        block.table = bytes(table);
        // Set with put32 and not ref, so this header field is in neither the code table nor
        // fields.
        put32(pofField, block.pof0);
        block.size_ = static_cast<uint32_t>(out_.size());
        // The division is exact because reserve rounds every piece to 4 bytes.
        block.words_.resize(out_.size() / 4);
        std::memcpy(block.words_.data(), out_.data(), out_.size());
        return block;
    }

private:
    Bytes out_;
    std::vector<uint32_t> refs_;
};

namespace {

// A header, its entry table (each entry: a reference, then a word, filled by
// put(entry offset, index)) and the code table after the records.
template <class H, class E, class Put>
Block entries(const H& header, size_t n, const std::optional<Bytes>& table, Put put) {
    Writer w;
    w.record(header);
    w.put32(offsetof(H, count), static_cast<uint32_t>(n));
    // The whole table is reserved before put runs, which keeps the entries contiguous and places
    // their records after it.
    const uint32_t first = w.reserve(E::kSize * n);
    for (size_t i = 0; i < n; ++i) put(w, first + E::kSize * static_cast<uint32_t>(i), i);
    return w.finish(offsetof(H, pof0), table);
}

}  // namespace

Block build(Data& data) {
    return entries<_vkdHeader, _vkdTrunkEntry>(data.header, data.trunks.size(), data.table,
                                               [&](Writer& w, uint32_t entry, size_t i) {
                                                   auto& t = data.trunks[i];
                                                   // Both words of the entry stay 0, and its reference
                                                   // is not registered.
                                                   if (!t) return;
                                                   w.put32(entry + 4, t->param);
                                                   w.ref(entry, w.trunk(*t));
                                               });
}

Block build(Resources& resources) {
    return entries<_vkrHeader, _vkrResourceEntry>(resources.header, resources.entries.size(), resources.table,
                                                  [&](Writer& w, uint32_t entry, size_t i) {
                                                      auto& r = resources.entries[i];
                                                      w.put32(entry + 4, static_cast<uint32_t>(r.virtualId));
                                                      // A missing chunk gives 0, but unlike a missing
                                                      // trunk its reference field is still registered.
                                                      r.at = r.chunk ? w.bytes(*r.chunk) : 0;
                                                      w.ref(entry, r.at);
                                                  });
}

Block fromBytes(const void* p, size_t n) {
    Block block;
    block.size_ = static_cast<uint32_t>(n);
    // Five bytes take two words, while size() stays 5. The POF0 offset, table offset and fields
    // keep their empty defaults, since nothing is parsed.
    block.words_.resize((n + 3) / 4);
    if (n != 0) std::memcpy(block.words_.data(), p, n);
    return block;
}

Block endingEffect(float end) {
    Data data;
    // These references point into vectors inside data, so they hold only while nothing more is
    // appended to the same vector.
    Trunk& trunk = data.trunks.emplace_back().emplace();
    trunk.record.end = end;
    Branch& branch = trunk.branches.emplace_back();
    branch.record.flags = 0x1 | 0x20;
    branch.record.end = -1.0f;
    Leaf& leaf = branch.leaves.emplace_back();
    leaf.record.flags = 0x1;
    leaf.record.objectType = _vkkLeaf::kOBJECT_MOTION;
    leaf.record.lifeMin = leaf.record.lifeMax = leaf.record.duration = -1.0f;
    leaf.record.probability = 100.0f;
    leaf.record.countMin = 1.0f;
    leaf.record.countMax = -1.0f;
    leaf.record.nearSq = leaf.record.farSq = -1.0f;
    return build(data);
}

Block noResources() {
    // Even with no entries the result has a header with count 0, a POF0 block and a code table.
    Resources none;
    return build(none);
}

}  // namespace effectbuilder
