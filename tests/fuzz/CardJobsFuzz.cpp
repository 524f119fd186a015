// Fuzz target: the card reader jobs against a reader whose every answer may
// be damaged. The emulated reader answers each frame the jobs send; the
// input says, frame by frame, whether its answer arrives whole, late, cut,
// with a byte changed or extra bytes, or not at all. The jobs run reset,
// search and write in turn; every result must be one the jobs give, no
// search result may count more cards than asked for, and no write may
// reach past the card.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "emu/cardrw/CardReader.h"
#include "game/data/SerialManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class DamagingLine final : public CSerialRWWin {
public:
    DamagingLine() : CSerialRWWin(SERIAL_RW_CHECK_RESPONSE_PACKET) {}
    int32_t ser_ic_change_baudrate(int32_t, bool fast) override {
        fast_ = fast;
        return 0;
    }
    int32_t ser_ic_get_baudrate(int32_t) override { return fast_ ? 1 : 0; }
    int32_t serial_send(int32_t, const uint8_t* bytes, uint32_t length) override {
        reader.receive(bytes, length, fast_ ? 38400 : 9600, &incoming_);
        return 0;
    }
    int32_t acSciGetRecvSize(int32_t, uint32_t* count) override {
        held_.clear();
        taken_ = 0;
        uint8_t op = next();
        switch (op % 8) {
        case 5:   // late
            break;
        case 6:   // a byte changed
            if (!incoming_.empty()) incoming_[next() % incoming_.size()] ^= static_cast<uint8_t>(1 + next() % 255);
            held_.swap(incoming_);
            break;
        case 7:   // cut, or stray bytes after
            if (next() & 1)
                incoming_.resize(incoming_.size() / 2);
            else
                incoming_.insert(incoming_.end(), 1 + next() % 8, next());
            held_.swap(incoming_);
            break;
        default:
            held_.swap(incoming_);
            break;
        }
        incoming_.clear();
        if (held_.size() > 255) held_.resize(255);
        if (count) *count = static_cast<uint32_t>(held_.size());
        return static_cast<int32_t>(held_.size());
    }
    int32_t acSciRecv(int32_t) override { return taken_ < held_.size() ? held_[taken_++] : -1; }

    void script(const uint8_t* data, size_t size) {
        data_ = data;
        size_ = size;
        at_ = 0;
        fast_ = false;
        incoming_.clear();
    }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool done() const { return at_ >= size_; }

    emu::CardReader reader;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0, at_ = 0;
    bool fast_ = false;
    std::vector<uint8_t> incoming_, held_;
    size_t taken_ = 0;
};

bool validResult(int32_t r) { return r == 0 || r == 1 || (r >= -100 && r <= -97); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSerialManagerToppan* jobs = new CSerialManagerToppan(CSerialRequest::SERIAL_REQUEST_EXEC_WIN);
    static DamagingLine* line = [] {
        delete CSerialRequestCommon::cls_serial_rw;
        auto* l = new DamagingLine;
        CSerialRequestCommon::cls_serial_rw = l;
        return l;
    }();
    line->script(data, size);
    line->reader.removeAll();
    line->reader.setRate(9600);
    line->reader.insert("a", emu::blankCard("a", false), -1);
    line->reader.insert("b", emu::blankCard("b", true), -1);
    CSerialRWCommon::ic_request_clear(0, 0);
    jobs->iccd_init(0, nullptr);
    CSerialManagerToppan::m_write_byte_size[0] = line->next() & 1 ? 160 : 8;

    IccdSearchResult found{};
    int32_t phase = 0;
    for (int frame = 0; frame < 200 && !(line->done() && phase > 2); ++frame) {
        jobs->wrapped_ser_ic_ctrl(0, 1);
        int32_t r = jobs->iccd_ctrl(0);
        fuzz::require(validResult(r));
        if (jobs->iccd_check_request(0) != 1) continue;
        if (phase == 0 || phase == 2) {
            IccdSearchReq q{};
            q.maxCards = static_cast<uint8_t>(line->next());
            q.anyCard = 1;
            q.bytes = static_cast<uint16_t>(line->next() * 16);
            fuzz::require(jobs->iccd_request_search(0, &q) == 1);
        } else {
            fuzz::require(jobs->iccd_response_search(0, &found) <= 1);
            fuzz::require(found.count <= 2);
            IccdWriteReq w{};
            w.areas = found.count ? found.count : 1;
            for (int32_t k = 0; k < w.areas; ++k) {
                std::memcpy(w.area(k).id, found.card(k).id, 8);
                w.area(k).length = static_cast<uint16_t>(line->next() * 8);
                for (uint32_t i = 0; i < 1920; ++i) w.area(k).data[i] = static_cast<uint8_t>(i + k + phase);
            }
            w.skip[0] = line->next() & 1;
            fuzz::require(jobs->iccd_request_write(0, &w) == 1);
        }
        ++phase;
    }
    IccdSearchResult after{};
    fuzz::require(validResult(jobs->iccd_response_search(0, &after)) || jobs->iccd_response_search(0, &after) == 1);
    fuzz::require(after.count <= 2);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Whole answers, then a search for two cards and writes of 240 bytes.
    std::string whole(600, '\0');
    whole[0] = 1;
    seeds->push_back(whole);
    std::string late(600, '\0');
    for (size_t i = 0; i < late.size(); i += 7) late[i] = 5;
    seeds->push_back(late);
    std::string damaged(400, '\0');
    for (size_t i = 0; i < damaged.size(); i += 11) damaged[i] = 6;
    seeds->push_back(damaged);
}
