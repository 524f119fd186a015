#include "effect/core/vkk_chunk.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "effect/core/iz_chunk_adr.h"
#include "runtime/platform/Platform.h"

namespace {

struct Texts {
    const char* null;
    const char* wrong;
    const char* version;
    const char* outside;
};

constexpr Texts kVKDA{"[Vkk][Err]VKDA chunk is NULL.\n", "[Vkk][Err]VKDA is wrong.\n",
                      "[Vkk][Err]VKDA(Velkora Native Data) Version is incorrect.\n",
                      "[Vkk][Err]VKDA entry or field lies outside the chunk.\n"};
constexpr Texts kVKRS{"[Vkk][Err]VKRS chunk is NULL.\n", "[Vkk][Err]VKRS is wrong.\n",
                      "[Vkk][Err]VKRS(Velkora Resource Data) Version is incorrect.\n",
                      "[Vkk][Err]VKRS entry or field lies outside the chunk.\n"};
constexpr const char* kBadTable = "[Vkk][Err]POF0 table is broken.\n";

// The words the checks read: magic to the "POF0" offset. A VKDA block's last
// header word is never read, so a block that ends before it is still judged
// by its version and its entries.
constexpr uint32_t kHeaderRead = 0x1C;
static_assert(offsetof(_vkdHeader, pof0) + 4 == kHeaderRead && offsetof(_vkrHeader, pof0) + 4 == kHeaderRead);

// The header, when the block holds its read words with the right magic.
template <class H>
H* headerOf(const IzChunk& chunk) {
    if (!chunk.fits(0, kHeaderRead)) return nullptr;
    H* h = reinterpret_cast<H*>(chunk.bytes);
    return std::memcmp(h->magic, H::kMagic, 4) == 0 ? h : nullptr;
}

// Entries of a header, as many of its count as lie in the block.
template <class H, class E>
uint32_t entryCount(const IzChunk& chunk) {
    const H* h = headerOf<H>(chunk);
    if (h == nullptr || chunk.size < H::kSize) return 0;
    const uint32_t room = (chunk.size - H::kSize) / E::kSize;
    return h->count < room ? h->count : room;
}

template <class H, class E>
const E* entryOf(const IzChunk& chunk, uint32_t n) {
    return n < entryCount<H, E>(chunk) ? chunk.record<const E>(H::kSize + n * E::kSize) : nullptr;
}

template <class H, class E>
IzChunk solve(const IzChunk& chunk, const Texts& texts) {
    if (!chunk) {
        kiv::Platform::printf("%s", texts.null);
        return {};
    }
    H* h = headerOf<H>(chunk);
    if (h == nullptr) {
        kiv::Platform::printf("%s", texts.wrong);
        return {};
    }
    if (h->flags & kVkkSolved) return chunk;
    if (h->version != kVkkDataVersion) {
        kiv::Platform::printf("%s", texts.version);
        kiv::Platform::printf("[Vkk][Err] -> Tavrosk : Ver%8d R%d.\n", static_cast<int>(kVkkDataVersion / 100),
                              static_cast<int>(kVkkDataVersion % 100));
        kiv::Platform::printf("[Vkk][Err] -> %s    : Ver%8d R%d.\n", H::kMagic, static_cast<int>(h->version / 100),
                              static_cast<int>(h->version % 100));
        return {};
    }
    // The "POF0" block and its table must lie in the block, and so must the
    // header's entries and every field the table lists.
    const _vkdPOF0* pof = chunk.record<const _vkdPOF0>(h->pof0);
    if (pof == nullptr || std::memcmp(pof->magic, "POF0", 4) != 0) {
        kiv::Platform::printf("[Vkk][Err]Not found POF0.\n");
        return {};
    }
    const uint64_t table = uint64_t(h->pof0) + pof->table;
    const IzPOF0Check check =
        table > chunk.size ? IzPOF0Check::BadTable : IzPOF0_Check(chunk, chunk.from(static_cast<uint32_t>(table)));
    if (check == IzPOF0Check::BadTable) {
        kiv::Platform::printf("%s", kBadTable);
        return {};
    }
    if (check == IzPOF0Check::Outside || !chunk.fits(H::kSize, uint64_t(h->count) * E::kSize)) {
        kiv::Platform::printf("%s", texts.outside);
        return {};
    }
    // A data block's flag word becomes exactly the mark; a resource block
    // keeps its other bits.
    if constexpr (std::is_same_v<H, _vkdHeader>) h->flags = kVkkSolved;
    else h->flags |= kVkkSolved;
    return chunk;
}

}  // namespace

IzChunk VkkSolveChunkVKDA(const IzChunk& chunk) { return solve<_vkdHeader, _vkdTrunkEntry>(chunk, kVKDA); }

IzChunk VkkSolveChunkVKRS(const IzChunk& chunk) { return solve<_vkrHeader, _vkrResourceEntry>(chunk, kVKRS); }

int VkkVersionCheckVKDA(const IzChunk& chunk) {
    const _vkdHeader* h = headerOf<_vkdHeader>(chunk);
    return h != nullptr && h->version == kVkkDataVersion ? 1 : 0;
}

int VkkVersionCheckVKRS(const IzChunk& chunk) {
    const _vkrHeader* h = headerOf<_vkrHeader>(chunk);
    return h != nullptr && h->version == kVkkDataVersion ? 1 : 0;
}

uint32_t VkkGetTrunkNum(const IzChunk& header) { return entryCount<_vkdHeader, _vkdTrunkEntry>(header); }

VkkTrunkData VkkGetTrunkData(const IzChunk& header, uint32_t n) {
    const _vkdTrunkEntry* e = entryOf<_vkdHeader, _vkdTrunkEntry>(header, n);
    if (e == nullptr || e->block == 0) return {};
    const _vkdTrunkBlock* block = header.record<const _vkdTrunkBlock>(e->block);
    if (block == nullptr) return {};
    const uint64_t at = uint64_t(e->block) + block->record;
    return at <= header.size ? VkkTrunkData(header, static_cast<uint32_t>(at)) : VkkTrunkData();
}

uint32_t VkkGetTrunkParam(const IzChunk& header, uint32_t n) {
    // An entry without a trunk has no parameter either.
    const _vkdTrunkEntry* e = entryOf<_vkdHeader, _vkdTrunkEntry>(header, n);
    return e != nullptr && e->block != 0 ? e->param : 0;
}

uint32_t VkkGetResourceNum(const IzChunk& header) { return entryCount<_vkrHeader, _vkrResourceEntry>(header); }

IzChunk VkkGetResourceData(const IzChunk& header, uint32_t n) {
    const _vkrResourceEntry* e = entryOf<_vkrHeader, _vkrResourceEntry>(header, n);
    if (e == nullptr || e->chunk == 0 || !header.fits(e->chunk, 0)) return {};
    return header.from(e->chunk);
}

int32_t VkkGetVirtualResourceId(const IzChunk& header, uint32_t n) {
    const _vkrResourceEntry* e = entryOf<_vkrHeader, _vkrResourceEntry>(header, n);
    return e != nullptr ? e->virtualId : 0;
}
