#include "effect/core/vkd_records.h"

uint32_t VkkGetMessageNum(const VkkTrunkData& trunk) {
    return trunk ? trunk.elements(trunk->messages, trunk->messageNum) : 0;
}

IzRecord<_vkdMessage> VkkGetMessageData(const VkkTrunkData& trunk, uint32_t n) {
    return trunk ? trunk.element<_vkdMessage>(trunk->messages, trunk->messageNum, n) : IzRecord<_vkdMessage>();
}

uint32_t VkkGetBranchNum(const VkkTrunkData& trunk) {
    return trunk ? trunk.elements(trunk->branches, trunk->branchNum) : 0;
}

VkkBranchData VkkGetBranchData(const VkkTrunkData& trunk, uint32_t n) {
    return trunk ? trunk.element<_vkdBranch>(trunk->branches, trunk->branchNum, n) : VkkBranchData();
}

uint32_t VkkGetChainNum(const VkkBranchData& branch) {
    return branch ? branch.elements(branch->chains, branch->chainNum) : 0;
}

IzRecord<_vkdChain> VkkGetChainData(const VkkBranchData& branch, uint32_t n) {
    return branch ? branch.element<_vkdChain>(branch->chains, branch->chainNum, n) : IzRecord<_vkdChain>();
}

uint32_t VkkGetLeafNum(const VkkBranchData& branch) {
    return branch ? branch.elements(branch->leaves, branch->leafNum) : 0;
}

VkkLeafData VkkGetLeafData(const VkkBranchData& branch, uint32_t n) {
    return branch ? branch.element<_vkdLeafControl>(branch->leaves, branch->leafNum, n) : VkkLeafData();
}

namespace {

const _vkdResourceList* resourceList(const VkkLeafData& leaf, int list) {
    if (!leaf || list < 1 || list > _vkdLeafControl::kResourceLists) return nullptr;
    return &leaf->resources[list - 1];
}

}  // namespace

uint32_t VkkGetResourceRefNum(const VkkLeafData& leaf, int list) {
    const _vkdResourceList* l = resourceList(leaf, list);
    return l != nullptr ? leaf.elements(l->refs, l->num) : 0;
}

IzRecord<_vkdResourceRef> VkkGetResourceRef(const VkkLeafData& leaf, int list, uint32_t n) {
    const _vkdResourceList* l = resourceList(leaf, list);
    return l != nullptr ? leaf.element<_vkdResourceRef>(l->refs, l->num, n) : IzRecord<_vkdResourceRef>();
}

uint32_t VkkGetMomListNum(const VkkLeafData& leaf) {
    return leaf ? leaf.elements(leaf->momLists, leaf->momListNum) : 0;
}

VkkMomListData VkkGetMomListData(const VkkLeafData& leaf, uint32_t n) {
    return leaf ? leaf.element<_vkdMomList>(leaf->momLists, leaf->momListNum, n) : VkkMomListData();
}

VkkMomListData VkkGetMomList(const VkkLeafData& leaf, int32_t id) {
    const uint32_t num = VkkGetMomListNum(leaf);
    if (num == 0) return {};
    if (id == -1) {
        // The first list's id: the first list, unless it cannot be read.
        const VkkMomListData first = VkkGetMomListData(leaf, 0);
        if (!first) return {};
        id = first->id;
    }
    for (uint32_t i = 0; i < num; ++i) {
        const VkkMomListData list = VkkGetMomListData(leaf, i);
        if (list && list->id == id) return list;
    }
    return {};
}

uint32_t VkkGetMomNum(const VkkMomListData& list) { return list ? list.elements(list->moms, list->momNum) : 0; }

VkkMomData VkkGetMomData(const VkkMomListData& list, uint32_t n) {
    return list ? list.element<_vkdMomParam>(list->moms, list->momNum, n) : VkkMomData();
}
