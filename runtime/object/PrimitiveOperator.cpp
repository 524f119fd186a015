/*
 * Turns typed values into bytes and back, in the byte order chosen by a template argument. Writes
 * append to output through putBytes and reads draw from source through getBytes; a failure in
 * either sets error, which no code here clears. Once it is set, reads leave the source alone and
 * give zeros or empty text, so a caller can run a whole series and test for failure at the end.
 * Counted data is checked against what the source has left before memory is taken for it.
 */
#include "runtime/object/PrimitiveOperator.h"

#include <bit>
#include <cstring>

#include "runtime/platform/Platform.h"

namespace pelorin {

namespace {

// Raw data of a source that cannot tell its size is taken in pieces of this
// many bytes, so a lying count costs memory only for bytes that really came.
constexpr uint32_t kRawDataPiece = 64 * 1024;

}  // namespace

// ---- PrimitiveOperatorBinary -------------------------------------------------

bool PrimitiveOperatorBinary::putBytes(const void* data, uint32_t n) {
    if (n == 0) return true;
    if (!output.append(static_cast<const unsigned char*>(data), n)) {
        error = true;
        return false;
    }
    return true;
}

// All or nothing: a short read is a failure, and the destination is then zeroed whole, including
// bytes that did arrive. Callers can therefore use the buffer without testing the result.
bool PrimitiveOperatorBinary::getBytes(void* destination, uint32_t n) {
    if (n == 0) return !error;
    if (!error) {
        if (source != nullptr && source->read(destination, n) == n) return true;
        error = true;
    }
    std::memset(destination, 0, n);
    return false;
}

bool PrimitiveOperatorBinary::canDeliver(uint32_t n) {
    if (error || source == nullptr) {
        error = true;
        return false;
    }
    // A negative size means the source cannot tell, and the request passes; getBytes then finds
    // any shortage. With 40 bytes left, a request for 100 fails here.
    int64_t left = source->getRemainingSize();
    if (left >= 0 && static_cast<int64_t>(n) > left) {
        error = true;
        return false;
    }
    return true;
}

void PrimitiveOperatorBinary::writeRawData(const void* data, unsigned int n) {
    // The count is stored as a signed int, hence the limit. A refused block writes nothing, not
    // even its count.
    if (n > static_cast<unsigned int>(INT32_MAX) || (data == nullptr && n != 0)) {
        error = true;
        return;
    }
    *this << static_cast<int>(n);
    putBytes(data, n);
}

// The caller owns the returned block, which comes from kiv::Platform::malloc. Null with n at 0
// means either an empty block or a failure; only the error state tells them apart.
void* PrimitiveOperatorBinary::readRawData(unsigned int& n) {
    n = 0;
    int count = 0;
    *this >> count;
    if (error || count == 0) return nullptr;
    if (count < 0) {
        error = true;
        return nullptr;
    }
    auto total = static_cast<uint32_t>(count);
    if (!canDeliver(total)) return nullptr;
    // One allocation is enough when canDeliver could check the count against a known size, or when
    // the block is small anyway.
    if (source->getRemainingSize() >= 0 || total <= kRawDataPiece) {
        void* block = kiv::Platform::malloc(total);
        if (block == nullptr) {
            error = true;
            return nullptr;
        }
        if (!getBytes(block, total)) {
            kiv::Platform::free(block);
            return nullptr;
        }
        n = total;
        return block;
    }
    // The source cannot tell how much it holds: grow with what arrives.
    uint8_t* block = nullptr;
    uint32_t capacity = 0;
    uint32_t got = 0;
    while (got < total) {
        uint32_t want = total - got < kRawDataPiece ? total - got : kRawDataPiece;
        if (got + want > capacity) {
            // Doubling limits the copying, and 64 bits keep the doubling from wrapping. A total of
            // 200 KB takes capacities of 64, 128 and 200 KB. The cap still leaves room for this
            // piece, since got + want never exceeds total.
            uint64_t grown = capacity < kRawDataPiece ? kRawDataPiece : uint64_t(capacity) * 2;
            if (grown > total) grown = total;
            auto* bigger = static_cast<uint8_t*>(kiv::Platform::malloc(static_cast<uint32_t>(grown)));
            if (bigger == nullptr) {
                error = true;
                kiv::Platform::free(block);
                return nullptr;
            }
            if (got != 0) kiv::Platform::fastMemCopy(bigger, block, got);
            kiv::Platform::free(block);
            block = bigger;
            capacity = static_cast<uint32_t>(grown);
        }
        // getBytes has already set error, and n is still 0, so only the block needs releasing.
        if (!getBytes(block + got, want)) {
            kiv::Platform::free(block);
            return nullptr;
        }
        got += want;
    }
    n = total;
    return block;
}

void PrimitiveOperatorBinary::writeRawString(const char* text, bool shortForm) {
    // The count includes the terminator: "abc" is stored as 4 and four bytes, "" as 1 and a single
    // zero byte, and null as a bare 0.
    size_t n = text != nullptr ? std::strlen(text) + 1 : 0;
    if (n > static_cast<size_t>(shortForm ? kShortStringLimit : kLongStringLimit)) {
        error = true;
        return;
    }
    if (shortForm) {
        *this << static_cast<signed char>(n);
    } else {
        *this << static_cast<short>(n);
    }
    putBytes(text, static_cast<uint32_t>(n));
}

int PrimitiveOperatorBinary::readRawString(String& s, bool shortForm) {
    int n = 0;
    if (shortForm) {
        signed char c = 0;
        *this >> c;
        n = c;
    } else {
        short c = 0;
        *this >> c;
        n = c;
    }
    // A count of 0 is valid empty text; a negative one is an error. Both leave s at size 0.
    if (error || n <= 0) {
        if (n < 0) error = true;
        s.setSize(0);
        return 0;
    }
    auto count = static_cast<uint32_t>(n);
    // The order matters: the count is checked against the source before the string is sized for
    // it.
    if (!canDeliver(count) || !s.setSize(count)) {
        error = true;
        s.setSize(0);
        return 0;
    }
    if (!getBytes(s.getPtr(0), count) || s[count - 1] != '\0') {
        // Unterminated text would run past its bytes.
        error = true;
        s.setSize(0);
        return 0;
    }
    return n;
}

// Replaces four bytes already written, in the order putWord uses, for a value known only later.
// False leaves both output and error untouched.
bool PrimitiveOperatorBinary::overwriteInt32(uint32_t offset, int32_t value) {
    uint32_t size = output.getSize();
    // Subtracting from the size avoids the wrap that offset + 4 could have. With 10 bytes written,
    // 6 is the last valid offset.
    if (size < 4 || offset > size - 4) return false;
    auto v = static_cast<uint32_t>(value);
    unsigned char* p = output.getPtr(offset);
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t shift = isBigEndian() ? 8 * (3 - i) : 8 * i;
        p[i] = static_cast<unsigned char>(v >> shift);
    }
    return true;
}

