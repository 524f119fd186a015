// The emulated card reader/writers: the control channel's card lines, the
// reader's answers over its frames, its cards as files, and the two readers
// on their pseudo-terminals with their own thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/serial/SerialLines.h"
#include "emu/board/Cabinet.h"
#include "emu/board/Control.h"
#include "emu/cardrw/CardReader.h"
#include "emu/cardrw/CardReaders.h"
#include "tests/emu/PanelFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/CardBuilder.h"

namespace {

using emutest::Bytes;
using emutest::PanelFiles;
using testsupport::CardBuilder;

// The switch that tells whether a card slot is occupied. It is on while at least one card is in.
constexpr uint32_t kLockSwitch = emu::jvs::kPush1 + 3;

// Builds a frame as the reader expects it: command and payload length, both high byte first, then
// the payload and the XOR of everything before it. frame(0x0010) gives 00 10 00 00 10.
Bytes frame(uint16_t command, const Bytes& payload = {}) {
    Bytes f = {static_cast<uint8_t>(command >> 8), static_cast<uint8_t>(command),
               static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (uint8_t b : f) x ^= b;
    f.push_back(x);
    return f;
}

// Two bytes, high byte first, the order the frames use for their numbers.
Bytes be(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An answer carries its status in bytes 4 and 5, after the four header bytes. One too short for
// that, silence included, gives 0xDEAD, which matches none of the statuses the tests expect.
uint16_t statusOf(const Bytes& r) { return r.size() >= 6 ? static_cast<uint16_t>(r[4] << 8 | r[5]) : 0xDEAD; }

// Runs the parser alone, with no reader or files. The refused lines include a slot other than 1 or
// 2, a board prefix, a missing or extra word, a name with path characters or of 33 letters, a page
// above 247 and a status above 16 bits.
TEST(CardLine, Table) {
    using emu::ControlOp;
    // Fields left out of a row take these defaults, so a row that names no card also checks that
    // the parser leaves the name empty.
    struct Case {
        const char* line;
        bool ok;
        ControlOp op = ControlOp::kNone;
        uint32_t slot = 0, index = 0, value = 0;
        const char* name = "";
    };
    const Case cases[] = {
        {"card 1 insert alice", true, ControlOp::kCardInsert, 1, 0, 0, "alice"},
        {"CARD 2 Insert Bob_2-x", true, ControlOp::kCardInsert, 2, 0, 0, "Bob_2-x"},
        {"card 1 remove", true, ControlOp::kCardRemove, 1},
        {"card 2 new carol # blank", true, ControlOp::kCardNew, 2, 0, 0, "carol"},
        {"card 1 foreign dave", true, ControlOp::kCardForeign, 1, 0, 0, "dave"},
        {"card 1 damage alice 247", true, ControlOp::kCardDamage, 1, 247, 0, "alice"},
        {"card 2 silent on", true, ControlOp::kCardSilent, 2, 0, 1},
        {"card 1 fail-writes 3", true, ControlOp::kCardFailWrites, 1, 0, 3},
        {"card 1 status 0x8003 2", true, ControlOp::kCardStatus, 1, 0x8003, 2},
        {"card 0 remove", false},
        {"card 3 remove", false},
        {"@2 card 1 remove", false},
        {"card 1", false},
        {"card 1 insert", false},
        {"card 1 insert ../sram", false},
        {"card 1 insert a/b", false},
        {"card 1 insert abcdefghijabcdefghijabcdefghijabc", false},
        {"card 1 remove alice", false},
        {"card 1 damage alice 248", false},
        {"card 1 silent maybe", false},
        {"card 1 status 0x10000 1", false},
        {"card 1 status 0x8003", false},
        {"card 1 eject", false},
    };
    for (const Case& c : cases) {
        emu::ControlCommand cmd;
        // A null result means the line was accepted; otherwise it is the message shown when the
        // expectation fails.
        const char* error = emu::parseControlLine(c.line, &cmd);
        EXPECT_EQ(error == nullptr, c.ok) << c.line << ": " << (error ? error : "");
        // The command is compared only for accepted lines. The contents of cmd after a refusal are
        // not part of what is tested.
        if (!c.ok || error) continue;
        EXPECT_EQ(cmd.op, c.op) << c.line;
        EXPECT_EQ(cmd.player, c.slot) << c.line;
        EXPECT_EQ(cmd.index, c.index) << c.line;
        EXPECT_EQ(cmd.value, c.value) << c.line;
        EXPECT_EQ(cmd.name, c.name) << c.line;
    }
}

// One reader, fed frames directly.
class EmuReader : public ::testing::Test {
protected:
    // Hands over the bytes together with the line's rate and returns what the reader answers. An
    // empty result means that the reader stayed silent.
    Bytes send(const Bytes& f, uint32_t rate = 9600) {
        Bytes out;
        reader_.receive(f.data(), static_cast<uint32_t>(f.size()), rate, &out);
        return out;
    }
    void insert(const char* name, bool foreign = false) { reader_.insert(name, emu::blankCard(name, foreign), -1); }
    Bytes idOf(const char* name) {
        // Works because a blank card depends on its name alone: making it a second time gives the
        // same id as the card in the reader.
        emu::CardImage image = emu::blankCard(name, false);
        return Bytes(image.page(0), image.page(0) + 8);
    }
    // REQUEST, ANTICOLLISION and SELECT: the selected card's handle, or 0.
    uint16_t select(uint16_t all, Bytes* id) {
        // Any step that fails ends the search with 0, so 0 is no valid handle here. With all set
        // to 1 the request also reaches halted cards, with 0 only those not halted.
        if (statusOf(send(frame(0x0020, join({be(all), Bytes(6)})))) != 0) return 0;
        // The eight id bytes follow the status, and they are sent back to select that card. The
        // handle comes in the same place of the next answer.
        Bytes r = send(frame(0x0021, Bytes(16)));
        if (statusOf(r) != 0) return 0;
        *id = Bytes(r.begin() + 6, r.begin() + 14);
        r = send(frame(0x0022, *id));
        return statusOf(r) == 0 ? static_cast<uint16_t>(r[6] << 8 | r[7]) : 0;
    }
    emu::CardReader reader_;
};

// The rate passed with the bytes has to match the reader's own, which starts at 9600.
TEST_F(EmuReader, AnswersOnlyAtItsRateAndChangesRateAfterAnswering) {
    EXPECT_EQ(send(frame(0x0010), 38400), Bytes{});
    // The answer repeats the command with 0x10 in its first byte, then length 2, status 0 and the
    // XOR byte: 10 ^ 10 ^ 02 gives 02.
    EXPECT_EQ(send(frame(0x0010)), (Bytes{0x10, 0x10, 0x00, 0x02, 0x00, 0x00, 0x02}));
    Bytes r = send(frame(0x0011, {0, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(statusOf(r), 0);   // answered at 9600
    // The answer to the change still goes out at the old rate; the new one holds from the next
    // frame on.
    EXPECT_EQ(reader_.rate(), 38400u);
    EXPECT_EQ(send(frame(0x0010)), Bytes{});
    EXPECT_EQ(send(frame(0x0010), 38400).size(), 7u);
    // A frame cut by a change of rate is not finished by what follows.
    Bytes f = frame(0x0010);
    // Three of the five bytes arrive at the right rate and the rest at the wrong one. The whole
    // frame sent next is answered, so the cut piece was dropped and did not shift what follows.
    EXPECT_EQ(send(Bytes(f.begin(), f.begin() + 3), 38400), Bytes{});
    EXPECT_EQ(send(Bytes(f.begin() + 3, f.end()), 9600), Bytes{});
    EXPECT_EQ(send(f, 38400).size(), 7u);
    // Noise: a frame with a wrong check byte gets nothing.
    f.back() ^= 1;
    EXPECT_EQ(send(f, 38400), Bytes{});
    // A good frame straight after the bad one is answered, so the bad one left nothing behind in
    // the buffer.
    EXPECT_EQ(send(frame(0x0010), 38400).size(), 7u);
}

TEST_F(EmuReader, FindsEachCardOnceAndWakesHaltedCardsWhenAskedTo) {
    insert("alice");
    insert("bob");
    EXPECT_TRUE(reader_.full());
    // Without the field no card answers.
    EXPECT_EQ(statusOf(send(frame(0x0020, join({be(1), Bytes(6)})))), 0x8000);
    // Command 0x0014 switches the field on, which the cards need in order to answer.
    send(frame(0x0014));
    Bytes first, second, again;
    uint16_t h1 = select(1, &first);
    ASSERT_NE(h1, 0);
    EXPECT_EQ(first, idOf("alice"));
    // Halts the first card by its handle, so the following search, made without waking halted
    // cards, can only find the other one.
    EXPECT_EQ(statusOf(send(frame(0x0027, join({be(h1), Bytes(6)})))), 0);
    uint16_t h2 = select(0, &second);
    ASSERT_NE(h2, 0);
    EXPECT_EQ(second, idOf("bob"));
    send(frame(0x0027, join({be(h2), Bytes(6)})));
    // Both halted: only a REQUEST for all cards finds one again.
    EXPECT_EQ(statusOf(send(frame(0x0020, join({be(0), Bytes(6)})))), 0x8000);
    EXPECT_NE(select(1, &again), 0);
    EXPECT_EQ(again, idOf("alice"));
    // Switching the field off and on wakes every card.
    send(frame(0x0015));
    send(frame(0x0014));
    EXPECT_NE(select(0, &again), 0);
}

TEST_F(EmuReader, PagesValueAndWrites) {
    insert("alice");
    send(frame(0x0014));
    Bytes id;
    uint16_t h = select(1, &id);
    ASSERT_NE(h, 0);
    // Reads three pages from page 4 on. At 8 bytes a page that is 24 bytes, plus header, status
    // and check byte.
    Bytes r = send(frame(0x0034, join({be(h), be(4), be(3), be(0)})));
    ASSERT_EQ(r.size(), 7u + 24);
    EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 10), (Bytes{0x43, 0x53, 0x00, 0x01}));
    EXPECT_EQ(Bytes(r.begin() + 10, r.begin() + 14), Bytes(4, 0));
    uint32_t serial = emu::blankCard("alice", false).serial();
    // The data starts at byte 6 of the answer, so bytes 26 to 29 are offset 20, the second half of
    // page 6. The serial is stored there high byte first.
    EXPECT_EQ(Bytes(r.begin() + 26, r.begin() + 30),
              (Bytes{static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
                     static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)}));
    // The value is kept in page 5 and read on its own with 0x0033.
    r = send(frame(0x0033, join({be(h), be(5), Bytes(4)})));
    EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 8), be(emu::kBlankCardValue));
    // Takes 3 off the value. The answer already carries the new value, and the stored image is
    // checked for it further down.
    r = send(frame(0x0026, join({be(h), be(5), be(3), be(0)})));
    EXPECT_EQ(statusOf(r), 0);
    EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 8), be(emu::kBlankCardValue - 3));

    Bytes data(16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xF0 + i);
    // Writes two pages from page 8 on, where the card's free data begins.
    EXPECT_EQ(statusOf(send(frame(0x0035, join({be(h), be(8), be(2), data, be(0)})))), 0);
    // The id pages cannot be written.
    EXPECT_EQ(statusOf(send(frame(0x0035, join({be(h), be(2), be(1), Bytes(8, 1), be(0)})))), 0xFFFE);
    // Page 247 is the last one on the card, so this covers the upper end.
    EXPECT_EQ(statusOf(send(frame(0x0025, join({be(h), be(0), be(247), Bytes(8, 7), be(0)})))), 0);
    // Failed writes are answered good and not stored.
    reader_.failWrites(1);
    EXPECT_EQ(statusOf(send(frame(0x0025, join({be(h), be(0), be(9), Bytes(8, 9), be(0)})))), 0);
    emu::CardImage image;
    ASSERT_TRUE(reader_.image("alice", &image));
    // The failed write was aimed at page 9, the second half of these 16 bytes. That the old bytes
    // are still there shows that it was not stored.
    EXPECT_EQ(Bytes(image.data(), image.data() + 16), data);
    EXPECT_EQ(Bytes(image.page(247), image.page(247) + 8), Bytes(8, 7));
    EXPECT_EQ(Bytes(image.page(0), image.page(0) + 8), id);
    EXPECT_EQ(image.value(), emu::kBlankCardValue - 3);

    // Damage turns a page's bytes over.
    ASSERT_TRUE(reader_.damage("alice", 8));
    ASSERT_TRUE(reader_.image("alice", &image));
    // Each byte is inverted, so 0xF0 becomes 0x0F.
    EXPECT_EQ(image.data()[0], static_cast<uint8_t>(~0xF0));
    EXPECT_FALSE(reader_.damage("nobody", 8));

    // The card leaves: its handle no longer answers.
    reader_.removeAll();
    r = send(frame(0x0034, join({be(h), be(8), be(20), be(0)})));
    EXPECT_EQ(statusOf(r), emu::CardReader::kCardSilent);
    // An answer with an error status still has the length the read would have had, 20 pages or 160
    // bytes, so a caller waiting for a fixed length is not left waiting.
    EXPECT_EQ(r.size(), 7u + 160);
}

