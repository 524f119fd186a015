// The emulated cabinet's state directory is the user's: planted links are
// never followed, memories of the wrong size are never cut or grown, things
// of the wrong kind are refused with a reason naming them, and a refused
// open leaves the directory exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "emu/board/Cabinet.h"
#include "tests/support/Capture.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes and gives an empty string when it cannot be opened. It follows
// links, so snapshot() calls it only for what it knows to be a regular file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are there for whatever opens the file next.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Everything under root as it stands, links not followed: kind, size,
// link target and the bytes of each file.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The result is a plain map, so two snapshots compare with ==. A regular file is stored as its
    // count of names and its bytes: one holding x under a single name is "file 1 x".
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return out;
    // By default this iterator does not enter linked folders, so a link leading out of the tree is
    // recorded but what lies behind it is not.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string key = fs::relative(p, root).string();
        fs::file_status st = fs::symlink_status(p);
        if (fs::is_symlink(st))
            out[key] = "link " + fs::read_symlink(p).string();
        else if (fs::is_directory(st))
            out[key] = "folder";
        else if (fs::is_regular_file(st))
            out[key] = "file " + std::to_string(fs::hard_link_count(p)) + " " + readFile(p);
        else
            out[key] = "other";
    }
    return out;
}

// Gives each test an empty folder of its own, under TMPDIR if that is set and /tmp otherwise. The
// state directory inside it is left to the test, as some need it missing or already filled.
class StateDirFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/emu-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // remove_all deletes links without following them, and the error code keeps a failed
        // removal from throwing.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// One row of the table below. The label serves both as the trace text and as the name of the
// case's own folder, so labels must differ.
struct Planted {
    const char* what;
    const char* named;      // the file the message must name
    const char* because;    // and what it must say about it
    // Called once both folders exist and the outside file is written, but before the snapshots are
    // taken.
    std::function<void(const fs::path& state, const fs::path& outside)> plant;
};

fs::path outsideFile(const fs::path& outside) { return outside / "precious"; }

// Makes a planter for a link at name, leading to the outside folder or to the file in it.
std::function<void(const fs::path&, const fs::path&)> linkTo(const char* name, bool folder) {
    return [name, folder](const fs::path& state, const fs::path& outside) {
        // For var/tmp this makes var a real folder first, so only the last part of the path is a
        // link.
        fs::create_directories((state / name).parent_path());
        if (folder)
            fs::create_directory_symlink(outside, state / name);
        else
            fs::create_symlink(outsideFile(outside), state / name);
    };
}

// Makes a planter for a file of exactly size bytes, which puts the memories one byte over, far
// short or empty.
std::function<void(const fs::path&, const fs::path&)> sized(const char* name, size_t size) {
    return [name, size](const fs::path& state, const fs::path&) { writeFile(state / name, std::string(size, 'u')); };
}

std::function<void(const fs::path&, const fs::path&)> folderAt(const char* name) {
    return [name](const fs::path& state, const fs::path&) { fs::create_directory(state / name); };
}

