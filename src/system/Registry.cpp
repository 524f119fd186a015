/*
 * Turns settings text into linked records inside a fixed arena and answers lookups from them.
 * _parse joins a Tokenizer, which cuts the text into tokens, to a Parser, a state machine that
 * passes section names to getSection and key pairs to addKeyValue. Both take room through reserve,
 * which only moves forward, so a record stays where it was put for the life of the registry.
 * Offset 0 holds the unnamed head section, and that is why 0 can serve as both the end of a list
 * and a failed reservation.
 */
#include "src/system/Registry.h"

#include <cstdio>
#include <cstring>

#include "src/system/System.h"

_sRegistry _sRegistry::_globalRegistry;

namespace {

// Letters and digits only. A value such as 1.5 has to be quoted, since the dot ends the identifier
// "1" and is itself an error token.
bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Two link fields, the name's terminator and 3 spare bytes. A key has a second terminator, for its
// value.
constexpr uint32_t kSectionOverhead = sizeof(_sRegistry::Section) + 1 + 3;
constexpr uint32_t kKeyOverhead = sizeof(_sRegistry::Key) + 2 + 3;
static_assert(kSectionOverhead == 12, "a section takes 12 bytes plus its name");
static_assert(kKeyOverhead == 13, "a key takes 13 bytes plus its name and value");

}  // namespace

// ---- registry ---------------------------------------------------------------

_sRegistry::_sRegistry() : m_pArena(m_arena), m_capacity(kCapacity), m_used(kSectionOverhead), m_arena() {
    // The head record is written by hand at offset 0, and m_used starts just behind it, so reserve
    // cannot hand out offset 0 for another record.
    Section* head = static_cast<Section*>(at(0));
    head->next = 0;
    head->firstKey = 0;
    head->name()[0] = '\0';
}

void* _sRegistry::at(uint32_t offset) const { return const_cast<unsigned char*>(m_pArena) + offset; }

uint32_t _sRegistry::offsetOf(const void* record) const {
    return static_cast<uint32_t>(static_cast<const unsigned char*>(record) - m_pArena);
}

// For example, with 26 bytes used a request for 16 is placed at 28 and leaves 44 used.
uint32_t _sRegistry::reserve(uint32_t size) {
    // Records start with uint32_t links, so they need a 4-byte boundary whatever the length of the
    // text before them.
    m_used = (m_used + 3u) & ~3u;
    // The first test keeps the subtraction from wrapping below zero, and comparing with the room
    // left avoids an overflow that m_used + size could have.
    if (m_used > m_capacity || size > m_capacity - m_used) return 0;
    uint32_t offset = m_used;
    m_used += size;
    return offset;
}

// Names and values are copied into the arena, so the text may be released once this returns.
bool _sRegistry::_parse(const char* text) {
    if (text == nullptr) return false;
    Tokenizer tokenizer(text);
    Parser parser;
    return parser.parse(this, &tokenizer);
}

// An empty name finds the head section, whose name is empty, so no record is made for it.
_sRegistry::Section* _sRegistry::getSection(const char* name) {
    if (name == nullptr) return nullptr;
    if (Section* found = findSection(name)) return found;

    size_t length = std::strlen(name);
    // Bounds the length before it is narrowed to 32 bits and added to the overhead, so the sum
    // cannot wrap to a small size.
    if (length > m_capacity) return nullptr;
    uint32_t offset = reserve(kSectionOverhead + static_cast<uint32_t>(length));
    if (offset == 0) return nullptr;

    Section* section = static_cast<Section*>(at(offset));
    std::memcpy(section->name(), name, length + 1);
    section->firstKey = 0;
    Section* head = getHeadSection();
    // New sections go in right behind the head, which keeps the head first. The link is set last,
    // once the record is complete.
    section->next = head->next;
    head->next = offset;
    return section;
}

bool _sRegistry::addKeyValue(Section* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) return false;
    // The first value wins, so when several texts are parsed into one registry the earlier one
    // takes precedence.
    if (findKeyValue(section, key) != nullptr) return false;

    size_t keyLength = std::strlen(key);
    size_t valueLength = std::strlen(value);
    if (keyLength > m_capacity || valueLength > m_capacity) return false;
    uint32_t offset = reserve(kKeyOverhead + static_cast<uint32_t>(keyLength + valueLength));
    if (offset == 0) return false;

    Key* record = static_cast<Key*>(at(offset));
    // The value text follows the name's terminator: for a key "ab" it starts at 8 + 2 + 1 = 11
    // bytes from the record.
    record->value = static_cast<uint32_t>(sizeof(Key) + keyLength + 1);
    std::memcpy(record->name(), key, keyLength + 1);
    std::memcpy(reinterpret_cast<char*>(record) + record->value, value, valueLength + 1);
    record->next = section->firstKey;
    section->firstKey = offset;
    return true;
}

