/*
 * Formats printf-style lines when they are put and holds them as heap entries until the draw phase
 * passes them to _sFix. Arguments therefore need not outlive the put call. The list has no lock,
 * so puts and the draw phase belong on one thread.
 */
#include "sceneframe/Fix.h"

#include <cstdio>

#include "src/system/Fix.h"
#include "src/system/System.h"

namespace KScene {

Fix* Fix::instance_ = nullptr;

void Fix::initialize() {
    if (instance_ == nullptr) instance_ = new Fix;
}

void Fix::terminate() {
    if (instance_ == nullptr) return;
    for (FixEntry* e : instance_->entries_) delete e;
    delete instance_;
    instance_ = nullptr;
}

void Fix::append(int x, int y, int colour, const char* format, va_list args) {
    if (instance_ == nullptr || format == nullptr) return;
    if (!(_sSystem::ulFlags.load() & _sSystem::FLAG_FIX_ACTIVE)) return;
    char line[kMaximumLength + 1];
    int n = std::vsnprintf(line, sizeof line, format, args);
    // A negative result means formatting failed and the buffer cannot be relied on, so an empty
    // line is queued.
    if (n < 0) line[0] = '\0';
    instance_->entries_.push_back(new FixEntry{x, y, colour, line});
}

void Fix::put(int x, int y, int colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(x, y, colour, format, args);
    va_end(args);
}

void Fix::put(int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(x, y, kDefaultColour, format, args);
    va_end(args);
}

void Fix::executeInDrawPhase() {
    if (instance_ == nullptr) return;
    for (FixEntry* e : instance_->entries_) {
        _sFix::putPlain(e->x, e->y, static_cast<_sFix::FIX_COLOR_TYPE>(e->colour), e->text.c_str());
        delete e;
    }
    // The entries were freed in the loop, so the pointers must go before the next put or
    // terminate.
    instance_->entries_.clear();
}

}  // namespace KScene
