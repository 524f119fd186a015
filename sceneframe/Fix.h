// KScene::Fix: lines of text for the engine's fixed text overlay, collected
// on the game thread in any phase and handed to the overlay in the draw
// phase, so that the overlay is never written while the main thread draws
// it. Lines are kept only while the overlay is on; each shows for one frame.
#pragma once

#include <cstdarg>
#include <list>
#include <string>

namespace KScene {

class Fix {
public:
    struct FixEntry {
        int x;
        int y;
        int colour;
        std::string text;
    };

    // Longest line kept; longer output is cut.
    static constexpr int kMaximumLength = 999;
    static constexpr int kDefaultColour = 7;

    static void initialize();
    static void terminate();
    static void put(int x, int y, int colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
    static void put(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
    static void executeInDrawPhase();

    // The lines collected since the last draw phase, in put order.
    const std::list<FixEntry*>& entries() const { return entries_; }

    static Fix* instance_;

private:
    static void append(int x, int y, int colour, const char* format, va_list args);
    std::list<FixEntry*> entries_;
};

}  // namespace KScene
