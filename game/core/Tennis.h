// tennis: the game's one root object, reached through g_pTennis. It reads the
// start-up options before the window opens, loads the fonts and starts the
// scene framework in its constructor, creates every game object on the game
// thread (initialize), runs each frame's update and draw, the error screen
// and the orderly shutdown, and deletes everything again (terminate).
// Objects whose subsystems have not landed are left out; each joins
// initialize and terminate at its place when it does.
#pragma once

#include <cstdint>

class _sCamera;
class _sFontDatabase;
class _sFontManager;
class _sSceneManager;
class backup;
class camera;
class card;
class cardManager;
class CardGame;
class CardPlayers;
class ch_match;
class errorStrCheckLoad;
class mtrLoop;
class mtrLoopManager;
class player;
class playerManager;
class playerload;
class motionload;
class ai_learn;
class match;
class vs;
class credit;
class vk_card_info;
class CLanguageLoad;
class field;
class fieldload;
class clothload;
class hClothManager;
class courtOfficialManager;
class mot_script;
class sound;
class soundload;
class courtOfficialLoad;
class CAudience2DManager;
class CAudience2DLoad;
class CLanguageReplaceManager;
// pads and fades
class pad;
class padManager;
class fade;
class ball;
class ballManager;
class ballload;
class ballWorld;
class game;
class gameload;
class replay;
class hud;
class vk_game_info;
class movie;
class vk_gameefx;

namespace KScene {
class Loader;
class VkManager;
}  // namespace KScene

class tennis {
public:
    // Start-up options, class-wide.
    static uint32_t uPartitionBufferSize_;
    static bool bWide_;
    static long slFsaa_mode_;
    static long slSampleQuality_;
    static bool bGlare_;
    static bool bDepth_of_field_;
    static bool bSelf_shadow_;
    static bool bHardware_self_shadow_;
    static bool bProjection_shadow_;
    static long slPlaner_shadow_;
    static bool bFullscreen_;
    static long slCountry_;
    static bool bFresnel_;
    static bool bDirect_specular_;
    static bool bDiffuse_envmap_;
    static bool bSpecular_envmap_;
    static bool bPlaner_shadow_blur_;
    static bool bShadowmap_jitter_;
    static bool bShadowmap_float_precision_;
    static long slSelf_shadow_resolution_;
    static long slSelf_shadow_sample_number_;
    static long slFresnel_order_;
    static bool bColor_conversion_;
    static bool bNoise_shader_;
    static bool bFoot_sound_;
    static bool bDeformable_;
    static bool bSe_ex_;
    static long slFramerate_mode_;

    // The command line is read from a copy of this many characters, into at
    // most kTokens tokens of kTokenLength characters; the rest is cut.
    static constexpr int kLineLength = 1023;
    static constexpr int kTokens = 16;
    static constexpr int kTokenLength = 15;
    static constexpr int kFonts = 10;
    // The font databases, in the order of the font managers.
    static const char* const astrFontFile_[kFonts];
    static constexpr int kSceneManagers = 7;
    static constexpr int kPlayers = 4;
    static constexpr int kPads = 4;

    // Error codes of setError.
    static constexpr long kERROR_NO_JVS = -1;
    static constexpr long kERROR_JVS_SPEC = -2;

    // Reads the options and opens the window.
    static void initializeSystem();
    // The option steps of initializeSystem between the cabinet's start and
    // the window: interval, defaults, the DIP byte's size, the region's
    // country, the command line, wide screen, FSAA, full screen.
    static void setOptions(const char* commandLine, uint8_t dipSwitches, int32_t region);
    static void resetFramerate_mode();
    static void setFramerate_mode_for_demo();

    // The root of the running game: fonts, render configuration, frame
    // pipeline.
    tennis();
    // The root without fonts, renderer or frame pipeline, for tests of the
    // game logic; initialize then creates what needs none of them.
    struct Headless {};
    explicit tennis(Headless);
    ~tennis();
    tennis(const tennis&) = delete;
    tennis& operator=(const tennis&) = delete;

    void initialize();
    void terminate();
    void prepareShader();
    void initializeMemorySystem();

    static long getCountry() { return slCountry_; }
    static bool isFoot_sound() { return bFoot_sound_; }
    bool isChallenge() const;
    bool isStartup() const;
    void setGameType(long type);
    long getGameType() const { return slGameType_; }
    // The loaded stage's self shadow and planar-shadow lights by the player
    // count and the screen mode; the match and attract loaders call it.
    void setScene_param();

    // ---- frame ----
    bool procMain();
    void update();
    void draw();
    void procCamera();
    void procFix();
    // The LED value for a measured frame rate.
    static uint8_t ledForFramerate(uint32_t fps);
    void initializeSceneManager();
    // Hands scene managers 2, 5 and 4 to the scene renderer, when there is
    // one, and appends the four shadow-map groups.
    void registerScenePasses();
    void setSM_clearMode(unsigned char r, unsigned char g, unsigned char b);
    void setSM_clearMode_for_game() { setSM_clearMode(95, 90, 80); }
    void resetViewport() { bResetViewport_ = true; }
    void splitViewport() { bSplitViewport_ = true; }
    void execResetViewport();
    void execSplitViewport();
    void copyScene();
    void startZrelk_collect();
    void initZrelk_collect() { slCollect_ = 0; }
    void execZrelk_collect();
    long getZrelk_collect() const { return slCollect_; }

