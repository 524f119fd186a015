// Effect data and resource blocks: solving (flags, version lines, the "POF0"
// block and its code table, every offset checked against the block), the
// header entries, the code-table reader and writer, and the base tag.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "effect/core/iz_base.h"
#include "effect/core/iz_chunk_adr.h"
#include "effect/core/vkk_chunk.h"
#include "tests/support/Capture.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using effectbuilder::Block;
using effectbuilder::Bytes;

// A version word is printed as decimal: the last two digits are the release and the rest is padded
// to eight columns. The data case below stores 12345, so the third line reads "Ver     123 R45"
// with five spaces after "Ver".
const std::string kVersionVKDA =
    "[Vkk][Err]VKDA(Velkora Native Data) Version is incorrect.\n"
    "[Vkk][Err] -> Tavrosk : Ver20040831 R2.\n"
    "[Vkk][Err] -> VKDA    : Ver     123 R45.\n";
// The resource case stores 2004083101, which splits into 20040831 and 01 and so prints as
// "Ver20040831 R1", one release behind the expected R2.
const std::string kVersionVKRS =
    "[Vkk][Err]VKRS(Velkora Resource Data) Version is incorrect.\n"
    "[Vkk][Err] -> Tavrosk : Ver20040831 R2.\n"
    "[Vkk][Err] -> VKRS    : Ver20040831 R1.\n";
const std::string kNoPOF0 = "[Vkk][Err]Not found POF0.\n";
const std::string kBadTable = "[Vkk][Err]POF0 table is broken.\n";
// One message serves three faults: a count whose entries do not fit, a code that leads past the
// end, and a listed field that holds an offset past the end.
const std::string kOutsideVKDA = "[Vkk][Err]VKDA entry or field lies outside the chunk.\n";
const std::string kOutsideVKRS = "[Vkk][Err]VKRS entry or field lies outside the chunk.\n";

// One trunk, one branch with a chain, one leaf with a module: a handful of
// references.
effectbuilder::Data smallData() {
    effectbuilder::Data d;
    auto& branch = d.trunks.emplace_back().emplace().branches.emplace_back();
    // The chain and the module parameter make the builder emit references, so the code table holds
    // at least one field and fields[0] in the damage cases exists.
    branch.chains.push_back({1, 0, 0});
    branch.leaves.emplace_back().lists.emplace_back().moms.emplace_back().param = effectbuilder::Param().u32(7);
    return d;
}

effectbuilder::Resources smallResources() {
    effectbuilder::Resources r;
    r.entries.push_back({Bytes{'P', 'E', 'L', 'X', 0, 0, 0, 0, 0, 0, 0, 0}, 5});
    // An entry with an id but no bytes: its reference stays unset while the id 6 is still stored.
    r.entries.push_back({std::nullopt, 6});
    return r;
}

Block dataBlock() {
    // The description is a named variable because build() writes into it: it notes where each part
    // was placed, which other tests read back as `at` and `blockAt`.
    auto d = smallData();
    return effectbuilder::build(d);
}

Block resourceBlock() {
    auto r = smallResources();
    return effectbuilder::build(r);
}

// Reads the 16-bit flag word at 0x0C by memcpy, so no pointer cast on the byte buffer is needed.
uint16_t flagsOf(const Block& b) {
    uint16_t f;
    std::memcpy(&f, b.data() + 0x0C, 2);
    return f;
}

struct Solved {
    bool ok;
    std::string output;
};

// Runs one solve function with standard output captured. Success means that the same pointer and
// size come back and are not empty; the last condition keeps a null chunk from counting as solved,
// since null in and null out would compare equal. A result that is neither the input nor empty
// fails the expectation.
Solved solve(IzChunk (*fn)(const IzChunk&), IzChunk chunk) {
    testsupport::StdoutCapture capture;
    const IzChunk out = fn(chunk);
    const bool ok = out.bytes == chunk.bytes && out.size == chunk.size && out;
    EXPECT_TRUE(ok || !out) << "a failed solve hands back an empty chunk";
    return {ok, capture.stop()};
}

