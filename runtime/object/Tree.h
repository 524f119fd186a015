// pelorin::_Tree: a map that keeps its entries in insertion order and finds
// them through an unbalanced binary search tree threaded through one array.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/object/Extensible.h"

namespace pelorin {

template <typename K, typename V>
struct _TreeNode {
    int32_t left;    // -1: none
    int32_t right;   // -1: none
    int32_t parent;  // the node it hangs under, -1 for the root
    K key;
    V value;
};

// Orders keys with their less-than; pointers by their address, unsigned.
template <typename T>
struct _TreeCompare {
    bool operator()(const T& a, const T& b) const {
        if constexpr (std::is_pointer_v<std::remove_cv_t<T>>) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        } else {
            return a < b;
        }
    }
};

// Compare is a function object: Compare()(a, b) is true when a sorts before b,
// for any mix of KeyArg and K arguments. Owners read node i's key and value
// directly (0 <= i < count, in insertion order). There is no removal.
template <typename K, typename V, typename KeyArg, typename Compare>
class _Tree {
public:
    _Tree() = default;

    // Node index of the key, or -1.
    int32_t _find(const KeyArg& key) const {
        Compare less;
        int32_t i = root;
        while (i != -1) {
            const _TreeNode<K, V>& n = nodes[static_cast<uint32_t>(i)];
            if (less(key, n.key)) {
                i = n.left;
            } else if (less(n.key, key)) {
                i = n.right;
            } else {
                return i;
            }
        }
        return -1;
    }

    // Adds the entry unless the key is present (the first value stays). True
    // when it was added.
    bool _insert(const K& key, const V& value) {
        Compare less;
        int32_t at = count;
        int32_t parent = -1;
        bool left = false;
        for (int32_t i = root; i != -1;) {
            const _TreeNode<K, V>& n = nodes[static_cast<uint32_t>(i)];
            parent = i;
            if (less(key, n.key)) {
                left = true;
                i = n.left;
            } else if (less(n.key, key)) {
                left = false;
                i = n.right;
            } else {
                return false;
            }
        }
        if (at == INT32_MAX || !nodes.setSize(static_cast<uint32_t>(at) + 1)) return false;
        _TreeNode<K, V>& n = nodes[static_cast<uint32_t>(at)];
        n.left = -1;
        n.right = -1;
        n.parent = parent;
        n.key = key;
        n.value = value;
        if (parent == -1) {
            root = at;
        } else if (left) {
            nodes[static_cast<uint32_t>(parent)].left = at;
        } else {
            nodes[static_cast<uint32_t>(parent)].right = at;
        }
        count = at + 1;
        return true;
    }

    // Empties the map; the node storage is kept.
    void _clear() {
        root = -1;
        nodes.setSize(0);
        count = 0;
    }

    int32_t root = -1;
    Extensible<_TreeNode<K, V>> nodes;
    int32_t count = 0;
};

}  // namespace pelorin
