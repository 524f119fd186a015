// The records of the effect blocks, as they lie in a block: the VKDA and
// VKRS headers with their entries, the "POF0" block, and the records a
// trunk entry leads to: trunk, timed message, branch, chain entry, leaf
// control, resource reference, module list, module record. Each is a plain
// struct of 32-bit little-endian fields with the format's size as kSize; a
// `ref` field holds the byte offset of its target from the block's start, 0
// for none. Fields the library does not read are named wordXX by offset.
//
// Walking them: trunk (VkkGetTrunkData, vkk_chunk.h) -> branch -> leaf
// control -> module list (by id, -1 for the first) -> module record ->
// parameter block. Every step checks its record against the block and gives
// an empty record when it leads outside; counts are believed only as far as
// their reference arrays fit in the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/iz_chunk.h"

// Version of the data this library reads (printed as 20040831, R2).
inline constexpr uint32_t kVkkDataVersion = 2004083102;
// Header flag: the block's references have been checked.
inline constexpr uint16_t kVkkSolved = 0x100;

struct _vkdHeader {
    static constexpr uint32_t kSize = 0x20;
    static constexpr const char* kMagic = "VKDA";
    char magic[4];  // "VKDA"
    uint32_t word04;
    uint32_t word08;
    uint16_t flags;
    uint16_t word0E;
    uint32_t version;
    uint32_t count;  // trunk entries, from kSize on
    uint32_t pof0;   // offset of the "POF0" block
    uint32_t word1C;
};

// The VKRS header: the VKDA header without its last word.
struct _vkrHeader {
    static constexpr uint32_t kSize = 0x1C;
    static constexpr const char* kMagic = "VKRS";
    char magic[4];  // "VKRS"
    uint32_t word04;
    uint32_t word08;
    uint16_t flags;
    uint16_t word0E;
    uint32_t version;
    uint32_t count;  // resource entries, from kSize on
    uint32_t pof0;
};

struct _vkdTrunkEntry {
    static constexpr uint32_t kSize = 0x08;
    uint32_t block;  // ref to a trunk block
    uint32_t param;  // handed out unchanged
};

struct _vkrResourceEntry {
    static constexpr uint32_t kSize = 0x08;
    uint32_t chunk;  // ref to the resource's own chunk
    int32_t virtualId;
};

struct _vkdPOF0 {
    static constexpr uint32_t kSize = 0x0C;
    char magic[4];  // "POF0"
    uint32_t word04;
    uint32_t table;  // offset of the code table from this block
};

// Only its third word is read: the plain offset from this block to its trunk
// record (not a listed reference).
struct _vkdTrunkBlock {
    static constexpr uint32_t kSize = 0x0C;
    uint32_t word00;
    uint32_t word04;
    uint32_t record;
};

struct _vkdTrunk {
    static constexpr uint32_t kSize = 0x2C;
    uint32_t word00;
    uint32_t flags;
    uint32_t word08;
    float clipXY;
    float clipZ;
    float start;
    float end;
    uint32_t messageNum;
    uint32_t messages;  // ref array of _vkdMessage
    uint32_t branchNum;
    uint32_t branches;  // ref array of _vkdBranch
};

struct _vkdMessage {
    static constexpr uint32_t kSize = 0x0C;
    float frame;
    int32_t param1;
    int32_t param2;
};

struct _vkdBranch {
    static constexpr uint32_t kSize = 0x48;
    uint32_t flags;
    int32_t id;
    float clipXY;
    float clipZ;
    float start;
    float end;
    uint32_t coordMode;
    uint32_t coordBranch;
    int32_t coordNode;
    uint32_t keepRotation;
    int32_t messageParam1;
    int32_t messageParam2;
    uint32_t chainNum;
    uint32_t chains;  // ref array of _vkdChain
    int32_t sortGroup;
    int32_t repeat;
    uint32_t leafNum;
    uint32_t leaves;  // ref array of _vkdLeafControl
};

struct _vkdChain {
    static constexpr uint32_t kSize = 0x0C;
    uint32_t flags;
    uint32_t keepRotation;
    uint32_t target;
};

// A resource list of a leaf control: a length and a ref array of
// _vkdResourceRef.
struct _vkdResourceList {
    uint32_t num;
    uint32_t refs;
};

struct _vkdLeafControl {
    static constexpr uint32_t kSize = 0xBC;
    static constexpr int kResourceLists = 4;
    uint32_t flags;
    int32_t id;
    uint32_t inheritRotation;
    float lifeMin;
    float lifeMax;
    float start;
    uint32_t word18;
    float interval;
    float duration;
    float probability;
    float countMin;
    float countMax;
    float nearSq;
    float farSq;
    float farProbability;
    float farCountMin;
    float farCountMax;
    int32_t messageParam1;
    int32_t messageParam2;
    float clipXY;
    float clipZNear;
    float clipZFar;
    uint32_t blendMode;
    uint32_t childCoordMode;
    uint32_t childKeepRotation;
    int32_t childNode;
    uint32_t attachLeaf;
    uint32_t drawMode;
    float quadX0;
    float quadY0;
    float quadX1;
    float quadY1;
    uint32_t objectType;
    _vkdResourceList resources[kResourceLists];  // lists 1 to 4
    uint32_t drawAttribute;
    uint32_t wordA8[3];
    uint32_t momListNum;
    uint32_t momLists;  // ref array of _vkdMomList
};

struct _vkdResourceRef {
    static constexpr uint32_t kSize = 0x04;
    int32_t index;  // slot of the data instance; -1 = not attached
};