// Each row plants one thing, lets open() refuse it, and checks that the message names the file and
// the reason. Snapshots from before and after must then match, both for the state directory and
// for the folder outside it.
TEST_F(StateDirFiles, PlantedThingsAreRefusedAndNothingChanges) {
    const Planted cases[] = {
        {"sram.bin linked out", "sram.bin", "symbolic link", linkTo("sram.bin", false)},
        {"flash.bin linked out", "flash.bin", "symbolic link", linkTo("flash.bin", false)},
        {"eeprom.bin linked out", "eeprom.bin", "symbolic link", linkTo("eeprom.bin", false)},
        {"cabinet.conf linked out", "cabinet.conf", "symbolic link", linkTo("cabinet.conf", false)},
        {"control linked out", "control", "symbolic link", linkTo("control", false)},
        {"outputs linked out", "outputs", "symbolic link", linkTo("outputs", false)},
        {"outputs.new linked out", "outputs.new", "symbolic link", linkTo("outputs.new", false)},
        {"tmp linked out", "tmp", "symbolic link", linkTo("tmp", true)},
        {"var linked out", "var", "symbolic link", linkTo("var", true)},
        {"var/tmp linked out", "var/tmp", "symbolic link", linkTo("var/tmp", true)},
        {"sram.bin too long", "sram.bin", "262145 bytes, not 262144", sized("sram.bin", 262145)},
        {"flash.bin too long", "flash.bin", "65537 bytes, not 65536", sized("flash.bin", 65537)},
        {"eeprom.bin too long", "eeprom.bin", "8193 bytes, not 8192", sized("eeprom.bin", 8193)},
        {"sram.bin short", "sram.bin", "10 bytes, not 262144", sized("sram.bin", 10)},
        {"flash.bin short", "flash.bin", "4 bytes, not 65536", sized("flash.bin", 4)},
        {"eeprom.bin empty", "eeprom.bin", "0 bytes, not 8192", sized("eeprom.bin", 0)},
        {"sram.bin a folder", "sram.bin", "not a regular file", folderAt("sram.bin")},
        {"eeprom.bin a folder", "eeprom.bin", "not a regular file", folderAt("eeprom.bin")},
        {"cabinet.conf a folder", "cabinet.conf", "not a regular file", folderAt("cabinet.conf")},
        {"control a folder", "control", "not a regular file", folderAt("control")},
        {"outputs a folder", "outputs", "not a regular file", folderAt("outputs")},
        {"tmp a file", "tmp", "not a folder", sized("tmp", 3)},
        {"var/tmp a file", "var/tmp",  "not a folder",
         [](const fs::path& state, const fs::path&) {
             // var has to be a real folder, so that the file inside it is the only thing wrong.
             fs::create_directory(state / "var");
             writeFile(state / "var/tmp", "x");
         }},
        {"lock linked out", "lock", "symbolic link", linkTo("lock", false)},
        {"lock a folder", "lock", "not a regular file", folderAt("lock")},
        {"lock a second name of an outside file", "lock", "one name",
         [](const fs::path& state, const fs::path& outside) {
             writeFile(outsideFile(outside), "precious");
             // A second name is an ordinary directory entry for the same file, so a check for
             // symbolic links finds nothing. Only the count of names gives it away.
             fs::create_hard_link(outsideFile(outside), state / "lock");
         }},
        {"sram.bin a second name of an outside file", "sram.bin", "other names",
         [](const fs::path& state, const fs::path& outside) {
             // The size is exactly right for this memory, so the refusal can come only from the
             // second name and not from the size check.
             writeFile(outsideFile(outside), std::string(262144, 'o'));
             fs::create_hard_link(outsideFile(outside), state / "sram.bin");
         }},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path outside = dir_ / c.what / "outside";
        fs::path state = dir_ / c.what / "state";
        // Making outside first also makes the case's own folder, including the extra level from a
        // label with a slash such as "var/tmp linked out". The single-level create_directory below
        // needs that parent.
        fs::create_directories(outside);
        fs::create_directory(state);
        writeFile(outsideFile(outside), "the user's own");
        c.plant(state, outside);
        // Taken after planting, so the planted thing is part of what must stay. The count of names
        // in each entry would also show a link added or removed.
        auto outsideBefore = snapshot(outside);
        auto stateBefore = snapshot(state);

        emu::Cabinet cab;
        EXPECT_FALSE(cab.open(state.c_str()));
        EXPECT_FALSE(cab.isOpen());
        EXPECT_NE(cab.openError().find(c.named), std::string::npos) << cab.openError();
        EXPECT_NE(cab.openError().find(c.because), std::string::npos) << cab.openError();
        EXPECT_EQ(snapshot(outside), outsideBefore);
        EXPECT_EQ(snapshot(state), stateBefore);
        // A refused cabinet must not hand out its board's device either.
        EXPECT_EQ(cab.board().open(qbb::kNodePath, 2), -1);
    }
}

