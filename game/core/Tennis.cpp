/*
 * Turns the command line, DIP switches and region into static option fields, then builds the
 * game's root object from them. The order is fixed: initializeSystem settles the options before an
 * instance exists, the constructor loads the fonts and starts the render framework with those
 * options, and initialize() then creates the game objects, each after the ones it is handed. The
 * later queries and setters go through the loop manager and objects made there, and mostly answer
 * false or do nothing while these are null. Two small adapter classes let the card code read the
 * root without knowing it.
 */
#include "game/core/Tennis.h"

#include <cstring>

#include "game/ai/AiLearn.h"
#include "game/ball/BallLoad.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Fade.h"
#include "game/core/Impact.h"
#include "game/core/Movie.h"
#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Credit.h"
#include "game/core/StartupLoop.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/CourtOfficialManager.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerLoad.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/effect/SceneAnimUtil.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/model/ModelLoad.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/DebugPrim.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/option/OptionLoop.h"
#include "game/sound/Sound.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "sceneframe/AdxSetup.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Loader.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/Scene.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "src/scene/Font.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/MemoryManager.h"
#include "src/system/System.h"

// Still null while the tennis constructor runs, because userInitialize assigns it from the
// finished new expression. Code called from the constructor must work without it.
tennis* g_pTennis = nullptr;

// 32 MiB. initializeMemorySystem passes this one value to both of its calls, so a different size
// has to be set before it runs.
uint32_t tennis::uPartitionBufferSize_ = 0x02000000;
// Derived, not an option of its own: setOptions works it out from the final window size.
bool tennis::bWide_ = false;
// From here to slFresnel_order_ setOptions assigns the same defaults again before it reads any
// token, so a changed default has to be changed in both places.
long tennis::slFsaa_mode_ = 4;
long tennis::slSampleQuality_ = 0;
bool tennis::bGlare_ = true;
bool tennis::bDepth_of_field_ = true;
bool tennis::bSelf_shadow_ = true;
bool tennis::bHardware_self_shadow_ = true;
bool tennis::bProjection_shadow_ = false;
long tennis::slPlaner_shadow_ = 4;
bool tennis::bFullscreen_ = true;
long tennis::slCountry_ = 0;
bool tennis::bFresnel_ = true;
bool tennis::bDirect_specular_ = true;
bool tennis::bDiffuse_envmap_ = true;
bool tennis::bSpecular_envmap_ = true;
bool tennis::bPlaner_shadow_blur_ = false;
bool tennis::bShadowmap_jitter_ = false;
bool tennis::bShadowmap_float_precision_ = true;
long tennis::slSelf_shadow_resolution_ = 1024;
long tennis::slSelf_shadow_sample_number_ = 4;
long tennis::slFresnel_order_ = 4;
// setOptions does not reset this field or the ones below it. Their defaults stand only here, and a
// second call keeps what an earlier command line chose.
bool tennis::bColor_conversion_ = false;
bool tennis::bNoise_shader_ = false;
bool tennis::bFoot_sound_ = true;
bool tennis::bDeformable_ = true;
bool tennis::bSe_ex_ = true;
long tennis::slFramerate_mode_ = 0;

