// Fuzz target: any bytes as a JVS node record and its input answer, as the
// JVS test pages and the input test read them. The first byte is the node
// count, the second picks the input request, then come the record's 356
// bytes and the answer as the base board delivered it. Every line must
// stay within its buffer, every text within its 1024 bytes, whole lines only.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"
#include "device/shell/Runner.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclGenericIoTest.h"
#include "servicemenu/pages/TclJvsTest.h"
#include "servicemenu/tcl/TclDraw.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The system facts are not what is fuzzed: every tool and file is missing.
class NoTools : public device::CommandRunner {
public:
    // Returning -1 without touching the buffer makes each tool run and each file read fail, so the
    // host machine's own state cannot change what an input does.
    int32_t run(const char* const*, char*, uint32_t) override { return -1; }
    int32_t start(const char* const*) override { return -1; }
    bool exists(const char*) override { return false; }
    int32_t readFile(const char*, char*, uint32_t) override { return -1; }
};

device::CommandRunner* noTools() {
    static NoTools tools;
    return &tools;
}

class CheckingDraw : public TCL_DRAW {
public:
    void DrawText(const TCL_LOCATOR&, const char* text, unsigned long, TCL_TEXT_ALIGN, unsigned long) override {
        // strnlen stops at kTEXT_SIZE when it meets no terminator, so the strict comparison
        // demands a zero byte inside the buffer without reading past it.
        fuzz::require(text != nullptr && strnlen(text, TCL_JVS_INPUT_TEST_ITEM::kTEXT_SIZE) <
                                             size_t(TCL_JVS_INPUT_TEST_ITEM::kTEXT_SIZE));
    }
};

// Built on the first call and kept for the life of the process, so all inputs share one TCL_DATA.
// The runner source is set before the constructor runs, so anything the constructor asks of the
// system already meets the missing tools.
TCL_DATA* data() {
    static TCL_DATA* d = [] {
        device::setRunnerSource(noTools);
        return new TCL_DATA;
    }();
    return d;
}