TEST_F(EmuReader, StatusWordsSilenceAndStrangeFrames) {
    insert("alice");
    // Forces this status on the next two commands, whatever they are. The third is answered
    // normally again.
    reader_.answerStatus(0x8003, 2);
    Bytes r = send(frame(0x0021, Bytes(16)));
    EXPECT_EQ(statusOf(r), 0x8003);
    EXPECT_EQ(r.size(), 15u);   // as long as the command's answer
    EXPECT_EQ(statusOf(send(frame(0x0010))), 0x8003);
    EXPECT_EQ(statusOf(send(frame(0x0010))), 0);
    reader_.setSilent(true);
    EXPECT_EQ(send(frame(0x0010)), Bytes{});
    reader_.setSilent(false);
    EXPECT_EQ(statusOf(send(frame(0x0099))), emu::CardReader::kUnknownCommand);
    EXPECT_EQ(statusOf(send(frame(0x0034, join({be(1), be(240), be(20), be(0)})))), emu::CardReader::kCardSilent);
    // A length past any frame is noise.
    EXPECT_EQ(send({0x00, 0x10, 0x01, 0x00}), Bytes{});
    // The log keeps the oldest command first and records the status that was sent, so a forced
    // status shows up in it as well.
    auto log = reader_.commands();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().code, 0x0021);
    EXPECT_EQ(log.front().status, 0x8003);
}