TEST_F(StateDirFiles, AFreshDirectoryGetsWholeMemoriesAndTheFolders) {
    // Not created here: open() has to make the directory itself.
    fs::path state = dir_ / "state";
    {
        emu::Cabinet cab;
        ASSERT_TRUE(cab.open(state.c_str())) << cab.openError();
        EXPECT_EQ(cab.openError(), "");
    }
    // The cabinet has closed with its block, so this shows what a finished session leaves behind.
    auto after = snapshot(state);
    EXPECT_EQ(after["sram.bin"], "file 1 " + std::string(262144, '\0'));
    EXPECT_EQ(after["flash.bin"], "file 1 " + std::string(65536, '\xFF'));
    // Erased but for the factory's static record in its two homes (the
    // EEPROM's own test reads what it holds).
    std::string eeprom = after["eeprom.bin"];
    // The 7 is the length of the "file 1 " that snapshot() puts before the bytes.
    ASSERT_EQ(eeprom.size(), 7u + 8192u);
    // The record takes 32 bytes at offset 0 and again at 0x200. The copies must be equal and not
    // blank. Both are then overwritten with 0xFF, so that one comparison covers the rest of the
    // memory.
    EXPECT_EQ(eeprom.substr(7, 32), eeprom.substr(7 + 0x200, 32));
    EXPECT_NE(eeprom.substr(7, 32), std::string(32, '\xFF'));
    eeprom.replace(7, 32, 32, '\xFF');
    eeprom.replace(7 + 0x200, 32, 32, '\xFF');
    EXPECT_EQ(eeprom, "file 1 " + std::string(8192, '\xFF'));
    EXPECT_EQ(after["tmp"], "folder");
    EXPECT_EQ(after["var/tmp"], "folder");
    // Uses count because operator[] would insert a missing key and upset the total below. The
    // eight entries are the three memories, outputs, lock, tmp, var and var/tmp.
    EXPECT_EQ(after.count("outputs"), 1u);
    EXPECT_EQ(after["lock"],
              "file 1 " + std::string(program_invocation_short_name) + " (pid " + std::to_string(getpid()) + ")\n");
    // Nothing else: no temporary file stays behind.
    EXPECT_EQ(after.size(), 8u);
    // And it opens again as it is.
    emu::Cabinet again;
    EXPECT_TRUE(again.open(state.c_str())) << again.openError();
}

// One program at a time on a state directory: a second cabinet does not
// open while the first is open, says who holds it and changes nothing; the
// lock goes with its holder, however the holder ends.
TEST_F(StateDirFiles, ASecondCabinetOnAHeldDirectoryDoesNotOpen) {
    fs::path state = dir_ / "state";
    const std::string me = std::string(program_invocation_short_name);
    {
        emu::Cabinet first;
        ASSERT_TRUE(first.open(state.c_str())) << first.openError();
        EXPECT_FALSE(first.inUse());
        const auto before = snapshot(state);
        // Both cabinets live in one process, so a lock that belongs to the process as a whole
        // would wrongly let the second one in.
        emu::Cabinet second;
        EXPECT_FALSE(second.open(state.c_str()));
        EXPECT_TRUE(second.inUse());
        EXPECT_EQ(second.openError(), "it is in use by " + me + " (pid " + std::to_string(getpid()) + ")");
        // The snapshot includes the lock file's text, so the refused cabinet must not have written
        // itself in as the holder.
        EXPECT_EQ(snapshot(state), before);
        first.close();
        // The same object that was refused can try again, and success clears its in-use mark.
        EXPECT_TRUE(second.open(state.c_str())) << second.openError();
        EXPECT_FALSE(second.inUse());
    }

    // A holder killed outright.
    int ready[2];
    // The child reports through this pipe once its open has finished, so the parent cannot get to
    // the lock first.
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        emu::Cabinet cab;
        char c = cab.open(state.c_str()) ? '1' : '0';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // The child keeps the lock until it is killed and must not return, or it would go on
        // running the tests as a second copy.
        for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(c, '1');
    emu::Cabinet cab;
    EXPECT_FALSE(cab.open(state.c_str()));
    // The name is the same because fork keeps it, but the number must be the child's.
    EXPECT_EQ(cab.openError(), "it is in use by " + me + " (pid " + std::to_string(holder) + ")");
    // SIGKILL lets no destructor run, so the lock has to go with the process itself. waitpid
    // returns only once the child has ended, which keeps the next open from coming too early.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(cab.open(state.c_str())) << cab.openError();
}