// ---- typed operations ---------------------------------------------------------

template <bool BigEndian>
void _PrimitiveOperatorOrdered<BigEndian>::putWord(uint32_t v, uint32_t bytes) {
    unsigned char b[4];
    for (uint32_t i = 0; i < bytes; ++i) {
        // Shifts make the result independent of the host's byte order. For 0x1234 in two bytes,
        // big endian shifts by 8 then 0 and gives 12 34; little endian gives 34 12.
        uint32_t shift = BigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        b[i] = static_cast<unsigned char>(v >> shift);
    }
    putBytes(b, bytes);
}

template <bool BigEndian>
uint32_t _PrimitiveOperatorOrdered<BigEndian>::getWord(uint32_t bytes) {
    unsigned char b[4];
    // The result can be ignored because a failed read leaves b zeroed, so the word comes out as 0.
    getBytes(b, bytes);
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint32_t shift = BigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        v |= uint32_t(b[i]) << shift;
    }
    return v;
}

// The tag plays no part in the bytes: an enum is stored as a four-byte int.
template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::writeEnum(const EnumTag*, int value) {
    return *this << value;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::readEnum(const EnumTag*, int& value) {
    return *this >> value;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const int& v) {
    putWord(static_cast<uint32_t>(v), 4);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(int& v) {
    v = static_cast<int>(getWord(4));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const unsigned int& v) {
    putWord(v, 4);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(unsigned int& v) {
    v = getWord(4);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const short& v) {
    putWord(static_cast<uint16_t>(v), 2);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(short& v) {
    // Narrowing brings the sign back: -2 is stored as 0xFFFE, which getWord returns as 65534 and
    // the cast turns into -2.
    v = static_cast<short>(getWord(2));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const unsigned short& v) {
    putWord(v, 2);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(unsigned short& v) {
    v = static_cast<unsigned short>(getWord(2));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const signed char& v) {
    putWord(static_cast<uint8_t>(v), 1);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(signed char& v) {
    v = static_cast<signed char>(getWord(1));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const unsigned char& v) {
    putWord(v, 1);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(unsigned char& v) {
    v = static_cast<unsigned char>(getWord(1));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const float& v) {
    // The bit pattern is stored, not a converted number, so every float comes back exactly: 1.0f
    // travels as 0x3F800000.
    putWord(std::bit_cast<uint32_t>(v), 4);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(float& v) {
    v = std::bit_cast<float>(getWord(4));
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const bool& v) {
    // True is written as 0xFF, but the reader takes any non-zero byte as true.
    putWord(v ? 0xFF : 0x00, 1);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(bool& v) {
    v = getWord(1) != 0;
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator<<(const String& v) {
    uint32_t n = v.getSize();
    // Checked before the count goes out, as a larger size would not survive the reader's signed
    // 16-bit count.
    if (n > static_cast<uint32_t>(kLongStringLimit)) {
        error = true;
        return *this;
    }
    putWord(n, 2);
    putBytes(v.getPtr(0), n);
    return *this;
}

template <bool B>
PrimitiveOperator& _PrimitiveOperatorOrdered<B>::operator>>(String& v) {
    // Read as signed, so a stored 0x8000 becomes -32768 and is refused below.
    auto n = static_cast<int16_t>(getWord(2));
    // A count of 0 is kept as size 0 (read as the empty text), so that the
    // string is written back as it came.
    if (!error && n == 0) {
        v.setSize(0);
        return *this;
    }
    if (error || n < 0) {
        error = true;
        v.set(nullptr);
        return *this;
    }
    auto count = static_cast<uint32_t>(n);
    if (!canDeliver(count) || !v.setSize(count)) {
        error = true;
        v.set(nullptr);
        return *this;
    }
    // The last counted byte must be the terminator, or code reading the text as a C string would
    // run past it.
    if (!getBytes(v.getPtr(0), count) || v[count - 1] != '\0') {
        error = true;
        v.set(nullptr);
    }
    return *this;
}

// The member bodies are defined only here, so both byte orders are instantiated for other files to
// link against.
template class _PrimitiveOperatorOrdered<false>;
template class _PrimitiveOperatorOrdered<true>;

}  // namespace pelorin
