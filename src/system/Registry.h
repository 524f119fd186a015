// _sRegistry: ini-style settings (named sections of key = value pairs) kept
// in one fixed 4096-byte arena without heap use.
//
// Records are linked by 32-bit offsets into the arena rather than by
// pointers, so that a record takes the same room on every platform: a
// section 12 bytes plus its name, a key 13 bytes plus its name and value.
#pragma once

#include <cstdint>

class _sRegistry {
public:
    static constexpr uint32_t kCapacity = 4096;
    static constexpr uint32_t kTokenLength = 256;   // token text, terminator included
    static constexpr uint32_t kKeyNameLength = 64;  // key name, terminator included

    // A section record: links, then the NUL-terminated name.
    struct Section {
        uint32_t next;      // arena offset of the next section, 0 at the end
        uint32_t firstKey;  // arena offset of the newest key, 0 when none
        const char* getName() const { return reinterpret_cast<const char*>(this + 1); }
        char* name() { return reinterpret_cast<char*>(this + 1); }
    };

    // A key record: links, the NUL-terminated name, then the value.
    struct Key {
        uint32_t next;   // arena offset of the next key of the section, 0 at the end
        uint32_t value;  // offset of the value text from the start of this record
        const char* getName() const { return reinterpret_cast<const char*>(this + 1); }
        const char* getValue() const { return reinterpret_cast<const char*>(this) + value; }
        char* name() { return reinterpret_cast<char*>(this + 1); }
    };

    class Tokenizer {
    public:
        enum TOKEN : int32_t {
            TK_NONE = 0,
            TK_SECTION_OPEN = 1,
            TK_SECTION_CLOSE = 2,
            TK_EQUAL = 3,
            TK_IDENTIFIER = 4,
            TK_LITERAL = 5,
            TK_END = 6,
            TK_ERROR = 7,
        };

        explicit Tokenizer(const char* text);
        // The next token, its text in the buffer of the given capacity. After
        // end or error the same token comes back without reading.
        TOKEN getNextToken(char* buffer, uint32_t capacity);
        // Reads a literal from its opening quote; false when the text ends
        // before the closing one.
        bool getAsLiteral(char* buffer, uint32_t capacity);

    private:
        const char* m_pPosition;
        TOKEN m_lastToken;
    };

    class Parser {
    public:
        Parser();
        bool parse(_sRegistry* registry, Tokenizer* tokenizer);

    private:
        using Driver = void (Parser::*)(Tokenizer::TOKEN token, const char* text);
        static const Driver drivers[8];

        void onStart(Tokenizer::TOKEN token, const char* text);
        void onDefSection1(Tokenizer::TOKEN token, const char* text);
        void onDefSection2(Tokenizer::TOKEN token, const char* text);
        void onSection(Tokenizer::TOKEN token, const char* text);
        void onDefKey1(Tokenizer::TOKEN token, const char* text);
        void onDefKey2(Tokenizer::TOKEN token, const char* text);
        void onEnd(Tokenizer::TOKEN token, const char* text);
        void onError(Tokenizer::TOKEN token, const char* text);

        int32_t m_state;
        _sRegistry* m_pRegistry;
        Section* m_pSection;
        char m_keyName[kKeyNameLength];
    };

    _sRegistry();
    _sRegistry(const _sRegistry&) = delete;
    _sRegistry& operator=(const _sRegistry&) = delete;

    // Parses a NUL-terminated text into the registry; true when it ended
    // without a syntax error. What was added before an error stays.
    bool _parse(const char* text);
    // The section of that name, created when missing; null for a null name
    // or when the arena is full.
    Section* getSection(const char* name);
    // False when the section already has the key (the first value stays) or
    // the arena is full.
    bool addKeyValue(Section* section, const char* key, const char* value);
    Section* findSection(const char* name) const;
    Key* findKeyValue(Section* section, const char* key) const;
    const char* _getValue(const char* section, const char* key) const;

    // Walking the lists: the head section first, then newest to oldest;
    // keys newest first.
    Section* getHeadSection() const;
    Section* getNextSection(const Section* section) const;
    Key* getFirstKey(const Section* section) const;
    Key* getNextKey(const Key* key) const;
    uint32_t getUsed() const { return m_used; }

    static _sRegistry _globalRegistry;

private:
    void* at(uint32_t offset) const;
    uint32_t offsetOf(const void* record) const;
    // Rounds the used count up to a multiple of 4 and reserves size bytes;
    // 0 when they do not fit.
    uint32_t reserve(uint32_t size);

    unsigned char* m_pArena;
    uint32_t m_capacity;
    uint32_t m_used;
    alignas(8) unsigned char m_arena[kCapacity];
};
