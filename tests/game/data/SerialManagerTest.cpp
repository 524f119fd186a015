// The card reader jobs against the emulated reader/writer on its
// pseudo-terminal: reset, search and write, their time-outs, retries and
// results, and what the reader saw of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "device/serial/CardLayout.h"
#include "emu/cardrw/CardReaders.h"
#include "game/data/SerialManager.h"
#include "tests/game/data/PtyLines.h"
#include "tests/support/CardBuilder.h"

namespace {

using cardtest::Bytes;
using testsupport::CardBuilder;
using Command = emu::CardReader::Command;
using Jobs = CSerialManagerToppan;

// The command codes as the reader logs them. They are the first two bytes of each frame, high byte
// first, so kReadPages is the 0x00, 0x34 that opens a page read on the line.
constexpr uint16_t kReadPages = 0x0034;
constexpr uint16_t kWritePages = 0x0035;
constexpr uint16_t kDecrement = 0x0026;
constexpr uint16_t kRequest = 0x0020;

// Adds the comparison itself as 0 or 1. The log is passed by value from commands(), so a count
// holds for the moment it was taken and has to be asked for again after more frames.
uint32_t countOf(const std::vector<Command>& log, uint16_t code) {
    uint32_t n = 0;
    for (const Command& c : log) n += c.code == code;
    return n;
}

// Runs the jobs on port 0 against an emulated reader whose cards are files in a directory of the
// test's own. The job's mode, result, requests and logs are static members of
// CSerialManagerCommon, so they outlive jobs_, and each test starts from the state that SetUp's
// two init calls leave. After SetUp a reset job is pending but has not run, and a test that wants
// a ready reader calls reset() first.
class CardJobs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/cardjobs-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // buffer, and dir_ can be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        readers_ = std::make_unique<emu::CardReaders>(dir_);
        // The readers have to be active before wrapped_ser_ic_init below, because that call opens
        // the line they answer on.
        emu::CardReaders::activate(readers_.get());
        jobs_ = std::make_unique<Jobs>(CSerialRequest::SERIAL_REQUEST_EXEC_UNIX);
        ASSERT_EQ(jobs_->wrapped_ser_ic_init(0), 0);
        jobs_->iccd_init(0, nullptr);
    }
    void TearDown() override {
        // The jobs go first, while the line they use still has its reader. The active pointer is
        // cleared before readers_ is destroyed, so nothing is left pointing at a freed object.
        jobs_.reset();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // One frame of the game: the line, then the job; then the reader answers.
    int32_t frame() {
        // The line is stepped before the job, so a reply that settled at the end of the last frame
        // is taken in before iccd_ctrl looks for it. The job then sends its next command, and
        // settle() waits for the reader to deal with it. One call is thus one frame for the
        // time-outs, however long the reader really takes.
        jobs_->wrapped_ser_ic_ctrl(0, 1);
        int32_t r = jobs_->iccd_ctrl(0);
        EXPECT_TRUE(readers_->settle());
        return r;
    }
    // Frames until the job ends (at most limit); its result.
    int32_t finish(int32_t limit = 5000, int32_t* frames = nullptr) {
        // With no job pending no frame runs and the stored result is returned. If the limit is
        // reached first, the return value is that of the last iccd_ctrl, which is 0 for a job
        // still running, so a job that hangs fails the caller's comparison instead of looping
        // forever.
        int32_t n = 0, r = 0;
        while (n < limit && CSerialManagerCommon::m_iccd_info[0].mode != CSerialManagerCommon::ICCD_JOB_IDLE) {
            r = frame();
            ++n;
        }
        if (frames) *frames = n;
        return CSerialManagerCommon::m_iccd_info[0].mode == CSerialManagerCommon::ICCD_JOB_IDLE
                   ? CSerialManagerCommon::m_iccd_info[0].result
                   : r;
    }
    // Runs the reset that iccd_init left pending and then empties the reader's log, so a test
    // counts only the commands of its own jobs. A failed ASSERT here leaves this helper but not
    // the test that called it.
    void reset() {
        ASSERT_EQ(finish(), 1);
        ASSERT_EQ(jobs_->iccd_check_system(0), 1);
        readers_->clearCommands(0);
    }
    int32_t search(uint8_t cards, uint16_t bytes, IccdSearchResult* result) {
        IccdSearchReq q{};
        q.maxCards = cards;
        q.anyCard = 1;
        q.bytes = bytes;
        EXPECT_EQ(jobs_->iccd_request_search(0, &q), 1);
        int32_t r = finish();
        // The response call has to give the same result as the job itself and also fills in the
        // cards found.
        EXPECT_EQ(jobs_->iccd_response_search(0, result), r);
        return r;
    }
    // A write request of whole images for the cards of a search.
    IccdWriteReq writeOf(const std::vector<const CardBuilder*>& cards) {
        IccdWriteReq w{};
        w.areas = static_cast<uint8_t>(cards.size());
        for (size_t k = 0; k < cards.size(); ++k) {
            // Page 0 holds the card's id, by which the write job finds the card again. The 1920
            // bytes of data are 240 pages of 8 bytes and begin at page 8, so byte n of an area
            // lies on page 8 + n / 8.
            std::memcpy(w.area(static_cast<int32_t>(k)).id, cards[k]->image().page(0), 8);
            w.area(static_cast<int32_t>(k)).length = 1920;
            std::memcpy(w.area(static_cast<int32_t>(k)).data, cards[k]->image().data(), 1920);
        }
        return w;
    }
    int32_t write(const IccdWriteReq& w, uint16_t size) {
        // The size is a static member in bytes, not pages: 160 writes 20 pages at a time and 8
        // writes one. It has to be set before the job runs. The frame limit below lies above the
        // 4800 frames after which a write of two areas times out, so the time-out is seen as a
        // result.
        Jobs::m_write_byte_size[0] = size;
        EXPECT_EQ(jobs_->iccd_request_write(0, &w), 1);
        return finish(6000);
    }
    Bytes fileData(const std::string& name) {
        emu::CardImage image;
        // Read from the card's file in the state directory, so the tests compare what was really
        // saved and not what the job believes it wrote.
        EXPECT_TRUE(CardBuilder::read(dir_, name, &image));
        return Bytes(image.data(), image.data() + 1920);
    }
    uint16_t fileValue(const std::string& name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(dir_, name, &image));
        return image.value();
    }
    // A card written to the state directory and put into slot 1.
    CardBuilder inserted(const char* name, uint8_t seed, bool foreign = false) {
        CardBuilder card(name);
        card.pattern(seed);
        if (foreign) card.header(emu::kForeignCode0, emu::kForeignCode1, 0, 77);
        // The file has to exist before insert, which is given only the card's name. A null pointer
        // from insert means success. Changes made to the returned builder later do not reach the
        // card in the slot.
        EXPECT_TRUE(card.write(dir_));
        EXPECT_EQ(readers_->insert(0, name), nullptr);
        return card;
    }

    std::string dir_;
    std::unique_ptr<emu::CardReaders> readers_;
    std::unique_ptr<Jobs> jobs_;
};