struct SolveCase {
    // One row of the solve table: `damage` edits a fresh block and `output` is the exact text
    // expected. An empty output also means that success is expected, and `flags` is compared on
    // success alone.
    const char* name;
    bool resources;
    std::function<void(Block&)> damage;
    std::string output;     // empty: the block solves
    uint16_t flags = 0x100;  // the flag word after a solve
};

TEST(EffectChunk, SolveEdgeCases) {
    // The closure keeps the bare pointer, which is fine for the string literals passed here since
    // they live for the whole program; a temporary string would not do.
    const auto magic = [](const char* m) { return [m](Block& b) { b.putBytes(0, m, 4); }; };
    const auto word = [](uint32_t at, uint32_t v) { return [at, v](Block& b) { b.put32(at, v); }; };
    // Several numbers are picked to wrap in 32 bits. A count of 0x20000000 times 8 bytes an entry
    // gives 0, and a table offset of 0xFFFFFFFC lands 4 bytes before the "POF0" block, so a check
    // done on the wrapped result would accept both. The flag rows start from 0x8023, which lacks
    // bit 0x100: data ends as 0x0100, resources as 0x8123.
    const std::vector<SolveCase> cases = {
        {"clean data block", false, [](Block&) {}, ""},
        {"clean resource block", true, [](Block&) {}, ""},
        {"a set flag is trusted, version and all", false,
         [](Block& b) {
             // Bit 0x100 marks a block as already solved. With it set, the wrong version and the
             // far "POF0" offset written below go unnoticed, and the solve succeeds without a
             // message.
             b.put16(0x0C, 0x0100);
             b.put32(0x10, 1);
             b.put32(0x18, 0xFFFFFFF0);
         },
         "", 0x0100},
        {"data flags become exactly 0x100", false, [](Block& b) { b.put16(0x0C, 0x8023); }, "", 0x0100},
        {"resource flags keep their bits", true, [](Block& b) { b.put16(0x0C, 0x8023); }, "", 0x8123},
        {"wrong data magic", false, magic("VKDB"), "[Vkk][Err]VKDA is wrong.\n"},
        {"data magic on a resource block", true, magic("VKDA"), "[Vkk][Err]VKRS is wrong.\n"},
        {"data version", false, word(0x10, 12345), kVersionVKDA},
        {"resource version", true, word(0x10, 2004083101), kVersionVKRS},
        {"POF0 magic", false, [](Block& b) { b.putBytes(b.pof0, "POF1", 4); }, kNoPOF0},
        {"POF0 magic of a resource block", true, [](Block& b) { b.putBytes(b.pof0, "FOP0", 4); }, kNoPOF0},
        {"POF0 offset past the end", false, [](Block& b) { b.put32(0x18, b.size()); }, kNoPOF0},
        {"POF0 offset out of line", false, [](Block& b) { b.put32(0x18, b.pof0 + 2); }, kNoPOF0},
        {"POF0 block cut by the end", false, [](Block& b) { b.put32(0x18, b.size() - 8); }, kNoPOF0},
        {"table offset past the end", false, [](Block& b) { b.put32(b.pof0 + 8, b.size() - b.pof0 + 4); }, kBadTable},
        {"table offset wraps around", false, [](Block& b) { b.put32(b.pof0 + 8, 0xFFFFFFFC); }, kBadTable},
        {"table length past the end", false, [](Block& b) { b.put32(b.table, b.size() - b.table + 4); }, kBadTable},
        {"table length below its own word", false, [](Block& b) { b.put32(b.table, 3); }, kBadTable},
        {"code cut off by the length", false,
         [](Block& b) {
             // The field it would lead to is a fine one.
             b.put32(b.table, 5);
             // The length 5 covers its own four bytes and one code byte. 0x80 opens a two-byte
             // code, so its second byte falls outside the table. Read in full, 0x8001 would mean
             // one word on, offset 4, which lies inside the block; the cut is therefore the one
             // thing that can fail here.
             b.putBytes(b.table + 4, "\x80\x01\x00\x00", 4);
         },
         kBadTable},
        {"code leads past the end", false, [](Block& b) { b.put32(b.table + 4, 0xFFFFFFFF); }, kOutsideVKDA},
        {"listed field holds an offset past the end", false,
         [](Block& b) { b.put32(b.fields[0], b.size() + 4); }, kOutsideVKDA},
        {"entries past the end", false, word(0x14, 0x20000000), kOutsideVKDA},
        {"resource entries past the end", true, word(0x14, 1000), kOutsideVKRS},
        {"length word 4 checks nothing", false, [](Block& b) { b.put32(b.table, 4); }, ""},
        {"first code byte 0 ends the table", false, [](Block& b) { b.putBytes(b.table + 4, "\0", 1); }, ""},
        {"code byte with top bits 00 ends the table", false,
         [](Block& b) { b.putBytes(b.table + 4, "\x3F", 1); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own block, so neither the damage nor a flag word set by an earlier
        // solve carries over.
        Block block = c.resources ? resourceBlock() : dataBlock();
        c.damage(block);
        // Taken after the damage and before the solve, so the later comparison shows what the
        // solve itself changed.
        const std::string before = block.bytes();
        auto fn = c.resources ? VkkSolveChunkVKRS : VkkSolveChunkVKDA;
        const Solved s = solve(fn, block.chunk());
        EXPECT_EQ(s.output, c.output);
        EXPECT_EQ(s.ok, c.output.empty());
        if (s.ok) {
            EXPECT_EQ(flagsOf(block), c.flags);
            // Nothing but the flag word changes.
            std::string after = block.bytes();
            // The two flag bytes are put back to their old values first, so that the comparison
            // covers the rest of the block.
            after.replace(0x0C, 2, before, 0x0C, 2);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(block.bytes(), before) << "a failed solve leaves the block as it was";
        }
    }
}

TEST(EffectChunk, NullShortAndRepeatedFailures) {
    EXPECT_EQ(solve(VkkSolveChunkVKDA, IzChunk()).output, "[Vkk][Err]VKDA chunk is NULL.\n");
    EXPECT_EQ(solve(VkkSolveChunkVKRS, IzChunk()).output, "[Vkk][Err]VKRS chunk is NULL.\n");

    // A block too short for the header words up to the "POF0" offset is no
    // such block; one that holds them is judged by its version, then by its
    // entries, which need the whole header.
    Block block = dataBlock();
    // 0x18 bytes end just before the "POF0" offset, the word at 0x18. The magic is intact, yet the
    // block is reported as wrong.
    EXPECT_EQ(solve(VkkSolveChunkVKDA, IzChunk(block.data(), 0x18)).output, "[Vkk][Err]VKDA is wrong.\n");
    Block res = resourceBlock();
    EXPECT_EQ(solve(VkkSolveChunkVKRS, IzChunk(res.data(), 0x18)).output, "[Vkk][Err]VKRS is wrong.\n");
    {
        Block shortBlock = dataBlock();
        shortBlock.put32(0x14, 0);  // no entries
        // Offset 0 lies inside the shortened block, but the bytes there are the block's own
        // "VKDA", so the search for "POF0" fails on the magic.
        shortBlock.put32(0x18, 0);  // the "POF0" block at the start: wrong magic
        EXPECT_EQ(solve(VkkSolveChunkVKDA, IzChunk(shortBlock.data(), 0x1C)).output, kNoPOF0);
        EXPECT_EQ(VkkVersionCheckVKDA(IzChunk(shortBlock.data(), 0x1C)), 1);
        // The "POF0" offset is still unusable at this point, and yet the version text alone is
        // expected: the version is judged first and ends the solve.
        shortBlock.put32(0x10, 12345);
        EXPECT_EQ(solve(VkkSolveChunkVKDA, IzChunk(shortBlock.data(), 0x1C)).output, kVersionVKDA);
        EXPECT_EQ(VkkVersionCheckVKDA(IzChunk(shortBlock.data(), 0x1C)), 0);
        EXPECT_EQ(VkkGetTrunkNum(IzChunk(shortBlock.data(), 0x1C)), 0u);
    }
    // Nor is one that does not start on a word.
    std::vector<uint32_t> shifted(block.size() / 4 + 1);
    // The vector supplies word-aligned memory, so two bytes further on is certain to be off a
    // word. Its one extra word leaves room for the shift.
    auto* odd = reinterpret_cast<uint8_t*>(shifted.data()) + 2;
    std::memcpy(odd, block.data(), block.size());
    EXPECT_EQ(solve(VkkSolveChunkVKDA, IzChunk(odd, block.size())).output, "[Vkk][Err]VKDA is wrong.\n");

    // A second attempt on an old block reports it again; a solved one is
    // then quiet.
    block.put32(0x10, 12345);
    // The chunk is a view of the block's memory, so the version put right further down is seen
    // through this same chunk.
    const IzChunk chunk = block.chunk();
    testsupport::StdoutCapture capture;
    EXPECT_FALSE(VkkSolveChunkVKDA(chunk));
    EXPECT_FALSE(VkkSolveChunkVKDA(chunk));
    // Both attempts print the full text, so a failure leaves no mark behind that would silence the
    // next one. The capture ends here, before solve() opens captures of its own.
    EXPECT_EQ(capture.stop(), kVersionVKDA + kVersionVKDA);
    block.put32(0x10, kVkkDataVersion);
    const Solved first = solve(VkkSolveChunkVKDA, chunk);
    // The first solve has set bit 0x100, so this one takes the early way out.
    const Solved again = solve(VkkSolveChunkVKDA, chunk);
    EXPECT_TRUE(first.ok && again.ok);
    EXPECT_EQ(first.output + again.output, "");
}

TEST(EffectChunk, VersionChecksAreQuiet) {
    Block data = dataBlock();
    Block res = resourceBlock();
    testsupport::StdoutCapture capture;
    EXPECT_EQ(VkkVersionCheckVKDA(data.chunk()), 1);
    EXPECT_EQ(VkkVersionCheckVKRS(res.chunk()), 1);
    EXPECT_EQ(VkkVersionCheckVKDA(IzChunk()), 0);
    // Each check also looks at the magic: a resource block with the right version number still
    // gives 0 when asked about as data.
    EXPECT_EQ(VkkVersionCheckVKDA(res.chunk()), 0);
    EXPECT_EQ(VkkVersionCheckVKRS(data.chunk()), 0);
    // One above and one below both fail, so the version must match exactly; a newer one is not
    // accepted either.
    data.put32(0x10, kVkkDataVersion + 1);
    res.put32(0x10, kVkkDataVersion - 1);
    EXPECT_EQ(VkkVersionCheckVKDA(data.chunk()), 0);
    EXPECT_EQ(VkkVersionCheckVKRS(res.chunk()), 0);
    EXPECT_EQ(capture.stop(), "");
}

TEST(EffectChunk, TrunkEntries) {
    effectbuilder::Data d;
    d.trunks.emplace_back().emplace().param = 11;
    d.trunks.emplace_back();  // no trunk at index 1
    auto& third = d.trunks.emplace_back().emplace();
    third.param = 33;
    // The gap counts words, so 5 puts 20 bytes between the 12-byte trunk block and its record.
    third.blockGap = 5;
    third.record.flags = 0x240;
    Block block = effectbuilder::build(d);
    // An entry is 8 bytes, block offset first and parameter second, so entry 1's parameter sits at
    // 0x20 + 8 + 4 = 0x2C. The lookup below still gives 0 rather than 22, because an entry without
    // a trunk yields no parameter.
    block.put32(0x20 + 8 * 1 + 4, 22);  // a parameter stored beside no trunk
    const IzChunk header = VkkSolveChunkVKDA(block.chunk());
    ASSERT_TRUE(header);

    EXPECT_EQ(VkkGetTrunkNum(header), 3u);
    EXPECT_EQ(VkkGetTrunkData(header, 0).offset(), d.trunks[0]->at);
    EXPECT_FALSE(VkkGetTrunkData(header, 1));
    // The record lies at the block's third word past the block: 12 + 20
    // bytes on here.
    EXPECT_EQ(block.get32(third.blockAt + 8), 0x0Cu + 20);
    const VkkTrunkData t = VkkGetTrunkData(header, 2);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.offset(), third.blockAt + 0x0C + 20);
    EXPECT_EQ(t->flags, 0x240u);
    EXPECT_FALSE(VkkGetTrunkData(header, 3));
    EXPECT_EQ(VkkGetTrunkParam(header, 0), 11u);
    EXPECT_EQ(VkkGetTrunkParam(header, 1), 0u);
    EXPECT_EQ(VkkGetTrunkParam(header, 2), 33u);
    EXPECT_EQ(VkkGetTrunkParam(header, 3), 0u);

    // The block offset is not listed, and is checked at every lookup.
    for (uint32_t bad : {block.size(), block.size() - t.offset() + third.blockAt, 0xFFFFFFF0u, 3u}) {
        // The word counts from the trunk block, not from the start of the data. 0xFFFFFFF0 would
        // wrap to 16 bytes before that block, and 3 is off a word; the other two reach past the
        // end. The solve has already run, so the lookup itself has to refuse them.
        block.put32(third.blockAt + 8, bad);
        EXPECT_FALSE(VkkGetTrunkData(header, 2)) << bad;
    }
    // Entry 2 now points 8 bytes before the end, while a trunk block takes 12: its third word, the
    // one that leads to the record, is cut off.
    block.put32(0x20 + 8 * 2, block.size() - 8);  // a trunk block cut by the end
    EXPECT_FALSE(VkkGetTrunkData(header, 2));

    // Null and foreign headers.
    EXPECT_EQ(VkkGetTrunkNum(IzChunk()), 0u);
    EXPECT_FALSE(VkkGetTrunkData(IzChunk(), 0));
    // The accessors test the magic at each call, so a header that was solved earlier yields
    // nothing once its first four bytes change.
    block.putBytes(0, "VKRS", 4);
    EXPECT_EQ(VkkGetTrunkNum(header), 0u);
    EXPECT_FALSE(VkkGetTrunkData(header, 0));
    EXPECT_EQ(VkkGetTrunkParam(header, 0), 0u);
}

TEST(EffectChunk, ResourceEntries) {
    auto r = smallResources();
    r.entries.push_back({Bytes(40, 0xAB), -7});
    Block block = effectbuilder::build(r);
    const IzChunk header = VkkSolveChunkVKRS(block.chunk());
    ASSERT_TRUE(header);

    EXPECT_EQ(VkkGetResourceNum(header), 3u);
    const IzChunk first = VkkGetResourceData(header, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.bytes, block.data() + r.entries[0].at);
    // The entry stores no length, so the chunk handed back runs from the resource to the end of
    // the block. Whoever reads it must find the true end from the content.
    EXPECT_EQ(first.size, block.size() - r.entries[0].at) << "the rest of the block";
    EXPECT_EQ(std::memcmp(first.bytes, "PELX", 4), 0);
    EXPECT_FALSE(VkkGetResourceData(header, 1));
    EXPECT_EQ(std::memcmp(VkkGetResourceData(header, 2).bytes, Bytes(40, 0xAB).data(), 40), 0);
    EXPECT_FALSE(VkkGetResourceData(header, 3));
    EXPECT_EQ(VkkGetVirtualResourceId(header, 0), 5);
    EXPECT_EQ(VkkGetVirtualResourceId(header, 1), 6);
    EXPECT_EQ(VkkGetVirtualResourceId(header, 2), -7);
    EXPECT_EQ(VkkGetVirtualResourceId(header, 3), 0);

    // The entries start at 0x1C: entry 1's id is the word at 0x28.
    EXPECT_EQ(block.get32(0x1C + 8 + 4), 6u);
    // A count beyond the block is believed only as far as its entries fit.
    block.put32(0x14, 0xFFFFFFFF);
    // The entries begin at 0x1C and take 8 bytes each, so the count is cut to the whole entries
    // that fit between there and the end.
    EXPECT_EQ(VkkGetResourceNum(header), (block.size() - 0x1C) / 8);
    // Overwrites entry 0's reference after the solve, so the refusal below comes from the lookup
    // and not from the solve's own check.
    block.put32(0x1C, block.size() + 8);
    EXPECT_FALSE(VkkGetResourceData(header, 0));
    EXPECT_EQ(VkkGetResourceNum(IzChunk()), 0u);
    EXPECT_EQ(VkkGetVirtualResourceId(IzChunk(), 0), 0);
    block.putBytes(0, "VKDA", 4);
    EXPECT_EQ(VkkGetResourceNum(header), 0u);
    EXPECT_FALSE(VkkGetResourceData(header, 0));
}

// ---- the code table ----

void collect(uint32_t offset, void* user) { static_cast<std::vector<uint32_t>*>(user)->push_back(offset); }

// Walks the table over `base` and returns the byte offsets in the order they are visited. `result`
// is optional and receives the walker's return value, which tells an empty table from a refused
// one.
std::vector<uint32_t> fieldsOf(const IzChunk& base, Bytes table, int* result = nullptr) {
    std::vector<uint32_t> fields;
    const int r = IzPOF0_ManualControl(base, IzChunk(table.data(), static_cast<uint32_t>(table.size())), 1,
                                       collect, &fields);
    if (result != nullptr) *result = r;
    return fields;
}

TEST(EffectCodeTable, HandWrittenCodes) {
    std::vector<uint32_t> words(300);
    const IzChunk base(words.data(), 1200);
    int result = 0;
    // 1, 2 and 4 byte codes: 1, 5 and 256 words on.
    const Bytes table{12, 0, 0, 0, 0x41, 0x80, 0x05, 0xC0, 0x00, 0x01, 0x00, 0x00};
    // The top two bits give the width and the rest the distance in words from the previous field.
    // 0x41 is 1 word, to 4; 0x80 0x05 is 5 words, 20 bytes on, to 24; 0xC0 0x00 0x01 0x00 is 256
    // words, 1024 bytes on, to 1048. The last zero byte ends the table.
    EXPECT_EQ(fieldsOf(base, table, &result), (std::vector<uint32_t>{4, 24, 1048}));
    EXPECT_EQ(result, 1);
    // A length of 4 covers the length word alone: no codes, and still a success.
    EXPECT_EQ(fieldsOf(base, {4, 0, 0, 0}, &result), std::vector<uint32_t>{});
    EXPECT_EQ(result, 1);
    // Only the top two bits end the table; the length does too.
    EXPECT_EQ(fieldsOf(base, {8, 0, 0, 0, 0x42, 0x3F, 0x41, 0x41}), std::vector<uint32_t>{8});
    // Length 6 leaves two code bytes, so the walk stops after 8 and 12 although two more valid
    // codes follow in memory.
    EXPECT_EQ(fieldsOf(base, {6, 0, 0, 0, 0x42, 0x41, 0x41, 0x41}), (std::vector<uint32_t>{8, 12}));

    Bytes ok = table;
    const IzChunk t(ok.data(), static_cast<uint32_t>(ok.size()));
    EXPECT_EQ(IzPOF0_ManualInitialize(base, t), 1);
    EXPECT_EQ(IzPOF0_ManualClrAdrInfo(base, t), 1);
    EXPECT_EQ(IzPOF0_ManualInitialize(IzChunk(), t), 0);
    EXPECT_EQ(IzPOF0_ManualClrAdrInfo(base, IzChunk()), 0);
    EXPECT_EQ(words, std::vector<uint32_t>(300)) << "neither direction rewrites the block";
    // The field at 1048 must lie whole in the block.
    EXPECT_EQ(IzPOF0_ManualInitialize(IzChunk(words.data(), 1050), t), 0);
    // 1048 plus the field's 4 bytes is 1052, the smallest block that passes; 1050 above cuts the
    // field in half.
    EXPECT_EQ(IzPOF0_ManualInitialize(IzChunk(words.data(), 1052), t), 1);
    // And hold an offset within it.
    words[1048 / 4] = 1053;
    // The field itself still fits; it is the 1053 stored in it, one more than the block's size,
    // that is refused.
    EXPECT_EQ(IzPOF0_ManualInitialize(IzChunk(words.data(), 1052), t), 0);
}

TEST(EffectCodeTable, WriterRefusals) {
    IzChunkAddress invalid{IzChunk()};
    uint32_t dummy = 1;
    // The initialiser sets the first byte to 0xEE and the rest to 0, which is why the untouched
    // check below looks at buffer[0].
    uint8_t buffer[16] = {0xEE};
    EXPECT_EQ(invalid.AttachOffsetAddress(&dummy), 0);
    EXPECT_EQ(invalid.AttachOffsetAddress(nullptr), 0);
    EXPECT_EQ(invalid.AttachOffsetAddressEx(0), 0);
    EXPECT_EQ(invalid.GetSize(), 0u);
    EXPECT_EQ(invalid.Out(buffer), 0);
    EXPECT_EQ(buffer[0], 0xEE);

    std::vector<uint32_t> words(16);
    IzChunkAddress w(IzChunk(words.data(), 64));
    EXPECT_EQ(w.Out(buffer), 0) << "no field";
    // A null pointer counts as success on a writer with a block and adds no field; on the writer
    // without one, above, the same call gives 0.
    EXPECT_EQ(w.AttachOffsetAddress(nullptr), 1);
    EXPECT_EQ(w.AttachOffsetAddress(&words[3]), 1);
    EXPECT_EQ(w.AttachOffsetAddress(&words[3]), 0) << "twice";
    EXPECT_EQ(w.AttachOffsetAddress(&words[16]), 0) << "past the block";
    EXPECT_EQ(w.AttachOffsetAddress(&dummy), 0) << "outside it";
    EXPECT_EQ(w.AttachOffsetAddress(reinterpret_cast<uint8_t*>(&words[4]) + 2), 0) << "out of line";
    // The word at 20 is 0, so there is nothing to refer to: the call succeeds, and no code for 20
    // shows up in the table below.
    EXPECT_EQ(w.AttachOffsetAddressEx(20), 1) << "a null reference";
    EXPECT_EQ(w.AttachOffsetAddressEx(64), 0);
    words[6] = 40;
    EXPECT_EQ(w.AttachOffsetAddressEx(24), 1);
    EXPECT_EQ(w.AttachOffsetAddressEx(24), 0);
    EXPECT_EQ(words[6], 40u) << "offsets stay as they are";
    EXPECT_EQ(w.GetSize(), 8u);
    ASSERT_EQ(w.Out(buffer), 1);
    // Fields at 12 and 24 are each three words after the one before, hence 0x43 twice. The field
    // at 12 is listed although its word is 0, since it was registered by address. Four bytes of
    // length and two codes make 6, padded with zeros to 8.
    EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{8, 0, 0, 0, 0x43, 0x43, 0, 0}));
}