// The readers on their lines, with a cabinet whose panel takes card lines.
class EmuReaders : public PanelFiles {
protected:
    void SetUp() override {
        PanelFiles::SetUp();
        // Set before open, so that the cabinet comes up with a single board. That decides where
        // the lock switch of the second slot is found.
        cabinet_.setDefaultJvsBoards(1);
        ASSERT_TRUE(cabinet_.open(state_.c_str()));
        readers_ = std::make_unique<emu::CardReaders>(state_);
        readers_->attach(cabinet_);
        // From here on device::serialLines() returns these readers, so the tests go through the
        // same interface as a real port.
        emu::CardReaders::activate(readers_.get());
    }
    void TearDown() override {
        // Taken out of use before they are destroyed, so that the serial interface is not left
        // pointing at them. The cabinet closes after them, because they are attached to it.
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
        cabinet_.close();
        PanelFiles::TearDown();
    }
    bool locked(uint32_t board, uint32_t player) { return cabinet_.jvs().switchOn(board, player, kLockSwitch); }
    // Opens a reader's line raw at 9600 baud, as the game would; its settings
    // in *t.
    int32_t openLine(const char* path, termios* t) {
        // The rate matters here: the reader compares the rate set on the line with its own, so a
        // line left at another speed would get no answers.
        device::SerialLines& lines = device::serialLines();
        int32_t fd = lines.open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(lines.getAttributes(fd, t), 0);
        // Raw mode lets every byte value pass unchanged. Otherwise the terminal could translate or
        // echo parts of a binary frame.
        cfmakeraw(t);
        cfsetispeed(t, B9600);
        cfsetospeed(t, B9600);
        EXPECT_EQ(lines.setAttributes(fd, TCSANOW, t), 0);
        return fd;
    }