// The line opens at 9600. A reader at 9600 answers the first poll and is told by one
// CHANGE_BAUDRATE, 0x0011, to go to 38400. A reader already at 38400 does not hear that poll; the
// job then changes its own rate and polls again, so no 0x0011 is needed. Both ways end with reader
// and line at 38400.
TEST_F(CardJobs, TheResetAlternatesRatesUntilTheReaderAnswers) {
    struct Case {
        uint32_t readerRate;
        bool changesRate;
    };
    for (const Case& c : {Case{9600, true}, Case{38400, false}}) {
        jobs_->iccd_init(0, nullptr);
        // Puts the line back to 9600, since the case before left it at 38400. The reader's rate is
        // set after that, so each case starts with the rates it names.
        jobs_->wrapped_ser_ic_init(0);
        readers_->setRate(0, c.readerRate);
        readers_->clearCommands(0);
        int32_t frames = 0;
        EXPECT_EQ(finish(600, &frames), 1) << c.readerRate;
        EXPECT_EQ(jobs_->iccd_check_system(0), 1);
        EXPECT_EQ(jobs_->iccd_check_request(0), 1);
        // ser_ic_get_baudrate gives an index and not a rate: 0 is 9600 and 1 is 38400.
        EXPECT_EQ(CSerialRequestCommon::cls_serial_rw->ser_ic_get_baudrate(0), 1) << c.readerRate;
        EXPECT_EQ(readers_->rate(0), 38400u) << c.readerRate;
        auto log = readers_->commands(0);
        EXPECT_EQ(countOf(log, 0x0011), c.changesRate ? 1u : 0u) << c.readerRate;
        // At the other rate the first poll gets no answer for 101 frames.
        EXPECT_EQ(frames > 101, !c.changesRate) << frames;
    }
}