_sRegistry::Section* _sRegistry::findSection(const char* name) const {
    if (name == nullptr) return nullptr;
    for (Section* s = getHeadSection(); s != nullptr; s = getNextSection(s)) {
        if (std::strcmp(s->getName(), name) == 0) return s;
    }
    return nullptr;
}

_sRegistry::Key* _sRegistry::findKeyValue(Section* section, const char* key) const {
    if (section == nullptr || key == nullptr) return nullptr;
    for (Key* k = getFirstKey(section); k != nullptr; k = getNextKey(k)) {
        if (std::strcmp(k->getName(), key) == 0) return k;
    }
    return nullptr;
}

// An unknown section comes back as null from findSection, which findKeyValue accepts, so a missing
// section and a missing key both end as null. The text returned lies in the arena and must not be
// freed.
const char* _sRegistry::_getValue(const char* section, const char* key) const {
    Key* k = findKeyValue(findSection(section), key);
    return k != nullptr ? k->getValue() : nullptr;
}

_sRegistry::Section* _sRegistry::getHeadSection() const { return static_cast<Section*>(at(0)); }

_sRegistry::Section* _sRegistry::getNextSection(const Section* section) const {
    return section->next != 0 ? static_cast<Section*>(at(section->next)) : nullptr;
}

_sRegistry::Key* _sRegistry::getFirstKey(const Section* section) const {
    return section->firstKey != 0 ? static_cast<Key*>(at(section->firstKey)) : nullptr;
}

_sRegistry::Key* _sRegistry::getNextKey(const Key* key) const {
    return key->next != 0 ? static_cast<Key*>(at(key->next)) : nullptr;
}

// ---- tokenizer --------------------------------------------------------------

_sRegistry::Tokenizer::Tokenizer(const char* text) : m_pPosition(text != nullptr ? text : ""), m_lastToken(TK_NONE) {}

// A token longer than the buffer is cut to fit, but the position still moves past the whole of it,
// so the next call starts at the following token. A null buffer skips the text and gives just the
// token kind.
_sRegistry::Tokenizer::TOKEN _sRegistry::Tokenizer::getNextToken(char* buffer, uint32_t capacity) {
    if (capacity == 0) buffer = nullptr;
    if (buffer != nullptr) buffer[0] = '\0';
    if (m_lastToken == TK_END || m_lastToken == TK_ERROR) return m_lastToken;

    const char*& p = m_pPosition;
    // Repeats because a comment may be followed by more blanks or another comment. A '#' starts a
    // comment only between tokens; inside a quoted literal it is ordinary text.
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p != '#') break;
        while (*p != '\0' && *p != '\r' && *p != '\n') ++p;
    }

    TOKEN token;
    char c = *p;
    if (c == '\0') {
        token = TK_END;
    } else if (c == '"') {
        char none[1];
        token = getAsLiteral(buffer != nullptr ? buffer : none, buffer != nullptr ? capacity : 1) ? TK_LITERAL
                                                                                                 : TK_ERROR;
    } else if (isIdentifierChar(c)) {
        uint32_t copied = 0;
        while (isIdentifierChar(*p)) {
            // The + 1 keeps a byte for the terminator: a capacity of 256 holds 255 characters.
            if (buffer != nullptr && copied + 1 < capacity) buffer[copied++] = *p;
            ++p;
        }
        if (buffer != nullptr) buffer[copied] = '\0';
        token = TK_IDENTIFIER;
    } else if (c == '=') {
        ++p;
        token = TK_EQUAL;
    } else if (c == '[') {
        ++p;
        token = TK_SECTION_OPEN;
    } else if (c == ']') {
        ++p;
        token = TK_SECTION_CLOSE;
    } else {
        // The position does not move past the bad character; the stored error makes later calls
        // return at once.
        token = TK_ERROR;
    }
    m_lastToken = token;
    return token;
}

// There is no escape character: the next quote ends the literal, and line breaks before it become
// part of the text.
bool _sRegistry::Tokenizer::getAsLiteral(char* buffer, uint32_t capacity) {
    const char*& p = m_pPosition;
    if (*p == '"') ++p;
    uint32_t copied = 0;
    while (*p != '\0' && *p != '"') {
        if (buffer != nullptr && copied + 1 < capacity) buffer[copied++] = *p;
        ++p;
    }
    if (buffer != nullptr && capacity > 0) buffer[copied] = '\0';
    if (*p == '\0') return false;
    ++p;
    return true;
}

// ---- parser -----------------------------------------------------------------

