/*
 * Compresses a byte vector into LZSS groups, finding matches in binary search trees of the strings
 * in a ring window. lzssReferenceEncode fills the look-ahead, then emits a literal or a reference
 * for position r and slides the window by the bytes covered. Encoder::insert adds a string and
 * also leaves its longest match in matchPosition and matchLength, so these must be used before the
 * next insert. Encoder::remove must take a string out before its bytes are overwritten.
 */
#include "tests/runtime/object/LzssReference.h"

#include <cstring>
#include <memory>

namespace compression {

namespace {

constexpr int N = 4096;
constexpr int F = 18;
constexpr int kThreshold = 2;
constexpr int kNil = N;

struct Encoder {
    uint8_t text[N + F - 1] = {};
    int parent[N + 1];
    int left[N + 1];
    // The 256 entries above N are roots, one per first byte. A root uses only its right link, so
    // left needs no such entries.
    int right[N + 257];
    int matchPosition = 0;
    int matchLength = 0;

    Encoder() {
        for (int i = N + 1; i <= N + 256; ++i) right[i] = kNil;
        for (int i = 0; i < N; ++i) parent[i] = kNil;
    }

    void insert(int r) {
        int cmp = 1;
        const uint8_t* key = &text[r];
        int p = N + 1 + key[0];
        right[r] = left[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (right[p] != kNil) {
                    p = right[p];
                } else {
                    right[p] = r;
                    parent[r] = p;
                    return;
                }
            } else {
                if (left[p] != kNil) {
                    p = left[p];
                } else {
                    left[p] = r;
                    parent[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < F; ++i)
                if ((cmp = key[i] - text[p + i]) != 0) break;
            if (i > matchLength) {
                matchPosition = p;
                if ((matchLength = i) >= F) break;
            }
        }
        // All 18 bytes agree, so r takes over p's links without disturbing the order, and the
        // newer string stays in the window longer.
        parent[r] = parent[p];
        left[r] = left[p];
        right[r] = right[p];
        parent[left[p]] = r;
        parent[right[p]] = r;
        if (right[parent[p]] == p)
            right[parent[p]] = r;
        else
            left[parent[p]] = r;
        parent[p] = kNil;
    }

    void remove(int p) {
        int q;
        if (parent[p] == kNil) return;
        if (right[p] == kNil) {
            q = left[p];
        } else if (left[p] == kNil) {
            q = right[p];
        } else {
            // With two children, the largest string of the left subtree replaces p, which keeps
            // the tree ordered.
            q = left[p];
            if (right[q] != kNil) {
                do q = right[q];
                while (right[q] != kNil);
                right[parent[q]] = left[q];
                parent[left[q]] = parent[q];
                left[q] = left[p];
                parent[left[p]] = q;
            }
            right[q] = right[p];
            parent[right[p]] = q;
        }
        parent[q] = parent[p];
        if (right[parent[p]] == p)
            right[parent[p]] = q;
        else
            left[parent[p]] = q;
        parent[p] = kNil;
    }
};

}  // namespace

std::vector<uint8_t> lzssReferenceEncode(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    auto e = std::make_unique<Encoder>();
    size_t at = 0;
    auto next = [&](int& c) {
        if (at == in.size()) return false;
        c = in[at++];
        return true;
    };
    // One flag byte and at most eight 2-byte references make 17.
    uint8_t group[17];
    int groupLength = 1;
    uint8_t mask = 1;
    group[0] = 0;
    int s = 0;
    int r = N - F;
    int len = 0;
    int c = 0;
    for (; len < F && next(c); ++len) e->text[r + len] = static_cast<uint8_t>(c);
    if (len == 0) return out;
    // For twenty zeros each of these strings replaces the one before, so r then matches position
    // 4060.
    for (int i = 1; i <= F; ++i) e->insert(r - i);
    e->insert(r);
    do {
        // Near the end of the input a match may run into stale bytes beyond the look-ahead.
        if (e->matchLength > len) e->matchLength = len;
        if (e->matchLength <= kThreshold) {
            e->matchLength = 1;
            group[0] |= mask;
            group[groupLength++] = e->text[r];
        } else {
            // Position 4078 (0xFEE) with length 9 becomes 0xEE, 0xF6.
            group[groupLength++] = static_cast<uint8_t>(e->matchPosition);
            group[groupLength++] =
                static_cast<uint8_t>(((e->matchPosition >> 4) & 0xF0) | (e->matchLength - (kThreshold + 1)));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            out.insert(out.end(), group, group + groupLength);
            group[0] = 0;
            groupLength = 1;
            mask = 1;
        }
        // Saved because each insert below overwrites matchLength.
        const int last = e->matchLength;
        int i = 0;
        for (; i < last && next(c); ++i) {
            e->remove(s);
            e->text[s] = static_cast<uint8_t>(c);
            // The first 17 bytes are mirrored past the end, so comparisons need no wrapping.
            if (s < F - 1) e->text[s + N] = static_cast<uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            e->insert(r);
        }
        // With the input used up, the look-ahead shrinks instead of being refilled.
        while (i++ < last) {
            e->remove(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) e->insert(r);
        }
    } while (len > 0);
    if (groupLength > 1) out.insert(out.end(), group, group + groupLength);
    return out;
}

}  // namespace compression
