// pelorin::String: a text string over Extensible<char>.
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

// Holds the characters followed by one zero byte, so getSize() is the text
// length plus 1; the text is getPtr(0). A constructed string has size 1 at
// least. A read of a count of 0 (a String, or a raw string such as the end
// marker of a list) leaves size 0, which the operations here, and every
// reader of a string's text, take as the empty text.
//
// Its first reservation is one 16-byte block: most texts of a loaded file
// (names, short labels) fit it, and a file of many objects holds one string
// or more per object.
class String : public Extensible<char, 16> {
public:
    String();
    String(const char* text);
    String(const String& other) = default;
    String& operator=(const String& other) = default;

    // Null sets the empty string.
    void set(const char* text);
    // The text; "" for a string of size 0.
    const char* getText() const { return getSize() == 0 ? "" : getPtr(0); }
    bool operator==(const String& other) const;
    String& operator+=(const String& other);
    // Formats like printf and makes the result the text; returns its length.
    int format(const char* fmt, ...) KIV_PRINTF_LIKE(2, 3);
};

bool operator<(const String& a, const String& b);
String operator+(const String& a, const String& b);

}  // namespace pelorin
