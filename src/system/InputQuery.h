// The input query set _sInterface and _sInterfaceJvs both answer, written
// once: each device record holds a status, trigger, release and repeat word
// per sample, and twelve queries test a port's words against a button mask.
#pragma once

#include <cstdint>
#include <iterator>

namespace input_query {

inline bool anyOf(uint32_t word, unsigned long mask) { return (word & static_cast<uint32_t>(mask)) != 0; }
inline bool noneOf(uint32_t word, unsigned long mask) { return (word & static_cast<uint32_t>(mask)) == 0; }
inline bool allOf(uint32_t word, unsigned long mask) {
    uint32_t m = static_cast<uint32_t>(mask);
    return (word & m) == m;
}

// One sample's raw word into a record's four words: logical button i is down
// while any raw bit of ulButtonMap[i] is; held, it repeats ulRepeatStart
// samples after going down, then every ulRepeatInterval samples.
template <typename Record>
void sampleButtons(Record& d, unsigned long raw) {
    uint32_t repeat = 0, now = 0;
    for (uint32_t i = 0; i < std::size(d.ulButtonMap); ++i) {
        if (raw & d.ulButtonMap[i]) {
            now |= 1u << i;
            ++d.ulHoldCount[i];
            int32_t since = static_cast<int32_t>(d.ulHoldCount[i] - d.ulRepeatStart);
            // Without an interval the button repeats once, at the start.
            bool fires = since >= 0 && (d.ulRepeatInterval != 0 ? since % static_cast<int64_t>(d.ulRepeatInterval) == 0
                                                                 : since == 0);
            if (fires) repeat |= 1u << i;
        } else {
            d.ulHoldCount[i] = 0;
        }
    }
    d.ulRelease = d.ulStatus & ~now;
    d.ulTrigger = now & ~d.ulStatus;
    d.ulStatus = now;
    d.ulRepeat = repeat | d.ulTrigger;
}

}  // namespace input_query

// Declares the twelve queries in a class with PORT_NUMBER: checkStsOn,
// checkStsOff, checkStsAll, then the same of Trg, Rel and Rep. On: any bit of
// the mask is set in the port's word; Off: none is; All: every one is.
#define INPUT_QUERY_DECLARATIONS                                   \
    static bool checkStsOn(PORT_NUMBER port, unsigned long mask);  \
    static bool checkStsOff(PORT_NUMBER port, unsigned long mask); \
    static bool checkStsAll(PORT_NUMBER port, unsigned long mask); \
    static bool checkTrgOn(PORT_NUMBER port, unsigned long mask);  \
    static bool checkTrgOff(PORT_NUMBER port, unsigned long mask); \
    static bool checkTrgAll(PORT_NUMBER port, unsigned long mask); \
    static bool checkRelOn(PORT_NUMBER port, unsigned long mask);  \
    static bool checkRelOff(PORT_NUMBER port, unsigned long mask); \
    static bool checkRelAll(PORT_NUMBER port, unsigned long mask); \
    static bool checkRepOn(PORT_NUMBER port, unsigned long mask);  \
    static bool checkRepOff(PORT_NUMBER port, unsigned long mask); \
    static bool checkRepAll(PORT_NUMBER port, unsigned long mask);

#define INPUT_QUERY_ONE_(Class, name, word, test) \
    bool Class::name(PORT_NUMBER p, unsigned long m) { return input_query::test(Class::getPortInfo(p)->word, m); }

// Defines the twelve queries of a class that declared them and answers
// getPortInfo(PORT_NUMBER) with its device record.
#define INPUT_QUERY_DEFINITIONS(Class)                       \
    INPUT_QUERY_ONE_(Class, checkStsOn, ulStatus, anyOf)     \
    INPUT_QUERY_ONE_(Class, checkStsOff, ulStatus, noneOf)   \
    INPUT_QUERY_ONE_(Class, checkStsAll, ulStatus, allOf)    \
    INPUT_QUERY_ONE_(Class, checkTrgOn, ulTrigger, anyOf)    \
    INPUT_QUERY_ONE_(Class, checkTrgOff, ulTrigger, noneOf)  \
    INPUT_QUERY_ONE_(Class, checkTrgAll, ulTrigger, allOf)   \
    INPUT_QUERY_ONE_(Class, checkRelOn, ulRelease, anyOf)    \
    INPUT_QUERY_ONE_(Class, checkRelOff, ulRelease, noneOf)  \
    INPUT_QUERY_ONE_(Class, checkRelAll, ulRelease, allOf)   \
    INPUT_QUERY_ONE_(Class, checkRepOn, ulRepeat, anyOf)     \
    INPUT_QUERY_ONE_(Class, checkRepOff, ulRepeat, noneOf)   \
    INPUT_QUERY_ONE_(Class, checkRepAll, ulRepeat, allOf)
