#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/object/Extensible.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/String.h"
#include "runtime/object/Tree.h"
#include "runtime/object/Vector.h"

using pelorin::_Tree;
using pelorin::_TreeCompare;
using pelorin::Extensible;
using pelorin::ObjectVector;
using pelorin::String;
using pelorin::Vector;

namespace {

// An element that counts its constructions and destructions.
struct Counted {
    static int made;
    static int gone;
    // A fresh element reads 7, so a test can tell a newly constructed element from one it has
    // written to.
    int value = 7;
    Counted() { ++made; }
    Counted(const Counted& o) : value(o.value) { ++made; }
    // Assignment changes neither counter, since no element begins or ends its life.
    Counted& operator=(const Counted& o) = default;
    ~Counted() { ++gone; }
    static void reset() { made = gone = 0; }
};
int Counted::made = 0;
int Counted::gone = 0;

// Size 0 gets a visible marker because it differs from empty text, which has size 1 for its
// terminator. The early return also keeps getPtr(0) from being read when there is no character to
// point at.
std::string text(const String& s) { return s.getSize() == 0 ? std::string("<size 0>") : std::string(s.getPtr(0)); }

// ---- Extensible -----------------------------------------------------------------

struct Step {
    enum Kind { SetSize, SetReserve, WriteAt, Append } kind;
    // Read according to kind: the new size, the reservation, the index written, or the number of
    // appends.
    uint32_t n;
};

struct GrowthCase {
    const char* name;
    std::vector<Step> steps;
    uint32_t size;
    uint32_t reserved;
    // Counts temporaries as well as elements, so appends add two per element.
    int made;
    int gone;  // before the array itself is destroyed
};

// Growth takes at least 64 slots and otherwise doubles until the size fits: 0 to 200 goes 64, 128,
// 256, while 100 to 150 gives 200. An explicit reserve is taken as given, and growing from 10 to
// 11 lands on 64 because 20 is below the minimum. The made column also shows that moving to larger
// storage constructs nothing: 65 elements across a move count 65, not 129.
const GrowthCase kGrowth[] = {
    {"new", {}, 0, 0, 0, 0},
    {"first growth reserves 64", {{Step::SetSize, 1}}, 1, 64, 1, 0},
    {"64 to 65 doubles", {{Step::SetSize, 1}, {Step::SetSize, 65}}, 65, 128, 65, 0},
    {"shrinking destroys, keeps storage", {{Step::SetSize, 1}, {Step::SetSize, 65}, {Step::SetSize, 10}}, 10, 128, 65, 55},
    {"0 to 200 reserves 256", {{Step::SetSize, 200}}, 200, 256, 200, 0},
    {"setSize 0 keeps storage", {{Step::SetSize, 65}, {Step::SetSize, 0}}, 0, 128, 65, 65},
    {"reserve is exact", {{Step::SetReserve, 10}}, 0, 10, 0, 0},
    {"small reserve then minimum 64", {{Step::SetReserve, 10}, {Step::SetSize, 11}}, 11, 64, 11, 0},
    {"reserve never shrinks", {{Step::SetReserve, 100}, {Step::SetReserve, 5}}, 0, 100, 0, 0},
    {"doubling from an odd reservation", {{Step::SetReserve, 100}, {Step::SetSize, 150}}, 150, 200, 150, 0},
    {"write past the end grows", {{Step::SetSize, 3}, {Step::WriteAt, 100}}, 101, 128, 101, 0},
    {"64 appends fill the first reservation", {{Step::Append, 64}}, 64, 64, 64 + 64, 0 + 64},
    {"65th append doubles", {{Step::Append, 65}}, 65, 128, 65 + 65, 65},
};

class ExtensibleGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ExtensibleGrowth, SizeReservationAndLifetimes) {
    const GrowthCase& c = GetParam();
    Counted::reset();
    {
        // The inner scope ends the array's life before the last check, which needs its destructor
        // to have run.
        Extensible<Counted> a;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::SetSize: EXPECT_TRUE(a.setSize(s.n)); break;
            case Step::SetReserve: EXPECT_TRUE(a.setReserve(s.n)); break;
            // Indexing a non-const array past its end grows it to index + 1, so writing at 100
            // after size 3 gives size 101, with the gap default-constructed.
            case Step::WriteAt: a[s.n].value = 42; break;
            case Step::Append:
                // Each append copies from a temporary: one more made and gone.
                for (uint32_t i = 0; i < s.n; ++i) EXPECT_TRUE(a.append(Counted()));
                break;
            }
        }
        EXPECT_EQ(a.getSize(), c.size);
        EXPECT_EQ(a.getReserve(), c.reserved);
        EXPECT_EQ(Counted::made, c.made);
        EXPECT_EQ(Counted::gone, c.gone);
        for (uint32_t i = 0; i < a.getSize(); ++i) {
            // Only the last element can hold 42, and only when the final step was a write past the
            // end; the rest must still have the constructor's 7.
            int expected = (i + 1 == a.getSize() && !c.steps.empty() && c.steps.back().kind == Step::WriteAt) ? 42 : 7;
            EXPECT_EQ(a[i].value, expected) << i;
        }
    }
    EXPECT_EQ(Counted::gone, Counted::made) << "every constructed element is destroyed";
}

