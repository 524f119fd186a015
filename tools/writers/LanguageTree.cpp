/*
 * Builds the English language tables row by row and writes each to the path the loader's file list
 * gives for it. write() walks the rows, path() names the file, and bytes() serialises what table()
 * returns, whose switch picks the builder for the row. A typical builder describes its variables
 * in a Vars map, lets defaults() turn them into default records, and then adds replacement texts
 * keyed by a pair of numbers. Character names, mission figures and medal thresholds are taken from
 * the game's own data, so they follow changes there. Builders keep no state between calls; the
 * variable indices and key numbers are what an edit has to preserve.
 */
#include "tools/writers/LanguageTree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/player/Player.h"
#include "game/player/RosterName.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/menu/ItemMedalLoop.h"
#include "game/screen/menu/ItemPlaystyleLoop.h"

namespace languagetree {

namespace {

using testsupport::LanguageTable;

// Variables of a row, by index: a text, or a number shown as an integer.
struct Var {
    // When set, defaults() writes an integer record with value 0 and ignores text.
    bool number = false;
    std::string text;
};
using Vars = std::map<unsigned long, Var>;

// Both helpers fill Var by position, so the order of its fields matters here.
Var text(std::string s) { return {false, std::move(s)}; }
Var number() { return {true, {}}; }

// count variables in index order; a text variable not in vars is empty.
LanguageTable defaults(unsigned long row, unsigned long count, const Vars& vars) {
    // The keyword comes from the row number, so two rows sharing one builder still get their own
    // keywords.
    LanguageTable t(keyword(row));
    // Ids run from 0 to count - 1 without gaps. An entry of vars at or above count is silently
    // dropped, so count must be raised together with a new highest index.
    for (unsigned long i = 0; i < count; ++i) {
        const auto it = vars.find(i);
        if (it != vars.end() && it->second.number) t.integer(static_cast<uint32_t>(i), 0);
        else t.text(static_cast<uint32_t>(i), it != vars.end() ? it->second.text : std::string());
    }
    // Only default records exist at this point; the builders append their replacement records to
    // the returned table.
    return t;
}

// ---- the characters ---------------------------------------------------------------

constexpr long kCHARAS = 15;
// The name helpers test c >= kSPECIAL before asking the roster, which keeps the unnamed characters
// out of tnsRosterName::of(). They also compare with 12 and 13 directly, so those numbers must
// move along if kNAMED ever changes.
constexpr long kSPECIAL = tnsRosterName::kNAMED;   // 12 Edit, 13 King, 14 Duke
// Character c is keyed by icon kFIRST_ICON + c, so character 0 is 101 and character 14 is 115.
constexpr uint32_t kFIRST_ICON = 101;

// The separator depends on the text collected so far, so there is no leading space, and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// The roster's display name without the nation ("Anna Maria Berg").
std::string fullName(long c) {
    // The last branch catches everything else from kSPECIAL up, not just 14.
    if (c >= kSPECIAL) return c == 12 ? "Edit Player" : c == 13 ? "King" : "Duke";
    const tnsRosterName n = tnsRosterName::of(c);
    const std::string first = joined(n.first);
    // Without the test, a player with no first name would get a leading space before the surname.
    return first.empty() ? n.surname : first + " " + n.surname;
}

// Special characters have no separate name parts, so this and surname() both return the full name
// for them: 13 gives "King" from either.
std::string firstNames(long c) { return c >= kSPECIAL ? fullName(c) : joined(tnsRosterName::of(c).first); }
std::string surname(long c) { return c >= kSPECIAL ? fullName(c) : tnsRosterName::of(c).surname; }

// The nation in the roster name's parentheses ("SUI").
std::string nation(long c) {
    if (c >= kSPECIAL) return c == 12 ? "---" : "???";
    const std::string n = player::rosterName(c);
    // The first of each parenthesis is used. In "A (SUI)" they are at 2 and 6, so substr(3, 3)
    // gives "SUI"; a missing or reversed pair falls back to "---".
    const size_t open = n.find('('), close = n.find(')');
    return open != std::string::npos && close != std::string::npos && close > open ? n.substr(open + 1, close - open - 1)
                                                                                    : std::string("---");
}

std::string style(long c) {
    // Play-style strings are looked up one past the character number: character 0 asks for entry
    // 1.
    const char* s = vk_util::getPlaystyleStr(static_cast<unsigned long>(c + 1));
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    return s != nullptr ? s : "";
}

std::string hand(long c) {
    // The range test comes first so that aPlayerData is not indexed outside the characters. Any
    // hand value other than -1, and any number out of range, reads as right-handed.
    return c >= 0 && c < kCHARAS && player::aPlayerData[c].slHand == -1 ? "Left-handed" : "Right-handed";
}

std::string upper(std::string s) {
    // Only the ASCII letters a to z change. The bytes of a multi-byte UTF-8 character all lie
    // above that range, so accented letters pass through intact and stay in lower case.
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// ---- the challenge missions ---------------------------------------------------------

// Mission keys of the boards: level + the category's base.
constexpr uint32_t kMISSION_BASE[kCH_CATEGORY_NUM] = {27, 40, 14, 1};
// The category index is shared by kMISSION_BASE, this array, kCATEGORY_TASK, the advice texts and
// g_aaCh_ms_data, so reordering one means reordering all of them.
const char* const kCATEGORY[kCH_CATEGORY_NUM] = {"STROKE", "SERVE & VOLLEY", "TECHNIQUE", "DEFENCE"};
const char* const kCATEGORY_TASK[kCH_CATEGORY_NUM] = {
    "Win the rally with your ground strokes", "Serve and come in to win the point at the net",
    "Beat the opponent with lobs, drops and angles", "Keep the ball in play and outlast the opponent"};

std::string missionTitle(int category, int level) {
    // Levels count from 0 in the code and from 1 on screen: level 0 shows as "LV.1".
    return std::string(kCATEGORY[category]) + " LV." + std::to_string(level + 1);
}

std::string missionTask(int category, int level) {
    const int32_t* m = g_aaCh_ms_data[category][level];
    // The stored time counts sixtieths of a second. The integer division drops a remainder, so
    // 1830 would show as 30 seconds.
    const long seconds = m[kMS_TIME] / 60;
    return std::string(kCATEGORY_TASK[category]) + ": succeed " + std::to_string(m[kMS_REQUIRED]) + " times in " +
           std::to_string(seconds) + " seconds.";
}

std::string missionAdvice(int category, int level) {
    static const char* const kADVICE[kCH_CATEGORY_NUM] = {
        "Aim deep into the corners and wait for the short ball.",
        "Serve wide, follow it in and volley into the open court.",
        "Mix the pace: a drop shot after deep balls, a lob over a net player.",
        "Stay behind the baseline and return every ball to the middle."};
    // Because level counts from 0, the extra sentence starts with the mission titled LV.9.
    return std::string(kADVICE[category]) + (level >= 8 ? " The opponent is strong now." : "");
}

// Every mission key with its category and level.
template <typename F>
void forMissions(F f) {
    // The callback gets (key, category, level). Category 1 at level 2 has key 40 + 2 = 42. Sorted,
    // the bases are 1, 14, 27 and 40, so keys stay unique only while a category has at most 13
    // levels.
    for (int c = 0; c < kCH_CATEGORY_NUM; ++c)
        for (int l = 0; l < kCH_LEVEL_NUM; ++l) f(kMISSION_BASE[c] + static_cast<uint32_t>(l), c, l);
}

// ---- the rows -----------------------------------------------------------------------

// Character select (rows 0 and 18): the cursor's character texts by icon,
// the explanation line, the labels.
LanguageTable characterSelect(unsigned long row) {
    // Indices listed neither here nor in the number loop below become empty texts; among them are
    // the per-side character variables, which get their words from replacement records.
    Vars v = {{0, text("SELECT PLAYER")},  {3, text("NAME")},          {4, text("NATION")},
              {5, text("PLAY STYLE")},     {6, text("HAND")},          {11, text("1P")},
              {18, text("2P")},            {21, text("WORLD RANKING")}, {23, text("VERSUS")},
              {24, text("PLAYED")},        {25, text("WON")},          {26, text("LOST")},
              {30, text("PLAYS LEFT")},    {32, text("MEDALS")},       {40, text("MEDALS")},
              {47, text("Move the lever to choose a player")}};
    // These assignments go into the same map, so an index that also had a text above would lose
    // it.
    for (unsigned long n : {22ul, 27ul, 28ul, 29ul, 31ul, 35ul, 36ul, 37ul, 38ul, 39ul, 41ul, 42ul, 43ul, 44ul, 45ul,
                            46ul})
        v[n] = number();
    LanguageTable t = defaults(row, 48, v);
    // Each of these labels is written twice, as the default and as the replacement under key (k,
    // 0). Reading the text back from v keeps the two equal; an index absent from v would quietly
    // yield an empty label.
    for (unsigned long k : {21ul, 23ul, 24ul, 25ul, 26ul, 30ul}) t.replaceText(k, 0, v[k].text);
    t.replaceText(47, 0, "Move the lever to choose a player");
    t.replaceText(47, 1, "Press a shot button to decide");
    t.replaceText(47, 2, "Insert your card to play your own player");
    // One line per side, each listing the variables in the order of texts[] below: full name,
    // nation, style, hand, upper-case surname, and style with hand. The columns of both arrays
    // must stay aligned.
    const unsigned long sides[2][6] = {{1, 2, 7, 8, 9, 10}, {12, 13, 14, 15, 16, 17}};
    // The special characters get no records here, whereas loadPanel() includes them.
    for (long c = 0; c < kSPECIAL; ++c) {
        const std::string texts[6] = {fullName(c), nation(c), style(c), hand(c), upper(surname(c)),
                                      style(c) + ", " + hand(c)};
        // Both sides receive the same six strings. Character 3, for example, writes its full name
        // under (1, 104) and (12, 104).
        for (const auto& side : sides)
            for (int i = 0; i < 6; ++i) t.replaceText(static_cast<uint32_t>(side[i]), kFIRST_ICON + uint32_t(c), texts[i]);
    }
    return t;
}

// The name-entry boards: per key code the character it enters (code
// row x 100 + column), code 500 the blank.
const char* const kKANA[2][5][10] = {
    {{"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ"},
     {"い", "き", "し", "ち", "に", "ひ", "み", "ゆ", "り", "を"},
     {"う", "く", "す", "つ", "ぬ", "ふ", "む", "よ", "る", "ん"},
     {"え", "け", "せ", "て", "ね", "へ", "め", "゛", "れ", "ー"},
     {"お", "こ", "そ", "と", "の", "ほ", "も", "゜", "ろ", "・"}},
    {{"ア", "カ", "サ", "タ", "ナ", "ハ", "マ", "ヤ", "ラ", "ワ"},
     {"イ", "キ", "シ", "チ", "ニ", "ヒ", "ミ", "ユ", "リ", "ヲ"},
     {"ウ", "ク", "ス", "ツ", "ヌ", "フ", "ム", "ヨ", "ル", "ン"},
     {"エ", "ケ", "セ", "テ", "ネ", "ヘ", "メ", "゛", "レ", "ー"},
     {"オ", "コ", "ソ", "ト", "ノ", "ホ", "モ", "゜", "ロ", "・"}}};
// Small forms (code + 10) and voiced (+ 500) and semi-voiced (+ 510) forms.
const std::pair<int32_t, const char*> kKANA_MORE[2][38] = {
    {{10, "ぁ"},  {110, "ぃ"}, {210, "ぅ"}, {310, "ぇ"}, {410, "ぉ"}, {17, "ゃ"},  {117, "ゅ"}, {217, "ょ"},
     {213, "っ"}, {19, "ゎ"},  {501, "が"}, {601, "ぎ"}, {701, "ぐ"}, {801, "げ"}, {901, "ご"}, {502, "ざ"},
     {602, "じ"}, {702, "ず"}, {802, "ぜ"}, {902, "ぞ"}, {503, "だ"}, {603, "ぢ"}, {703, "づ"}, {803, "で"},
     {903, "ど"}, {505, "ば"}, {605, "び"}, {705, "ぶ"}, {805, "べ"}, {905, "ぼ"}, {515, "ぱ"}, {615, "ぴ"},
     {715, "ぷ"}, {815, "ぺ"}, {915, "ぽ"}, {0, nullptr},  {0, nullptr},  {0, nullptr}},
    {{10, "ァ"},  {110, "ィ"}, {210, "ゥ"}, {310, "ェ"}, {410, "ォ"}, {17, "ャ"},  {117, "ュ"}, {217, "ョ"},
     {213, "ッ"}, {19, "ヮ"},  {501, "ガ"}, {601, "ギ"}, {701, "グ"}, {801, "ゲ"}, {901, "ゴ"}, {502, "ザ"},
     {602, "ジ"}, {702, "ズ"}, {802, "ゼ"}, {902, "ゾ"}, {503, "ダ"}, {603, "ヂ"}, {703, "ヅ"}, {803, "デ"},
     {903, "ド"}, {505, "バ"}, {605, "ビ"}, {705, "ブ"}, {805, "ベ"}, {905, "ボ"}, {515, "パ"}, {615, "ピ"},
     {715, "プ"}, {815, "ペ"}, {915, "ポ"}, {700, "ヴ"},  {0, nullptr},  {0, nullptr}}};

// The sign board, 5 rows of 10.
const char* const kSIGNS[5][10] = {{"*", "!", "?", "#", "$", "%", "&", "@", "+", "-"},
                                   {"=", "/", "~", "^", "(", ")", "<", ">", "_", ":"},
                                   {";", ",", "'", "\"", "[", "]", "{", "}", "|", "\\"},
                                   {"`", ".", "\xC2\xA1", "\xC2\xBF", "\xC2\xAB", "\xC2\xBB", "\xC2\xB0", "\xC3\x97",
                                    "\xC2\xB1", "\xC2\xA7"},
                                   {"\xE2\x98\x85", "\xE2\x98\x86", "\xE2\x86\x90", "\xE2\x86\x92", "\xE2\x86\x91",
                                    "\xE2\x86\x93", "\xC2\xA5", "\xC2\xA3", "\xC2\xA9", "\xE2\x80\xA6"}};
// The sign codes the other countries' sign table holds.
constexpr int32_t kSIGNS_OTHER[] = {1,   2,   3,   4,   5,   6,   7,   9,   100, 101, 104, 105,
                                    106, 107, 109, 200, 201, 202, 203, 208, 209, 300, 301};

// The boards' grid codes end at 409 and the small kana at 410, while the voiced kana begin at 501,
// so 500 collides with no other entry.
constexpr uint32_t kCODE_BLANK = 500;

LanguageTable alphabet(unsigned long row, bool capitals) {
    // Row 1 alone carries labels, with variables 5 to 14 as empty texts. The other alphabet rows
    // have no default records and consist of key replacements.
    LanguageTable t = row == 1 ? defaults(row, 15,
                                          {{0, text("ENTER YOUR NAME")},
                                           {1, text("ABC")},
                                           {2, text("abc")},
                                           {3, text("SIGN")},
                                           {4, text("OK")}})
                               : LanguageTable(keyword(row));
    for (int i = 0; i < 26; ++i) {
        const char c = static_cast<char>((capitals ? 'A' : 'a') + i);
        // Ten letters fill a code row: A is 0, K is 100 and Z, with i = 25, is 2 * 100 + 5 = 205.
        // The first key is 1 on every name-entry board.
        t.replaceText(1, static_cast<uint32_t>((i / 10) * 100 + i % 10), std::string(1, c));
    }
    // The two signs continue directly after the last letter at 205, and the digits take the next
    // code row, 300 to 309.
    t.replaceText(1, 206, "-");
    t.replaceText(1, 207, ".");
    for (int d = 0; d < 10; ++d) t.replaceText(1, static_cast<uint32_t>(300 + d), std::string(1, char('0' + d)));
    t.replaceText(1, kCODE_BLANK, " ");
    return t;
}

// which selects the script in both kana arrays: 0 is hiragana, 1 is katakana.
LanguageTable kana(unsigned long row, int which) {
    LanguageTable t(keyword(row));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c) t.replaceText(1, static_cast<uint32_t>(r * 100 + c), kKANA[which][r][c]);
    // The two lists differ in length and are padded with null entries to 38. Skipping those
    // matters: a null text cannot become a std::string, and their code 0 already belongs to the
    // board's first character.
    for (const auto& [code, s] : kKANA_MORE[which])
        if (s != nullptr) t.replaceText(1, static_cast<uint32_t>(code), s);
    t.replaceText(1, kCODE_BLANK, " ");
    return t;
}

LanguageTable signs(unsigned long row, bool otherOnly) {
    LanguageTable t(keyword(row));
    // A set turns the list of permitted codes into a simple membership test for each cell.
    const std::set<int32_t> other(std::begin(kSIGNS_OTHER), std::end(kSIGNS_OTHER));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c) {
            // A filtered board keeps each sign's original code, so gaps remain: "!" is still 1
            // although "*" at 0 is left out. The last row, 400 to 409, drops out completely.
            const int32_t code = r * 100 + c;
            if (!otherOnly || other.count(code) != 0) t.replaceText(1, static_cast<uint32_t>(code), kSIGNS[r][c]);
        }
    t.replaceText(1, kCODE_BLANK, " ");
    return t;
}

// The challenge result board's extra texts.
LanguageTable challengePrize(unsigned long row) {
    // The decimal point is a text variable of its own at index 5, between the two numbers 4 and 6.
    return defaults(row, 7,
                    {{0, text("RANK")}, {1, number()}, {2, text("TIME LEFT")}, {3, text("SEC")}, {4, number()},
                     {5, text(".")}, {6, number()}});
}

// The statistics boards (rows 7 and 28): round titles by key (0, r).
LanguageTable result(unsigned long row) {
    // Indices missing from both this list and the number loop, such as 1 and 2, come out as empty
    // texts.
    Vars v = {{0, text("FIRST ROUND")},   {3, text("SMASH POINTS")}, {4, text("ERRORS")},
              {5, text("TOP-SPEED SERVES %")}, {12, text("MATCH TIME")}, {13, text("MIN")},
              {14, text("SEC")},          {17, text("")},            {18, text("WINNER")},
              {19, text("LOSER")},        {22, text("1P")},          {23, text("2P")},
              {24, text("CARD")}};
    for (unsigned long n : {6ul, 7ul, 8ul, 9ul, 10ul, 11ul, 15ul, 16ul}) v[n] = number();
    LanguageTable t = defaults(row, 27, v);
    const char* const kROUNDS[10] = {"FIRST ROUND", "SECOND ROUND",  "THIRD ROUND",     "QUARTERFINAL",
                                     "SEMIFINAL",   "FINAL",         "DOUBLES ROUND 1", "DOUBLES ROUND 2",
                                     "DOUBLES SEMIFINAL", "DOUBLES FINAL"};
    // Round keys start at 1 while the array starts at 0, hence r - 1: key (0, 6) is "FINAL" and
    // (0, 7) is the first doubles round.
    for (uint32_t r = 1; r <= 10; ++r) t.replaceText(0, r, kROUNDS[r - 1]);
    t.replaceText(1, 1, "WINNER: CHOOSE THE NEXT COURSE");
    return t;
}

// The HUD's challenge windows (rows 8 and 23): the time label and the
// mission's problem by key (7, mission).
LanguageTable problem(unsigned long row) {
    LanguageTable t = defaults(row, 8,
                               {{0, text("TIME")}, {1, text("MISSION")}, {2, text("TASKS")}, {3, text("SEC")},
                                {4, text("BONUS")}, {5, text("LEVEL")}, {6, text("PRIZE")}, {7, text("")}});
    t.replaceText(8, 0, "TIME LEFT");
    // Every mission's task goes under first key 7, with forMissions() supplying the second.
    // Defence level 0 is (7, 1) and stroke level 0 is (7, 27).
    forMissions([&](uint32_t key, int c, int l) { t.replaceText(7, key, missionTask(c, l)); });
    return t;
}

// The medal names (rows 9 and 24) by key (number, 0), numbered through
// the groups in order.
LanguageTable medals(unsigned long row) {
    LanguageTable t = defaults(row, 2, {{0, text("NEW MEDAL")}, {1, text("NEW MEDAL")}});
    static const char* const kGRADE[3] = {"Bronze", "Silver", "Gold"};
    // Runs on across groups without restarting. If the first group had 3 medals, they would be 1
    // to 3 and the second group would begin at 4. From here on the name hides the helper number().
    uint32_t number = 1;
    for (long g = 0; g < usrItemMedalLoop::kGROUPS; ++g)
        for (long bit = 0; bit < usrItemMedalLoop::medal_type_max_table[g]; ++bit, ++number) {
            // The fallback name, counted from 1 in both parts. A bit without a usable data entry
            // still gets a record, so the numbering has no holes.
            std::string name = "Medal " + std::to_string(g + 1) + "-" + std::to_string(bit + 1);
            for (const player::tnsMedalData& m : player::aMedalData_[g])
                if (m.slGroup == g && m.slBit == bit && m.slGrade >= 0 && m.slGrade <= 2) {
                    // The grade range was checked just above, which keeps this index inside
                    // kGRADE. Grade 1 in group 2, bit 3, with threshold 50 gives "Silver Medal 2-3
                    // (50)" when those two are the numbers shown.
                    name = std::string(kGRADE[m.slGrade]) + " " + name + " (" + std::to_string(m.ulThreshold) + ")";
                    // The first matching entry wins.
                    break;
                }
            t.replaceText(number, 0, name);
        }
    return t;
}

// The loading screen's panels (rows 10 and 19): labels by key (k, 0) and
// the characters' name texts by key (k, icon).
LanguageTable loadPanel(unsigned long row) {
    Vars v = {{2, text("WORLD RANKING")}, {4, text("VERSUS")}, {5, text("WINS")}, {6, text("LOSSES")},
              {13, text("MEDALS")},       {14, text("VS")},    {18, text("PARTNER")}};
    // With these numbers and the labels above, the remaining indices below 26 are empty texts,
    // including the four name variables filled per character further down.
    for (unsigned long n : {3ul, 7ul, 8ul, 9ul, 10ul, 11ul, 12ul}) v[n] = number();
    LanguageTable t = defaults(row, 26, v);
    for (unsigned long k : {2ul, 4ul, 5ul, 6ul, 13ul}) t.replaceText(static_cast<uint32_t>(k), 0, v[k].text);
    // Covers all 15 characters, so the special ones have name texts under icons 113 to 115 as
    // well.
    for (long c = 0; c < kCHARAS; ++c) {
        const uint32_t key = kFIRST_ICON + static_cast<uint32_t>(c);
        t.replaceText(17, key, fullName(c));
        t.replaceText(19, key, upper(surname(c)));
        t.replaceText(22, key, nation(c));
        t.replaceText(25, key, firstNames(c));
    }
    return t;
}

// The mission select board (rows 11 and 21): the missions' titles by key
// (board id, level); board ids 0..3 are defence, technique, stroke, serve.
LanguageTable missionSelect(unsigned long row) {
    Vars v = {{0, text("SELECT A MISSION")}, {1, text("DEFENCE")}, {2, text("TECHNIQUE")}, {3, text("STROKE")},
              {4, text("SERVE & VOLLEY")}, {9, text("AVERAGE PRIZE")}, {10, text("BEST PRIZE")},
              {11, text("Choose today's mission with the lever")}, {12, text("DAY")}, {13, text("TOTAL")}};
    for (unsigned long n : {14ul, 15ul, 16ul, 17ul}) v[n] = number();
    LanguageTable t = defaults(row, 18, v);
    // First keys 0 to 3 belong to the boards below, so the headings use 4 and 5 and cannot clash
    // with a mission title.
    t.replaceText(4, 0, "SELECT A MISSION");
    t.replaceText(5, 0, "Choose today's mission with the lever");
    t.replaceText(5, 1, "Your card keeps your best prize of each mission");
    // Translates a board id into the category index used by missionTitle(): board 0 is category 3,
    // defence, and board 2 is category 0, stroke. It has to agree with the labels in variables 1
    // to 4.
    const int kBOARD_CATEGORY[4] = {3, 2, 0, 1};
    for (uint32_t id = 0; id < 4; ++id)
        for (int l = 0; l < kCH_LEVEL_NUM; ++l)
            t.replaceText(id, static_cast<uint32_t>(l), missionTitle(kBOARD_CATEGORY[id], l));
    return t;
}

// The mission panel (rows 12 and 22): title and advice by key (6 | 5,
// mission), the labels of the two numbers by key (7, 0 | 1).
LanguageTable missionPanel(unsigned long row) {
    // Indices 5 and 6 are left out and so become empty texts; the replacement records below use 5
    // and 6 as their first key for advice and title.
    LanguageTable t = defaults(row, 12,
                               {{0, text("TODAY'S MISSION")}, {1, text("TIME LIMIT")}, {2, text("SUCCESSES NEEDED")},
                                {3, text("SEC")}, {4, text("TIMES")}, {7, number()}, {8, text("PRIZE")}, {9, number()},
                                {10, text("$")}, {11, number()}});
    t.replaceText(7, 0, "SUCCESSES NEEDED");
    t.replaceText(7, 1, "TIME LIMIT");
    // One pass writes both texts, so a mission's title and advice always share the same second
    // key.
    forMissions([&](uint32_t key, int c, int l) {
        t.replaceText(6, key, missionTitle(c, l));
        t.replaceText(5, key, missionAdvice(c, l));
    });
    return t;
}

// The play-style names (rows 13 and 25) by key (text id, 0).
LanguageTable playstyles(unsigned long row) {
    LanguageTable t = defaults(row, 2, {{0, text("NEW PLAY STYLE")}, {1, text("NEW PLAY STYLE")}});
    std::map<long, std::string> names;
    // Several styles may translate to the same text id, and a later assignment overwrites an
    // earlier one. Counting down therefore lets the lowest style number decide the name.
    for (long s = static_cast<long>(vk_util::kPLAYSTYLE_MAX); s >= 0; --s) {
        const long id = usrItemPlaystyleLoop::translateVkIdToTxtId(vk_util::getPlaystyleVkId(static_cast<int>(s)));
        const char* name = vk_util::getPlaystyleStr(static_cast<unsigned long>(s));
        // Skipping null and empty names leaves the id free for the placeholder pass below.
        if (name != nullptr && *name != '\0') names[id] = name;
    }
    // Has to run after the named styles, since it fills only ids still without a name. The end is
    // inclusive, so kPLAYSTYLE_IDS itself is covered too.
    for (long vk = 0; vk <= kPLAYSTYLE_IDS; ++vk) {
        const long id = usrItemPlaystyleLoop::translateVkIdToTxtId(vk);
        if (names.count(id) == 0) names[id] = "Play Style " + std::to_string(id);
    }
    // The map holds each id once and iterates in ascending order, so there is exactly one record
    // per id.
    for (const auto& [id, name] : names) t.replaceText(static_cast<uint32_t>(id), 0, name);
    return t;
}

// The ending's record plate: the card record and the tournament's rounds.
LanguageTable endingPlate(unsigned long row) {
    Vars v = {{0, text("PLAYER RECORD")}, {2, text("ARCADE")},      {5, text("SINGLES")},    {8, text("DOUBLES")},
              {11, text("CLEARED")},      {12, text("CHALLENGE")},  {15, text("TOTAL PRIZE")}, {16, text("VERSUS")},
              {18, text("WINS")},         {20, text("LOSSES")},     {22, text("WIN RATE %")}, {24, text("BEST STREAK")},
              {26, text("MEDALS")},       {27, text("BRONZE")},     {29, text("SILVER")},    {31, text("GOLD")},
              {33, text("COLLECTED %")},  {35, text("GEAR")},       {36, text("WEAR")},      {38, text("RACKETS")},
              {40, text("COLLECTED %")},  {42, text("TOURNAMENT RECORD")}, {48, text("-")}};
    // Even if a label and this list named the same index, the number would win, since it is
    // assigned later.
    for (unsigned long n : {6ul, 7ul, 9ul, 10ul, 13ul, 14ul, 17ul, 19ul, 21ul, 23ul, 25ul, 28ul, 30ul, 32ul, 34ul, 37ul,
                            39ul, 41ul, 46ul, 47ul})
        v[n] = number();
    // Five blocks of five variables start at 49. The first two of a block stay empty texts, the
    // next two are numbers and the last is "-". Block 0 sets 51 to 53 and block 4 sets 71 to 73,
    // which is why the count below is 74.
    for (unsigned long i = 0; i < 5; ++i) {
        v[49 + 5 * i + 2] = number();
        v[49 + 5 * i + 3] = number();
        v[49 + 5 * i + 4] = text("-");
    }
    return defaults(row, 74, v);
}

// The ranking board: ten names and five scores.
LanguageTable ranking(unsigned long row) {
    Vars v;
    // Indices 0 to 9 are not set and therefore come out as empty texts; 10 to 14 are the scores.
    for (unsigned long n = 10; n < 15; ++n) v[n] = number();
    return defaults(row, 15, v);
}

// The boss introduction and the attract's player introduction (row 17):
// the name and profile of roster slot s by key (0 | 1, s + 1).
LanguageTable playerIntro(unsigned long row) {
    LanguageTable t = defaults(row, 5,
                               {{0, text("")}, {1, text("")}, {2, text("KING")}, {3, text("LEVEL")}, {4, number()}});
    for (long c = 0; c < kSPECIAL; ++c) {
        // Slots are keyed from 1 here, unlike the icon keys that start at 101: character 0 is 1.
        const uint32_t key = static_cast<uint32_t>(c + 1);
        // fullName() leaves the nation out, so it is added once here, as in "ANNA MARIA BERG
        // (SUI)".
        t.replaceText(0, key, upper(fullName(c)) + " (" + nation(c) + ")");
        t.replaceText(1, key, style(c) + ". " + hand(c) + ".");
    }
    return t;
}

// The challenge introduction (row 20), by key (j, 1) in other countries.
LanguageTable challengeIntro(unsigned long row) {
    const char* const kLINES[5] = {"WELCOME TO THE CHALLENGE", "Play one mission a day for five days",
                                   "Every mission you clear earns prize money",
                                   "Harder missions pay more", "Beat your best total!"};
    Vars v;
    for (unsigned long j = 0; j < 5; ++j) v[j] = text(kLINES[j]);
    LanguageTable t = defaults(row, 5, v);
    // The same lines serve as defaults and as replacements, so the text does not depend on which
    // of the two is used.
    for (uint32_t j = 0; j < 5; ++j) t.replaceText(j, 1, kLINES[j]);
    return t;
}

// The mode select's panel in other countries (row 26).
LanguageTable modeSelect(unsigned long row) {
    LanguageTable t = defaults(row, 2, {{0, text("SELECT MODE")}, {1, text("")}});
    // Variable 1 is empty by default; its text exists solely under key (1, 1).
    t.replaceText(1, 1, "Choose a mode with the lever and press a shot button");
    return t;
}

// The how-to-play captions in other countries (row 27): basic 1..3,
// advanced 4..6, by key (0, n).
LanguageTable howToPlay(unsigned long row) {
    const char* const kCAPTIONS[6] = {"Move with the lever",       "Press a shot button to hit the ball",
                                      "Hold the button longer for a stronger shot", "Press two buttons for a lob",
                                      "Aim with the lever as you hit", "Time your swing for a perfect shot"};
    Vars v;
    for (unsigned long k = 0; k < 6; ++k) v[k] = text(kCAPTIONS[k]);
    LanguageTable t = defaults(row, 6, v);
    // The defaults use indices 0 to 5, but the captions are keyed 1 to 6 under first key 0, hence
    // k - 1.
    for (uint32_t k = 1; k <= 6; ++k) t.replaceText(0, k, kCAPTIONS[k - 1]);
    return t;
}

// The card windows: per variable the texts by message number.
LanguageTable cardMessages(unsigned long row, unsigned long count, const std::vector<unsigned long>& variables,
                           const std::vector<const char*>& messages, const Vars& labels) {
    // Variables that are neither labelled nor numbers start as empty texts.
    LanguageTable t = defaults(row, count, labels);
    // Writes every message for every listed variable, so 4 variables with the 28 card messages
    // make 112 records. Message 0 is written too, as an empty text.
    for (unsigned long v : variables)
        for (size_t n = 0; n < messages.size(); ++n)
            t.replaceText(static_cast<uint32_t>(v), static_cast<uint32_t>(n), messages[n]);
    return t;
}

// A message's number is its position, so inserting or removing an entry renumbers all that follow.
// These vectors are filled during static initialisation; a static initialiser in another source
// file must not rely on them.
const std::vector<const char*> kYESNO_MESSAGES = {
    "",                                        // 0
    "Cards are closed now",                    // 1
    "Could not read the card. Insert it again", // 2
    "No card inserted",                        // 3
    "This is not a card of this game",         // 4
    "This card cannot be used",                // 5
    "No plays are left on this card",          // 6
    "Only a few plays are left on this card",  // 7
    "Penalty: the card was pulled out",        // 8
    "These two cards cannot play together",    // 9
    "Use one card per player",                 // 10
    "The same card cannot be used twice",      // 11
    "Insert the other player's card later",    // 12
    "Moving the card data...",                 // 13
    "The card data has moved",                 // 14
    "Moving the card data was interrupted",    // 15
    "Make a new player on this card?",         // 16
    "Use this card?",                          // 17
    "Update the card?",                        // 18
    "Please wait",                             // 19
    "Writing to the card...",                  // 20
    "Do not remove the card",                  // 21
    "Please take your card",                   // 22
    "The game closes soon",                    // 23
    "Cards cannot be made in event mode",      // 24
    "Cards cannot be updated in event mode",   // 25
    "Cards cannot be used in event mode",      // 26
    "Writing to the card failed",              // 27
};
const std::vector<const char*> kRESULT_MESSAGES = {
    "", "WORLD RANKING: A BIG JUMP UP!", "WORLD RANKING UP!", "WORLD RANKING KEPT", "NEW MEDAL!", "NEW PLAY STYLE!",
    "YOUR CARD"};
// Entries 9 and 10 share one text but are separate message numbers, so both have to stay.
const std::vector<const char*> kSLOT_MESSAGES = {
    "",        "INSERT YOUR CARD",          "READING CARD.",  "READING CARD...", "CARD READ", "CARD ERROR",
    "PLEASE REMOVE YOUR CARD", "CARD PULLED OUT", "WRITING CARD...", "CARD READER OUT OF SERVICE",
    "CARD READER OUT OF SERVICE"};
const std::vector<const char*> kINFO_MESSAGES = {"", "CARDS CAN BE USED", "INSERT A CARD TO SAVE YOUR PLAY",
                                                 "CARD READER CHECK", "THE GAME CLOSES SOON", "CLOSED FOR TODAY"};

LanguageTable cardRow(unsigned long row) {
    // Rows 29 to 32 and 33 to 36 are two sets of the same four windows, four rows apart. The
    // default branch serves 32 and 36, and would accept any other row passed in.
    switch (row) {
    case 29:
    case 33:
        return cardMessages(row, 8, {0, 1, 6, 7}, kYESNO_MESSAGES,
                            {{2, text("YES")}, {3, text("NO")}, {4, text("YES")}, {5, text("NO")}});
    case 30:
    case 34: return cardMessages(row, 7, {0, 1, 2, 3, 4, 5, 6}, kRESULT_MESSAGES, {});
    case 31:
    case 35: return cardMessages(row, 4, {0, 1}, kSLOT_MESSAGES, {});
    default: return cardMessages(row, 1, {0}, kINFO_MESSAGES, {});
    }
}

}  // namespace

