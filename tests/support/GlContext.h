// A GL context made current on a window that is never mapped: RGBA with 8
// bits a channel, depth 24, double-buffered, single-sampled. For suites on
// the X display; released (and made not current) on destruction.
#pragma once

namespace testsupport {

class GlContext {
public:
    GlContext(int width, int height);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False when there was no display, visual or context.
    bool ok() const { return current_; }

private:
    struct X;
    X* x_;
    bool current_ = false;
};

}  // namespace testsupport
