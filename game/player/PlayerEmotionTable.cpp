// The reaction table. Each row starts from the shared defaults (a single
// record, no alternative morph, no ball motion, weight 1.0 decaying by half,
// the whole court as its area) and its group's values; a row's own values
// follow.
#include "game/player/PlayerEmotion.h"

namespace {

constexpr float kPI = 3.14159265358979f;

// Builds a record by chaining. Each method returns a changed copy and leaves its source alone, so
// group helpers can be refined row by row, and the last call to set a field wins. The d at the end
// of a chain takes the finished record out.
struct Row {
    tnsEmotionData d;
    // The values are matched to tnsEmotionData by position, so a change in the order of its fields
    // must be repeated here and in the end record. The defaults restrict nothing: directions of -1
    // skip the position tests, masks of 0 admit every character and surface, and an m1 of -1 makes
    // a single row.
    constexpr Row(int32_t category, int32_t level, int32_t m0, int32_t m1 = -1)
        : d{{m0, m1}, {{-1, -1}, {-1, -1}}, {-1, -1}, 180, 1.0f, category, level, 1.0f, 0.5f, 0.5f, 0.6f, 1.0f,
            1.0f, 0.0f, -1, -1, 0.0f, 0, 0, 0, 0, 0, 0, 0} {}
    // Sets both morphs of the first member. Calling it again without alt puts the alternative back
    // to -1.
    constexpr Row morph(int32_t m, int32_t alt = -1) const {
        Row r = *this;
        r.d.alMorph[0][0] = m;
        r.d.alMorph[0][1] = alt;
        return r;
    }
    // Sets the morph at index 1 and leaves its alternative at -1. Some single rows use it too,
    // with the same morph as at index 0.
    constexpr Row morph1(int32_t m) const {
        Row r = *this;
        r.d.alMorph[1][0] = m;
        return r;
    }
    // Only the first ball entry is set; the second stays -1.
    constexpr Row ball(int32_t b) const {
        Row r = *this;
        r.d.alBall[0] = b;
        return r;
    }
    constexpr Row reserve(int32_t v) const {
        Row r = *this;
        r.d.slReserve = v;
        return r;
    }
    // This is fSpeed, not the speed a player must be moving at. That one is fMoveSpeed and is set
    // by move.
    constexpr Row speed(float v) const {
        Row r = *this;
        r.d.fSpeed = v;
        return r;
    }
    // The weight scales the row's chance in every search. The decay multiplies the player's own
    // weight for the motion after a pick: 0.2 leaves a fresh motion at 0.2, from where it climbs
    // by 0.15 for each search that lists it.
    constexpr Row weight(float w, float decay) const {
        Row r = *this;
        r.d.fWeight = w;
        r.d.fWeightDecay = decay;
        return r;
    }
    // A decay of 1.0 means that a pick does not make the motion rarer for that player.
    constexpr Row decay(float v) const {
        Row r = *this;
        r.d.fWeightDecay = v;
        return r;
    }
    constexpr Row area(float x, float z) const {
        Row r = *this;
        r.d.fAreaX = x;
        r.d.fAreaZ = z;
        return r;
    }
    // Reads the x already in the row, so an area call placed after it would replace both values.
    // The rangeX and rangeZ methods work the same way on the range.
    constexpr Row areaZ(float z) const { return area(d.fAreaX, z); }
    constexpr Row range(float x, float z) const {
        Row r = *this;
        r.d.fAreaRangeX = x;
        r.d.fAreaRangeZ = z;
        return r;
    }
    constexpr Row rangeX(float x) const { return range(x, d.fAreaRangeZ); }
    constexpr Row rangeZ(float z) const { return range(d.fAreaRangeX, z); }
    constexpr Row angle(float a) const {
        Row r = *this;
        r.d.fAngle = a;
        return r;
    }
    // Sectors run from 0 to 7 and -1 turns a test off. The body sector must equal the direction of
    // movement, while the room sector must have space in hasRoom.
    constexpr Row dirs(int8_t body, int8_t room) const {
        Row r = *this;
        r.d.scBodyDir = body;
        r.d.scRoomDir = room;
        return r;
    }
    // The lower end of the speed band, whose upper end is 1.5 times as high. It has an effect only
    // together with a body sector, since searchEmotion skips the speed test without one.
    constexpr Row move(float v) const {
        Row r = *this;
        r.d.fMoveSpeed = v;
        return r;
    }
    // Replaces the mask and both times at once. A row that wants its group's times with another
    // mask uses eyeMask instead.
    constexpr Row eyes(uint32_t mask, int32_t wait, int32_t time) const {
        Row r = *this;
        r.d.ulEyeMask = mask;
        r.d.slEyeWait = wait;
        r.d.slEyeTime = time;
        return r;
    }
    constexpr Row eyeMask(uint32_t mask) const { return eyes(mask, d.slEyeWait, d.slEyeTime); }
    // Bit n admits the character numbered n. The mask 0x7ffd admits 0 to 14 except 1, and 0x2
    // admits only 1, so such rows can divide a situation between character 1 and the others.
    constexpr Row chara(uint32_t mask) const {
        Row r = *this;
        r.d.ulCharaMask = mask;
        return r;
    }
    // Bit n admits surface type n, so 0x1 limits a row to type 0. When there is no field the
    // search uses type 2, and these rows drop out.
    constexpr Row surface(uint32_t mask) const {
        Row r = *this;
        r.d.ulSurfaceMask = mask;
        return r;
    }
    // Replaces all the flags instead of adding to them, so a row that changes its group's flags
    // must name every bit it needs.
    constexpr Row flag(uint32_t f) const {
        Row r = *this;
        r.d.ulFlag = f;
        return r;
    }
};

// Point won (category 0): alternative morph 23, 24 from level 3 on.
constexpr Row won(int32_t level, int32_t motion, int32_t morph) {
    // The eye values here serve the rows of level 1. Every row of a higher level sets its own with
    // eyes.
    return Row(0, level, motion).morph(morph, level >= 3 ? 24 : 23).range(0.5f, 0.5f).eyes(12, 30, 30);
}
constexpr Row lost(int32_t level, int32_t motion, int32_t morph) {
    // Levels 1 and 2 are the two that searchPointMotion can ask for when a single player has lost
    // the point.
    return Row(1, level, motion).morph(morph, 33).range(0.5f, 0.5f).eyes(12, 30, 30);
}
constexpr Row matchWon(int32_t motion, int32_t morph) {
    // All rows are at level 0, the level setGamesetmatchMotion asks for. As they share the weight
    // 0.5, their chances against each other start equal, and only the decay after a pick sets them
    // apart.
    return Row(3, 0, motion)
        .morph(morph, 22)
        .reserve(120)
        .speed(0.5f)
        .weight(0.5f, 0.5f)
        .areaZ(0.8f)
        .range(0.5f, 0.3f)
        .eyes(0, 60, 30);
}
// Level 0 suits every change of ends. Levels 1 and 2 are reached only with a rest, when the upper
// bound of the search follows the half the chair is on.
constexpr Row changeend(int32_t level, int32_t motion) { return Row(4, level, motion).morph(46).eyes(3, 60, 60); }
constexpr Row connectWon(int32_t level, int32_t motion, int32_t morph) {
    // Level 2 is asked for at emotion level 5 and level 1 at 3 and 4. No direction is set, so
    // these rows pass the position test wherever the player stands.
    return Row(6, level, motion).morph(morph).morph1(morph).eyes(0, 30, 10).flag(0x40);
}
constexpr Row connectLost(int32_t level, int32_t motion) {
    // The standing reactions of the losing side, all at level 2 and so with an eye wait of 30.
    // They need no direction and compete with whichever walk of category 7 fits.
    return Row(7, level, motion).morph(46).morph1(46).eyes(0, level == 2 ? 30 : 60, 60).flag(0x40);
}
constexpr Row connectWalk(int32_t category, int32_t motion, float speed, int8_t body, int8_t room) {
    // The level follows what searchPointMotionConnect asks for: the lost search covers 1 to 2, the
    // neutral one only 0. With another level the walks would not be found.
    return Row(category, category == 7 ? 1 : 0, motion)
        .morph(46)
        .morph1(46)
        .eyes(0, 60, 60)
        .flag(0x40)
        .decay(1.0f)
        .move(speed)
        .dirs(body, room);
}
// Without directions or masks these rows qualify at any place and speed. That makes them the
// fallback for a player who stands still or moves in a way no walk covers.
constexpr Row neutral(int32_t motion) { return Row(8, 0, motion).morph(46).morph1(46).eyes(0, 60, 60).flag(0x40); }
constexpr Row entrance(int32_t level, int32_t motion, int32_t morph) {
    // The level is the one setEntranceMotion works out: 0 for the serving side, 1 for the other, 2
    // for the master's side and 3 for its opponents. There is one single row per level, so the
    // weight has no say.
    return Row(9, level, motion).morph(morph).reserve(240).decay(1.0f).area(0.7f, 1.0f).range(1.0f, 0.01f);
}
constexpr Row receiver(int32_t motion, uint32_t chara) {
    // The character mask does the choosing, with no character in two rows. Two rows serve two
    // characters each: 0x2010 is 4 and 13, 0x4800 is 11 and 14.
    return Row(13, 0, motion).morph(50).morph1(50).decay(1.0f).eyes(3, 20, 5).chara(chara);
}
// Pairs: turned by pi, body and room sector 0.
constexpr Row pair(int32_t category, int32_t level, int32_t m0, int32_t m1, int32_t morph0, int32_t morph1,
                   uint32_t flags) {
    // The second motion is what makes pair searches see the row. The sectors of 0 do not restrict
    // it there, because the scene and change-of-ends searches for pairs leave the position test
    // off.
    return Row(category, level, m0, m1).morph(morph0).morph1(morph1).angle(kPI).dirs(0, 0).flag(flags);
}
constexpr Row pairPoint(int32_t category, int32_t level, int32_t m0, int32_t m1, int32_t morph0, int32_t morph1) {
    // Serves both outcomes of a point: category 0 at levels 1 to 3 and category 1 at level 0,
    // matching how searchPointMotion converts the emotion level in doubles.
    return pair(category, level, m0, m1, morph0, morph1, 0x11).range(0.5f, 0.5f);
}
constexpr Row pairMatchWon(int32_t m0, int32_t m1, int32_t morph0, int32_t morph1) {
    // Starts from pairPoint and so inherits its flags and range. A change there also reaches the
    // match-won pairs.
    return pairPoint(3, 0, m0, m1, morph0, morph1).reserve(120).speed(0.5f);
}
constexpr Row pairEntrance(int32_t category, int32_t level, int32_t m0, int32_t m1, int32_t morph0,
                           int32_t morph1) {
    // Levels have the same meaning as in entrance. The rows of levels 2 and 3 in category 9 undo
    // the half turn with angle(0.0f).
    return pair(category, level, m0, m1, morph0, morph1, 0x13).reserve(240);
}

}  // namespace