// The first frame takes the job up, the next 600 return 0 and the one after them ends it with -98,
// which makes 602 frames. Until a later reset succeeds the system check stays 0 and requests are
// refused with -100.
TEST_F(CardJobs, ASilentReaderEndsTheResetByItsTimeOut) {
    readers_->setSilent(0, true);
    int32_t frames = 0;
    EXPECT_EQ(finish(700, &frames), -98);
    EXPECT_EQ(frames, 1 + 601);
    EXPECT_EQ(jobs_->iccd_check_system(0), 0);
    EXPECT_EQ(jobs_->iccd_check_request(0), -100);
    IccdSearchReq q{};
    EXPECT_EQ(jobs_->iccd_request_search(0, &q), -100);
}

TEST(CardJobsOnAGarbledLine, TheResetEndsByItsRetries) {
    // A reader that answers every frame at any rate with a status it never
    // gives.
    cardtest::PtyLines lines;
    ASSERT_TRUE(lines.ok());
    Jobs jobs(CSerialRequest::SERIAL_REQUEST_EXEC_UNIX);
    ASSERT_EQ(jobs.wrapped_ser_ic_init(0), 0);
    jobs.iccd_init(0, nullptr);
    int32_t r = 0, frames = 0, answered = 0;
    while (r == 0 && frames < 700) {
        jobs.wrapped_ser_ic_ctrl(0, 1);
        r = jobs.iccd_ctrl(0);
        ++frames;
        // take() empties the line, so each frame the job sends gets exactly one answer. The status
        // 0x1234 is not among those the packet check accepts, so the reply counts as bad at once
        // and the job retries without waiting out the 101 frames of a missing reply. That is why
        // the retries run out before the 600 frames of the time-out.
        if (!lines.take(0).empty()) {
            lines.put(0, cardtest::reply(0x0010, 0x1234));
            ++answered;
        }
    }
    EXPECT_EQ(r, -100);
    EXPECT_LT(frames, 600);
    EXPECT_EQ(answered, 22);   // the first try and 21 more
    EXPECT_EQ(jobs.iccd_check_system(0), 0);
}

TEST_F(CardJobs, EachJobEndsByItsTimeOut) {
    reset();
    ASSERT_TRUE(CardBuilder("alice").write(dir_));
    ASSERT_EQ(readers_->insert(0, "alice"), nullptr);
    IccdSearchResult found;
    // Run only for the card's id, which the write requests below need.
    ASSERT_EQ(search(1, 0, &found), 1);
    struct Case {
        const char* job;
        int32_t frames;
    };
    // The limit of a write is 2400 frames for each area, so two areas give 4800. It follows the
    // count in the request, not the cards present: the second area below has an all-zero id and
    // still adds its share.
    for (const Case& c : {Case{"reset", 600}, Case{"search", 1200}, Case{"write", 2400}, Case{"write two", 4800}}) {
        std::string job = c.job;
        if (job == "reset") {
            jobs_->iccd_init(0, nullptr);
        } else {
            // The case before left the reader silent, and after a reset that timed out no request
            // is accepted. So the reader is made to answer again and a whole reset is run before
            // the next job is requested.
            readers_->setSilent(0, false);
            jobs_->wrapped_ser_ic_init(0);
            jobs_->iccd_init(0, nullptr);
            ASSERT_EQ(finish(), 1) << c.job;
            if (job == "search") {
                IccdSearchReq q{};
                q.maxCards = 2;
                q.anyCard = 1;
                ASSERT_EQ(jobs_->iccd_request_search(0, &q), 1);
            } else {
                IccdWriteReq w{};
                w.areas = job == "write" ? 1 : 2;
                std::memcpy(w.area(0).id, found.card(0).id, 8);
                ASSERT_EQ(jobs_->iccd_request_write(0, &w), 1);
            }
        }
        // Silenced only now, after the job was requested, so that the preparations above still got
        // their answers. From here no reply can move the job on and only its time-out ends it.
        readers_->setSilent(0, true);
        frame();   // takes the job up
        for (int32_t i = 0; i < c.frames; ++i) ASSERT_EQ(frame(), 0) << c.job << " " << i;
        EXPECT_EQ(frame(), -98) << c.job;
        // The write response gives the result of the last job whatever its kind, here also for the
        // reset and the search.
        EXPECT_EQ(jobs_->iccd_response_write(0), -98) << c.job;
    }
}

