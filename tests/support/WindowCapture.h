// Screenshots for picture tests: the inside of a window read with XGetImage
// on the test's own X connection (the read xwd makes), of a program's window
// (tests/support/X11Window.h) or of a fixture's. The window must be mapped
// and on screen; what GL drew is there once the frame was swapped and the
// drawing finished.
//
//     testsupport::WindowImage shot = testsupport::captureWindow(display, window);
//     ASSERT_TRUE(shot.ok());
//     EXPECT_EQ(shot.at(10, 20), 0xFF8080u);
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Two 0xRRGGBB colours within `tolerance` of each other in every channel.
bool coloursNear(uint32_t a, uint32_t b, int tolerance);
// A lit pixel of that colour: each channel's share of the pixel's sum
// within `tolerance` of the colour's (lighting scales all three alike);
// pixels darker than a sum of 60 tell no colour and never match.
bool chromaNear(uint32_t pixel, uint32_t colour, double tolerance);

struct WindowImage {
    int width = 0;
    int height = 0;
    // 0xRRGGBB a pixel, rows from the top.
    std::vector<uint32_t> pixels;

    bool ok() const { return width > 0 && height > 0; }
    // 0xFFFFFFFF outside the image.
    uint32_t at(int x, int y) const;
    // Pixels of the rectangle with exactly that colour.
    int count(int x, int y, int w, int h, uint32_t rgb) const;
    // Pixels of the rectangle within `tolerance` of that colour in every
    // channel (see coloursNear).
    int countNear(int x, int y, int w, int h, uint32_t rgb, int tolerance) const;
    // A binary PPM of the image, for looking at a failure.
    bool savePpm(const std::string& path) const;
};

// Empty (ok() false) when the window cannot be read: not mapped, not
// viewable, or no such window.
WindowImage captureWindow(Display* display, Window window);

}  // namespace testsupport
