// Stored arrays read as untrusted data: ArrayFieldAbstract::restoreArray and
// dumpArray on the value arrays of the reflection test library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/StreamAdapter.h"
#include "runtime/object/System.h"
#include "tests/runtime/object/ReflectionLibrary.h"

using rtest::Node;

namespace {

using Bytes = std::vector<uint8_t>;

// Passes bytes through but cannot tell how many remain.
class Opaque : public pelorin::StreamAdapter {
public:
    uint32_t _read(void* d, uint32_t n) override { return inner->read(d, n); }
    uint32_t _write(const void* s, uint32_t n) override { return inner->write(s, n); }
    void _flush() override {}
};

class ArrayFields : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
    }

    static const pelorin::ArrayFieldAbstract* field(const char* name) {
        return static_cast<const pelorin::ArrayFieldAbstract*>(Node::__pClassObject->getFieldByName(name));
    }

    // Reads bytes into node's field from a source that can tell its size or
    // from one that cannot.
    static bool read(const char* name, Node* node, const Bytes& bytes, bool sizeKnown, int64_t available = -1) {
        pelorin::MemoryStream memory;
        memory.initializeReadBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Opaque opaque;
        pelorin::PrimitiveOperatorLE in;
        if (sizeKnown) {
            in.setSource(&memory);
        } else {
            opaque.attach(&memory, false);
            in.setSource(&opaque);
        }
        bool ok = field(name)->restoreArray(node, in, available);
        EXPECT_EQ(ok, !in.failed());
        in.setSource(nullptr);
        return ok;
    }

    static Bytes count(int32_t n) {
        pelorin::PrimitiveOperatorLE out;
        out << n;
        const auto& b = out.getOutput();
        return Bytes(b.getPtr(0), b.getPtr(0) + b.getSize());
    }
};

TEST_F(ArrayFields, AStringArrayGoesOutAndComesBackFromEitherKindOfSource) {
    Node* source = pelorin::createObject<Node>();
    // Enough strings that a source of unknown size makes the storage grow.
    const int n = 70000;
    source->names.setArraySize(n);
    for (int i = 0; i < n; ++i) source->names.data[i].set(std::to_string(i).c_str());
    pelorin::PrimitiveOperatorLE out;
    ASSERT_TRUE(field("names")->dumpArray(source, out));
    const Bytes bytes(out.getOutput().getPtr(0), out.getOutput().getPtr(0) + out.getOutput().getSize());

    for (bool sizeKnown : {true, false}) {
        SCOPED_TRACE(sizeKnown ? "size known" : "size unknown");
        Node* back = pelorin::createObject<Node>();
        EXPECT_TRUE(read("names", back, bytes, sizeKnown));
        ASSERT_EQ(back->names.count, n);
        for (int i = 0; i < n; i += 997) EXPECT_STREQ(back->names.data[i].getPtr(0), std::to_string(i).c_str());
        EXPECT_STREQ(back->names.data[n - 1].getPtr(0), std::to_string(n - 1).c_str());
        back->unlink();
    }
    source->unlink();
}

TEST_F(ArrayFields, ACountTheDataCannotHoldIsRefusedBeforeTheArrayIsSized) {
    Node* node = pelorin::createObject<Node>();
    node->samples.setArraySize(2);
    // Three 16-bit samples need six bytes; five are there.
    Bytes bytes = count(3);
    bytes.insert(bytes.end(), {1, 0, 2, 0, 3});
    EXPECT_FALSE(read("samples", node, bytes, true));
    EXPECT_EQ(node->samples.count, 2);  // untouched: nothing was sized
    EXPECT_FALSE(read("samples", node, count(-1), false));
    // The value's own length can be shorter than the stream.
    bytes.push_back(0);
    EXPECT_FALSE(read("samples", node, bytes, true, 4 + 4));
    EXPECT_TRUE(read("samples", node, bytes, true, 4 + 6));
    ASSERT_EQ(node->samples.count, 3);
    EXPECT_EQ(node->samples.data[2], 3);
    node->unlink();
}

}  // namespace
