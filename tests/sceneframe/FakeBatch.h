// A batch for the hair and morph tests: source vertices built in the test,
// two writable buffers handed out in turn, and a count of unlocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sceneframe/DynamicVertices.h"

namespace scenetest {

class FakeBatch : public KScene::DynamicVertices {
public:
    FakeBatch(std::vector<char> source, int vertexNumber, int stride, uint32_t desc)
        : source_(std::move(source)), n_(vertexNumber), stride_(stride), desc_(desc) {
        // Sized from the member, because the parameter has been moved from by now.
        buffers_[0] = buffers_[1] = std::vector<char>(source_.size(), 0);
    }
    uint32_t getVertexDesc() const override { return desc_; }
    int getStrideSize() const override { return stride_; }
    int getVertexNumber() const override { return n_; }
    const char* getVertexArray() const override { return source_.data(); }
    // Gives the buffer that was not unlocked last: drawn_ starts at 1, so the first lock yields
    // buffer 0 and the one after its unlock buffer 1. Nothing is copied across, so the caller must
    // write every byte it relies on.
    char* lock() override {
        locked_ = 1 - drawn_;
        return buffers_[locked_].data();
    }
    void unlock() override {
        drawn_ = locked_;
        ++unlocks;
    }
    // Goes through lock and unlock, so a reset swaps the buffers and raises unlocks as well as
    // resets.
    void resetDynamicGeometry() override {
        std::memcpy(lock(), source_.data(), source_.size());
        unlock();
        ++resets;
    }

    // The buffer last unlocked.
    const std::vector<char>& written() const { return buffers_[drawn_]; }
    // index counts floats from the start of the vertex: with stride 28, vertex 2 and index 3 read
    // byte 2 * 28 + 3 * 4 = 68.
    float floatAt(int vertex, int index) const {
        float f;
        std::memcpy(&f, written().data() + vertex * stride_ + index * 4, 4);
        return f;
    }
    int unlocks = 0;
    int resets = 0;

private:
    std::vector<char> source_;
    std::vector<char> buffers_[2];
    int n_, stride_;
    uint32_t desc_;
    int locked_ = 0;
    int drawn_ = 1;
};

// Vertex records of floats and colour bytes, written field by field.
class Records {
public:
    explicit Records(int stride) : stride_(stride) {}
    Records& vertex() {
        bytes_.resize(bytes_.size() + stride_, 0);
        // Kept as an offset because a later resize may move the bytes. floats and colour write
        // relative to it, so vertex must be called first.
        at_ = bytes_.size() - stride_;
        return *this;
    }
    Records& floats(int offset, std::initializer_list<float> v) {
        std::memcpy(bytes_.data() + at_ + offset, v.begin(), v.size() * 4);
        return *this;
    }
    Records& colour(int offset, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        const uint8_t c[4] = {r, g, b, a};
        std::memcpy(bytes_.data() + at_ + offset, c, 4);
        return *this;
    }
    const std::vector<char>& bytes() const { return bytes_; }
    int count() const { return static_cast<int>(bytes_.size()) / stride_; }

private:
    int stride_;
    size_t at_ = 0;
    std::vector<char> bytes_;
};

}  // namespace scenetest