TEST_F(CardJobs, AnEmptySlotIsASearchWithNoCard) {
    reset();
    IccdSearchResult found;
    // Finding no card is a success with a count of 0, not an error. A caller has to look at count
    // and cannot tell an empty slot from the result alone.
    EXPECT_EQ(search(2, 1920, &found), 1);
    EXPECT_EQ(found.count, 0);
    auto log = readers_->commands(0);
    ASSERT_GE(log.size(), 2u);
    // The REQUEST that finds no card closes the field.
    EXPECT_EQ(log[log.size() - 2].code, kRequest);
    EXPECT_EQ(log[log.size() - 2].status, 0x8000);
    EXPECT_EQ(log.back().code, 0x0015);
}

TEST_F(CardJobs, TwoCardsAreFoundAndReadOnceEach) {
    reset();
    CardBuilder alice = inserted("alice", 1);
    CardBuilder bob = inserted("bob", 2, true);
    // Changes the builder after its card was written and put in. The search has to report the
    // value the card itself holds, so the loop below expects the blank value for both cards.
    bob.value(0);
    // The result is 4052 bytes: nothing after it is touched.
    struct {
        IccdSearchResult result;
        uint8_t after[16];
    } guarded;
    std::memset(guarded.after, 0xA5, sizeof guarded.after);
    ASSERT_EQ(search(2, 1920, &guarded.result), 1);
    for (uint8_t b : guarded.after) EXPECT_EQ(b, 0xA5);
    const IccdSearchResult& r = guarded.result;
    ASSERT_EQ(r.count, 2);
    const CardBuilder* cards[2] = {&alice, &bob};
    for (int32_t k = 0; k < 2; ++k) {
        const IccdSearchCard& c = r.card(k);
        const emu::CardImage& image = cards[k]->image();
        EXPECT_EQ(Bytes(c.id, c.id + 8), Bytes(image.page(0), image.page(0) + 8)) << k;
        EXPECT_EQ(c.bytes, 1920) << k;
        EXPECT_EQ(Bytes(c.data, c.data + 1920), Bytes(image.data(), image.data() + 1920)) << k;
        EXPECT_EQ(c.header.serial, image.serial()) << k;
        EXPECT_EQ(c.header.value, emu::kBlankCardValue) << k;
        EXPECT_EQ(c.header.zero, 0u) << k;
    }
    EXPECT_TRUE(isGameCardHeader(r, 0));
    EXPECT_FALSE(isGameCardHeader(r, 1));
    // Index 2 lies past the two cards found and is answered with false.
    EXPECT_FALSE(isGameCardHeader(r, 2));
    EXPECT_TRUE(jobs_->iccd_check_search_uid(0, alice.image().page(0)));
    // The first REQUEST wakes every card, the next ones only those not yet
    // halted.
    auto log = readers_->commands(0);
    std::vector<uint16_t> flags;
    for (const Command& c : log)
        if (c.code == kRequest) flags.push_back(c.first);
    // One REQUEST for each card: the first finds alice, who is halted once read, and the second
    // finds bob. With maxCards reached the job ends there and sends no third REQUEST to learn that
    // the slot has no more cards.
    EXPECT_EQ(flags, (std::vector<uint16_t>{1, 0}));
    // The job's states are logged without repeats.
    for (int32_t i = 1; i < CSerialManagerCommon::m_iccd_log_now[0]; ++i)
        EXPECT_NE(CSerialManagerCommon::m_iccd_log[0][i], CSerialManagerCommon::m_iccd_log[0][i - 1]) << i;
}