INSTANTIATE_TEST_SUITE_P(Table, ExtensibleGrowth, ::testing::ValuesIn(kGrowth),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "64 to 65 doubles" becomes "64_to_65_doubles".
                             // Table names must stay distinct after this replacement.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Extensible, ByteArraysGrowLikeAnyOther) {
    // Fixes the default of the second template argument, the minimum reservation, at 64.
    static_assert(std::is_same_v<Extensible<unsigned char>, Extensible<unsigned char, 64>>);
    unsigned char bytes[100];
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<unsigned char>(i);
    Extensible<unsigned char> a;
    EXPECT_TRUE(a.append(bytes, 3));
    EXPECT_EQ(a.getReserve(), 64u);
    // 3 + 62 = 65 bytes, one more than the first reservation, so the earlier three must survive
    // the move.
    EXPECT_TRUE(a.append(bytes + 3, 62));
    EXPECT_EQ(a.getSize(), 65u);
    EXPECT_EQ(a.getReserve(), 128u);
    EXPECT_EQ(std::memcmp(a.getPtr(0), bytes, 65), 0);
}

TEST(Extensible, ConstantGetPtrIsNullOnlyWhenEmpty) {
    Extensible<int> a;
    // The const reference selects the const getPtr, the overload whose null result is under test.
    const auto& ca = a;
    EXPECT_EQ(ca.getPtr(0), nullptr);
    a.append(5);
    ASSERT_NE(ca.getPtr(0), nullptr);
    EXPECT_EQ(*ca.getPtr(0), 5);
    // Drops the elements but keeps the 64 reserved slots, so the null that follows depends on size
    // and not on whether storage exists.
    a.trunc();
    EXPECT_EQ(a.getSize(), 0u);
    EXPECT_EQ(a.getReserve(), 64u);
    EXPECT_EQ(ca.getPtr(0), nullptr);
}

TEST(Extensible, CopyAndAppendOfPlainElements) {
    Extensible<int> a;
    const int v[4] = {10, 20, 30, 40};
    ASSERT_TRUE(a.copy(v, 4));
    ASSERT_TRUE(a.append(v, 2));
    Extensible<int> b(a);
    // Writing to the source after the copy shows that the two arrays do not share storage.
    a[0] = 99;
    ASSERT_EQ(b.getSize(), 6u);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[5], 20);
    b = a;
    EXPECT_EQ(b[0], 99);
    // A source inside the array itself stays valid across the growth.
    Extensible<int> c;
    // Fills the reservation exactly, so appending four more has to move the storage that the
    // source pointer lies in.
    c.setSize(64);
    for (uint32_t i = 0; i < 64; ++i) c[i] = static_cast<int>(i);
    ASSERT_TRUE(c.append(c.getPtr(60), 4));
    EXPECT_EQ(c.getReserve(), 128u);
    EXPECT_EQ(c[64], 60);
    EXPECT_EQ(c[67], 63);
}