    // ---- error screen and shutdown ----
    void setError(long code);
    void setError_seq();
    void errorSeq();
    void setPreTerminate();
    bool preTerminateTennis();
    bool isError() const { return bError_; }
    long getError() const { return slError_; }
    bool isPreTerminate() const { return bPreTerminate_; }
    long getPreTerminateCount() const { return slPreTerminateCount_; }

    // ---- owned objects ----
    long slPlayerNum_ = 0;
    player** pPlayer_ = nullptr;
    ai_learn* pAiLearn_ = nullptr;
    // While set, the AI tuning loader holds back its copy step.
    bool bLoadHold_ = false;
    ch_match* pChMatch_ = nullptr;
    long slGameType_ = 0;
    bool bInterlude_ = false;
    float fSpeedScale_ = 1.0f;
    camera* pCamera_ = nullptr;
    _sCamera* pCameraA_ = nullptr;
    _sCamera* pCameraB_ = nullptr;
    long slShadowMapId_[4] = {0, 1, 2, 3};
    _sSceneManager** pSceneManager_ = nullptr;
    _sFontDatabase** pFontDatabase_ = nullptr;
    playerManager* pPlayerManager_ = nullptr;
    cardManager* pCardManager_ = nullptr;
    card* pCard_[2] = {nullptr, nullptr};
    CardGame* pCardGame_ = nullptr;        // the card sequences' view of the game
    CardPlayers* pCardPlayers_ = nullptr;  // the card sequences' view of the players
    CAudience2DManager* pAudience_ = nullptr;
    hClothManager* pClothManager_ = nullptr;
    KScene::VkManager* pVkManager_ = nullptr;
    _sFontManager* pFontManagerA_ = nullptr;
    _sFontManager* pFontManagerB_ = nullptr;
    _sFontManager* pFontManagerC_ = nullptr;
    courtOfficialManager* pOfficialManager_ = nullptr;
    backup* pBackup_ = nullptr;
    mot_script* pMotScript_ = nullptr;
    playerload* pPlayerLoad_ = nullptr;
    motionload* pMotionLoad_ = nullptr;
    CAudience2DLoad* pAudienceLoad_ = nullptr;
    clothload* pClothLoad_ = nullptr;
    courtOfficialLoad* pOfficialLoad_ = nullptr;
    sound* pSound_ = nullptr;
    soundload* pSoundLoad_ = nullptr;
    KScene::Loader* pLoader_ = nullptr;
    fieldload* pFieldLoad_ = nullptr;
    errorStrCheckLoad* pErrorStrCheckLoad_ = nullptr;
    mtrLoopManager* pLoopManager_ = nullptr;
    // start-up, attract, menu, arcade, challenge, option
    mtrLoop* pLoop_[6] = {};
    // ---- match block: the match, the versus sides and the court ----
    match* pMatch_ = nullptr;
    vs* pVs_ = nullptr;
    field* pField_ = nullptr;
    // ---- end of the match block ----

    // ---- the match update, its loader and the replay ----
    game* pGame_ = nullptr;
    gameload* pGameLoad_ = nullptr;
    replay* pReplay_ = nullptr;

    // ---- language rows (the text variants of effects and card windows) ----
    CLanguageReplaceManager* pLanguageReplaceManager_ = nullptr;
    CLanguageLoad* pLanguageLoad_ = nullptr;

    // ---- coins and credits, and their caption with the screen wipe ----
    credit* pCredit_ = nullptr;
    vk_card_info* pVkCardInfo_ = nullptr;

    // ---- pads and fades ----
    pad** pPad_ = nullptr;
    padManager* pPadManager_ = nullptr;
    fade* pFade_ = nullptr;
    // ---- balls: 32 of them (only the first plays), their manager and
    // loader, and what they read of the game (ballWorld) ----
    static constexpr int kBalls = 32;
    ball* pBall_ = nullptr;
    ball* pFirstBall_ = nullptr;
    long slBallNum_ = 0;
    ballManager* pBallManager_ = nullptr;
    ballload* pBallLoad_ = nullptr;
    ballWorld* pBallWorld_ = nullptr;
    // ---- the HUD and the boards ----
    hud* pHud_ = nullptr;
    vk_game_info* pGameInfo_ = nullptr;
    // ---- impact effects and the attract movie ----
    vk_gameefx* pGameEfx_ = nullptr;
    movie* pMovie_ = nullptr;

private:
    void createBalls();
    void releaseBalls();
    void clear();
    bool switchTriggered() const;

    bool headless_ = false;
    bool bPreTerminate_ = false;
    long slPreTerminateCount_ = 0;
    long slError_ = 0;
    bool bError_ = false;
    bool bResetViewport_ = false;
    bool bSplitViewport_ = false;
    long slCollect_ = 0;
};

extern tennis* g_pTennis;