namespace {

// The card sequences' view of the players: side n is player slot n, read
// when asked (the players are made before the first frame).
class RootCardPlayers final : public CardPlayers {
public:
    // Holds a reference, not a copy, so the root must outlive this object; initialize() passes
    // *this.
    explicit RootCardPlayers(const tennis& root) : root_(root) {}
    // An empty slot or a side outside 0 and 1 answers false, and so do the other queries of this
    // class.
    bool isDecided_chartype(int32_t side) const override {
        const player* p = at(side);
        return p != nullptr && p->isDecided_chartype();
    }
    bool isUse_card(int32_t side) const override {
        const player* p = at(side);
        return p != nullptr && p->isUse_card();
    }
    bool isPlay_end(int32_t side) const override {
        const player* p = at(side);
        return p != nullptr && p->isPlay_end();
    }
    bool isDecrement_card_rest_num(int32_t side) const override {
        const player* p = at(side);
        return p != nullptr && p->isDecrement_card_rest_num();
    }
    void execDecrement_card_rest_num(int32_t side) override {
        if (player* p = at(side)) p->execDecrement_card_rest_num();
    }

private:
    player* at(int32_t side) const {
        // The whole && chain is the condition of the ?:, and its order matters: the array pointer
        // and the range are tested before the index is used. Side 2 or -1 gives null, even when
        // more than two players exist.
        return root_.pPlayer_ != nullptr && side >= 0 && side < 2 ? root_.pPlayer_[side] : nullptr;
    }
    const tennis& root_;
};

// The rest of what the card sequences ask, read from the root's sides,
// match and screens when asked.
class RootCardGame final : public CardGame {
public:
    explicit RootCardGame(const tennis& root) : root_(root) {}
    bool isGameplaying(int32_t side) const override {
        return root_.pVs_ != nullptr && root_.pVs_->isGameplaying(side);
    }
    bool isLoser(int32_t side) const override {
        // A plain !isWinner would name both sides losers while there is no winner, so isMatch()
        // has to hold first. Without a match object nobody is a loser.
        return root_.pMatch_ != nullptr && root_.pMatch_->isMatch() && !root_.pMatch_->isWinner(side);
    }
    int32_t getGameType() const override { return static_cast<int32_t>(root_.slGameType_); }
    int32_t getMenuMode() const override {
        const usrMenuLoop* menu = usrMenuLoop::get();
        // No menu, no child screen and child mode 0 all come out as 0; a caller can't tell them
        // apart.
        return menu != nullptr && menu->getChildMode() > 0 ? static_cast<int32_t>(menu->getChildMode()) : 0;
    }
    int32_t getAdvMode() const override {
        // Slot 1 holds the attract loop, set in initialize(). A null slot passes through
        // dynamic_cast as null, so the next test covers it too.
        const auto* attract = dynamic_cast<const usrAdvLoop*>(root_.pLoop_[1]);
        const mtrLoop* screen =
            attract != nullptr && attract->getManager() != nullptr ? attract->getManager()->active() : nullptr;
        // The mode of the attract loop's active child screen, not of the root's loop manager. 0
        // also stands for "no screen".
        return screen != nullptr ? static_cast<int32_t>(screen->getMode()) : 0;
    }
    long getCountry() const override { return root_.slCountry_; }

private:
    const tennis& root_;
};

}  // namespace

// The position in this table is the font id: the constructor loads entry i into pFontDatabase_[i],
// and the binding table in initialize() picks fonts by the same numbers. Reordering the paths
// changes which font each id draws.
const char* const tennis::astrFontFile_[tennis::kFonts] = {
    "./resource/font/CattleyaM.dxz",        "./resource/font/CattleyaL.dxz", "./resource/font/CattleyaS.dxz",
    "./resource/font/CattleyaOutLineS.dxz", "./resource/font/OriginalM.dxz", "./resource/font/OriginalS.dxz",
    "./resource/font/ModernM.dxz",          "./resource/font/CattleyaCoin.dxz", "./resource/font/OriginalL.dxz",
    "./resource/font/MatisseNumberL.dxz"};

namespace {

// The command line cut into tokens, never past its bounds.
struct Tokens {
    // One byte more than the limit, for the terminator. The whole line is kept beside the tokens
    // because setOptions also searches it for substrings.
    char line[tennis::kLineLength + 1] = {};
    char token[tennis::kTokens][tennis::kTokenLength + 1] = {};
    int count = 0;