TEST(Extensible, CopiesOfStringsOwnTheirText) {
    Extensible<String> a;
    a.append(String("one"));
    a.append(String("two"));
    Extensible<String> b(a);
    b[0].set("changed");
    EXPECT_EQ(text(a[0]), "one");
    EXPECT_EQ(text(b[0]), "changed");
    b = a;
    a[1].set("other");
    EXPECT_EQ(text(b[1]), "two");
    Extensible<String> c;
    c.copy(a.getPtr(0), a.getSize());
    // Destroys the source strings; c can still read its text only if it copied the characters and
    // not the pointers.
    a.setSize(0);
    EXPECT_EQ(text(c[0]), "one");
    // Each array frees only its own buffers (the sanitizer sees any double free).
}

TEST(Extensible, AppendingOwnElementAcrossGrowth) {
    Extensible<String> a;
    // 64 strings fill the first reservation, which makes the next append the one that grows.
    for (int i = 0; i < 64; ++i) a.append(String("x"));
    a[0].set("first");
    ASSERT_TRUE(a.append(a[0]));  // moves the storage while the source lies in it
    EXPECT_EQ(a.getReserve(), 128u);
    EXPECT_EQ(text(a[64]), "first");
}

// ---- String ---------------------------------------------------------------------

TEST(String, SizesCountTheTerminator) {
    struct { const char* in; uint32_t size; const char* text; } cases[] = {
        {nullptr, 1, ""}, {"", 1, ""}, {"abc", 4, "abc"}, {"fix", 4, "fix"},
    };
    for (const auto& c : cases) {
        String s(c.in);
        EXPECT_EQ(s.getSize(), c.size);
        EXPECT_STREQ(s.getPtr(0), c.text);
    }
    String e;
    EXPECT_EQ(e.getSize(), 1u);
    EXPECT_STREQ(e.getPtr(0), "");
    e.set("abc");
    EXPECT_EQ(e.getSize(), 4u);
    e.set(nullptr);
    EXPECT_EQ(e.getSize(), 1u);
}

