/*
 * Makes, compares, joins and formats zero-terminated text kept in a resizable char buffer whose
 * size counts the terminator. Each change works out the new size, asks setSize for it and writes
 * characters only when that succeeds.
 */
#include "runtime/object/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pelorin {

namespace {

// Size 0 and size 1 both give 0, so the subtraction cannot wrap; "abc" has size 4 and gives 3.
uint32_t lengthOf(const String& s) { return s.getSize() == 0 ? 0 : s.getSize() - 1; }

}  // namespace

String::String() { set(nullptr); }

String::String(const char* text) { set(text); }

void String::set(const char* text) {
    if (text == nullptr) {
        if (setSize(1)) data[0] = '\0';
        return;
    }
    size_t n = std::strlen(text) + 1;
    // The range test comes before the cast, which would otherwise cut a huge length down to a
    // small one.
    if (n > UINT32_MAX || !setSize(static_cast<uint32_t>(n))) return;
    std::memmove(data, text, n);
}

bool String::operator==(const String& other) const { return std::strcmp(getText(), other.getText()) == 0; }

String& String::operator+=(const String& other) {
    uint32_t b = lengthOf(other);
    if (b == 0) return *this;
    if (&other == this) {
        // The source would move and be overwritten while it is copied.
        String keep(other);
        return *this += keep;
    }
    // The old length is read before setSize changes it. For "ab" += "cde", a = 2 and b = 3, the
    // new size is 6 and the terminator lands at index 5.
    uint32_t a = lengthOf(*this);
    if (b + 1 > UINT32_MAX - a || !setSize(a + b + 1)) return *this;
    kiv::Platform::fastMemCopy(data + a, other.getText(), b);
    data[a + b] = '\0';
    return *this;
}

int String::format(const char* fmt, ...) {
    // The whole text is made before the string changes: an argument may be
    // this string's own text.
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    char* text = buffer;
    // n leaves out the terminator: 255 characters still fit the buffer, 256 take the heap path.
    if (n >= 0 && static_cast<size_t>(n) >= sizeof buffer) {
        text = static_cast<char*>(kiv::Platform::malloc(static_cast<uint32_t>(n) + 1));
        if (text != nullptr) std::vsnprintf(text, static_cast<size_t>(n) + 1, fmt, again);
    }
    va_end(again);
    if (n < 0 || text == nullptr) {
        set(nullptr);
        return 0;
    }
    int produced = 0;
    if (setSize(static_cast<uint32_t>(n) + 1)) {
        kiv::Platform::fastMemCopy(data, text, static_cast<uint32_t>(n) + 1);
        produced = n;
    }
    if (text != buffer) kiv::Platform::free(text);
    return produced;
}

bool operator<(const String& a, const String& b) { return std::strcmp(a.getText(), b.getText()) < 0; }

String operator+(const String& a, const String& b) {
    String r;
    uint32_t la = lengthOf(a);
    uint32_t lb = lengthOf(b);
    if (lb + 1 > UINT32_MAX - la || !r.setSize(la + lb + 1)) return r;
    // Fetched after setSize, since growing may move the storage.
    char* d = r.getPtr(0);
    kiv::Platform::fastMemCopy(d, a.getText(), la);
    kiv::Platform::fastMemCopy(d + la, b.getText(), lb);
    d[la + lb] = '\0';
    return r;
}

}  // namespace pelorin