const _sRegistry::Parser::Driver _sRegistry::Parser::drivers[8] = {
    &Parser::onStart,   &Parser::onDefSection1, &Parser::onDefSection2, &Parser::onSection,
    &Parser::onDefKey1, &Parser::onDefKey2,     &Parser::onEnd,         &Parser::onError,
};

_sRegistry::Parser::Parser() : m_state(0), m_pRegistry(nullptr), m_pSection(nullptr), m_keyName() {}

// m_state indexes drivers: 0 start, 1 after '[', 2 after the section name, 3 inside a section, 4
// after a key name, 5 after '=', 6 end, 7 error. The text "[a] x = 1" runs through 0, 1, 2, 3, 4,
// 5 and back to 3.
bool _sRegistry::Parser::parse(_sRegistry* registry, Tokenizer* tokenizer) {
    if (registry == nullptr || tokenizer == nullptr) return false;
    m_state = 0;
    m_pRegistry = registry;
    m_pSection = nullptr;
    m_keyName[0] = '\0';
    char text[kTokenLength];
    for (;;) {
        Tokenizer::TOKEN token = tokenizer->getNextToken(text, sizeof text);
        if (token == Tokenizer::TK_END) break;
        // An error token selects onError, which does nothing, and the test below then leaves the
        // loop.
        if (token == Tokenizer::TK_ERROR) m_state = 7;
        Driver driver = drivers[m_state];
        (this->*driver)(token, text);
        if (m_state == 7) break;
    }
    m_pRegistry = nullptr;
    return m_state != 7;
}

void _sRegistry::Parser::onStart(Tokenizer::TOKEN token, const char*) {
    if (token == Tokenizer::TK_SECTION_OPEN) {
        m_state = 1;
    } else if (token == Tokenizer::TK_END) {
        m_state = 6;
    } else {
        m_state = 7;
    }
}

void _sRegistry::Parser::onDefSection1(Tokenizer::TOKEN token, const char* text) {
    if (token != Tokenizer::TK_IDENTIFIER) {
        m_state = 7;
        return;
    }
    // A section named again in the text gets its existing record, so its keys are gathered in one
    // list. Null, when the arena is full, does not stop the parse: the syntax is still checked and
    // the keys are dropped.
    m_pSection = m_pRegistry->getSection(text);
    m_state = 2;
}

void _sRegistry::Parser::onDefSection2(Tokenizer::TOKEN token, const char*) {
    m_state = token == Tokenizer::TK_SECTION_CLOSE ? 3 : 7;
}

void _sRegistry::Parser::onSection(Tokenizer::TOKEN token, const char* text) {
    if (token == Tokenizer::TK_SECTION_OPEN) {
        m_state = 1;
    } else if (token == Tokenizer::TK_IDENTIFIER) {
        // The name is copied because the next token overwrites the text buffer. It is cut to 63
        // characters, so a longer key is stored, and must be looked up, under its first 63.
        size_t n = std::strlen(text);
        if (n >= kKeyNameLength) n = kKeyNameLength - 1;
        std::memcpy(m_keyName, text, n);
        m_keyName[n] = '\0';
        m_state = 4;
    } else if (token == Tokenizer::TK_END) {
        m_state = 6;
    } else {
        m_state = 7;
    }
}

void _sRegistry::Parser::onDefKey1(Tokenizer::TOKEN token, const char*) {
    m_state = token == Tokenizer::TK_EQUAL ? 5 : 7;
}

void _sRegistry::Parser::onDefKey2(Tokenizer::TOKEN token, const char* text) {
    if (token != Tokenizer::TK_IDENTIFIER && token != Tokenizer::TK_LITERAL) {
        m_state = 7;
        return;
    }
    // The result is ignored on purpose of the grammar: a duplicate key or a full arena is not a
    // syntax error.
    if (m_pSection != nullptr) m_pRegistry->addKeyValue(m_pSection, m_keyName, text);
    m_state = 3;
}

void _sRegistry::Parser::onEnd(Tokenizer::TOKEN, const char*) {}

void _sRegistry::Parser::onError(Tokenizer::TOKEN, const char*) {}

// ---- loading a file ---------------------------------------------------------

bool _sSystem::loadInitializeFile(const char* path) {
    if (path == nullptr) return false;
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) return false;
    char text[_sRegistry::kCapacity];
    // At most 4095 bytes are read, which leaves the last one for the terminator the tokenizer
    // stops at.
    size_t n = std::fread(text, 1, sizeof text - 1, fp);
    std::fclose(fp);
    if (n == 0) return false;
    text[n] = '\0';
    return _sRegistry::_globalRegistry._parse(text);
}
