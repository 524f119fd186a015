// Root of the effect library's own classes: a virtual destructor and a tag
// word that tells a live object (BASE) from a destroyed one (DEAD) in a dump.
#pragma once

#include <cstdint>

class IzBase {
public:
    static constexpr uint32_t kTagAlive = 0x42415345;  // "BASE" read big-endian
    static constexpr uint32_t kTagDead = 0x44454144;   // "DEAD"

    IzBase() : m_uTag(kTagAlive) {}
    IzBase(const IzBase&) : m_uTag(kTagAlive) {}
    IzBase& operator=(const IzBase&) { return *this; }
    // The store must survive the end of the object's lifetime, so it goes
    // through a volatile reference.
    virtual ~IzBase() { *static_cast<volatile uint32_t*>(&m_uTag) = kTagDead; }

    uint32_t GetTag() const { return m_uTag; }

private:
    uint32_t m_uTag;
};