// searchEmotion walks the rows until the first motion is -1, so the end record must stay last and
// any row behind it would never be reached. A new row needs kEMOTION_RECORDS raised as well, or
// the list has too many entries to compile. Rows of one category need not stand together, because
// each search scans the whole table. The order does not change the chances, but the last fitting
// row is the one taken when the draw exceeds no running total.
const tnsEmotionData l_aEmotionInfo[kEMOTION_RECORDS + 1] = {
    // 0-22: point won.
    won(1, 472, 0).d,
    won(1, 473, 1).chara(0x7ffd).d,
    won(1, 474, 2).eyeMask(0).d,
    won(1, 475, 3).eyeMask(0).d,
    won(1, 476, 4).eyeMask(3).d,
    won(1, 503, 34).surface(0x1).d,
    won(1, 505, 36).eyeMask(0).chara(0x2).d,
    won(2, 479, 7).eyes(12, 20, 20).d,
    won(2, 480, 8).eyes(12, 20, 20).d,
    won(2, 481, 9).eyes(12, 20, 20).d,
    won(2, 482, 10).eyes(12, 20, 20).areaZ(1.0f).rangeZ(0.01f).d,
    won(2, 506, 37).eyes(0, 20, 20).weight(0.7f, 0.2f).areaZ(0.9f).rangeZ(0.1f).d,
    won(3, 483, 11).eyes(12, 30, 10).d,
    won(3, 484, 12).eyes(12, 30, 10).d,
    won(3, 485, 13).eyes(12, 30, 10).d,
    won(3, 486, 14).eyes(0, 10, 60).d,
    won(4, 487, 15).eyes(12, 60, 20).d,
    won(4, 488, 16).eyes(12, 60, 20).d,
    won(4, 489, 17).eyes(0, 60, 20).d,
    won(5, 490, 18).eyes(12, 60, 10).d,
    won(5, 491, 19).eyes(0, 60, 30).d,
    won(5, 492, 20).eyes(0, 60, 30).d,
    won(5, 493, 21).eyes(0, 60, 10).d,
    // 23-32: point lost.
    lost(1, 494, 25).d,
    lost(1, 495, 26).d,
    lost(1, 496, 27).eyeMask(0).d,
    lost(1, 497, 28).eyeMask(0).d,
    lost(1, 498, 29).eyeMask(3).d,
    lost(1, 504, 35).d,
    lost(2, 499, 30).eyes(12, 20, 60).d,
    lost(2, 500, 31).eyes(12, 20, 60).d,
    lost(2, 501, 32).eyes(0, 20, 60).d,
    lost(2, 502, 32).eyes(2, 20, 30).d,
    // 33-38: match won.
    matchWon(508, 39).d,
    matchWon(509, 40).eyes(3, 30, 20).d,
    matchWon(510, 41).d,
    matchWon(511, 42).d,
    matchWon(512, 43).eyes(3, 30, 20).d,
    matchWon(514, 45).eyes(3, 30, 20).d,
    // 39-43: walk at the change of ends.
    changeend(0, 515).d,
    changeend(2, 516).weight(0.0f, 0.5f).flag(0x8).d,
    changeend(0, 517).chara(0x7ffd).d,
    changeend(0, 518).d,
    changeend(1, 519).flag(0x8).d,
    // 44-45: continue screen.
    Row(5, 0, 520).morph(47).eyes(0, 60, 60).reserve(165).flag(0x28).d,
    Row(5, 1, 521).morph(48).eyes(0, 60, 60).flag(0x48).d,
    // 46-55: after the point, the side that won it.
    connectWon(1, 526, 46).d,
    connectWon(1, 527, 46).d,
    connectWon(1, 528, 46).d,
    connectWon(2, 522, 22).d,
    connectWon(2, 523, 22).weight(0.5f, 0.2f).d,
    connectWon(2, 524, 22).d,
    connectWon(2, 525, 22).d,
    connectWon(2, 507, 22).weight(2.0f, 1.0f).chara(0x80).d,
    connectWon(2, 536, 22).weight(0.5f, 0.2f).d,
    connectWon(2, 537, 22).d,
    // 56-69: after the point, the side that lost it; then walks by sector.
    connectLost(2, 529).d,
    connectLost(2, 530).d,
    connectLost(2, 531).d,
    connectLost(2, 538).d,
    connectLost(2, 539).d,
    connectLost(2, 540).d,
    connectWalk(7, 552, 1.0f, 0, 0).d,
    connectWalk(7, 553, 1.0f, 1, 1).d,
    connectWalk(7, 554, 1.0f, 7, 7).d,
    connectWalk(7, 555, 1.0f, 2, 2).d,
    connectWalk(7, 556, 1.0f, 6, 6).d,
    connectWalk(7, 557, 1.0f, 3, 3).d,
    connectWalk(7, 558, 1.0f, 5, 5).d,
    connectWalk(7, 559, 1.0f, 4, 4).d,
    // 70-83: after the point, neutral; then walks by body and room sector.
    neutral(532).d,
    neutral(533).d,
    neutral(534).d,
    neutral(541).d,
    neutral(542).d,
    neutral(543).d,
    connectWalk(8, 544, 0.4f, 0, 4).d,
    connectWalk(8, 545, 0.4f, 1, 5).d,
    connectWalk(8, 546, 0.4f, 7, 3).d,
    connectWalk(8, 547, 0.4f, 2, 6).d,
    connectWalk(8, 548, 0.4f, 6, 2).d,
    connectWalk(8, 549, 0.4f, 3, 7).d,
    connectWalk(8, 550, 0.4f, 5, 1).d,
    connectWalk(8, 551, 0.4f, 4, 0).d,
    // 84-87: entrance.
    entrance(0, 639, 46).ball(18).area(0.6f, 1.2f).range(0.01f, 0.01f).d,
    entrance(1, 638, 46).rangeX(0.0f).d,
    entrance(2, 637, 46).area(0.8f, 1.0f).rangeZ(1.0f).flag(0x13).d,
    entrance(3, 636, 63).rangeZ(1.0f).eyes(12, 60, 10).flag(0x13).d,
    // 88-89: searched by nobody.
    Row(10, 0, 626).morph(46).decay(1.0f).eyes(15, 30, 30).reserve(170).d,
    Row(10, 0, 627).morph(46).decay(1.0f).eyes(15, 30, 30).reserve(190).d,
    // 90: heat-up, server.
    Row(12, 0, 568).morph(49).morph1(49).ball(17).reserve(120).decay(1.0f).eyes(0, 20, 10).flag(0x4).d,
    // 91-102: heat-up, receiver, one per character (none for character 12).
    receiver(446, 0x1).d,
    receiver(443, 0x2).d,
    receiver(451, 0x4).d,
    receiver(447, 0x8).d,
    receiver(444, 0x2010).d,
    receiver(448, 0x20).d,
    receiver(449, 0x40).d,
    receiver(452, 0x80).d,
    receiver(450, 0x100).d,
    receiver(445, 0x200).d,
    receiver(453, 0x400).d,
    receiver(442, 0x4800).d,
    // 103-111: pairs, point won.
    pairPoint(0, 1, 583, 584, 52, 51).d,
    pairPoint(0, 1, 575, 576, 52, 51).d,
    pairPoint(0, 1, 579, 580, 52, 51).surface(0x1).d,
    pairPoint(0, 1, 571, 572, 0, 23).chara(0x7ffd).d,
    pairPoint(0, 1, 573, 574, 4, 23).d,
    pairPoint(0, 1, 581, 582, 5, 23).chara(0x2).d,
    pairPoint(0, 2, 569, 570, 8, 24).d,
    pairPoint(0, 2, 577, 578, 16, 24).d,
    pairPoint(0, 3, 585, 586, 7, 23).d,
    // 112-117: pairs, point lost.
    pairPoint(1, 0, 587, 588, 52, 51).d,
    pairPoint(1, 0, 589, 590, 25, 33).d,
    pairPoint(1, 0, 591, 592, 28, 33).d,
    pairPoint(1, 0, 593, 594, 52, 51).d,
    pairPoint(1, 0, 595, 596, 29, 33).d,
    pairPoint(1, 0, 597, 598, 52, 51).d,
    // 118-121: pairs, match won.
    pairMatchWon(599, 600, 39, 45).dirs(0, 2).d,
    pairMatchWon(601, 602, 54, 53).d,
    pairMatchWon(603, 604, 39, 40).d,
    pairMatchWon(605, 606, 54, 53).d,
    // 122-126: pairs, change of ends.
    pair(4, 0, 609, 610, 46, 55, 0x94).d,
    pair(4, 0, 611, 612, 46, 55, 0x94).d,
    pair(4, 0, 613, 614, 46, 55, 0x94).d,
    pair(4, 2, 615, 616, 46, 55, 0x18).d,
    pair(4, 1, 617, 618, 56, 57, 0x18).d,
    // 127-128: pairs, continue screen.
    pair(5, 0, 619, 520, 58, 47, 0x28).reserve(165).d,
    pair(5, 1, 620, 521, 59, 48, 0x48).d,
    // 129-132: pairs, entrance.
    pairEntrance(9, 0, 628, 629, 52, 51).d,
    pairEntrance(9, 1, 630, 631, 52, 51).d,
    pairEntrance(9, 2, 632, 633, 60, 61).angle(0.0f).d,
    pairEntrance(9, 3, 635, 634, 62, 63).angle(0.0f).d,
    // 133-134: searched by nobody.
    pairEntrance(11, 0, 632, 633, 52, 51).d,
    pairEntrance(11, 1, 634, 635, 52, 51).d,
    // The end record.
    tnsEmotionData{{-1, 0}, {{0, 0}, {0, 0}}, {0, 0}, 0, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0,
                   0.0f, 0, 0, 0, 0, 0, 0, 0},
};
