// fade: the screen transitions. A fade captures the picture in the frame
// after setFade and dissolves from that still back to the live picture with
// a sine ease; a screen still (setCapture_screen) shows the captured picture
// until it is stopped. Both work only through the scene renderer's two blend
// weights, live and captured, whose normal values are (1, 0).
#pragma once

#include <cstdint>

class fade {
public:
    fade() = default;
    void init();
    void finish() {}

    void setFade(long frames);
    void stopFade();
    bool isFade() const { return bActive_ != 0; }

    // The caller captures the picture first (execCapture).
    void setCapture_screen();
    // Only a still is stopped; a running fade goes on.
    void stopCapture_screen();
    bool isCapture_screen() const { return bStill_ != 0; }

    void execCapture();
    void exec();

    long getLength() const { return slLength_; }
    long getLeft() const { return slLeft_; }

private:
    void clear();

    uint8_t bActive_ = 0;
    uint8_t bCapture_ = 0;
    long slLength_ = 0;
    uint8_t bStill_ = 0;
    long slLeft_ = 0;
};