TEST_F(CardJobs, OneCardInTheSlotIsFoundOnce) {
    reset();
    inserted("alice", 1);
    IccdSearchResult found;
    // Two cards are allowed but one is there. Alice is halted after her turn, so the next REQUEST
    // does not find her again, and the search still ends with 1.
    ASSERT_EQ(search(2, 32, &found), 1);
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.card(0).bytes, 32);
    // The id and header pages, and of the card data only what was asked for.
    EXPECT_EQ(countOf(readers_->commands(0), kReadPages), 2u + 1);
}

TEST_F(CardJobs, AnUnchangedImageIsComparedWrittenNowhereAndCounted) {
    reset();
    CardBuilder alice = inserted("alice", 9);
    EXPECT_EQ(write(writeOf({&alice}), 8), 1);
    auto log = readers_->commands(0);
    EXPECT_EQ(countOf(log, kWritePages), 0u);
    uint32_t dataReads = 0;
    // Pages below 8 hold the id and the header, so only reads of card data are counted. The 1920
    // bytes are compared in chunks of 160, which makes 12 reads, at pages 8, 28 and so on up to
    // 228.
    for (const Command& c : log) dataReads += c.code == kReadPages && c.first >= 8;
    // Every chunk compared, after the one page read of the search that
    // finds the card again.
    EXPECT_EQ(dataReads, 1u + 12);
    // The card's value goes down by one for each write job, even when no page had to be written.
    EXPECT_EQ(countOf(log, kDecrement), 1u);
    EXPECT_EQ(fileValue("alice"), emu::kBlankCardValue - 1);
    EXPECT_EQ(fileData("alice"), Bytes(alice.image().data(), alice.image().data() + 1920));
}

TEST_F(CardJobs, TheWriteSizeIsThePagesOfEachWrite) {
    struct Case {
        uint16_t size;
        uint32_t from, to;        // the bytes that change
        std::vector<uint16_t> pages;   // first pages written
        uint16_t count;
    };
    // The first case changes every byte, so each of the 12 chunks is written whole. In the second,
    // bytes 16 to 31 are pages 8 + 2 and 8 + 3, written one by one. In the third, the single byte
    // 200 lies in the chunk of bytes 160 to 319, and as the step is 160 bytes all 20 pages from
    // page 28 are written for it.
    const Case cases[] = {
        {160, 0, 1920, {8, 28, 48, 68, 88, 108, 128, 148, 168, 188, 208, 228}, 20},
        {8, 16, 32, {10, 11}, 1},
        {160, 200, 201, {28}, 20},
    };
    reset();
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "card" + std::to_string(n++);
        readers_->remove(0);
        CardBuilder card = inserted(name.c_str(), 5);
        readers_->clearCommands(0);
        IccdWriteReq w = writeOf({&card});
        // The XOR with a value other than 0 makes sure that each byte in the range really differs
        // from the card's.
        for (uint32_t i = c.from; i < c.to; ++i) w.area(0).data[i] ^= 0x5A;
        ASSERT_EQ(write(w, c.size), 1) << c.size;
        std::vector<uint16_t> pages;
        for (const Command& cmd : readers_->commands(0)) {
            if (cmd.code != kWritePages) continue;
            pages.push_back(cmd.first);
            EXPECT_EQ(cmd.count, c.count) << c.size;
        }
        EXPECT_EQ(pages, c.pages) << c.size;
        EXPECT_EQ(fileData(name), Bytes(w.area(0).data, w.area(0).data + 1920)) << c.size;
    }
}

