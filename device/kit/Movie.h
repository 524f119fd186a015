// The kit's movie player (Sofdec as the game calls it): the library's
// set-up, a player made from a creation record over the caller's work
// buffer, its status, the movie clock advanced by the caller, the current
// frame converted to RGBA rows and released again, and the output volume.
// Movies start through the player starts of device/kit/Players.h. The
// real kit (device/kit/real) decodes whatever video FFmpeg reads; the
// stand-in in emu/kit reads movies of a format of its own (emu/kit/Kit.h).
#pragma once

#include <cstdint>

#include "device/kit/Players.h"

// The library's set-up record: eight words, the first the display rate.
struct MwsfdInitPrm {
    float vhz;
    int32_t word[7];
};

// The player's creation record: twelve words.
struct MwsfdCrePrm {
    int32_t ftype;
    // Bits per second at most.
    int32_t max_bps;
    // The largest frame the player is to show.
    int32_t max_width;
    int32_t max_height;
    int32_t nfrm_pool;
    int32_t max_stm;
    // The caller's work buffer and its size in bytes.
    void* work;
    int32_t wksize;
    int32_t reserved[4];
};

// One frame handed out by mwPlyGetCurFrm.
struct MwsfdFrmInf {
    // Null when no frame is there.
    void* frame;
    int32_t width;
    int32_t height;
    int32_t number;
};

// Player status, mwPlyGetStat; anything above MWPLY_STAT_PLAYEND is an
// error.
enum : int32_t {
    MWPLY_STAT_STOP = 0,
    MWPLY_STAT_PREP = 1,
    MWPLY_STAT_PLAYING = 2,
    MWPLY_STAT_PLAYEND = 3,
    MWPLY_STAT_ERROR = 4,
};

void mwPlyInitSfdFx(const MwsfdInitPrm* prm);
void mwPlyFinishSfdFx(void);

// The work buffer a player of this record needs; 0 for a record no player
// can be made from.
int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm);
// Null when the library is not set up, the record asks for no frame or a
// frame wider or taller than 4096, or its work buffer is missing or short.
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm);
void mwPlyDestroy(MWPLY ply);
void mwPlyStop(MWPLY ply);
int32_t mwPlyGetStat(MWPLY ply);

// 0 lets the caller advance the clock with mwPlyUpdateTime (one display
// frame a call); 1 lets the kit advance it.
void mwPlySetUpdateTimeAuto(MWPLY ply, int32_t sw);
void mwPlyUpdateTime(MWPLY ply);

// The current frame; frm->frame is null when there is none (the player is
// not playing, or a frame is still held).
void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmInf* frm);
// The output rows of the next conversion: pitch bytes apart, height of them.
void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height);
// Writes the held frame as RGBA rows into buffer: at most the set height of
// rows, each at most the set pitch of bytes, never more than the frame has.
void mwPlyFxCnvFrmRgba8888(MWPLY ply, const MwsfdFrmInf* frm, uint8_t* buffer);
void mwPlyRelCurFrm(MWPLY ply, const MwsfdFrmInf* frm);

// The output level in tenths of a decibel: 0 full, -960 silent; values
// outside are limited to that range.
void mwPlySetOutVol(MWPLY ply, int32_t vol);
