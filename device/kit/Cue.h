// The audio kit's cue player (CRI Audio as the game calls it): cue sheets
// loaded from memory and addressed by number, players that play one cue of a
// sheet at a time with a volume and eight send levels, the error and warning
// callbacks and the kit's main step. Sheets are in the project's cue-sheet
// format (device/kit/CueSheet.h). The real kit (device/kit/real) mixes the
// cues' sounds; the stand-in in emu/kit records the calls silently.
#pragma once

#include <cstdint>

struct CriAuCueSheet_Obj;
typedef CriAuCueSheet_Obj* CriAuCueSheet;
struct CriAuPlayer_Obj;
typedef CriAuPlayer_Obj* CriAuPlayer;

// The eight send levels of a player (0..1 each).
struct CriAuPlyOutputParameter_Obj {
    float level[8];
};

// Load status of a sheet, criAuCueSheet_GetLoadStatus.
enum : int32_t {
    CRIAU_CUESHEET_STATUS_EMPTY = 0,    // nothing handed over
    CRIAU_CUESHEET_STATUS_LOADING = 1,  // read by the next main step
    CRIAU_CUESHEET_STATUS_ERROR = 2,    // the bytes were no cue sheet
    CRIAU_CUESHEET_STATUS_LOADED = 3,
};

// Status of a player, criAuPlayer_GetStatus.
enum : int32_t {
    CRIAU_PLAYER_STATUS_STOP = 0,
    CRIAU_PLAYER_STATUS_PLAYING = 2,
    CRIAU_PLAYER_STATUS_PLAYEND = 3,
};

typedef void (*CriAuCbFunc)(void* user, const char* text);

// A sheet without a work area of the caller's (work may be null).
CriAuCueSheet criAuCueSheet_Create(void* work, int32_t workSize);
void criAuCueSheet_Destroy(CriAuCueSheet sheet);
// Starts a load from the caller's bytes, which must stay valid until the
// sheet reports loaded; the next main step reads them.
void criAuCueSheet_LoadFromMemory(CriAuCueSheet sheet, const void* data, uint32_t size);
int32_t criAuCueSheet_GetLoadStatus(CriAuCueSheet sheet);

CriAuPlayer criAuPlayer_Create(void* work, int32_t workSize);
void criAuPlayer_Destroy(CriAuPlayer player);
// 0..1; other values are limited to it.
void criAuPlayer_SetVolume(CriAuPlayer player, float volume);
void criAuPlayer_SetOutputParameter(CriAuPlayer player, const CriAuPlyOutputParameter_Obj* levels);
// Plays cue number cue of a loaded sheet. A cue the sheet does not hold (or
// a sheet not loaded) leaves the player stopped and raises a warning.
void criAuPlayer_Play(CriAuPlayer player, CriAuCueSheet sheet, uint32_t cue);
void criAuPlayer_Stop(CriAuPlayer player);
int32_t criAuPlayer_GetStatus(CriAuPlayer player);

void criAu_SetErrorCallback(CriAuCbFunc callback, void* user);
void criAu_SetWarningCallback(CriAuCbFunc callback, void* user);
// The cue player's main step: loads handed-over sheets, advances playing cues
// by one frame.
void criAu_ExecuteMain(void);