TEST_F(CardJobs, AStepTheCardDidNotTakeIsFoundByTheVerifyAndWrittenAgain) {
    reset();
    CardBuilder alice = inserted("alice", 3);
    IccdWriteReq w = writeOf({&alice});
    for (uint32_t i = 40; i < 160; ++i) w.area(0).data[i] = static_cast<uint8_t>(~w.area(0).data[i]);
    // The card ignores the next write although the reader reports it as done, so only reading back
    // can show the loss. The resets count of 0 at the end proves that no error reply was involved.
    readers_->failWrites(0, 1);
    ASSERT_EQ(write(w, 8), 1);
    EXPECT_EQ(fileData("alice"), Bytes(w.area(0).data, w.area(0).data + 1920));
    std::vector<uint16_t> order;   // pages written, 0 for a read of the first chunk
    for (const Command& c : readers_->commands(0)) {
        if (c.code == kWritePages) order.push_back(c.first);
        // Reads before the first write belong to the search and the first comparison and are left
        // out. 0 can serve as the mark for a read because card data starts at page 8.
        if (c.code == kReadPages && c.first == 8 && !order.empty()) order.push_back(0);
    }
    // The chunk is written from byte 40, read back by the verify, read again
    // for the comparison with the pointer set anew, and byte 40 written again.
    std::vector<uint16_t> expected;
    // Byte 40 is on page 8 + 5 = 13 and byte 159 on page 27, so 15 single-page writes come first.
    // Writing page 13 again makes the 16 counted below.
    for (uint16_t p = 13; p < 28; ++p) expected.push_back(p);
    expected.insert(expected.end(), {0, 0, 13});
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(countOf(readers_->commands(0), kWritePages), 16u);
    EXPECT_EQ(CSerialManagerCommon::m_iccd_err_log[0].resets, 0u);
}

// The last steps of the chunk are skipped as equal, so its end is not reached by a write. The
// verify therefore has to depend on whether anything in the chunk was written; otherwise page 10,
// the step the card ignored, would keep its old bytes. The three writes are pages 10, 11 and 10
// again.
TEST_F(CardJobs, AChunkWrittenPartWayAndEndedByEqualStepsIsVerifiedToo) {
    reset();
    CardBuilder alice = inserted("alice", 4);
    IccdWriteReq w = writeOf({&alice});
    // Only bytes 16 to 31 change: two steps written, the rest of the chunk
    // compared equal and skipped; the card takes the first write.
    for (uint32_t i = 16; i < 32; ++i) w.area(0).data[i] ^= 0xA5;
    readers_->failWrites(0, 1);
    ASSERT_EQ(write(w, 8), 1);
    EXPECT_EQ(fileData("alice"), Bytes(w.area(0).data, w.area(0).data + 1920));
    // The failed step was found by the chunk's verify and written again.
    EXPECT_EQ(countOf(readers_->commands(0), kWritePages), 3u);
}

TEST_F(CardJobs, ACardTakenOutInTheMiddleOfAWriteIsNotFound) {
    reset();
    CardBuilder alice = inserted("alice", 3);
    IccdWriteReq w = writeOf({&alice});
    for (uint8_t& b : w.area(0).data) b ^= 0xFF;
    Jobs::m_write_byte_size[0] = 8;
    ASSERT_EQ(jobs_->iccd_request_write(0, &w), 1);
    int32_t r = 0;
    for (int32_t n = 0; r == 0 && n < 3000; ++n) {
        r = frame();
        // frame() has settled by now, so the third write is finished when the card leaves. Three
        // writes of 8 bytes are the 24 bytes compared at the end.
        if (countOf(readers_->commands(0), kWritePages) == 3) readers_->remove(0);
    }
    // -97 is the result when the card does not come back. Before giving up the job resets the
    // reader and backs off, which the error log counts.
    EXPECT_EQ(r, -97);
    const auto& log = CSerialManagerCommon::m_iccd_err_log[0];
    EXPECT_GE(log.resets, 1u);
    EXPECT_GT(log.backOffSteps, 0u);
    EXPECT_GT(log.backOffCycles, 0u);
    // What the card took before it left stays on it.
    Bytes data = fileData("alice");
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 24), Bytes(w.area(0).data, w.area(0).data + 24));
}

TEST_F(CardJobs, TwoCardsAreWrittenInOneJob) {
    reset();
    CardBuilder alice = inserted("alice", 1);
    CardBuilder bob = inserted("bob", 2);
    // The areas are in the other order than the cards were put in, so the job has to match them by
    // id. The changed bytes lie in the first chunk of one card and the last chunk of the other,
    // and each card's value goes down once.
    IccdWriteReq w = writeOf({&bob, &alice});
    w.area(0).data[100] ^= 1;
    w.area(1).data[1900] ^= 1;
    ASSERT_EQ(write(w, 160), 1);
    EXPECT_EQ(fileData("bob"), Bytes(w.area(0).data, w.area(0).data + 1920));
    EXPECT_EQ(fileData("alice"), Bytes(w.area(1).data, w.area(1).data + 1920));
    EXPECT_EQ(fileValue("alice"), emu::kBlankCardValue - 1);
    EXPECT_EQ(fileValue("bob"), emu::kBlankCardValue - 1);
}