std::string keyword(unsigned long row) {
    // Guards the kFILES lookup below; a row out of range has an empty keyword.
    if (row >= kROWS) return {};
    // The boards' row goes by the name the HUD's effects know it by.
    if (row == 16) return "GameInfo";
    const std::string file = std::filesystem::path(CLanguageLoad::kFILES[row]).filename().string();
    // Takes the file name without its extension: "dir/NAME.bin" gives "NAME". A name without
    // ".bin" is kept whole, because rfind() then returns npos.
    return file.substr(0, file.rfind(".bin"));
}

testsupport::LanguageTable table(unsigned long row) {
    // Rows that share a builder differ in their keyword, which the builder derives from the row it
    // is given.
    switch (row) {
    case 0:
    case 18: return characterSelect(row);
    case 1:
    case 37: return alphabet(row, true);
    case 2:
    case 38: return alphabet(row, false);
    case 3: return kana(row, 0);
    case 4: return kana(row, 1);
    case 5: return signs(row, false);
    case 39: return signs(row, true);
    case 6: return challengePrize(row);
    case 7:
    case 28: return result(row);
    case 8:
    case 23: return problem(row);
    case 9:
    case 24: return medals(row);
    case 10:
    case 19: return loadPanel(row);
    case 11:
    case 21: return missionSelect(row);
    case 12:
    case 22: return missionPanel(row);
    case 13:
    case 25: return playstyles(row);
    case 14: return endingPlate(row);
    case 15: return ranking(row);
    case 16: {
        // Apart from these two, all 27 variables are empty texts, and the row has no replacement
        // records.
        Vars v = {{2, text("0")}, {3, text("0")}};
        return defaults(row, 27, v);
    }
    case 17: return playerIntro(row);
    case 20: return challengeIntro(row);
    case 26: return modeSelect(row);
    case 27: return howToPlay(row);
    case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: return cardRow(row);
    // A row with no builder still yields a well-formed table with zero default and zero
    // replacement records.
    default: return LanguageTable(keyword(row));
    }
}

