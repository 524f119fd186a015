// Fuzz target: any bytes as a JVS answer from an I/O board. The first byte
// picks the request it answers; the rest is the answer as the base board
// delivered it. The receive's checks and every decoder must stay inside the
// answer, and every text must come out terminated.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"

namespace {

// Stands in for a maker's callback. Both room checks come before the reads of command[1] and
// report[0]. For the command {0x70, 3} and a report starting with 1 it returns 3; other first
// bytes give -1.
int32_t makerReport(const uint8_t* command, int32_t commandRoom, const uint8_t* report, int32_t reportRoom) {
    if (commandRoom < 2 || reportRoom < 1) return -1;
    return report[0] == 1 ? command[1] : -1;
}

// The whole byte goes through the modulo, top bit included: 0x04 and 0x81 (129 % 5 = 4) both reach
// the default case, but only the second has makerReport installed by the caller.
AM_JVS_REQ request(uint8_t which) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    // The output requests and the main id take their data from these four bytes, so raising their
    // counts means enlarging the array. The main id is passed with its length because there is no
    // terminator.
    const uint8_t bytes[4] = {0xE0, 0xD0, 0x01, 0x02};
    switch (which % 5) {
    case 0:
        amJvspReqSwInput(&r, 2, 2);
        amJvspReqCoinInput(&r, 2);
        amJvspReqAnalogInput(&r, 8);
        break;
    case 1:
        amJvspReqIoId(&r);
        amJvspReqNodeInfo(&r);
        break;
    case 2:
        amJvspReqRotaryInput(&r, 2);
        amJvspReqKeyCodeInput(&r);
        amJvspReqDispPosInput(&r, 1);
        amJvspReqGeneralSwInput(&r, 3);
        amJvspReqPayoutBalance(&r, 1);
        amJvspReqCoinDecrement(&r, 1, 0x100);
        amJvspReqGeneralOutput1(&r, 2, bytes);
        amJvspReqGeneralOutput2(&r, 0, 1);
        amJvspReqGeneralOutput3(&r, 1, 1);
        amJvspReqAnalogOutput(&r, 2, bytes);
        amJvspReqCharacterOutput(&r, 4, bytes);
        amJvspReqMainId(&r, bytes, 4);
        break;
    case 3:
        amJvspReqAddressSet(&r, 1);
        break;
    default: {
        const uint8_t maker[2] = {0x70, 3};
        amJvspReqMakerUnique(&r, maker, 2);
        amJvspReqSwInput(&r, 4, 4);
        amJvspReqTransVersion(&r);
        break;
    }
    }
    return r;
}