TEST_F(CardJobs, ReplyKindsAndWhereTheyLead) {
    reset();
    struct Case {
        uint16_t status;
        bool checked;   // the packet check on
        int32_t kind;
    };
    // With the check on, a reply with status 0x8003 is already refused on the line and becomes
    // kind 9. With it off the status gets through and is sorted by its value, which is how kind 10
    // is reached here.
    const Case cases[] = {
        {0x0000, true, 1}, {0x0001, true, 1}, {0x0030, true, 1}, {0xFFFF, true, 1}, {0x0020, true, 2},
        {0x800E, true, 2}, {0x0040, true, 3}, {0x0050, true, 3}, {0x8000, true, 6}, {0x8003, true, 9},
        {0x8001, false, 10}, {0x8007, false, 10}, {0xFFF7, false, 10}, {0xFFFD, false, 10}, {0x1234, false, 1},
    };
    for (const Case& c : cases) {
        CSerialRWCommon::m_check_serial_type =
            c.checked ? CSerialRW::SERIAL_RW_CHECK_RESPONSE_PACKET : CSerialRW::SERIAL_RW_CHECK_RESPONSE_NONE;
        readers_->answerStatus(0, c.status, 1);
        ASSERT_EQ(Jobs::cls_serial_request->ic_request_RW_POLLING(0), 0);
        // The poll is sent without any job running. The reader has to settle before the line is
        // stepped, or the reply would not be there and the kind would be 0, as it is for the poll
        // after the loop.
        ASSERT_TRUE(readers_->settle());
        jobs_->wrapped_ser_ic_ctrl(0, 1);
        EXPECT_EQ(jobs_->iccd_check_response(0), c.kind) << std::hex << c.status;
    }
    ASSERT_EQ(Jobs::cls_serial_request->ic_request_RW_POLLING(0), 0);
    EXPECT_EQ(jobs_->iccd_check_response(0), 0);

    // Kind 0, no reply yet, gives back the state passed in, so the job waits where it is. Kind 3,
    // which status 0x0040 gives above, leads to the reader's reset.
    const int32_t state = ICCD_ALL_MODE_REQ2_POL;
    const int32_t jumps[][2] = {
        {0, state},
        {1, ICCD_ALL_MODE_ERROR},
        {3, ICCD_ALL_MODE_RESET_REQ},
        {9, ICCD_ALL_MODE_RESET_REQ},
        {4, ICCD_ALL_MODE_ANALOG_REQ},
        {5, ICCD_ALL_MODE_ANALOG_REQ},
        {7, ICCD_ALL_MODE_ERROR},
        {8, ICCD_ALL_MODE_ERROR_CRITICAL},
        {10, ICCD_ALL_MODE_ERROR_CRITICAL},
        {2, ICCD_ALL_MODE_ERROR},
        {6, ICCD_ALL_MODE_ERROR},
    };
    for (const auto& j : jumps) EXPECT_EQ(CSerialManagerCommon::iccd_mode_err_jump(j[0], state), j[1]) << j[0];
}