// A short text takes one 16-byte block, so that a file of many objects with
// a name each does not hold 64 bytes a name; longer texts double from there
// and keep every character.
TEST(String, ShortTextsTakeOneSmallBlockAndLongerOnesDouble) {
    // The terminator takes a slot too: 15 characters need 16 and fit the first block, 16 need 17
    // and double it to 32, and 100 need 101 and reach 128.
    struct { uint32_t length; uint32_t reserved; } cases[] = {
        {0, 16}, {9, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {100, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string want;
        for (uint32_t i = 0; i < c.length; ++i) want += static_cast<char>('a' + i % 26);
        String s(want.c_str());
        EXPECT_EQ(s.getReserve(), c.reserved);
        EXPECT_EQ(text(s), want);
        String grown;
        // Growing one character at a time must end at the same reservation as building the text in
        // one go.
        for (char ch : want) grown += String(std::string(1, ch).c_str());
        EXPECT_EQ(grown.getReserve(), c.reserved);
        EXPECT_EQ(text(grown), want);
    }
}

TEST(String, JoinAppendAndCompare) {
    String one("one");
    one += String();
    EXPECT_EQ(text(one), "one");
    EXPECT_EQ(one.getSize(), 4u);
    String joined = one + String("two");
    EXPECT_EQ(text(joined), "onetwo");
    // Joining keeps a single terminator: 4 + 4 - 1 = 7.
    EXPECT_EQ(joined.getSize(), 7u);
    one += String("two");
    EXPECT_TRUE(one == joined);
    EXPECT_FALSE(one == String("one"));
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_FALSE(String("abd") < String("abc"));
    EXPECT_TRUE(String() < String("a"));
    // Appending a string to itself.
    String twice("ab");
    twice += twice;
    EXPECT_EQ(text(twice), "abab");
    EXPECT_EQ(twice.getSize(), 5u);
    String longer;
    // The first pass sets ten characters and the next six double them: 10 * 64 = 640, plus the
    // terminator. The conditional yields a temporary copy of longer, so this covers repeated
    // growth, whereas twice above covers a true self-append.
    for (int i = 0; i < 7; ++i) longer += longer.getSize() == 1 ? String("0123456789") : longer;
    EXPECT_EQ(longer.getSize(), 641u);
}

TEST(String, Format) {
    String s;
    // Returns the character count without the terminator, so 5 here against a size of 6.
    EXPECT_EQ(s.format("%s/%d", "db", 42), 5);
    EXPECT_EQ(text(s), "db/42");
    EXPECT_EQ(s.getSize(), 6u);
    // Longer than the 255 characters callers keep to: all of it is kept.
    std::string big(400, 'q');
    EXPECT_EQ(s.format("<%s>", big.c_str()), 402);
    EXPECT_EQ(text(s), "<" + big + ">");
    // The string's own text as an argument.
    s.set("self");
    // Both arguments point into the buffer being replaced, so the result has to be complete before
    // the old text is overwritten.
    s.format("%s and %s", s.getPtr(0), s.getPtr(0));
    EXPECT_EQ(text(s), "self and self");
    // Here the result also outgrows the buffer, so the argument must stay readable until
    // formatting is done.
    s.format("%s%s", big.c_str(), s.getPtr(0));
    EXPECT_EQ(text(s), big + "self and self");
}

TEST(String, SizeZeroActsAsEmptyText) {
    // What a raw-string read of a list's end marker leaves behind.
    String z("abc");
    z.setSize(0);
    EXPECT_STREQ(z.getText(), "");
    // Size 0 and size 1 compare equal, since both stand for empty text.
    EXPECT_TRUE(z == String());
    EXPECT_EQ(text(z + String("x")), "x");
    z += String("y");
    EXPECT_EQ(text(z), "y");
}

// ---- _Tree ----------------------------------------------------------------------

using IntTree = _Tree<int, int, int, _TreeCompare<int>>;

TEST(Tree, InsertionOrderAndFirstValueWins) {
    IntTree t;
    EXPECT_EQ(t.root, -1);
    EXPECT_EQ(t._find(5), -1);
    const int keys[] = {5, 3, 8, 1, 9};
    for (int k : keys) EXPECT_TRUE(t._insert(k, k * 10));
    // A duplicate key is refused and reported as false; the stored value and the count stay as
    // they were.
    EXPECT_FALSE(t._insert(3, 999));
    EXPECT_EQ(t.count, 5);
    EXPECT_EQ(t.nodes.getSize(), 5u);
    for (int i = 0; i < t.count; ++i) {
        EXPECT_EQ(t.nodes[i].key, keys[i]);
        EXPECT_EQ(t.nodes[i].value, keys[i] * 10);
        // _find returns a node index, which equals the insertion position because nodes are
        // appended and not rebalanced.
        EXPECT_EQ(t._find(keys[i]), i);
    }
    EXPECT_EQ(t._find(4), -1);
    // Shape follows insertion order: 5 at the root, 3 left, 8 right, 1 under 3, 9 under 8.
    EXPECT_EQ(t.root, 0);
    EXPECT_EQ(t.nodes[0].left, 1);
    EXPECT_EQ(t.nodes[0].right, 2);
    EXPECT_EQ(t.nodes[1].left, 3);
    EXPECT_EQ(t.nodes[2].right, 4);
    EXPECT_EQ(t.nodes[3].parent, 1);
    EXPECT_EQ(t.nodes[4].parent, 2);
    EXPECT_EQ(t.nodes[0].parent, -1);
    t._clear();
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t._find(5), -1);
    EXPECT_TRUE(t._insert(7, 1));
    EXPECT_EQ(t._find(7), 0);
}

TEST(Tree, StringKeysAreCopied) {
    _Tree<String, int, const String, _TreeCompare<const String>> t;
    String name("stage");
    t._insert(name, 0);
    t._insert(String("court"), 1);
    t._insert(String("stage"), 2);
    // Changing the caller's string must not alter the key held in the tree.
    name.set("changed");
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t._find(String("stage")), 0);
    EXPECT_EQ(t.nodes[0].value, 0);
    EXPECT_EQ(t._find(String("court")), 1);
    EXPECT_EQ(t._find(String("changed")), -1);
    // Many string keys: the node array grows and copies itself element-wise.
    for (int i = 0; i < 300; ++i) {
        String k;
        k.format("k%03d", i);
        t._insert(k, i);
    }
    EXPECT_EQ(t.count, 302);
    auto copy = t;
    // Two keys came before the loop, so k150 sits at index 2 + 150.
    EXPECT_EQ(copy._find(String("k150")), 152);
}

