// Helpers of the scene file tests: surgery on chunk files written by the
// project's writer (schema fields, library versions, values found by their
// bytes) and the checksum after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/object/ChunkProcessorBinary.h"

namespace scenetest {

using Bytes = std::vector<uint8_t>;

inline bool bigEndian(const Bytes& file) { return file.size() >= 4 && file[0] == 'X'; }

inline uint32_t readNumber(const Bytes& file, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t byte = file[at + static_cast<size_t>(bigEndian(file) ? i : n - 1 - i)];
        v = v << 8 | byte;
    }
    return v;
}

inline void writeNumber(Bytes& file, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        const int shift = bigEndian(file) ? 8 * (n - 1 - i) : 8 * i;
        file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

// The number as the file stores it.
inline Bytes number(const Bytes& file, uint32_t v, int n) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int shift = bigEndian(file) ? 8 * (n - 1 - i) : 8 * i;
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
    return b;
}

inline size_t locate(const Bytes& haystack, const Bytes& needle, size_t from = 0) {
    if (from > haystack.size()) return std::string::npos;
    auto at = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(),
                          needle.end());
    return at == haystack.end() ? std::string::npos : static_cast<size_t>(at - haystack.begin());
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A short raw string: its length with the terminator, the text, the zero.
inline Bytes shortString(const std::string& s) {
    Bytes b = {static_cast<uint8_t>(s.size() + 1)};
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The checksum over the body, as the writer leaves it.
inline void fixChecksum(Bytes& file) {
    if (file.size() < 16) return;
    writeNumber(file, 12, pelorin::calc_crc(file.data() + 16, static_cast<uint32_t>(file.size() - 16)), 4);
}

// Where the schema entry of field in class starts (its name's length byte),
// or npos.
inline size_t findSchemaField(const Bytes& file, const std::string& className, const std::string& field) {
    size_t at = locate(file, shortString(className), 16);
    if (at == std::string::npos) return at;
    at += className.size() + 2 + 3;  // the name, then flags and parent
    while (at < file.size() && file[at] != 0) {
        const size_t length = file[at];
        if (length >= 1 && std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                       file.begin() + static_cast<std::ptrdiff_t>(at + length)) == field)
            return at;
        at += 1 + length + 3;
    }
    return std::string::npos;
}

// Gives a schema field another name of the same length (its first character
// replaced), so the reader no longer knows it; its flags and values stay.
inline bool renameField(Bytes& file, const std::string& className, const std::string& field, char first = '~') {
    const size_t at = findSchemaField(file, className, field);
    if (at == std::string::npos) return false;
    file[at + 1] = static_cast<uint8_t>(first);
    fixChecksum(file);
    return true;
}

inline bool setFieldFlags(Bytes& file, const std::string& className, const std::string& field, uint8_t flags) {
    const size_t at = findSchemaField(file, className, field);
    if (at == std::string::npos) return false;
    file[at + 1 + file[at]] = flags;
    fixChecksum(file);
    return true;
}

inline bool setFieldSize(Bytes& file, const std::string& className, const std::string& field, uint16_t size) {
    const size_t at = findSchemaField(file, className, field);
    if (at == std::string::npos) return false;
    writeNumber(file, at + 2 + file[at], size, 2);
    fixChecksum(file);
    return true;
}

// The version the library table gives the library.
inline bool setLibraryVersion(Bytes& file, const std::string& library, int32_t version) {
    const size_t at = locate(file, shortString(library), 16);
    if (at == std::string::npos) return false;
    writeNumber(file, at + library.size() + 2, static_cast<uint32_t>(version), 4);
    fixChecksum(file);
    return true;
}

}  // namespace scenetest