    emu::Cabinet cabinet_;
    std::unique_ptr<emu::CardReaders> readers_;
};

// execute returns null when the line was carried out and the reason when it was not. Each refusal
// here is set up by the lines before it.
TEST_F(EmuReaders, CardLinesMakeAndMoveCardsAndTheLockSwitchFollows) {
    emu::Panel& panel = cabinet_.panel();
    EXPECT_EQ(panel.execute("card 1 new alice"), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(state_ + "/cards/alice.card"));
    EXPECT_EQ(std::filesystem::file_size(state_ + "/cards/alice.card"), emu::CardImage::kBytes);
    // A new card is put into the slot at once, so the switch closes without a separate insert.
    EXPECT_TRUE(locked(1, 1));
    EXPECT_FALSE(locked(1, 2));
    EXPECT_EQ(panel.execute("card 2 foreign bob"), nullptr);
    EXPECT_TRUE(locked(1, 2));
    EXPECT_STREQ(panel.execute("card 2 insert alice"), "the card is in a slot already");
    EXPECT_STREQ(panel.execute("card 1 insert nobody"), "no such card");
    // A card of that name exists already, and making a new one must not overwrite its file.
    EXPECT_STREQ(panel.execute("card 1 new alice"), "cannot make the card");
    EXPECT_EQ(panel.execute("card 1 damage alice 9"), nullptr);
    // Damage needs the card to be in the slot named. Alice is in slot 1, so slot 2 refuses.
    EXPECT_STREQ(panel.execute("card 2 damage alice 9"), "no such card in the slot");
    EXPECT_EQ(panel.execute("card 1 remove"), nullptr);
    EXPECT_FALSE(locked(1, 1));
    EXPECT_TRUE(locked(1, 2));
    // The damage stayed with the card's file.
    emu::CardImage image;
    ASSERT_TRUE(CardBuilder::read(state_, "alice", &image));
    // Page 9 of a blank card starts with 0, which the damage turned to 0xFF. The card is out of
    // the slot by now, so this comes from the file.
    EXPECT_EQ(image.page(9)[0], 0xFF);
    // Two cards in a slot, no third; the switch opens when the last leaves.
    ASSERT_TRUE(CardBuilder("carol").write(state_));
    EXPECT_EQ(panel.execute("card 1 insert alice"), nullptr);
    EXPECT_EQ(panel.execute("card 1 insert carol"), nullptr);
    EXPECT_STREQ(panel.execute("card 1 new dave"), "the slot holds two cards already");
    // One remove takes out both cards, which is why the switch opens at once.
    EXPECT_EQ(panel.execute("card 1 remove"), nullptr);
    EXPECT_FALSE(locked(1, 1));
    // From the control file as any other line.
    append("card 1 insert carol\ncard 2 remove\n");
    // Lines appended to the control file are carried out only when the panel polls it.
    panel.poll();
    EXPECT_TRUE(locked(1, 1));
    EXPECT_FALSE(locked(1, 2));
    readers_->detach();
    EXPECT_STREQ(panel.execute("card 1 remove"), "no card readers");
}