std::string path(unsigned long row) {
    // Normalising removes "." parts and doubled slashes, and generic_string() uses forward slashes
    // on every platform, so the reported paths have one uniform form.
    return row < kROWS ? std::filesystem::path(CLanguageLoad::kFILES[row]).lexically_normal().generic_string()
                       : std::string();
}

// Builds the table afresh on each call; nothing is cached.
std::string bytes(unsigned long row) { return table(row).bytes(); }

bool write(const std::string& root, std::vector<std::string>* files) {
    bool ok = true;
    for (unsigned long row = 0; row < kROWS; ++row) {
        const std::string relative = path(row);
        const std::filesystem::path full = std::filesystem::path(root) / relative;
        std::error_code ec;
        // The error code is not examined here: if the directory does not exist afterwards, the
        // stream below fails to open and that clears ok.
        std::filesystem::create_directories(full.parent_path(), ec);
        const std::string b = bytes(row);
        // Binary mode keeps line-end translation from altering the counted text lengths, and trunc
        // discards whatever the file held before.
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
        // A failure is remembered but does not stop the loop, so the remaining rows are still
        // attempted.
        ok = ok && static_cast<bool>(out);
        // Paths are appended in row order, also for a row that failed. The list is neither cleared
        // nor sorted, and entries already in it are not checked for duplicates.
        if (files != nullptr) files->push_back(relative);
    }
    return ok;
}

}  // namespace languagetree