// Runs the decoders whatever the request holds, so many are asked about commands that were not
// sent. Their error codes are ignored, because refusing is a valid result.
void decodeAll(const AM_JVS_REQ& r, const AM_JVS_ACK& a) {
    uint8_t sw[8], b = 0, gsw[8], status = 0, balance[3];
    uint16_t w = 0;
    uint32_t pos = 0;
    for (uint8_t player : {0, 1, 3, 0xFF}) amJvspAckSwInput(&r, &a, player, sizeof(sw), sw);
    // Request 0 asks for two coin slots and eight analog channels, so slots 2 and 3 here and
    // channel 8 below lie outside it.
    for (uint8_t slot = 0; slot < 4; ++slot) amJvspAckCoinInput(&r, &a, slot, &w);
    for (uint8_t ch = 0; ch < 9; ++ch) {
        amJvspAckAnalogInput(&r, &a, ch, &w);
        amJvspAckRotaryInput(&r, &a, ch, &w);
    }
    amJvspAckKeyCodeInput(&r, &a, &b);
    amJvspAckDispPosInput(&r, &a, &pos);
    amJvspAckGeneralSwInput(&r, &a, sizeof(gsw), gsw);
    amJvspAckPayoutBalance(&r, &a, &status, balance);
    amJvspAckAddressSet(&r, &a);
    amJvspAckMainId(&r, &a);
    amJvspAckCoinDecrement(&r, &a);
    amJvspAckGeneralOutput1(&r, &a);
    amJvspAckGeneralOutput2(&r, &a);
    amJvspAckGeneralOutput3(&r, &a);
    amJvspAckAnalogOutput(&r, &a);
    amJvspAckCharacterOutput(&r, &a);

    char text[256];
    // The error test must come first: with AM_JVS_ERR_NO_COMMAND the text may still be
    // uninitialised. A strnlen equal to the buffer size means no terminator was found.
    if (amJvspAckIoId(&r, &a, text) != AM_JVS_ERR_NO_COMMAND && strnlen(text, sizeof(text)) == sizeof(text))
        __builtin_trap();
    _AM_JVS_NODE_INFO info;
    amJvspAckNodeInfo(&r, &a, &info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    AM_JVS_REQ r = request(data[0]);
    // The callback outlives a run, so it is set or cleared each time; otherwise a result would
    // depend on the previous input.
    if (data[0] & 0x80)
        amJvspAckSetMakerUnique(makerReport);
    else
        amjvsinternal::setMakerUnique(nullptr);
    const uint8_t* raw = data + 1;
    uint32_t n = static_cast<uint32_t>(size - 1 > 300 ? 300 : size - 1);

    // As the receive takes it.
    AM_JVS_ACK a;
    std::memset(&a, 0, sizeof(a));
    // With a one-byte input raw points just past the data, so data is passed instead, with a
    // length of 0. Success is 0 and errors are negative.
    int32_t e = amjvsinternal::takeAnswer(n ? raw : data, n, &r, &a);
    if (e > 0) __builtin_trap();
    // The shortest accepted frame has five bytes: sync, address, length, status and sum.
    if (e == 0 && (a.length < 5 || a.frame[0] != 0xE0)) __builtin_trap();
    // Also runs after a refusal, on whatever takeAnswer left in the zeroed record.
    decodeAll(r, a);

    // As an answer record whose every byte, positions included, is hostile.
    AM_JVS_ACK h;
    // Input shorter than the record leaves zeros in the rest.
    std::memset(&h, 0, sizeof(h));
    std::memcpy(&h, raw, n < sizeof(h) ? n : sizeof(h));
    decodeAll(r, h);
    // The first pass used the record as it came; the second sees it after the index is rebuilt
    // from the same bytes.
    amJvspMakeReportIndex(&r, &h);
    decodeAll(r, h);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Builds a seed: the request byte, then the framed body. The length counts the body and the
    // sum, and the sum skips the sync byte: body 01 01 gives E0 00 03 01 01 05.
    auto frame = [](uint8_t which, std::vector<uint8_t> body) {
        std::string s(1, static_cast<char>(which));
        std::vector<uint8_t> f{0xE0, 0x00, static_cast<uint8_t>(body.size() + 1)};
        f.insert(f.end(), body.begin(), body.end());
        uint8_t sum = 0;
        for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
        f.push_back(sum);
        // Escaping comes after the sum, which covers the plain bytes. The leading E0 stays as it
        // is; a later E0 becomes D0 DF and a D0 becomes D0 CF.
        for (size_t i = 0; i < f.size(); ++i) {
            if (i > 0 && (f[i] == 0xE0 || f[i] == 0xD0)) {
                s += static_cast<char>(0xD0);
                s += static_cast<char>(f[i] - 1);
            } else {
                s += static_cast<char>(f[i]);
            }
        }
        return s;
    };
    // Matches request 0: status, then a report byte with 1 + 2 * 2 switch bytes, one with two
    // 2-byte coin slots, and one with eight 2-byte analog values. Those are all E0, so each of the
    // 16 bytes is escaped.
    std::vector<uint8_t> inputs = {0x01, 0x01, 0x80, 0x81, 0x42, 0x24, 0x18, 0x01, 0x00, 0x05, 0x40, 0x07, 0x01};
    inputs.insert(inputs.end(), 16, 0xE0);
    seeds->push_back(frame(0, inputs));
    seeds->push_back(frame(1, {0x01, 0x01, 'I', 'D', 0x00, 0x01, 0x13, 0x01, 0x30, 0x01, 0x10, 0x01, 0x01, 2, 16, 0,
                               0x02, 2, 0, 0, 0x12, 8, 0, 0, 0x00}));
    seeds->push_back(frame(2, {0x01, 0x01, 1, 2, 3, 4, 0x01, 5, 0x01, 1, 2, 3, 4, 0x01, 0, 1, 2, 3, 0x01, 0, 1, 2, 3,
                               0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}));
    seeds->push_back(frame(3, {0x01, 0x01}));
    seeds->push_back(frame(0x84, {0x01, 0x01, 0xAA, 0xBB, 0x01, 0x00}));
    // A short answer to the same request, whose first report byte is 2 instead of 1.
    seeds->push_back(frame(0, {0x01, 0x02, 0x04}));
}
