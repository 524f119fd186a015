/*
 * Steps from one effect record to the records it refers to. Nearly every getter names a count
 * field and an array field of its record and hands them to one of two helpers, one for the usable
 * length and one for element n. An empty record passed in gives length 0 or another empty record,
 * so a caller can chain the steps and test only the last result. Resource lists lie inside the
 * leaf control and are picked by number first.
 */
#include "effect/core/vkd_records.h"

namespace {

// The length of a reference array that record r keeps in its fields count
// and array, and element n of it.
template <class R>
uint32_t num(const IzRecord<R>& r, uint32_t R::*count, uint32_t R::*array) {
    // The stored count goes through elements together with its array, so callers should loop to
    // this result and not to the raw field.
    return r ? r.elements(r.get()->*array, r.get()->*count) : 0;
}

template <class S, class R>
IzRecord<S> at(const IzRecord<R>& r, uint32_t R::*count, uint32_t R::*array, uint32_t n) {
    return r ? r.template element<S>(r.get()->*array, r.get()->*count, n) : IzRecord<S>();
}

// List numbers start at 1: list 1 is resources[0] and list 4 is resources[3]. The pointer leads
// into the leaf's own record.
const _vkdResourceList* resourceList(const VkkLeafData& leaf, int list) {
    if (!leaf || list < 1 || list > _vkdLeafControl::kResourceLists) return nullptr;
    return &leaf->resources[list - 1];
}

}  // namespace

uint32_t VkkGetMessageNum(const VkkTrunkData& trunk) { return num(trunk, &_vkdTrunk::messageNum, &_vkdTrunk::messages); }

IzRecord<_vkdMessage> VkkGetMessageData(const VkkTrunkData& trunk, uint32_t n) {
    return at<_vkdMessage>(trunk, &_vkdTrunk::messageNum, &_vkdTrunk::messages, n);
}

uint32_t VkkGetBranchNum(const VkkTrunkData& trunk) { return num(trunk, &_vkdTrunk::branchNum, &_vkdTrunk::branches); }

VkkBranchData VkkGetBranchData(const VkkTrunkData& trunk, uint32_t n) {
    return at<_vkdBranch>(trunk, &_vkdTrunk::branchNum, &_vkdTrunk::branches, n);
}

uint32_t VkkGetChainNum(const VkkBranchData& branch) { return num(branch, &_vkdBranch::chainNum, &_vkdBranch::chains); }

IzRecord<_vkdChain> VkkGetChainData(const VkkBranchData& branch, uint32_t n) {
    return at<_vkdChain>(branch, &_vkdBranch::chainNum, &_vkdBranch::chains, n);
}

uint32_t VkkGetLeafNum(const VkkBranchData& branch) { return num(branch, &_vkdBranch::leafNum, &_vkdBranch::leaves); }

VkkLeafData VkkGetLeafData(const VkkBranchData& branch, uint32_t n) {
    return at<_vkdLeafControl>(branch, &_vkdBranch::leafNum, &_vkdBranch::leaves, n);
}

uint32_t VkkGetResourceRefNum(const VkkLeafData& leaf, int list) {
    const _vkdResourceList* l = resourceList(leaf, list);
    return l != nullptr ? leaf.elements(l->refs, l->num) : 0;
}

IzRecord<_vkdResourceRef> VkkGetResourceRef(const VkkLeafData& leaf, int list, uint32_t n) {
    const _vkdResourceList* l = resourceList(leaf, list);
    return l != nullptr ? leaf.element<_vkdResourceRef>(l->refs, l->num, n) : IzRecord<_vkdResourceRef>();
}

uint32_t VkkGetMomListNum(const VkkLeafData& leaf) {
    return num(leaf, &_vkdLeafControl::momListNum, &_vkdLeafControl::momLists);
}

VkkMomListData VkkGetMomListData(const VkkLeafData& leaf, uint32_t n) {
    return at<_vkdMomList>(leaf, &_vkdLeafControl::momListNum, &_vkdLeafControl::momLists, n);
}

VkkMomListData VkkGetMomList(const VkkLeafData& leaf, int32_t id) {
    const uint32_t lists = VkkGetMomListNum(leaf);
    if (lists == 0) return {};
    if (id == -1) {
        // The first list's id: the first list, unless it cannot be read.
        const VkkMomListData first = VkkGetMomListData(leaf, 0);
        if (!first) return {};
        id = first->id;
    }
    // Lists that cannot be read are skipped, and the earliest match wins. With ids 7, 3, 7, asking
    // for 7 or -1 gives the list at position 0, 3 the one at position 1, and 5 an empty record.
    for (uint32_t i = 0; i < lists; ++i) {
        const VkkMomListData list = VkkGetMomListData(leaf, i);
        if (list && list->id == id) return list;
    }
    return {};
}

uint32_t VkkGetMomNum(const VkkMomListData& list) { return num(list, &_vkdMomList::momNum, &_vkdMomList::moms); }

VkkMomData VkkGetMomData(const VkkMomListData& list, uint32_t n) {
    return at<_vkdMomParam>(list, &_vkdMomList::momNum, &_vkdMomList::moms, n);
}