// Counts the newlines and compares them with the item's own line count. A text that is not empty
// must also end in a newline, so a last line cut short by a full buffer fails here.
void checkText(TCL_JVS_INPUT_TEST_ITEM& item) {
    const char* text = item.GetCaption();
    size_t n = strnlen(text, TCL_JVS_INPUT_TEST_ITEM::kTEXT_SIZE);
    fuzz::require(n < size_t(TCL_JVS_INPUT_TEST_ITEM::kTEXT_SIZE));
    int lines = 0;
    for (size_t i = 0; i < n; ++i) lines += text[i] == '\n';
    fuzz::require(lines == item.GetLineCount() && (n == 0 || text[n - 1] == '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 2) return 0;
    TCL_JVS_CONTEXT& jvs = data()->m_JvsContext;
    // The top bit of the byte is extended over the whole word, so small and huge counts both
    // occur: 0x1F gives 31, while 0xF0 gives 0xFFFFFFF0.
    uint32_t count = bytes[0] & 0x80 ? 0xFFFFFF00u | bytes[0] : bytes[0];
    uint8_t pick = bytes[1];
    const uint8_t* rest = bytes + 2;
    size_t left = size - 2;

    _AM_JVS_NODE_INFO& info = jvs.m_Node[0];
    // Zeroed first, so an input shorter than the record leaves the remaining fields zero and not
    // whatever the previous input put there.
    std::memset(&info, 0, sizeof(info));
    std::memcpy(&info, rest, left < sizeof(info) ? left : sizeof(info));
    // Each node gets the same record, so whichever node a page picks, it reads the fuzzed bytes.
    for (uint32_t n = 1; n < TCL_JVS_CONTEXT::kNODE_MAX; ++n) jvs.m_Node[n] = info;
    size_t used = left < sizeof(info) ? left : sizeof(info);
    rest += used;
    left -= used;

    AM_JVS_REQ request;
    amJvspClearPacket(&request, 1);
    // Bits 0 and 1 give a first argument of 1 to 4, bits 2 to 5 a second of 1 to 16, and the top
    // two bits add the coin and analog requests. For example, 0xC5 gives 2 and 2 with both extras.
    amJvspReqSwInput(&request, uint8_t(1 + (pick & 3)), uint8_t(1 + (pick >> 2 & 15)));
    if (pick & 0x40) amJvspReqCoinInput(&request, 2);
    if (pick & 0x80) amJvspReqAnalogInput(&request, 4);
    amJvspReqRotaryInput(&request, 2);
    AM_JVS_ACK answer;
    std::memset(&answer, 0, sizeof(answer));
    uint32_t n = static_cast<uint32_t>(left > 300 ? 300 : left);
    // With nothing left, rest is one past the end of the input, so the start of the input is
    // passed instead, with a length of 0.
    amjvsinternal::takeAnswer(n ? rest : bytes, n, &request, &answer);
    // Also as an answer record whose every byte, positions included, is hostile.
    AM_JVS_ACK hostile;
    std::memset(&hostile, 0, sizeof(hostile));
    // Copied straight into the record without takeAnswer, so no field has been through its parsing
    // when the pages read it.
    std::memcpy(&hostile, rest, n < sizeof(hostile) ? n : sizeof(hostile));

    CheckingDraw draw;
    for (const AM_JVS_ACK* ack : {&answer, &hostile}) {
        for (uint32_t k = 0; k < TCL_JVS_CONTEXT::kNODE_MAX; ++k) {
            jvs.m_pRequest[k] = &request;
            jvs.m_pAnswer[k] = ack;
        }
        // Set again in each round, after the request and answer pointers of all nodes are in
        // place.
        jvs.m_NodeCount = count;
        TCL_JVS_TEST_MENU page;
        page.OnEnter();
        page.OnRender(TCL_LOCATOR(0, 0));
        // Goes through all 33 numbers whatever the count says, so nodes the count does not cover
        // are asked for too.
        for (int node = 0; node <= 32; ++node) {
            page.GetNodeInfo(node);
            for (int line = 0; line < TCL_JVS_TEST_MENU::kLINES; ++line)
                fuzz::require(strnlen(page.GetLine(line), 64) < 64);
        }
        // The items are given the node by pointer, so the loop variable has to outlive them, as it
        // does here.
        for (int node : {0, 1, 31, 32}) {
            TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM sw(&node);
            TCL_JVS_COIN_INPUT_TEST_ITEM coin(&node);
            TCL_JVS_ANALOG_INPUT_TEST_ITEM analog(&node);
            TCL_JVS_ROTARY_INPUT_TEST_ITEM rotary(&node);
            checkText(sw);
            checkText(coin);
            checkText(analog);
            checkText(rotary);
        }
        TCL_INPUT_TEST_MENU input;
        input.OnEnter();
        input.OnRender(TCL_LOCATOR(0, 0));
        for (int s = 0; s < TCL_INPUT_TEST_MENU::kSTATES; ++s) {
            long v = input.GetSwitchStatus(s);
            // The first 14 states must fit in one byte, and the mask also rejects negative values.
            // The rest must be exactly 0 or 1.
            fuzz::require(s < 14 ? (v & ~0xFFL) == 0 : (v == 0 || v == 1));
        }
    }
    // The context outlives this call, but its pointers lead to locals that end with it. The next
    // input stores new pointers before it raises the count again.
    jvs.m_NodeCount = 0;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    _AM_JVS_NODE_INFO info;
    std::memset(&info, 0, sizeof(info));
    std::strcpy(info.ioId, "MAKER;BOARD;VER1.0;NOTE");
    info.commandRevision = 0x13;
    info.functions.swInput = {1, {2, 13, 0}, 0};
    info.functions.coinInput = {1, {2, 0, 0}, 0};
    info.functions.analogInput = {1, {4, 10, 0}, 0};
    info.functions.rotaryInput = {1, {2, 0, 0}, 0};
    std::string record(reinterpret_cast<const char*>(&info), sizeof(info));
    // Builds a frame as it travels on the wire. The length byte counts the body plus the checksum,
    // and the checksum is the sum of everything after the first byte, modulo 256. The body 01 01
    // 00 becomes E0 00 04 01 01 00 06.
    auto frame = [](std::vector<uint8_t> body) {
        std::vector<uint8_t> f{0xE0, 0x00, static_cast<uint8_t>(body.size() + 1)};
        f.insert(f.end(), body.begin(), body.end());
        uint8_t sum = 0;
        for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
        f.push_back(sum);
        std::string s;
        for (size_t i = 0; i < f.size(); ++i) {
            // Escaping comes after the checksum, so neither the sum nor the length counts the
            // added bytes. The leading 0xE0 stays bare, while a later 0xE0 becomes D0 DF and a
            // 0xD0 becomes D0 CF.
            if (i > 0 && (f[i] == 0xE0 || f[i] == 0xD0)) {
                s += static_cast<char>(0xD0);
                s += static_cast<char>(f[i] - 1);
            } else {
                s += static_cast<char>(f[i]);
            }
        }
        return s;
    };
    // Two players of two bytes, two coin slots, four analog and two rotary channels.
    std::string answer = frame({0x01, 0x01, 0x80, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x05, 0x40, 0x07, 0x01, 1, 2, 3,
                                4, 5, 6, 7, 8, 0x01, 0xAB, 0xCD, 0x01, 0x02});
    seeds->push_back(std::string("\x01\xC5", 2) + record + answer);
    // The explicit length 2 keeps the zero byte in the prefix. The answer has only three body
    // bytes, although switch and rotary inputs are both requested.
    seeds->push_back(std::string("\x1F\x00", 2) + record + frame({0x01, 0x01, 0x00}));
    std::string hostile(sizeof(info), 'X');
    // The record has no zero byte, so no text in it is terminated, and the 300 bytes after it
    // exactly fill the limit put on an answer.
    seeds->push_back(std::string("\x20\x03", 2) + hostile + std::string(300, '\xFF'));
    // A huge count with no answer bytes at all, which takes the zero-length path into takeAnswer.
    seeds->push_back(std::string("\xF0\x01", 2) + record);
}
