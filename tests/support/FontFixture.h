// Small fonts for tests, made with the font writer (tools/FontWriter.h), and
// a temporary file to load them from.
//
//     fontwriter::FontSpec spec = fontfixture::withCodes({0x41, 0x3042});
//     fontfixture::TempFile file(fontwriter::writeFont(spec, "dxz"), "dxz");
//     dalvent::Database* db = dalvent::Database::createFromFile(file.path());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/FontWriter.h"

namespace fontfixture {

// A font with one glyph a code, in the order given: glyph i advances 8 + i
// (vertically 16), sits on page 0 in the box (8i, 0)-(8i + 7, 15) with the
// origin (-1, 2); header "fixture", 16 point, ascent 12, descent 4, widest
// 8, tallest 16, margin 1; no pages.
fontwriter::FontSpec withCodes(const std::vector<uint16_t>& codes);

// The bytes in a file of the temporary folder with that extension, removed
// when the object goes.
class TempFile {
public:
    TempFile(const fontwriter::Bytes& bytes, const char* extension);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace fontfixture