struct _vkdMomList {
    static constexpr uint32_t kSize = 0x1C;
    uint32_t word00;
    int32_t id;
    uint32_t matrixMode;
    uint32_t keepRotation;
    int32_t node;
    uint32_t momNum;
    uint32_t moms;  // ref array of _vkdMomParam
};

struct _vkdMomParam {
    static constexpr uint32_t kSize = 0x1C;
    uint32_t flags;
    uint32_t id;
    int32_t control;
    float start;
    float end;
    uint32_t word14;
    uint32_t param;  // ref to the module's own parameter block
};

// An entry of a list inside a parameter block (a u32 count, then a ref array
// of these): its second word leads to the item.
struct _vkdListEntry {
    static constexpr uint32_t kSize = 0x08;
    uint32_t word00;
    uint32_t item;
};

#define VKD_LAYOUT(R, last, at) \
    static_assert(offsetof(R, last) == (at) && sizeof(R) == R::kSize && alignof(R) == 4, #R " layout")
VKD_LAYOUT(_vkdHeader, word1C, 0x1C);
VKD_LAYOUT(_vkrHeader, pof0, 0x18);
VKD_LAYOUT(_vkdTrunkEntry, param, 0x04);
VKD_LAYOUT(_vkrResourceEntry, virtualId, 0x04);
VKD_LAYOUT(_vkdPOF0, table, 0x08);
VKD_LAYOUT(_vkdTrunkBlock, record, 0x08);
VKD_LAYOUT(_vkdTrunk, branches, 0x28);
VKD_LAYOUT(_vkdMessage, param2, 0x08);
VKD_LAYOUT(_vkdBranch, leaves, 0x44);
VKD_LAYOUT(_vkdChain, target, 0x08);
VKD_LAYOUT(_vkdLeafControl, momLists, 0xB8);
VKD_LAYOUT(_vkdResourceRef, index, 0x00);
VKD_LAYOUT(_vkdMomList, moms, 0x18);
VKD_LAYOUT(_vkdMomParam, param, 0x18);
VKD_LAYOUT(_vkdListEntry, item, 0x04);
#undef VKD_LAYOUT
static_assert(offsetof(_vkdHeader, flags) == 0x0C && offsetof(_vkdHeader, pof0) == 0x18);
static_assert(offsetof(_vkdBranch, chains) == 0x34 && offsetof(_vkdBranch, sortGroup) == 0x38);
static_assert(offsetof(_vkdLeafControl, blendMode) == 0x58 && offsetof(_vkdLeafControl, objectType) == 0x80 &&
              offsetof(_vkdLeafControl, resources) == 0x84 && offsetof(_vkdLeafControl, drawAttribute) == 0xA4);

using VkkTrunkData = IzRecord<_vkdTrunk>;
using VkkBranchData = IzRecord<_vkdBranch>;
using VkkLeafData = IzRecord<_vkdLeafControl>;
using VkkMomListData = IzRecord<_vkdMomList>;
using VkkMomData = IzRecord<_vkdMomParam>;

// Timed messages and branch records of a trunk record, by position.
uint32_t VkkGetMessageNum(const VkkTrunkData& trunk);
IzRecord<_vkdMessage> VkkGetMessageData(const VkkTrunkData& trunk, uint32_t n);
uint32_t VkkGetBranchNum(const VkkTrunkData& trunk);
VkkBranchData VkkGetBranchData(const VkkTrunkData& trunk, uint32_t n);

// Chain entries and leaf controls of a branch record.
uint32_t VkkGetChainNum(const VkkBranchData& branch);
IzRecord<_vkdChain> VkkGetChainData(const VkkBranchData& branch, uint32_t n);
uint32_t VkkGetLeafNum(const VkkBranchData& branch);
VkkLeafData VkkGetLeafData(const VkkBranchData& branch, uint32_t n);

// Resource list 1 to 4 of a leaf control (any other list is empty).
uint32_t VkkGetResourceRefNum(const VkkLeafData& leaf, int list);
IzRecord<_vkdResourceRef> VkkGetResourceRef(const VkkLeafData& leaf, int list, uint32_t n);

// Module lists of a leaf control: by position, or the first with that id
// (-1 asks for the first list).
uint32_t VkkGetMomListNum(const VkkLeafData& leaf);
VkkMomListData VkkGetMomListData(const VkkLeafData& leaf, uint32_t n);
VkkMomListData VkkGetMomList(const VkkLeafData& leaf, int32_t id);

// Module records of a module list, in calling order.
uint32_t VkkGetMomNum(const VkkMomListData& list);
VkkMomData VkkGetMomData(const VkkMomListData& list, uint32_t n);

// A module's parameter block, read as the module's record type P.
template <class P>
IzRecord<P> VkkGetMomParam(const VkkMomData& mom) {
    return mom ? mom.template follow<P>(mom->param) : IzRecord<P>();
}

// A list inside a record of the block (a parameter block, or an item of
// another list): count and ref array as that record holds them.
template <class R>
uint32_t VkkGetListNum(const IzRecord<R>& owner, uint32_t count, uint32_t entries) {
    return owner.elements(entries, count);
}
template <class S, class R>
IzRecord<S> VkkGetListItem(const IzRecord<R>& owner, uint32_t count, uint32_t entries, uint32_t n) {
    const IzRecord<_vkdListEntry> entry = owner.template element<_vkdListEntry>(entries, count, n);
    return entry ? entry.template follow<S>(entry->item) : IzRecord<S>();
}