// With one board the two slots are players 1 and 2 of that board. With two boards the second slot
// moves to player 1 of board 2, so the board count decides which switch follows.
TEST_F(EmuReaders, WithTwoBoardsSideTwoIsTheSecondBoard) {
    cabinet_.jvs().setBoards(2);
    // The methods count slots from 0 while the control lines count from 1, so this is slot 2.
    EXPECT_EQ(readers_->newCard(1, "bob", false), nullptr);
    EXPECT_TRUE(locked(2, 1));
    EXPECT_FALSE(locked(1, 2));
}

TEST_F(EmuReaders, CardFilesMustBePlainFilesOfTheirOwn) {
    ASSERT_TRUE(CardBuilder("alice").write(state_));
    std::string cards = state_ + "/cards/";
    // Four files that must not serve as cards: a symbolic link, a second hard link, a file of the
    // wrong size and a directory.
    ASSERT_EQ(symlink((cards + "alice.card").c_str(), (cards + "link.card").c_str()), 0);
    ASSERT_EQ(link((cards + "alice.card").c_str(), (cards + "twin.card").c_str()), 0);
    { std::ofstream(cards + "short.card") << "short"; }
    ASSERT_EQ(mkdir((cards + "folder.card").c_str(), 0755), 0);
    // Alice is refused as well, although her file is a proper one: with twin.card present it has
    // two names, and a write through one would change the other.
    for (const char* name : {"link", "twin", "alice", "short", "folder"})
        EXPECT_STREQ(readers_->insert(0, name), "no such card") << name;
    // Without the second name the card serves again.
    ASSERT_EQ(unlink((cards + "twin.card").c_str()), 0);
    EXPECT_EQ(readers_->insert(0, "alice"), nullptr);
    // A card folder that is a link is not used.
    readers_->remove(0);
    // The folder moves elsewhere and a link takes its place. The card inside is still good, so the
    // refusal is due to the link alone.
    std::filesystem::rename(state_ + "/cards", dir_ + "/elsewhere");
    ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (state_ + "/cards").c_str()), 0);
    // Captures descriptor 2, since the reason goes to standard error while the caller only gets
    // the short message.
    testsupport::StdoutCapture err(2);
    EXPECT_STREQ(readers_->insert(0, "alice"), "no such card");
    EXPECT_STREQ(readers_->newCard(0, "bob", false), "cannot make the card");
    EXPECT_EQ(err.stop(), "emu: card alice: cards: a symbolic link\nemu: card bob: cards: a symbolic link\n");
    // Nothing was created on the far side of the link.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/elsewhere/bob.card"));
}