TEST(EffectCodeTable, WriterSortsAndSizesCodes) {
    // Registered out of order, written in address order.
    std::vector<uint32_t> words(0x4100 + 0x80);
    IzChunkAddress w(IzChunk(words.data(), static_cast<uint32_t>(4 * words.size())));
    EXPECT_EQ(w.AttachOffsetAddress(&words[0x4040]), 1);
    EXPECT_EQ(w.AttachOffsetAddress(&words[0x40]), 1);
    // The repeat is refused even though another field was registered in between or sorts
    // differently.
    EXPECT_EQ(w.AttachOffsetAddress(&words[0x40]), 0);
    EXPECT_EQ(w.AttachOffsetAddress(&words[0x4040 + 0x3F]), 1);
    EXPECT_EQ(w.AttachOffsetAddress(&words[0]), 1);
    // In address order the word distances are 0, 0x40, 0x4000 and 0x3F, which take 1, 2, 4 and 1
    // bytes. With the length word that is exactly 12, so there is no padding and the length alone
    // ends the table.
    const Bytes expected{12, 0, 0, 0, 0x40, 0x80, 0x40, 0xC0, 0x00, 0x40, 0x00, 0x7F};
    ASSERT_EQ(w.GetSize(), expected.size());
    Bytes out(expected.size(), 0xEE);
    ASSERT_EQ(w.Out(out.data()), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(fieldsOf(IzChunk(words.data(), static_cast<uint32_t>(4 * words.size())), out),
              (std::vector<uint32_t>{0, 0x100, 0x10100, 0x101FC}));

    // Each width at its edges, read back.
    const std::vector<std::pair<uint32_t, Bytes>> widths = {
        {1, {0x41}},
        {0x3F, {0x7F}},
        {0x40, {0x80, 0x40}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x4000, {0xC0, 0x00, 0x40, 0x00}},
        {0x123456, {0xC0, 0x12, 0x34, 0x56}},
    };
    for (const auto& [distance, code] : widths) {
        SCOPED_TRACE(distance);
        // The block ends with the field itself, and the field is the sole one, so the code carries
        // the full distance from offset 0. Six bits reach 0x3F, fourteen reach 0x3FFF, and 0x4000
        // needs the four-byte form.
        std::vector<uint32_t> block(distance + 1);
        const IzChunk c(block.data(), 4 * (distance + 1));
        IzChunkAddress one(c);
        ASSERT_EQ(one.AttachOffsetAddress(&block[distance]), 1);
        Bytes table(one.GetSize());
        ASSERT_EQ(one.Out(table.data()), 1);
        // Comparing the first byte is enough, as these tables are 8 bytes long and the length is
        // stored low byte first.
        EXPECT_EQ(table[0], table.size());
        EXPECT_EQ(table.size() % 4, 0u);
        EXPECT_EQ(Bytes(table.begin() + 4, table.begin() + 4 + code.size()), code);
        EXPECT_EQ(fieldsOf(c, table), std::vector<uint32_t>{4 * distance});
    }
}

TEST(EffectCodeTable, BaseTags) {
    // The object is built in a plain byte array so that its bytes can still be examined after the
    // destructor has run.
    alignas(IzChunkAddress) unsigned char storage[sizeof(IzChunkAddress)];
    auto* w = new (storage) IzChunkAddress(IzChunk());
    EXPECT_EQ(w->GetTag(), 0x42415345u);
    // Finds a tag by scanning the storage word by word and returns its byte position, or -1, so
    // the test need not know where the class keeps it.
    const auto tagAt = [&](uint32_t tag) {
        for (size_t i = 0; i + 4 <= sizeof storage; i += 4)
            if (std::memcmp(storage + i, &tag, 4) == 0) return static_cast<int>(i);
        return -1;
    };
    const int alive = tagAt(IzBase::kTagAlive);
    ASSERT_GE(alive, 0);
    // The explicit call ends the object without freeing the storage; the dead tag must then stand
    // where the alive one was.
    w->~IzChunkAddress();
    EXPECT_EQ(tagAt(IzBase::kTagDead), alive);
}

}  // namespace