TEST(Tree, PointerKeysAndNullableTextKeys) {
    int objects[3];
    _Tree<int*, int, const int*, _TreeCompare<const int*>> byAddress;
    byAddress._insert(&objects[2], 0);
    byAddress._insert(&objects[0], 1);
    byAddress._insert(&objects[1], 2);
    EXPECT_EQ(byAddress._find(&objects[0]), 1);
    EXPECT_EQ(byAddress._find(&objects[1]), 2);
    // The root is the highest address, so the lower &objects[0], inserted second as node 1, goes
    // to its left.
    EXPECT_EQ(byAddress.nodes[byAddress.root].left, 1);

    // A comparator of the kind that orders class names: null first.
    struct TextLess {
        bool operator()(const char* a, const char* b) const {
            // Two nulls compare as not less either way, which makes them the same key; the second
            // null insert is therefore refused.
            if (a == nullptr) return b != nullptr;
            if (b == nullptr) return false;
            return std::strcmp(a, b) < 0;
        }
    };
    _Tree<const char*, int, const char*, TextLess> byName;
    byName._insert("pelorin::Object", 0);
    byName._insert(nullptr, 1);
    byName._insert("Glyph", 2);
    EXPECT_FALSE(byName._insert(nullptr, 3));
    // Gives the same characters at a different address, so the lookup succeeds only by comparing
    // text.
    std::string again = "Glyph";
    EXPECT_EQ(byName._find(again.c_str()), 2);
    EXPECT_EQ(byName._find(nullptr), 1);
    EXPECT_EQ(byName._find("other"), -1);
}

// ---- Vector and ObjectVector ------------------------------------------------------