TEST_F(EmuReaders, TheLinesAnswerThroughTheirPseudoTerminals) {
    device::SerialLines& lines = device::serialLines();
    ASSERT_EQ(&lines, static_cast<device::SerialLines*>(readers_.get()));
    // Only the paths of the two readers are served. Other ports give -1 and are not passed on to
    // the real devices.
    EXPECT_EQ(lines.open("/dev/tts/2", O_RDWR), -1);
    EXPECT_EQ(lines.open("/dev/ttyS0", O_RDWR), -1);
    termios t{};
    int32_t fd = openLine("/dev/tts/1", &t);
    ASSERT_GE(fd, 0);

    ASSERT_EQ(readers_->newCard(1, "alice", false), nullptr);
    ASSERT_TRUE(CardBuilder("bob").pattern(3).write(state_));
    ASSERT_EQ(readers_->insert(1, "bob"), nullptr);
    // Sends a frame, waits in settle until the reader's thread has dealt with it, then collects
    // what is there. Without the wait an empty result could just mean that the answer was not
    // ready yet.
    auto exchange = [&](const Bytes& f) {
        EXPECT_EQ(lines.write(fd, f.data(), static_cast<uint32_t>(f.size())), static_cast<int32_t>(f.size()));
        EXPECT_TRUE(readers_->settle());
        Bytes r;
        uint8_t buf[512];
        // An answer may come in several pieces, so the loop reads until nothing more is waiting.
        while (lines.readableNow(fd) == 1) {
            int32_t n = lines.read(fd, buf, sizeof buf);
            if (n <= 0) break;
            r.insert(r.end(), buf, buf + n);
        }
        return r;
    };
    EXPECT_EQ(exchange(frame(0x0010)).size(), 7u);
    EXPECT_EQ(exchange(frame(0x0014)).size(), 7u);
    EXPECT_EQ(statusOf(exchange(frame(0x0020, join({be(1), Bytes(6)})))), 0);
    Bytes r = exchange(frame(0x0021, Bytes(16)));
    ASSERT_EQ(r.size(), 15u);
    Bytes id(r.begin() + 6, r.begin() + 14);
    r = exchange(frame(0x0022, id));
    ASSERT_EQ(statusOf(r), 0);
    Bytes handle(r.begin() + 6, r.begin() + 8);
    // Twenty pages of 8 bytes, sent in one write.
    Bytes data(160, 0x77);
    EXPECT_EQ(statusOf(exchange(frame(0x0035, join({handle, be(8), be(20), data, be(0)})))), 0);
    // What the card takes is in its file at once.
    emu::CardImage image;
    // Read while the card is still in the reader and the line is open, so the file does not depend
    // on a later remove or close.
    ASSERT_TRUE(CardBuilder::read(state_, "alice", &image));
    EXPECT_EQ(Bytes(image.data(), image.data() + 160), data);
    // The line's rate decides: at 38400 the reader hears nothing.
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    ASSERT_EQ(lines.setAttributes(fd, TCSANOW, &t), 0);
    EXPECT_EQ(exchange(frame(0x0010)), Bytes{});
    // Brings the reader to the line's rate from the test's side, and the frame that met silence
    // before is now answered.
    readers_->setRate(1, 38400);
    EXPECT_EQ(exchange(frame(0x0010)).size(), 7u);
    // The other reader saw none of this traffic, so the two lines are kept apart.
    EXPECT_EQ(readers_->commands(0).size(), 0u);
    EXPECT_EQ(lines.close(fd), 0);
}

