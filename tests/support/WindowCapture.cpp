/*
 * Turns a window's contents into a top-down array of 0xRRGGBB values, and compares, counts or
 * saves those values. captureWindow asks the X server for the picture and passes every pixel
 * through channel(), so that the result does not depend on the visual's bit layout. The counting
 * methods read through at(), which lets a rectangle reach past the image's edge.
 */
#include "tests/support/WindowCapture.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>

namespace testsupport {

namespace {

// The channel of a pixel under its mask, scaled to 8 bits.
uint32_t channel(unsigned long pixel, unsigned long mask) {
    // Without this return the shift loop below would search an empty mask for a set bit and never
    // find one.
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    int bits = 0;
    while (mask >> (shift + bits) & 1) ++bits;
    const uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
    // Wide channels drop their low bits, and narrow ones are stretched so that the largest value
    // gives 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

uint32_t WindowImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return pixels[static_cast<size_t>(y) * width + x];
}

int WindowImage::count(int x, int y, int w, int h, uint32_t rgb) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += at(i, j) == rgb;
    return n;
}

bool coloursNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > tolerance || y - x > tolerance) return false;
    }
    return true;
}

bool chromaNear(uint32_t pixel, uint32_t colour, double tolerance) {
    // Dividing by the sum takes brightness out: 0x402020 (64 of 128, 0.5) matches 0xFF8080 (255 of
    // 511, 0.499) at a tolerance of 0.01.
    auto sum = [](uint32_t c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); };
    const int p = sum(pixel), c = sum(colour);
    if (p < 60 || c == 0) return false;
    for (int shift : {0, 8, 16}) {
        const double a = static_cast<double>((pixel >> shift) & 0xFF) / p, b = static_cast<double>((colour >> shift) & 0xFF) / c;
        if (std::abs(a - b) >= tolerance) return false;
    }
    return true;
}

int WindowImage::countNear(int x, int y, int w, int h, uint32_t rgb, int tolerance) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += coloursNear(at(i, j), rgb, tolerance) ? 1 : 0;
    return n;
}

bool WindowImage::savePpm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

WindowImage captureWindow(Display* display, Window window) {
    WindowImage image;
    if (display == nullptr || window == 0) return image;
    // Errors of the test's earlier requests must reach its own handler, so they are drained before
    // the handler is swapped.
    XSync(display, False);
    // A window that is gone or not viewable answers with an error, not an
    // image; the test's own handler is put back at once.
    auto previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes;
    XImage* shot = nullptr;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                         static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (shot == nullptr) return image;
    image.width = shot->width;
    image.height = shot->height;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                channel(p, shot->red_mask) << 16 | channel(p, shot->green_mask) << 8 | channel(p, shot->blue_mask);
        }
    // Frees the pixel data together with the XImage; the values were copied out above.
    XDestroyImage(shot);
    return image;
}

}  // namespace testsupport