TEST(Vector, SetArraySizeDiscardsAndConstructs) {
    Counted::reset();
    {
        Vector<Counted> v;
        EXPECT_EQ(v.count, 0);
        EXPECT_EQ(v.data, nullptr);
        ASSERT_TRUE(v.setArraySize(3));
        EXPECT_EQ(Counted::made, 3);
        v.data[1].value = 1;
        ASSERT_TRUE(v.setArraySize(3));  // same count: still new elements
        EXPECT_EQ(Counted::gone, 3);
        EXPECT_EQ(Counted::made, 6);
        EXPECT_EQ(v.data[1].value, 7);
        ASSERT_TRUE(v.setArraySize(0));
        EXPECT_EQ(v.count, 0);
        EXPECT_EQ(v.data, nullptr);
        EXPECT_EQ(Counted::gone, 6);
        // Leaves two live elements for the destructor, so the final balance covers destruction as
        // well as resizing.
        v.setArraySize(2);
    }
    EXPECT_EQ(Counted::gone, Counted::made);

    Vector<uint16_t> u;
    ASSERT_TRUE(u.setArraySize(4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(u.data[i], 0);
    // A negative count acts as zero: it succeeds and leaves the vector empty.
    EXPECT_TRUE(u.setArraySize(-3));
    EXPECT_EQ(u.count, 0);
    EXPECT_EQ(u.data, nullptr);
    Vector<uint32_t> huge;
    // 2147483647 elements of 4 bytes make 8589934588 bytes, beyond a 32-bit size, so the call must
    // fail and leave the vector empty.
    EXPECT_FALSE(huge.setArraySize(INT32_MAX)) << "more than 32 bits of bytes";
    EXPECT_EQ(huge.count, 0);
    EXPECT_EQ(huge.data, nullptr);

    Vector<String> names;
    names.setArraySize(2);
    names.data[0].set("a");
    Vector<String> copy(names);
    names.data[0].set("b");
    EXPECT_EQ(text(copy.data[0]), "a");
    EXPECT_EQ(copy.data[1].getSize(), 1u);
}

// A counted object of the reflection's kind.
struct Ref {
    // Starts at one for the creator, so a count of 1 means no vector holds the object.
    int references = 1;
    bool destroyed = false;
    void link() { ++references; }
    void unlink() {
        // Only marks the object and never frees it, so a test can still inspect it after the last
        // release.
        if (--references == 0) destroyed = true;
    }
};

TEST(ObjectVector, OwnedSlotsHoldOneReferenceEach) {
    Ref a, b;
    {
        ObjectVector<Ref, true> v;
        ASSERT_TRUE(v.setArraySize(3));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.data[i], nullptr);
        v.setByIndex(0, &a);
        v.setByIndex(1, &b);
        v.setByIndex(2, &a);
        EXPECT_EQ(a.references, 3);
        EXPECT_EQ(b.references, 2);
        // The slot gives up one reference and takes one, so the count stays at 3.
        v.setByIndex(0, &a);  // over itself
        EXPECT_EQ(a.references, 3);
        v.setByIndex(1, nullptr);
        EXPECT_EQ(b.references, 1);
        // Resizing releases the old slots even though two would still fit; a drops from 3 to 1 and
        // the new slots are null.
        ASSERT_TRUE(v.setArraySize(2));
        EXPECT_EQ(a.references, 1);
        EXPECT_EQ(v.count, 2);
        EXPECT_EQ(v.data[0], nullptr);
        EXPECT_EQ(v.data[1], nullptr);
        v.setByIndex(1, &b);
        EXPECT_EQ(b.references, 2);
    }
    EXPECT_EQ(b.references, 1) << "destruction releases what the vector holds";
    EXPECT_FALSE(a.destroyed);

    // The last reference stored over itself stays alive.
    Ref* c = new Ref;
    ObjectVector<Ref, true> w;
    w.setArraySize(1);
    w.setByIndex(0, c);
    // Gives up the creator's reference, leaving the vector's as the only one.
    c->unlink();
    EXPECT_EQ(c->references, 1);
    // The new reference must be taken before the old one is released; the other order would reach
    // zero and mark the object destroyed.
    w.setByIndex(0, c);
    EXPECT_FALSE(c->destroyed);
    w.setArraySize(0);
    EXPECT_TRUE(c->destroyed);
    EXPECT_EQ(w.data, nullptr);
    // Unlinking frees no memory here, so the heap object is deleted by hand.
    delete c;
}

TEST(ObjectVector, UnownedSlotsArePlainPointers) {
    // Never defined, so this compiles only if the unowned form neither calls members of the
    // element nor needs its size.
    struct Incomplete;
    ObjectVector<Incomplete, false> v;
    ASSERT_TRUE(v.setArraySize(2));
    // Any non-null address will do, because the pointer is only stored and compared.
    auto* p = reinterpret_cast<Incomplete*>(&v);
    v.setByIndex(1, p);
    EXPECT_EQ(v.data[1], p);
    EXPECT_TRUE(v.setArraySize(-1));
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.data, nullptr);
}

}  // namespace