// Two threads work on one reader while its own thread answers: one moves a card in and out, the
// other sends requests. No request may be lost or answered twice.
TEST_F(EmuReaders, TheThreadAnswersWhileCardsComeAndGo) {
    device::SerialLines& lines = device::serialLines();
    termios t{};
    int32_t fd = openLine("/dev/tts/0", &t);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(CardBuilder("alice").write(state_));
    std::thread control([&] {
        // The 200 steps take turns and start with insert, so the last one, i = 199, is a remove
        // and the slot ends up empty.
        for (int i = 0; i < 200; ++i) {
            cabinet_.panel().execute(i % 2 ? "card 1 remove" : "card 1 insert alice");
            // Fetches the log as well, so that reading it overlaps with the reader adding to it.
            readers_->commands(0);
        }
    });
    Bytes f = frame(0x0020, join({be(1), Bytes(6)}));
    uint32_t answers = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(lines.write(fd, f.data(), static_cast<uint32_t>(f.size())), static_cast<int32_t>(f.size()));
        // Waiting after each frame keeps the answers apart, so every read of 7 bytes is exactly
        // one answer. That length is the same whether or not a card is found.
        ASSERT_TRUE(readers_->settle());
        uint8_t buf[64];
        while (lines.readableNow(fd) == 1 && lines.read(fd, buf, sizeof buf) == 7) ++answers;
    }
    // Joined before the final counts and the switch are checked, so the control thread can no
    // longer change them.
    control.join();
    EXPECT_EQ(answers, 200u);
    EXPECT_EQ(readers_->commands(0).size(), 200u);
    EXPECT_FALSE(locked(1, 1));
    lines.close(fd);
}

}  // namespace
