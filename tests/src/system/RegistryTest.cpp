/*
 * Checks the registry from text to stored records: the tokenizer splits the text, the parser turns
 * tokens into sections and keys, and these are placed in a fixed arena of 4096 bytes. Tests of the
 * parser and the arena build a fresh registry on the heap and compare its contents through dump or
 * single lookups. The file tests write a temporary file and load it into the one global registry,
 * which they share, so they depend on return values or on a key they have just loaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/system/Registry.h"
#include "src/system/System.h"

namespace {

using Token = _sRegistry::Tokenizer::TOKEN;

// Sections newest first, each with its keys newest first, as "name:k=v,k=v".
std::vector<std::string> dump(const _sRegistry& r) {
    std::vector<std::string> out;
    // The walk starts after the head, which is the section found under the empty name and holds no
    // place in the expected lists.
    for (auto* s = r.getNextSection(r.getHeadSection()); s != nullptr; s = r.getNextSection(s)) {
        std::string line = std::string(s->getName()) + ":";
        for (auto* k = r.getFirstKey(s); k != nullptr; k = r.getNextKey(k)) {
            if (line.back() != ':') line += ",";
            line += std::string(k->getName()) + "=" + k->getValue();
        }
        out.push_back(line);
    }
    return out;
}

TEST(Registry, ParsesTheExample) {
    auto r = std::make_unique<_sRegistry>();
    EXPECT_TRUE(r->_parse("[video]\nwidth = 640 # the width\ntitle = \"a b\"\n"));
    EXPECT_EQ(dump(*r), std::vector<std::string>{"video:title=a b,width=640"});
    EXPECT_STREQ(r->_getValue("video", "width"), "640");
    EXPECT_STREQ(r->_getValue("video", "title"), "a b");
    EXPECT_EQ(r->_getValue("video", "height"), nullptr);
    EXPECT_EQ(r->_getValue("audio", "width"), nullptr);
}

// A text, the parser's result and the sections left afterwards. These are compared on failure too,
// because what was stored before an error stays.
struct ParseCase {
    const char* text;
    bool result;
    std::vector<std::string> sections;
};

TEST(Registry, ParseTable) {
    // A repeated section is reopened and not made anew: [a] k=1, [b] j=2, [a] k=3 i=4 leaves a
    // behind b, with k still 1 and i added. An error keeps earlier work: in [s_x] the name ends at
    // the underscore, so section s exists when the parse fails. A key that the text ends before
    // giving a value is dropped without an error.
    const std::vector<ParseCase> cases = {
        {"", true, {}},
        {"  # only a comment", true, {}},
        {"[s]k=v", true, {"s:k=v"}},
        {"[s]\r\n\tk\t=\t\"\"", true, {"s:k="}},
        {"# c\n[s] # c\nk = v # c\n#\n", true, {"s:k=v"}},
        {"[a]\nk=1\n[b]\nj=2\n[a]\nk=3\ni=4", true, {"b:j=2", "a:i=4,k=1"}},
        {"[s]\nk = \"x = [y] # z\"", true, {"s:k=x = [y] # z"}},
        {"[s]\nk =", true, {"s:"}},
        {"[s]\nk", true, {"s:"}},
        {"k = v", false, {}},
        {"[s_x]", false, {"s:"}},
        {"[s]\nk.x = 1", false, {"s:"}},
        {"[s]\nk-x = 1\n[t]", false, {"s:"}},
        {"[s]\nk = 1\nj = \"open", false, {"s:k=1"}},
        {"[s]\nk = [", false, {"s:"}},
        {"[s]]", false, {"s:"}},
        {"[[s]", false, {}},
        {"[s]\n= v", false, {"s:"}},
        {"[s]\nk = v \xC3\xA9", false, {"s:k=v"}},
    };
    for (const auto& c : cases) {
        auto r = std::make_unique<_sRegistry>();
        EXPECT_EQ(r->_parse(c.text), c.result) << c.text;
        EXPECT_EQ(dump(*r), c.sections) << c.text;
    }
}

TEST(Registry, SecondParseAddsToTheFirst) {
    auto r = std::make_unique<_sRegistry>();
    EXPECT_TRUE(r->_parse("[s]\nk = 1"));
    EXPECT_TRUE(r->_parse("[s]\nk = 2\nj = 3"));
    // The first value of k wins across parses as it does within one, while the new key j is added
    // in front.
    EXPECT_EQ(dump(*r), std::vector<std::string>{"s:j=3,k=1"});
}

TEST(Registry, LongIdentifiersAndKeyNamesAreCut) {
    std::string longValue(300, 'v');
    std::string longKey(100, 'k');
    auto r = std::make_unique<_sRegistry>();
    EXPECT_TRUE(r->_parse(("[s]\n" + longKey + " = " + longValue).c_str()));
    // Values and section names keep 255 characters, key names 63. The lookup uses the 63-character
    // name because that is the form stored.
    EXPECT_STREQ(r->_getValue("s", longKey.substr(0, 63).c_str()), longValue.substr(0, 255).c_str());

    auto q = std::make_unique<_sRegistry>();
    EXPECT_TRUE(q->_parse(("[" + longValue + "]").c_str()));
    EXPECT_NE(q->findSection(longValue.substr(0, 255).c_str()), nullptr);
}

TEST(Registry, LookupsAndDuplicates) {
    auto r = std::make_unique<_sRegistry>();
    // The empty name belongs to the head section, which exists before anything is parsed.
    EXPECT_EQ(r->findSection(""), r->getHeadSection());
    EXPECT_EQ(r->getSection(nullptr), nullptr);
    EXPECT_EQ(r->findSection(nullptr), nullptr);
    EXPECT_EQ(r->_getValue(nullptr, "k"), nullptr);

    auto* s = r->getSection("Video");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(r->getSection("Video"), s);
    EXPECT_EQ(r->findSection("video"), nullptr);  // names are case-sensitive
    EXPECT_TRUE(r->addKeyValue(s, "k", "first"));
    // A duplicate is refused and the stored value stays, which is why the first assignment wins in
    // a parsed text.
    EXPECT_FALSE(r->addKeyValue(s, "k", "second"));
    EXPECT_STREQ(r->_getValue("Video", "k"), "first");
    EXPECT_FALSE(r->addKeyValue(nullptr, "k", "v"));
    EXPECT_FALSE(r->addKeyValue(s, nullptr, "v"));
    EXPECT_EQ(r->findKeyValue(nullptr, "k"), nullptr);
    EXPECT_EQ(r->_parse(nullptr), false);
}

TEST(Registry, RecordSizesAndAlignment) {
    auto r = std::make_unique<_sRegistry>();
    // getUsed ends at the last byte of the last record. Padding is added when the next record is
    // placed, so 27 stays 27 until the key starts at 28, and 28 + 16 = 44 needs none before the
    // next section.
    EXPECT_EQ(r->getUsed(), 12u);
    r->getSection("abc");  // 12 + 3
    EXPECT_EQ(r->getUsed(), 27u);
    r->addKeyValue(r->findSection("abc"), "k", "vv");  // rounded to 28, then 13 + 1 + 2
    EXPECT_EQ(r->getUsed(), 44u);
    r->getSection("d");  // 44, then 12 + 1
    EXPECT_EQ(r->getUsed(), 57u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->findSection("d")) % 4, 0u);
}

TEST(Registry, AFullArenaDropsWhatDoesNotFitAndParsingGoesOn) {
    auto r = std::make_unique<_sRegistry>();
    // Sections of 8-character names take 20 bytes each after the 12 of the head.
    int made = 0;
    char name[16];
    // The bound is far above what fits, so the loop ends at the first refusal. 204 sections take
    // 12 + 204 * 20 = 4092 bytes, and the 4 left over are too few for even the shortest section
    // record.
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "s%07d", i);
        if (r->getSection(name) == nullptr) break;
        ++made;
    }
    EXPECT_EQ(made, (4096 - 12) / 20);
    EXPECT_LE(r->getUsed(), 4096u);
    EXPECT_EQ(r->getSection("x"), nullptr);
    EXPECT_NE(r->getSection("s0000000"), nullptr);  // existing ones are still found
    EXPECT_FALSE(r->addKeyValue(r->findSection("s0000000"), "k", "v"));

    // A section that cannot be made: its keys are dropped, the parse goes on.
    EXPECT_TRUE(r->_parse("[newsection]\nk = v\n[s0000001]\nj = w"));
    EXPECT_EQ(r->findSection("newsection"), nullptr);
    // The section exists here, but its key finds no room. The parse still returns true, so a true
    // result does not prove that everything was stored.
    EXPECT_EQ(r->_getValue("s0000001", "j"), nullptr);
    EXPECT_LE(r->getUsed(), 4096u);
}

TEST(RegistryTokenizer, RespectsTheBufferAndStaysInErrorOrEnd) {
    char buffer[4];
    _sRegistry::Tokenizer t("abcdef \"literal\" = ] ! x");
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_IDENTIFIER);
    // A buffer of 4 holds three characters and the terminator. The rest of the token is consumed
    // and not returned next: the following call gives the literal, not "def".
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_LITERAL);
    EXPECT_STREQ(buffer, "lit");
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_EQUAL);
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_SECTION_CLOSE);
    // The exclamation mark starts no token. The error then sticks, so the x behind it is not
    // returned.
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_ERROR);
    EXPECT_EQ(t.getNextToken(buffer, sizeof buffer), Token::TK_ERROR);
    EXPECT_EQ(t.getNextToken(nullptr, 0), Token::TK_ERROR);

    _sRegistry::Tokenizer e("x");
    // Without a buffer the token is still recognised and passed; just its text is lost.
    EXPECT_EQ(e.getNextToken(nullptr, 0), Token::TK_IDENTIFIER);
    EXPECT_EQ(e.getNextToken(buffer, sizeof buffer), Token::TK_END);
    EXPECT_EQ(e.getNextToken(buffer, sizeof buffer), Token::TK_END);
}

std::string writeTemp(const std::string& bytes) {
    // mkstemp writes the chosen name over the X characters, so the path must be a writable array
    // and not a string constant. The caller has to unlink the returned path.
    char path[] = "/tmp/courtside-ini-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

TEST(RegistryFile, LoadsIntoTheGlobalRegistry) {
    std::string path = writeTemp("[video]\nwidth = 640\n");
    EXPECT_TRUE(_sSystem::loadInitializeFile(path.c_str()));
    EXPECT_STREQ(_sRegistry::_globalRegistry._getValue("video", "width"), "640");
    unlink(path.c_str());
}

TEST(RegistryFile, ReadsAtMost4095Bytes) {
    // The value's closing quote is byte 4096: it is not read.
    std::string text = "[s]\nk = \"";
    // The opening text is 9 bytes, so 4086 letters fill up to byte 4095 and the closing quote
    // falls just outside. The parser then sees an unterminated literal and fails.
    text += std::string(4095 - text.size(), 'v') + "\"";
    std::string path = writeTemp(text);
    EXPECT_FALSE(_sSystem::loadInitializeFile(path.c_str()));
    unlink(path.c_str());

    // The same with one byte less fits.
    text.erase(text.size() - 2, 1);
    path = writeTemp(text);
    EXPECT_TRUE(_sSystem::loadInitializeFile(path.c_str()));
    unlink(path.c_str());
}

TEST(RegistryFile, MissingOrEmptyFilesFail) {
    EXPECT_FALSE(_sSystem::loadInitializeFile("/nonexistent/courtside.ini"));
    EXPECT_FALSE(_sSystem::loadInitializeFile(nullptr));
    std::string path = writeTemp("");
    // An empty file is a failure although empty text parses successfully, so the loader itself
    // must reject it.
    EXPECT_FALSE(_sSystem::loadInitializeFile(path.c_str()));
    unlink(path.c_str());
}

}  // namespace