TEST_F(CardJobs, TheAnswerToAnticollisionDecidesTheSearch) {
    reset();
    inserted("alice", 1);
    struct Case {
        uint16_t status;
        bool checked;
        int32_t result;
        uint8_t cards;
    };
    const Case cases[] = {
        {0x0000, true, 1, 1},      // found
        {0x8000, true, 1, 0},      // no card: the field is closed
        {0x0040, true, 1, 1},      // the reader is reset and the search starts over
        {0x800C, false, -99, 0},   // a reader error
    };
    for (const Case& c : cases) {
        CSerialRWCommon::m_check_serial_type =
            c.checked ? CSerialRW::SERIAL_RW_CHECK_RESPONSE_PACKET : CSerialRW::SERIAL_RW_CHECK_RESPONSE_NONE;
        IccdSearchReq q{};
        q.maxCards = 1;
        q.anyCard = 1;
        ASSERT_EQ(jobs_->iccd_request_search(0, &q), 1);
        // Cleared before the job's first frame, so the log starts with its first command and the
        // REQUEST stands at index 3 and ANTICOLLISION at index 4.
        readers_->clearCommands(0);
        // Up to the REQUEST's answer, then one answer with the status.
        for (int32_t n = 0; n < 100 && countOf(readers_->commands(0), kRequest) == 0; ++n) frame();
        // Set once the REQUEST has been answered, so the status falls on the next command,
        // ANTICOLLISION. For 0x800C the packet check is off, because with it on the reply would be
        // dropped as bad and would not reach the job as a reader error.
        readers_->answerStatus(0, c.status, 1);
        IccdSearchResult found;
        EXPECT_EQ(finish(), c.result) << std::hex << c.status;
        jobs_->iccd_response_search(0, &found);
        EXPECT_EQ(found.count, c.cards) << std::hex << c.status;
        auto log = readers_->commands(0);
        ASSERT_GE(log.size(), 5u);
        EXPECT_EQ(log[3].code, kRequest);
        EXPECT_EQ(log[4].code, 0x0021);
        EXPECT_EQ(log[4].status, c.status);
    }
}

TEST_F(CardJobs, RequestsAreClampedAndPortsChecked) {
    reset();
    IccdSearchReq q{};
    q.maxCards = 9;
    q.wantedCount = 7;
    q.bytes = 5000;
    ASSERT_EQ(jobs_->iccd_request_search(0, &q), 1);
    EXPECT_EQ(CSerialManagerCommon::m_iccd_search_req[0].maxCards, 2);
    EXPECT_EQ(CSerialManagerCommon::m_iccd_search_req[0].wantedCount, 2);
    EXPECT_EQ(CSerialManagerCommon::m_iccd_search_req[0].bytes, 1920);
    EXPECT_EQ(jobs_->iccd_request_search(0, &q), 0);   // busy
    EXPECT_EQ(finish(), 1);

    IccdWriteReq w{};
    w.areas = 3;
    w.area(0).length = 3000;
    w.area(1).length = 10;
    std::memset(w.area(1).data, 0xEE, sizeof w.area(1).data);
    ASSERT_EQ(jobs_->iccd_request_write(0, &w), 1);
    // The request is copied, with its counts and lengths limited, into the job's own storage. Area
    // 1 has a length of 10, so bytes 0 to 9 are taken and the rest of the copy is zero, although
    // the caller's buffer holds 0xEE throughout.
    const IccdWriteReq& taken = CSerialManagerCommon::m_iccd_write_req[0];
    EXPECT_EQ(taken.areas, 2);
    EXPECT_EQ(taken.area(0).length, 1920);
    EXPECT_EQ(taken.area(1).data[9], 0xEE);
    EXPECT_EQ(taken.area(1).data[10], 0);
    EXPECT_EQ(taken.area(1).data[1919], 0);

    for (int32_t port : {-1, 2}) {
        EXPECT_EQ(jobs_->iccd_check_request(port), -100);
        EXPECT_EQ(jobs_->iccd_request_search(port, &q), -100);
        EXPECT_EQ(jobs_->iccd_ctrl(port), 0);
        EXPECT_EQ(jobs_->wrapped_ser_ic_init(port), -1);
    }
}

TEST_F(CardJobs, TheLineIsLeftAt9600) {
    reset();
    EXPECT_EQ(readers_->rate(0), 38400u);
    EXPECT_EQ(jobs_->iccd_dest(0), 0);
    EXPECT_EQ(CSerialRequestCommon::cls_serial_rw->ser_ic_get_baudrate(0), 0);
    const CSerialRWCommon::SER_CTRL& line = CSerialRWCommon::m_ser_ctrl[0];
    // Command 0x0011 with 8 bytes of data, of which the first two, 0x0004, choose 9600. For 38400
    // they would be 0x0006.
    EXPECT_EQ(Bytes(line.frame, line.frame + 6), (Bytes{0x00, 0x11, 0x00, 0x08, 0x00, 0x04}));
    // The line changed its rate before the reader heard the frame; the next
    // reset finds the reader at either rate.
    ASSERT_TRUE(readers_->settle());
    jobs_->iccd_init(0, nullptr);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(readers_->rate(0), 38400u);
}

}  // namespace
