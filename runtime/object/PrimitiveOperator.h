// pelorin::PrimitiveOperator and its binary kinds: typed values encoded in one
// byte order. Reads come from a stream; every write appends to the operator's
// own output buffer, which its owner hands to the target stream in one piece.
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/object/NonCopyable.h"
#include "runtime/object/Stream.h"
#include "runtime/object/String.h"

namespace pelorin {

// The enumeration record of the reflection; the binary encodings ignore it.
class EnumTag;

// Error state: failed() turns true, and stays true until clearError(), when
//  - a read gets fewer bytes than its value needs, or there is no source;
//  - a count read from the stream is negative, larger than the stream can
//    still deliver, or names a text without its terminating zero;
//  - a value is too long for its encoding (raw strings, String, raw data) or
//    the output buffer cannot grow; nothing of that value is written.
// A read that fails stores zero, false or the empty text; while the error is
// set, reads take nothing from the stream and deliver those same values, and
// raw-string reads return 0, the end of every list. Callers check failed()
// after a group of reads and refuse the data when it is set.
class PrimitiveOperator : public NonCopyable {
public:
    virtual PrimitiveOperator& writeEnum(const EnumTag* tag, int value) = 0;
    virtual PrimitiveOperator& readEnum(const EnumTag* tag, int& value) = 0;
    virtual void writeRawData(const void* data, unsigned int n) = 0;
    // A block of n bytes from kiv::Platform::malloc, owned by the caller
    // (kiv::Platform::free); null with n = 0 for a count of 0 or a failure.
    virtual void* readRawData(unsigned int& n) = 0;
    virtual PrimitiveOperator& operator<<(const int& v) = 0;
    virtual PrimitiveOperator& operator>>(int& v) = 0;
    virtual PrimitiveOperator& operator<<(const unsigned int& v) = 0;
    virtual PrimitiveOperator& operator>>(unsigned int& v) = 0;
    virtual PrimitiveOperator& operator<<(const short& v) = 0;
    virtual PrimitiveOperator& operator>>(short& v) = 0;
    virtual PrimitiveOperator& operator<<(const unsigned short& v) = 0;
    virtual PrimitiveOperator& operator>>(unsigned short& v) = 0;
    virtual PrimitiveOperator& operator<<(const signed char& v) = 0;
    virtual PrimitiveOperator& operator>>(signed char& v) = 0;
    virtual PrimitiveOperator& operator<<(const unsigned char& v) = 0;
    virtual PrimitiveOperator& operator>>(unsigned char& v) = 0;
    virtual PrimitiveOperator& operator<<(const float& v) = 0;
    virtual PrimitiveOperator& operator>>(float& v) = 0;
    virtual PrimitiveOperator& operator<<(const bool& v) = 0;
    virtual PrimitiveOperator& operator>>(bool& v) = 0;
    // A String's count is its size; a count of 0 reads back as size 0 (the
    // empty text) and is written again as 0.
    virtual PrimitiveOperator& operator<<(const String& v) = 0;
    virtual PrimitiveOperator& operator>>(String& v) = 0;
    virtual ~PrimitiveOperator() = default;

    // Not owned.
    void setSource(Stream* s) { source = s; }
    Stream* getSource() const { return source; }
    Extensible<unsigned char>& getOutput() { return output; }
    const Extensible<unsigned char>& getOutput() const { return output; }

    bool failed() const { return error; }
    void clearError() { error = false; }
    // For readers of compound values that find a value out of its range.
    void setFailed() { error = true; }

protected:
    PrimitiveOperator() = default;

    Stream* source = nullptr;
    Extensible<unsigned char> output;
    bool error = false;
};

class PrimitiveOperatorBinary : public PrimitiveOperator {
public:
    // Longest encodable raw strings and String values, terminator included.
    static constexpr int32_t kShortStringLimit = 127;
    static constexpr int32_t kLongStringLimit = 32767;

    // A signed 32-bit count, then the bytes.
    void writeRawData(const void* data, unsigned int n) override;
    void* readRawData(unsigned int& n) override;

    // n = length + 1 (0 for null) as a signed 8-bit (short form) or 16-bit
    // count, then the text and its zero.
    void writeRawString(const char* text, bool shortForm);
    // Sets the string's size to the count read and fills it; returns the
    // count. A count of 0 (the end of a list) leaves size 0.
    int readRawString(String& s, bool shortForm);

    virtual bool isBigEndian() const = 0;
    // Stores a 32-bit value in the operator's byte order over 4 bytes already
    // written at offset (the placeholders of sizes); false outside the output.
    bool overwriteInt32(uint32_t offset, int32_t value);

protected:
    PrimitiveOperatorBinary() = default;

    bool putBytes(const void* data, uint32_t n);
    // Fills destination with n bytes from the source; zeros and false when
    // they are not all there.
    bool getBytes(void* destination, uint32_t n);
    // False, with the error set, when the source can tell it holds fewer than
    // n bytes.
    bool canDeliver(uint32_t n);
};

// The typed operations of one byte order.
template <bool BigEndian>
class _PrimitiveOperatorOrdered : public PrimitiveOperatorBinary {
public:
    PrimitiveOperator& writeEnum(const EnumTag* tag, int value) override;
    PrimitiveOperator& readEnum(const EnumTag* tag, int& value) override;
    PrimitiveOperator& operator<<(const int& v) override;
    PrimitiveOperator& operator>>(int& v) override;
    PrimitiveOperator& operator<<(const unsigned int& v) override;
    PrimitiveOperator& operator>>(unsigned int& v) override;
    PrimitiveOperator& operator<<(const short& v) override;
    PrimitiveOperator& operator>>(short& v) override;
    PrimitiveOperator& operator<<(const unsigned short& v) override;
    PrimitiveOperator& operator>>(unsigned short& v) override;
    PrimitiveOperator& operator<<(const signed char& v) override;
    PrimitiveOperator& operator>>(signed char& v) override;
    PrimitiveOperator& operator<<(const unsigned char& v) override;
    PrimitiveOperator& operator>>(unsigned char& v) override;
    PrimitiveOperator& operator<<(const float& v) override;
    PrimitiveOperator& operator>>(float& v) override;
    PrimitiveOperator& operator<<(const bool& v) override;
    PrimitiveOperator& operator>>(bool& v) override;
    PrimitiveOperator& operator<<(const String& v) override;
    PrimitiveOperator& operator>>(String& v) override;
    bool isBigEndian() const override { return BigEndian; }

protected:
    _PrimitiveOperatorOrdered() = default;

private:
    void putWord(uint32_t v, uint32_t bytes);
    uint32_t getWord(uint32_t bytes);
};

extern template class _PrimitiveOperatorOrdered<false>;
extern template class _PrimitiveOperatorOrdered<true>;

// Least significant byte first.
class PrimitiveOperatorLE : public _PrimitiveOperatorOrdered<false> {
public:
    PrimitiveOperatorLE() = default;
};

// Most significant byte first.
class PrimitiveOperatorBE : public _PrimitiveOperatorOrdered<true> {
public:
    PrimitiveOperatorBE() = default;
};

}  // namespace pelorin