    // Skips blanks, measures a word, copies what fits and moves on, until the line ends or the
    // token table is full. Null text leaves an empty line and no tokens. Words past the table's
    // end are dropped as tokens but can still be found in line.
    explicit Tokens(const char* text) {
        if (text == nullptr) return;
        // strnlen stops at the limit, so a longer command line is cut there, possibly in the
        // middle of a word.
        size_t n = strnlen(text, tennis::kLineLength);
        std::memcpy(line, text, n);
        line[n] = '\0';
        for (const char* p = line; *p != '\0' && count < tennis::kTokens;) {
            while (*p == ' ' || *p == '\t') ++p;
            // Blanks at the end of the line lead here; without this test they would add an empty
            // token.
            if (*p == '\0') break;
            size_t length = std::strcspn(p, " \t");
            // length is the full word, kept the part that fits. Only the copy is shortened.
            size_t kept = length < static_cast<size_t>(tennis::kTokenLength) ? length : tennis::kTokenLength;
            std::memcpy(token[count], p, kept);
            token[count][kept] = '\0';
            ++count;
            // Steps by the full length, not by kept; otherwise the cut-off tail of a long word
            // would be read as a token of its own.
            p += length;
        }
    }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One character read as a digit; anything else reads as 0.
long digitAt(const char* token, int index) {
    // Walks up to the index so that a short token is not read past its terminator: for "g" index 2
    // stops at the end and gives 0.
    for (int i = 0; i < index; ++i)
        if (token[i] == '\0') return 0;
    return isDigit(token[index]) ? token[index] - '0' : 0;
}

// A decimal number (optional sign, then digits) from at most maxChars
// characters of text.
long number(const char* text, int maxChars) {
    // The sign counts towards maxChars: with a limit of 4, "1024" gives 1024 but "-1024" gives
    // -102. Reading stops at the first character that isn't a digit, the terminator included, and
    // text without digits gives 0. The callers allow at most 16 characters, which a 64-bit long
    // can hold.
    int i = 0;
    bool negative = false;
    if (i < maxChars && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < maxChars && isDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

long clamp(long v, long low, long high) { return v < low ? low : v > high ? high : v; }

// Matches anywhere in the text, not just at its start: "xfoot1" contains "foot1".
bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// Two-letter prefix, both letters of one case; lowerOnly refuses the upper.
bool starts2(const char* token, const char* lower, bool lowerOnly = false) {
    // "sr" and "SR" match, "Sr" does not and falls through to the one-letter rules. The second
    // character is read only after the first has matched, so an empty token is no problem.
    if (token[0] == lower[0] && token[1] == lower[1]) return true;
    if (lowerOnly) return false;
    return token[0] == lower[0] - 'a' + 'A' && token[1] == lower[1] - 'a' + 'A';
}

bool starts1(const char* token, char lower) { return token[0] == lower || token[0] == lower - 'a' + 'A'; }

// "WIDTHxHEIGHT": sizes the server cannot take keep the window's size.
void readWindowSize(const char* token) {
    // The first x splits the token. A token that starts with a digit but has no x changes nothing.
    const char* x = std::strpbrk(token, "xX");
    if (x == nullptr) return;
    // The width may use only the characters before the x. For "1280x720w" that is 4, giving 1280;
    // the height then has 3 characters up to the w, giving 720.
    long width = number(token, static_cast<int>(x - token) < 16 ? static_cast<int>(x - token) : 16);
    size_t rest = std::strcspn(x + 1, " wWvV");
    long height = number(x + 1, rest < 16 ? static_cast<int>(rest) : 16);
    // Both sizes are checked before either is stored, so "40000x768" leaves width and height as
    // they were instead of mixing old and new.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return;
    _sSystem::ulWindowSizeX = static_cast<uint32_t>(width);
    _sSystem::ulWindowSizeY = static_cast<uint32_t>(height);
}

void readToken(const char* t) {
    // A missing digit reads as 0, so "fr1" switches on while "fr0" and a bare "fr" switch off.
    const bool on = digitAt(t, 2) >= 1;   // two-letter rules
    // A letter in second place reads as 0 as well: a word such as "full" reaches the f rule and
    // clears bFullscreen_. Numeric options are clamped, so "a9" stores 4.
    const long digit = digitAt(t, 1);     // one-letter rules
    // The first rule that matches wins, so the order is part of the syntax. Digits come first,
    // then substrings, then two-letter names, then single letters. With the last two groups
    // swapped, "sr2048" would be taken by the s rule and "fn3" by the f rule.
    if (isDigit(t[0])) readWindowSize(t);
    else if (contains(t, "sy")) tennis::slFramerate_mode_ = number(t + 2, 13);
    else if (contains(t, "foot1")) tennis::bFoot_sound_ = true;
    else if (contains(t, "foot0")) tennis::bFoot_sound_ = false;
    else if (contains(t, "hair1")) tennis::bDeformable_ = true;
    else if (contains(t, "hair0")) tennis::bDeformable_ = false;
    else if (contains(t, "ex1")) tennis::bSe_ex_ = true;
    else if (contains(t, "ex0")) tennis::bSe_ex_ = false;
    else if (starts2(t, "sr")) tennis::slSelf_shadow_resolution_ = number(t + 2, 4);
    else if (starts2(t, "ss")) tennis::slSelf_shadow_sample_number_ = number(t + 2, 2);
    else if (starts2(t, "fn")) tennis::slFresnel_order_ = clamp(digitAt(t, 2), 1, 5);
    else if (starts2(t, "fr")) tennis::bFresnel_ = on;
    else if (starts2(t, "ds")) tennis::bDirect_specular_ = on;
    else if (starts2(t, "de")) tennis::bDiffuse_envmap_ = on;
    else if (starts2(t, "se")) tennis::bSpecular_envmap_ = on;
    else if (starts2(t, "pb")) tennis::bPlaner_shadow_blur_ = on;
    else if (starts2(t, "sj")) tennis::bShadowmap_jitter_ = on;
    else if (starts2(t, "sf")) tennis::bShadowmap_float_precision_ = on;
    else if (starts2(t, "cc", true)) tennis::bColor_conversion_ = on;
    else if (starts2(t, "no", true)) tennis::bNoise_shader_ = on;
    else if (starts1(t, 'a')) tennis::slFsaa_mode_ = clamp(digit, 0, 4);
    else if (starts1(t, 'q')) tennis::slSampleQuality_ = clamp(digit, 0, 4);
    else if (starts1(t, 'g')) tennis::bGlare_ = digit >= 1;
    else if (starts1(t, 'd')) tennis::bDepth_of_field_ = digit >= 1;
    else if (starts1(t, 's')) tennis::bSelf_shadow_ = digit >= 1;
    else if (starts1(t, 'h')) tennis::bHardware_self_shadow_ = digit >= 1;
    else if (starts1(t, 'p')) tennis::bProjection_shadow_ = digit >= 1;
    else if (starts1(t, 'l')) tennis::slPlaner_shadow_ = clamp(digit, 0, 4);
    else if (starts1(t, 'f')) tennis::bFullscreen_ = digit >= 1;
    else if (starts1(t, 'c')) tennis::slCountry_ = clamp(digit, 0, 6);
}

}  // namespace

// ---- start-up options ----

void tennis::resetFramerate_mode() {
    // Modes 0 and 2 give an interval of 1, mode 1 gives 0 and mode 3 gives 2. An unlisted mode
    // leaves the current interval alone.
    switch (slFramerate_mode_) {
    case 0:
    case 2: _sSystem::ulIntervalCount = 1; break;
    case 1: _sSystem::ulIntervalCount = 0; break;
    case 3: _sSystem::ulIntervalCount = 2; break;
    default: break;
    }
}

void tennis::setFramerate_mode_for_demo() { resetFramerate_mode(); }

void tennis::setScene_param() {
    // kAttract serves both as index into pLoop_ and as mode number. That works for 1, but not for
    // every loop: slot 5 is registered as mode 7.
    constexpr long kAttract = 1, kIntroductionScene = 4;
    const auto* attract = dynamic_cast<const usrAdvLoop*>(pLoop_[kAttract]);
    // The attract loop object exists in every mode, so its getAdvdemo() alone doesn't prove that
    // the introduction is running; the manager must be in attract mode too.
    const bool introduction = pLoopManager_ != nullptr && pLoopManager_->checkMode(kAttract) &&
                              attract != nullptr && attract->getAdvdemo() == kIntroductionScene;
    // The bit is set or cleared on each call, so self shadows return when the player count drops
    // back to two. Three players on a wide screen lose them, unless the introduction is playing.
    if (KScene::Scene* scene = KScene::Scene::instance_) {
        // The self shadow costs the most with four players on a wide screen.
        if (slPlayerNum_ <= 2 || !bWide_ || introduction)
            scene->feature |= KScene::Scene::FEATURE_SELF_SHADOW;
        else
            scene->feature &= ~static_cast<uint32_t>(KScene::Scene::FEATURE_SELF_SHADOW);
    }
    // Overwrites the level from the command line. Two players get 4, three or four get 1; screen
    // width and introduction play no part here.
    slPlaner_shadow_ = slPlayerNum_ < 3 ? 4 : 1;
}

// Sources are applied from weakest to strongest: defaults, DIP switches, region, tokens. Values
// derived from the result come last. With the three switches closed, "1280x720 a4" still replaces
// both the 1360x768 window and the sample count of 2.
void tennis::setOptions(const char* commandLine, uint8_t dipSwitches, int32_t region) {
    Tokens tokens(commandLine);

    // Searches the whole line, so a match inside a longer word, or in one beyond the token limit,
    // counts too.
    bool unpaced = false;
    for (const char* t : {"sy1", "bm1", "bs1", "bt1", "bf1"}) unpaced = unpaced || contains(tokens.line, t);
    if (unpaced) {
        _sSystem::ulIntervalCount = 0;
    } else {
        // Runs before this call's tokens are read, so it works from the mode stored until now.
        resetFramerate_mode();
    }

    bWide_ = false;
    slFsaa_mode_ = 4;
    slSampleQuality_ = 0;
    bGlare_ = bDepth_of_field_ = bSelf_shadow_ = bHardware_self_shadow_ = true;
    bProjection_shadow_ = false;
    slPlaner_shadow_ = 4;
    bFullscreen_ = true;
    slCountry_ = 0;
    bFresnel_ = bDirect_specular_ = bDiffuse_envmap_ = bSpecular_envmap_ = true;
    bPlaner_shadow_blur_ = bShadowmap_jitter_ = false;
    bShadowmap_float_precision_ = true;
    slSelf_shadow_resolution_ = 1024;
    slSelf_shadow_sample_number_ = 4;
    slFresnel_order_ = 4;

    // A set DIP bit is a closed switch: the three switches closed select the
    // wide cabinet's monitor.
    if ((dipSwitches & 0xE0) == 0xE0) {
        // The mask covers bits 5 to 7 and needs all of them: 0xF3 passes, 0xC0 does not. 1360 by
        // 768 is a ratio of about 1.77, so bWide_ becomes true below unless a token changes the
        // size.
        _sSystem::ulWindowSizeX = 1360;
        _sSystem::ulWindowSizeY = 768;
        slFsaa_mode_ = 2;
    }

    // The region numbers are not the country numbers: 1 and 2 change places and everything else
    // becomes 0. A c token can still override the result.
    switch (region) {
    case 1: slCountry_ = 2; break;
    case 2: slCountry_ = 1; break;
    default: slCountry_ = 0; break;
    }

    for (int i = 0; i < tokens.count; ++i) {
        // A lone letter is ignored. Passed on, "f" would read its missing digit as 0 and switch
        // full screen off.
        if (std::strlen(tokens.token[i]) < 2) continue;
        readToken(tokens.token[i]);
    }

    // Read only now, because both the DIP switches and a size token may have changed the window.
    const float width = static_cast<float>(_sSystem::ulWindowSizeX);
    const float height = static_cast<float>(_sSystem::ulWindowSizeY);
    // Strictly wider than 4:3. 1024 by 768 is not wide, since both quotients round to the same
    // float. A zero height counts as not wide and avoids the division.
    bWide_ = height > 0.0f && width / height > 4.0f / 3.0f;

    _sScene::ulFSAASample = static_cast<uint32_t>(slFsaa_mode_);
    // The quality setting is handed on only for 2 or 4 samples; with 0, 1 or 3 it stays unused
    // here.
    if (slFsaa_mode_ == 2 || slFsaa_mode_ == 4) _sScene::setFSAASampleQuality(static_cast<uint32_t>(slSampleQuality_));
    // Adds the flag but doesn't clear it, so with full screen off ulFlags keeps what it held
    // before.
    if (bFullscreen_) _sSystem::ulFlags |= _sSystem::FLAG_FULL_SCREEN;
}

// Static, because it has to run before the root exists: the constructor already reads the options
// set here.
void tennis::initializeSystem() {
    arcade::_sArcadeManager::initialize();
    pelorin::ChunkProcessorBinary::_verifyClass = false;
    _sSystem::ulFlags |= _sSystem::FLAG_MICROSECOND_TIMER | _sSystem::FLAG_SOFT_WAIT_NO_SLEEP | _sSystem::FLAG_NO_SOFT_WAIT;

    // The switches are needed this early because setOptions turns them into a window size, which
    // has to stand before _sSystem::initialize below.
    const uint8_t dip = arcade::_sArcadeManager::preInitializeOnlyDipsw();
    setOptions(_sSystem::getCommandLine(), dip, backup::getRegion());

    _sSystem::strcpy(_sSystem::strTitleName, "qx4 Quarmolix");
    _sSystem::ulFlags |= _sSystem::FLAG_INI_DISABLED;
    // Comes last, so that window size, interval, title and flags are all in place when the system
    // starts.
    _sSystem::initialize(nullptr, 0x04112904);
}

// ---- root object ----

void tennis::clear() {
    // Shared by both constructors, so nothing here may rely on fonts or on a started framework.
    fSpeedScale_ = 1.0f;
    // Each of the four entries starts out as its own index.
    for (long i = 0; i < 4; ++i) slShadowMapId_[i] = i;
    initZrelk_collect();
}

// Loads no fonts and starts no framework. initialize() tests headless_ to leave out the font
// managers and their bindings as well.
tennis::tennis(Headless) : headless_(true) { clear(); }

tennis::tennis() {
    clear();
    // One slot per font id. A slot stays in place even when its file fails to load, so the ids of
    // the later fonts don't shift.
    pFontDatabase_ = new _sFontDatabase*[kFonts];
    for (int i = 0; i < kFonts; ++i) {
        _sFontDatabase* db = new _sFontDatabase();
        if (!db->createFromFile(astrFontFile_[i], 0)) {
            // Missing: the slot stays empty and no manager binds it.
            delete db;
            db = nullptr;
        }
        pFontDatabase_[i] = db;
        // A missing font or one without textures has no filters to set; the slot was already
        // filled above.
        if (db == nullptr || db->pTextureDatabase == nullptr) continue;
        _sSerial::_sSceneDatabase* scene = db->pTextureDatabase;
        for (int32_t t = 0; t < scene->getTextureNumber(); ++t) {
            if (_sSerial::_sTexture* texture = scene->getTexture(t)) {
                texture->minFilter = 1;
                texture->magFilter = 1;
                texture->mipFilter = 1;
            }
        }
    }

    KScene::RenderConfig config;
    // The render options are negative: a feature that is on adds nothing, one that is off sets its
    // NO bit. With the defaults glare adds no bit, while projection shadow sets
    // OPTION_NO_PROJECTION_SHADOW. The planar shadow is a level, so any value but 0 counts as on.
    const struct {
        bool on;
        uint32_t bit;
    } features[] = {
        {bGlare_, KScene::RenderConfig::OPTION_NO_GLARE},
        {bDepth_of_field_, KScene::RenderConfig::OPTION_NO_DEPTH_OF_FIELD},
        {bSelf_shadow_, KScene::RenderConfig::OPTION_NO_SELF_SHADOW},
        {bHardware_self_shadow_, KScene::RenderConfig::OPTION_NO_HARDWARE_SELF_SHADOW},
        {bProjection_shadow_, KScene::RenderConfig::OPTION_NO_PROJECTION_SHADOW},
        {slPlaner_shadow_ != 0, KScene::RenderConfig::OPTION_NO_PLANAR_SHADOW},
        {bFresnel_, KScene::RenderConfig::OPTION_NO_FRESNEL},
        {bDirect_specular_, KScene::RenderConfig::OPTION_NO_DIRECT_SPECULAR},
        {bDiffuse_envmap_, KScene::RenderConfig::OPTION_NO_DIFFUSE_ENVMAP},
        {bSpecular_envmap_, KScene::RenderConfig::OPTION_NO_SPECULAR_ENVMAP},
        {bPlaner_shadow_blur_, KScene::RenderConfig::OPTION_NO_PLANAR_SHADOW_BLUR},
        {bShadowmap_jitter_, KScene::RenderConfig::OPTION_NO_SHADOWMAP_JITTER},
        {bShadowmap_float_precision_, KScene::RenderConfig::OPTION_NO_SHADOWMAP_FLOAT_PRECISION},
        {bColor_conversion_, KScene::RenderConfig::OPTION_NO_COLOR_CONVERSION},
        {bNoise_shader_, KScene::RenderConfig::OPTION_NO_NOISE_SHADER},
        {bDeformable_, KScene::RenderConfig::OPTION_NO_DEFORMABLE},
    };
    for (const auto& f : features)
        if (!f.on) config.option |= f.bit;
    config.selfShadowResolution = static_cast<int>(slSelf_shadow_resolution_);
    config.selfShadowSampleNumber = static_cast<int>(slSelf_shadow_sample_number_);
    config.fresnelOrder = static_cast<int>(slFresnel_order_);
    // Read from _sScene, where setOptions stored the sample count, so setOptions must have run
    // before the constructor.
    config.fsaaSample = static_cast<int>(_sScene::ulFSAASample);

    KScene::Framework::start(&config, sound::createAdxSetup());
    // Has to follow the start: prepareShader works through Scene::instance_ and silently does
    // nothing while that is null.
    prepareShader();
}

tennis::~tennis() {
    // Null for a headless root, which has no fonts to free. The destructor releases only the font
    // databases, not the objects made by initialize().
    if (pFontDatabase_ == nullptr) return;
    for (int i = 0; i < kFonts; ++i) {
        // A font that failed to load left a null slot, and destroy() can't be called on it.
        if (pFontDatabase_[i] == nullptr) continue;
        pFontDatabase_[i]->destroy();
        delete pFontDatabase_[i];
    }
    delete[] pFontDatabase_;
    pFontDatabase_ = nullptr;
}

void tennis::initialize() {
    // Both switches are set before the interface is initialized just below.
    _sInterfaceJvsManager::_isUseAnalogInput = false;
    _sInterfaceJvsManager::_bUseCredit = true;
    _sInterfaceJvs::initialize();

    pCamera_ = new camera();
    // The scene animations share this camera and don't get one of their own, so the pointer is
    // good only as long as pCamera_ is.
    SceneAnimUtil::director_ = pCamera_;
    pCameraA_ = new _sCamera();
    pCameraB_ = new _sCamera();

    // Needed early: the font bindings, the Vk manager and the movie below all take entries of
    // pSceneManager_.
    initializeSceneManager();
    modelLoadMng::init();
    registerScenePasses();

    pPlayer_ = new player*[kPlayers];
    for (int i = 0; i < kPlayers; ++i) pPlayer_[i] = new player();
    pMatch_ = new match();
    pChMatch_ = new ch_match();
    pGame_ = new game();
    pField_ = new field();
    pPlayerManager_ = new playerManager();
    createBalls();
    pHud_ = new hud();

    if (!headless_) {
        // Holds the addresses of the members, so the loop below fills the members themselves.
        _sFontManager** managers[] = {&pFontManagerA_, &pFontManagerB_, &pFontManagerC_};
        for (_sFontManager** m : managers) {
            *m = new _sFontManager();
            (*m)->initialize(16, 2048);
        }
        _sFont::_idEncoding = 0;
        pVkManager_ = KScene::VkManager::instance_.load();
        // Each row names a font manager, an index into pSceneManager_ and the font ids bound
        // there. The rows copy the manager pointers, so the table has to come after the loop that
        // creates them. Manager A has no 6, 8 or 9, so those fonts can't be used through it.
        const struct {
            _sFontManager* manager;
            int sceneManager;
            std::initializer_list<int> ids;
        } bindings[] = {{pFontManagerA_, 1, {0, 1, 2, 3, 4, 5, 7}},
                        {pFontManagerB_, 3, {0, 1, 2, 4, 5, 6, 7, 8, 9}},
                        {pFontManagerC_, 6, {0, 1, 4}}};
        for (const auto& b : bindings)
            for (int id : b.ids)
                if (pFontDatabase_ != nullptr && pFontDatabase_[id] != nullptr)
                    b.manager->setDatabase(id, pFontDatabase_[id], pSceneManager_[b.sceneManager]);
        if (pVkManager_ != nullptr) {
            // Registers scene managers 1 to 6, leaving out 0. Only 1, 3 and 6 bring fonts; 2, 4
            // and 5 pass null. The last argument is true for 5 alone, the one the movie is given
            // below.
            for (int n = 1; n <= 6; ++n) {
                _sFontManager* fonts = n == 1 ? pFontManagerA_ : n == 3 ? pFontManagerB_ : n == 6 ? pFontManagerC_ : nullptr;
                pVkManager_->addSceneManager(pSceneManager_[n], fonts, n == 5);
            }
            pVkManager_->cameraNumber = bWide_ ? 0 : 1;
        }
    }

    pAudience_ = new CAudience2DManager();
    pGameInfo_ = new vk_game_info();
    pClothManager_ = new hClothManager(true);
    pVs_ = new vs();
    pSound_ = new sound();
    pReplay_ = new replay();
    pGameEfx_ = new vk_gameefx();
    pMovie_ = new movie();
    pOfficialManager_ = new courtOfficialManager();
    pFade_ = new fade();
    pBackup_ = new backup();
    pMotScript_ = new mot_script();
    // Iterates by reference to the pointers, so the new cards land in the array.
    for (card*& c : pCard_) c = new card();
    pLanguageReplaceManager_ = new CLanguageReplaceManager();
    // The adapter, the backup and the cards must exist before the card manager, whose constructor
    // takes all three.
    pCardGame_ = new RootCardGame(*this);
    pCardManager_ = new cardManager(pBackup_, pCard_, pCardGame_);
    pCardPlayers_ = new RootCardPlayers(*this);
    pCardManager_->setPlayers(pCardPlayers_);
    pCardManager_->setSound(pSound_);
    pAiLearn_ = new ai_learn();
    pPlayerManager_->set_port();
    // These init calls wait until the objects above have been created.
    pSound_->init();
    pReplay_->init();
    pHud_->init();
    pMovie_->init(pSceneManager_[5]);
    pFade_->init();

    // Borrowed from the framework, unlike the loaders below, which are created here.
    pLoader_ = KScene::Loader::instance_;
    pGameLoad_ = new gameload();
    pFieldLoad_ = new fieldload();
    pBallLoad_ = new ballload();
    pPlayerLoad_ = new playerload();
    pMotionLoad_ = new motionload();
    pAudienceLoad_ = new CAudience2DLoad();
    pClothLoad_ = new clothload();
    pSoundLoad_ = new soundload();
    pOfficialLoad_ = new courtOfficialLoad();
    pVkCardInfo_ = new vk_card_info();
    pLanguageLoad_ = new CLanguageLoad();
    pErrorStrCheckLoad_ = new errorStrCheckLoad();

    pLoopManager_ = new mtrLoopManager();
    pLoop_[0] = new usrStartupLoop();
    pLoop_[1] = new usrAdvLoop();
    pLoop_[2] = new usrMenuLoop();
    pLoop_[3] = new usrAcLoop();
    pLoop_[4] = new usrChLoop();
    pLoop_[5] = new usrOptionLoop();
    // Slot number and mode number agree up to 4, but the option loop in slot 5 is mode 7.
    // checkMode() and setMode() take the mode, pLoop_[] takes the slot.
    const long modes[6] = {0, 1, 2, 3, 4, 7};
    for (int i = 0; i < 6; ++i) pLoopManager_->set(pLoop_[i], modes[i], nullptr);
    // Selected only after all six loops are registered. Mode 0 is the start-up loop, so the game
    // begins on its loading screen.
    pLoopManager_->setMode(0);

    pBackup_->init();

    pPad_ = new pad*[kPads];
    for (int i = 0; i < kPads; ++i) pPad_[i] = new pad();
    pPadManager_ = new padManager();
    pPadManager_->init();
    // The pads are made after the card manager, so they reach it through a setter once the array
    // is filled.
    pCardManager_->setPads(pPad_);
    // vk_util keeps its own pointers to the pads and sides; replacing either object means setting
    // these again.
    vk_util::pads_ = pPad_;
    vk_util::sides_ = pVs_;

    pCredit_ = new credit();
    pCredit_->init();
    debug_prim::init();
}

// Mode 4 is the loop from slot 4, usrChLoop. Before initialize() there is no manager and the
// answer is false.
bool tennis::isChallenge() const { return pLoopManager_ != nullptr && pLoopManager_->checkMode(4); }

bool tennis::isStartup() const {
    // Mode 0 alone isn't enough: the card-reader and warning screens belong to it too, and for
    // them isLoading() makes the answer false.
    if (pLoopManager_ == nullptr || !pLoopManager_->checkMode(0)) return false;
    const auto* startup = dynamic_cast<const usrStartupLoop*>(pLoopManager_->active());
    return startup != nullptr && startup->isLoading();
}

void tennis::setGameType(long type) {
    // Stored before the backup is tested, so the type is kept even when no play time can be
    // recorded.
    slGameType_ = type;
    if (pBackup_ == nullptr) return;
    // Types 1 and 3 share the versus play time; a type outside 0 to 3 starts no timer.
    switch (type) {
    case 0: pBackup_->startAi_play_time(); break;
    case 1:
    case 3: pBackup_->startVs_play_time(); break;
    case 2: pBackup_->startDoubles_play_time(); break;
    default: break;
    }
}

void tennis::prepareShader() {
    // Built at start-up so that no frame waits for their compilation.
    static const uint32_t vertexKeys[45] = {
        0x0,     0x1,     0x100,    0x101,    0x20,    0x20003, 0x22b05, 0x28,    0x28401, 0x28461, 0x28c00, 0x2a4e05,
        0x2a4e65, 0x38,   0x40000,  0x40008,  0x40018, 0xa4405, 0xa441d, 0xa4465, 0xa447d, 0xa4c05, 0xa4c65, 0xa4e05,
        0xa4e0d, 0xa4e1d, 0xa4e65,  0xa4e6d,  0xa4e7d, 0xa8401, 0xa8461, 0xa8c01, 0xa8c19, 0xa8c61, 0xa8c79, 0xa8e01,
        0xa8e61, 0xa9c00, 0xa9c60,  0xb1201,  0xb1203, 0xb1281, 0xb1283, 0xb9e01, 0xb9e61};
    static const uint32_t pixelKeys[70] = {
        0x0,       0x100000,  0x1000000, 0x1000800, 0x100400,  0x100800,  0x100c00,  0x142001,  0x142005,  0x142081,
        0x142085,  0x142405,  0x142485,  0x146007,  0x146407,  0x146487,  0x147017,  0x147097,  0x147417,  0x147497,
        0x189028,  0x20000000, 0x20000400, 0x20100000, 0x20515013, 0x289028, 0x289428,  0x289628,  0x40,      0x4300000,
        0x4300400, 0x4389028, 0x4389428, 0x4389628, 0x46003,   0x46403,   0x4e00f,   0x4e08f,   0x4e40f,   0x4e48f,
        0x522005,  0x522085,  0x522405,  0x522485,  0x527017,  0x527417,  0x527497,  0x800,     0x840,     0x946007,
        0x946407,  0x946487,  0x9cf03f,  0x9cf43f,  0x9cf4bf,  0xc00,     0xd26007,  0xd26087,  0xd26407,  0xd26487,
        0xd2700f,  0xd27017,  0xd2703f,  0xd27097,  0xd2740f,  0xd27417,  0xd2743f,  0xd2748f,  0xd27497,  0xd274bf};
    // The counts 45 and 70 repeat the array sizes, so a key added to either table needs both
    // numbers changed. Too few entries for a declared size would be filled with key 0 without an
    // error.
    if (KScene::Scene::instance_ != nullptr)
        KScene::Scene::instance_->prepareShader(vertexKeys, 45, pixelKeys, 70);
}

void tennis::initializeMemorySystem() {
    // The partition memory has to be set up before partition 1 can be created in it. Both calls
    // get the same size.
    _sMemoryManager::initializePartition(uPartitionBufferSize_);
    _sMemoryManager::createPartition(1, 0, uPartitionBufferSize_);
}