TEST_F(StateDirFiles, TheStateDirectoryItselfMustBeThereOrMakeable) {
    fs::path file = dir_ / "file";
    writeFile(file, "x");
    // Only the last folder of a path may be made: with its parent missing, open() fails and the
    // check after the loop finds that the parent was not made either.
    const struct {
        fs::path path;
        const char* because;
    } cases[] = {
        {dir_ / "missing" / "state", "it cannot be made: No such file or directory"},
        {file, "it is not a directory"},
        {"", "no state directory was named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        emu::Cabinet cab;
        EXPECT_FALSE(cab.open(c.path.c_str()));
        EXPECT_EQ(cab.openError(), c.because);
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(readFile(file), "x");
}

TEST_F(StateDirFiles, AnOpenThatFailsHalfwayTakesBackWhatItMade) {
    // A flash.bin the opener may not write, found only after the SRAM and
    // the folders were made: they go again.
    fs::path state = dir_ / "state";
    fs::create_directory(state);
    // mkdtemp makes the folder for its owner alone. A child that gives up root needs to pass
    // through it and to create files in the state directory.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(state, fs::perms::all);
    writeFile(state / "flash.bin", std::string(65536, 'f'));
    // An ordinary owner may now read the file but not write it, and the user a root run changes to
    // may do neither. Both end in the same "Permission denied".
    fs::permissions(state / "flash.bin", fs::perms::owner_read);
    std::string dir = state.string();
    // Giving up root cannot be undone, so it happens in a child. The group is changed first,
    // because after setuid the process would no longer be allowed to.
    auto child = testsupport::runInChild([&dir] {
        // Root writes anything: the check needs an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            std::printf("cannot drop root\n");
            return;
        }
        emu::Cabinet cab;
        bool opened = cab.open(dir.c_str());
        std::printf("%d %s\n", opened, cab.openError().c_str());
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.output, "0 cannot open flash.bin: Permission denied\n");
    auto after = snapshot(state);
    // Only the planted file is left, so the lock has been taken back too. The size is checked
    // before operator[] could add an entry.
    EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(after["flash.bin"], "file 1 " + std::string(65536, 'f'));
}

TEST_F(StateDirFiles, CabinetEmuSaysWhichFileAndWhy) {
    fs::path state = dir_ / "state";
    fs::create_directory(state);
    writeFile(state / "sram.bin", std::string(300000, 's'));
    std::string dir = state.string();
    auto child = testsupport::runInChild([&dir] {
        // Without buffering, lines from stdout and stderr arrive in the order they were printed.
        // The dup2 below sends stderr into the same captured output.
        setvbuf(stdout, nullptr, _IONBF, 0);
        dup2(1, 2);
        // Set in the child, so the test program's own environment stays as it was, and before
        // active() is called.
        setenv("CABINET_EMU", dir.c_str(), 1);
        emu::Cabinet* cab = emu::Cabinet::active();
        // Prints 1 when active() still gives a cabinet, but one that is not open.
        std::printf("%d\n", cab != nullptr && !cab->isOpen());
    });
    EXPECT_EQ(child.output, "CABINET_EMU: cannot open the state directory " + dir +
                                ": sram.bin is 300000 bytes, not 262144\n1\n");
    EXPECT_EQ(fs::file_size(state / "sram.bin"), 300000u);
}

// What the panel prints while body runs in a child, with the state there.
std::string panelSays(const fs::path& state, const std::function<void(emu::Cabinet&)>& body) {
    // The body runs in another process: the files it changes are there for the test afterwards,
    // but counters are not, so a body has to print what the test wants to compare.
    std::string dir = state.string();
    auto child = testsupport::runInChild([&dir, &body] {
        setvbuf(stdout, nullptr, _IONBF, 0);
        dup2(1, 2);
        emu::Cabinet cab;
        cab.setDefaultJvsBoards(1);
        // A failed open becomes part of the returned text, so it shows up in the test's
        // comparison. The body runs even then.
        if (!cab.open(dir.c_str())) std::printf("not open: %s\n", cab.openError().c_str());
        body(cab);
    });
    return child.output;
}

TEST_F(StateDirFiles, OutputsAreNeverWrittenThroughALinkPlantedLater) {
    fs::path state = dir_ / "state", victim = dir_ / "victim";
    writeFile(victim, "keep");
    std::string said = panelSays(state, [&](emu::Cabinet& cab) {
        // Planted only after the open, which would have refused it. Each coin added below gives
        // outputsChanged() something new to write.
        fs::create_symlink(victim, state / "outputs.new");
        cab.jvs().addCoins(1, 1, 1);
        cab.panel().outputsChanged();
        cab.jvs().addCoins(1, 1, 1);
        cab.panel().outputsChanged();   // said once
        // A leftover plain file is no obstacle.
        fs::remove(state / "outputs.new");
        writeFile(state / "outputs.new", "left over");
        cab.jvs().addCoins(1, 1, 1);
        cab.panel().outputsChanged();
    });
    EXPECT_EQ(said, "emu: outputs not written: outputs.new is a symbolic link\n");
    EXPECT_EQ(readFile(victim), "keep");
    // All three coins are there, so the two added while writing was refused were kept and came out
    // with the next write that worked.
    EXPECT_NE(readFile(state / "outputs").find("board1.coin1=3\n"), std::string::npos);
    // The leftover is gone after the write, with no temporary file in its place.
    EXPECT_FALSE(fs::exists(fs::symlink_status(state / "outputs.new")));
}

TEST_F(StateDirFiles, AControlFileReplacedByALinkIsNotRead) {
    fs::path state = dir_ / "state", outside = dir_ / "commands";
    writeFile(outside, "coin 1 5\n");
    std::string said = panelSays(state, [&](emu::Cabinet& cab) {
        // The link comes after the open, as the open would refuse it. Following it would add the
        // five coins in the outside file.
        fs::create_symlink(outside, state / "control");
        cab.panel().poll();
        cab.panel().poll();   // said once
        std::printf("coins %u\n", cab.jvs().coinCounter(1, 1));
        fs::remove(state / "control");
        writeFile(state / "control", "coin 1 2\n");
        cab.panel().poll();
        // 2 shows that the real file is read once the link is gone, and that nothing was kept from
        // the linked one, which would have made it 7.
        std::printf("coins %u\n", cab.jvs().coinCounter(1, 1));
    });
    EXPECT_EQ(said, "emu: control not read: control is a symbolic link\ncoins 0\ncoins 2\n");
}

TEST_F(StateDirFiles, ASetUpFileOverItsLimitDropsItsCutLastLine) {
    fs::path state = dir_ / "state";
    fs::create_directory(state);
    // "jvs.boards = 12" whose last digit lies just past the limit.
    const std::string first = "jvs.boards = 3\n", last = "jvs.boards = 12\n", kept = "jvs.boards = 1";
    // The 2 stands for the # and the newline around the dashes. With 15 characters in first and 14
    // in kept, the filler is 65507 long, and 15 + 65507 + 14 = 65536.
    std::string filler = "#" + std::string(emu::Panel::kMaxConfig - first.size() - kept.size() - 2, '-') + "\n";
    ASSERT_EQ(first.size() + filler.size() + kept.size(), emu::Panel::kMaxConfig);
    writeFile(state / "cabinet.conf", first + filler + last);
    std::string said = panelSays(state, [](emu::Cabinet& cab) { std::printf("boards %u\n", cab.jvs().boards()); });
    // Reading up to the limit as it stands would end in "jvs.boards = 1" and give one board.
    // Dropping the cut line leaves the 3 from the first line.
    EXPECT_EQ(said,
              "emu: cabinet.conf is longer than 65536 bytes: read up to its last whole line before that\n"
              "boards 3\n");

    // Within the limit the same line counts.
    writeFile(state / "cabinet.conf", "jvs.boards = 3\n" + last);
    // The file now has both lines whole, and the later one wins.
    said = panelSays(state, [](emu::Cabinet& cab) { std::printf("boards %u\n", cab.jvs().boards()); });
    EXPECT_EQ(said, "boards 12\n");
}

}  // namespace
