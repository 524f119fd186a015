/*
 * Shows one character model on a court, with an on-screen menu for its look and motion and an
 * orbiting camera. The constructor sets the camera, the menu and the model's start values; init()
 * starts loading court and model. exec() then waits for the court and runs camera, menu, model and
 * drawing in that order. aslItem_ holds what the menu shows, while slChara_, ucWear_ and racket_
 * hold what was last loaded; reloadModel() compares the two and reloads on a difference. finish()
 * hands court, camera mode and model back.
 */
#include "game/screen/option/PlayerModelTestLoop.h"

#include <cmath>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/model/GearModel.h"
#include "game/screen/DebugPrim.h"
#include "game/screen/menu/CostumeModel.h"
#include "sceneframe/Fix.h"
#include "src/scene/Camera.h"

using _sSerial::_sColor8;
using _sSerial::_sVector3d;

namespace {

// Distance or target height moved in one frame while a direction is held.
constexpr float kSTEP = 0.2f;
// Three degrees a frame.
constexpr float kTURN = 0.05235988f;
constexpr float kAXIS_LENGTH = 5.0f;
constexpr uint32_t kUP = 0x1, kDOWN = 0x2, kLEFT = 0x4, kRIGHT = 0x8;
constexpr uint32_t kSTART = 0x100, kSHOT1 = 0x2000, kSHOT2 = 0x4000;
constexpr int kMENU_COLUMN = 5;
constexpr int kMENU_ROW = 21;
constexpr int kCURSOR_COLOUR = 2;
constexpr int kTEXT_COLOUR = 7;

// Null means no such pad; execCamera() and execMenu() then read it as no buttons down.
const pad* padOf(int port) {
    if (g_pTennis == nullptr || g_pTennis->pPad_ == nullptr || port < 0 || port >= tennis::kPads) return nullptr;
    return g_pTennis->pPad_[port];
}

// Gives 0 or 1 so that opposite directions can be subtracted: up and down together come to 0.
int bit(uint32_t word, uint32_t mask) { return (word & mask) != 0 ? 1 : 0; }

// The blinking of the loading texts: 20 frames of 30 shown.
bool blinkOn(int32_t frame) { return frame % 30 < 20; }

}  // namespace

const char* const usrPlayerModelTestLoop::astrMenuItem_[kROWS] = {
    "PLAYER     ", "UNI_TYPE   ", "UNI_COLOR  ", "RACKET     ", "MOTION     ", "MORPH      ", "EXIT       ",
};
// Number of choices per row, in kROW order. drawMenu() indexes the name tables without a check, so
// the entries 15, 11 and 39 must agree with their sizes. execMenu() takes the colour row's count
// from colorCount() instead.
const int32_t usrPlayerModelTestLoop::aslMax_[kROWS] = {15, 11, 11, 39, 682, 95, 1};
const char* const usrPlayerModelTestLoop::astrPlayer_[15] = {
    "VANTRELL", "KOBRISK",  "MORVO",     "TESKAVIRON", "GULLFEN", "PRUK", "STRELL", "JAVORNE",
    "OBREL",    "WISK",     "CALVANTO",  "BREMOULIN",  "EDIT",    "KING", "DUKE",
};
const char* const usrPlayerModelTestLoop::astrUniType_[11] = {
    "ORG_D1",    "ORG_D2",    "PORO_D1",       "PORO_D2",       "TSHIRT_D1", "TSHIRT_D2",
    "ZIPT_D1",   "ZIPT_D2",   "SLEEVELESS_D1", "SLEEVELESS_D2", "TSHIRT_D3",
};
// Three runs of 13, cut by kRACKETS_PER_KIND: item 27, "SP02", is kind 27 / 13 = 2, index 27 % 13
// = 1. Moving an entry changes which racket its name stands for.
const char* const usrPlayerModelTestLoop::astrRacket_[39] = {
    "VNL01 ", "KBK01 ", "MRV01 ", "TSK01 ", "GLF01 ", "PRK01 ", "STL01 ", "JVN01 ", "OBL01 ", "WSK01 ",
    "CLV01 ", "BRM01 ", "BOSS  ", "DEF   ", "VNL00 ", "KBK00 ", "MRV00 ", "TSK00 ", "GLF00 ", "PRK00 ",
    "STL00 ", "JVN00 ", "OBL00 ", "WSK00 ", "CLV00 ", "BRM00 ", "SP01  ", "SP02  ", "SP03  ", "SP04  ",
    "SP05  ", "SP06  ", "SP07  ", "SP08  ", "SP09  ", "SP10  ", "SP11  ", "SP12  ", "SP13  ",
};

// Bounds the colour row and sets how many colour buffers loadModel() fills. Colours 9 and up,
// which select the alternative body, can be reached with kind 0 alone: kind 1 ends at 7 and the
// others at 8.
int32_t usrPlayerModelTestLoop::colorCount(int32_t wear) { return wear == 0 ? 11 : wear == 1 ? 8 : 9; }

// The model must exist before initModel(), which writes straight into it.
usrPlayerModelTestLoop::usrPlayerModelTestLoop(mtrLoopManager* pages) : usrOptionPage(pages) {
    pModel_ = new costume_model();
    initCamera();
    initMenu();
    initModel();
}

// finish() still uses the model, so it has to run before the delete.
usrPlayerModelTestLoop::~usrPlayerModelTestLoop() {
    finish();
    delete pModel_;
}

// Takes the view over from the game's camera director by setting its mode to kMODE_NONE. The
// camera fetched here belongs to the director and is not deleted by the page; without a director
// pCamera_ stays null.
void usrPlayerModelTestLoop::initCamera() {
    camera* director = g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr;
    if (director != nullptr) {
        director->slMode_save = director->slMode;
        director->slMode = camera::kMODE_NONE;
        director->reset();
        pCamera_ = director->getCamera();
    }
    // These values describe the same view as the eye set below: at pitch 0 and yaw 0 execCamera()
    // puts the eye 30 along Z from the target, at (0, 10, 30), so the picture does not jump on the
    // first frame.
    vTarget_ = {0.0f, 10.0f, 0.0f};
    fDistance_ = 30.0f;
    fPitch_ = 0.0f;
    fYaw_ = 0.0f;
    if (pCamera_ != nullptr) {
        pCamera_->vEye = {0.0f, 10.0f, 30.0f};
        pCamera_->vTarget = vTarget_;
        pCamera_->vUp = _sVector3d::unitPY;
        pCamera_->setLookAt();
    }
}

void usrPlayerModelTestLoop::initMenu() {
    for (int32_t& item : aslItem_) item = 0;
    slCursor_ = 0;
}

// Start values agree with the zeroed menu: character 0, wear 0 with its 11 colours, racket {0, 0}.
// If they differed, the first decide would reload a model that the user had not changed.
void usrPlayerModelTestLoop::initModel() {
    slChara_ = 0;
    ucWear_ = 0;
    ucColorNum_ = 11;
    racket_ = {0, 0};
    pModel_->bMorph = 1;
    pModel_->bMirror = 1;
    pModel_->slViewerMode = 1;
    pModel_->slAnimNum = static_cast<int32_t>(costume_model::kBODY_MOTIONS);
}

// Clears a decide left pending, then starts both loads. The stage number is written first so that
// it is in place when the court's init() calls run. loadModel() just begins the model's load;
// execModel() carries it on frame by frame.
void usrPlayerModelTestLoop::init() {
    slFrame_ = 0;
    bDecide_ = 0;
    if (g_pTennis != nullptr) {
        if (g_pTennis->pField_ != nullptr) g_pTennis->pField_->stage = kSTAGE;
        if (g_pTennis->pFieldLoad_ != nullptr) g_pTennis->pFieldLoad_->init();
        if (g_pTennis->pField_ != nullptr) g_pTennis->pField_->init();
    }
    loadModel();
}

void usrPlayerModelTestLoop::exec() {
    fieldload* stage = g_pTennis != nullptr ? g_pTennis->pFieldLoad_ : nullptr;
    // Past this test g_pTennis is known to be set, which the unchecked procCamera() call below
    // relies on. Until the court is ready, neither menu nor model is run.
    if (stage == nullptr || !stage->exec()) {
        if (blinkOn(slFrame_)) KScene::Fix::put(40, 15, kTEXT_COLOUR, "INITIALIZE ... ");
        return;
    }
    // The new eye is written before procCamera() runs, so the frame uses this frame's input.
    execCamera();
    if (execMenu()) {
        requestPage(0);
        return;
    }
    // Runs after the menu, so a reload chosen there can take its first loading step in the same
    // frame.
    execModel();
    g_pTennis->procCamera();
    draw();
    ++slFrame_;
}

void usrPlayerModelTestLoop::draw() {
    drawModel();
    drawMenu();
}

// Down and right count as +1, up and left as -1. Held kSHOT1 changes the distance, kSHOT2 the
// target's height, and neither turns the camera; kSHOT1 wins when both are held.
void usrPlayerModelTestLoop::execCamera() {
    const pad* p = padOf(1);
    const uint32_t held = p != nullptr ? p->getHold() : 0;
    const int v = bit(held, kDOWN) - bit(held, kUP);
    const int h = bit(held, kRIGHT) - bit(held, kLEFT);
    if ((held & kSHOT1) != 0) {
        fDistance_ += static_cast<float>(v) * kSTEP;
    } else if ((held & kSHOT2) != 0) {
        // The sign is turned so that up, where v is -1, raises the target by 0.2.
        vTarget_.y += -static_cast<float>(v) * kSTEP;
    } else {
        fPitch_ += static_cast<float>(v) * kTURN;
        fYaw_ += static_cast<float>(h) * kTURN;
    }
    // The axes at the target, X blue, Y green and Z red, appear just while the camera is being
    // worked.
    if (v != 0 || h != 0 || (held & (kSHOT1 | kSHOT2)) != 0) {
        debug_prim::line(vTarget_, vTarget_ + _sVector3d{kAXIS_LENGTH, 0.0f, 0.0f}, _sColor8::blue);
        debug_prim::line(vTarget_, vTarget_ + _sVector3d{0.0f, kAXIS_LENGTH, 0.0f}, _sColor8::green);
        debug_prim::line(vTarget_, vTarget_ + _sVector3d{0.0f, 0.0f, kAXIS_LENGTH}, _sColor8::red);
    }
    if (pCamera_ == nullptr) return;
    // Pitch lifts the eye over the target, yaw turns it about the vertical.
    const float c = std::cos(fPitch_);
    // The vector in braces has length 1 at any pitch and yaw, so the eye stays exactly fDistance_
    // from the target. At pitch 0, yaw 90 degrees and distance 30 it stands 30 along +X.
    pCamera_->vEye = vTarget_ + _sVector3d{std::sin(fYaw_) * c, std::sin(fPitch_), std::cos(fYaw_) * c} * fDistance_;
    pCamera_->vTarget = vTarget_;
}

// Handles one kind of input a frame: a decide first, then up and down, then left and right.
// Returns true when EXIT is decided on.
bool usrPlayerModelTestLoop::execMenu() {
    const pad* p = padOf(0);
    const uint32_t trigger = p != nullptr ? p->getTrigger() : 0;
    const uint32_t repeat = p != nullptr ? p->getRepeat() : 0;
    // A fresh press and its repeat are added, so v and h can reach 2 or -2 if both are reported in
    // one frame.
    const int v = bit(trigger, kDOWN) - bit(trigger, kUP) + bit(repeat, kDOWN) - bit(repeat, kUP);
    const int h = bit(trigger, kRIGHT) - bit(trigger, kLEFT) + bit(repeat, kRIGHT) - bit(repeat, kLEFT);
    costume_model& m = *pModel_;

    if ((trigger & kSHOT2) != 0) m.bPause = m.bPause != 0 ? 0 : 1;
    // While paused this asks for a single step; while running it switches between full and half
    // speed.
    if ((trigger & kSTART) != 0) {
        if (m.bPause != 0) {
            m.bStep = 1;
        } else {
            m.setAnimationSpeed(m.fSpeed == 1.0f ? 0.5f : 1.0f);
        }
    }

    // A decide made while the model is loading is kept in bDecide_ and carried out once the model
    // is ready. The cursor can move meanwhile, and the row it is on then is the one that counts:
    // press on RACKET, move to EXIT, and the page is left.
    if ((trigger & kSHOT1) != 0 || bDecide_ != 0) {
        if (m.isReady()) {
            bDecide_ = 0;
            switch (slCursor_) {
            case kROW_PLAYER:
            case kROW_UNI_TYPE:
            case kROW_RACKET: reloadModel(); break;
            case kROW_UNI_COLOR:
                // The colour can also change the body. With nothing else altered, going from item
                // 8 to 9 reloads, while 9 to 10 just sets the colour.
                reloadModel();
                m.setColor(aslItem_[kROW_UNI_COLOR]);
                break;
            case kROW_EXIT: return true;
            default: break;
            }
            return false;
        }
        bDecide_ = 1;
    }

    if (v != 0) {
        slCursor_ = wrapStep(slCursor_, v, kROWS);
        return false;
    }
    if (h == 0) return false;
    // The motion and morph rows step the model itself, so they follow it
    // only once it is there.
    if ((slCursor_ == kROW_MOTION || slCursor_ == kROW_MORPH) && !m.isReady()) return false;
    // Uses the wear kind chosen in the menu, which may not be loaded yet.
    const int32_t count = slCursor_ == kROW_UNI_COLOR ? colorCount(aslItem_[kROW_UNI_TYPE]) : aslMax_[slCursor_];
    aslItem_[slCursor_] = wrapStep(aslItem_[slCursor_], h, count);
    switch (slCursor_) {
    case kROW_PLAYER:
        // Lower rows depend on upper ones, so a new character starts from wear 0 and colour 0.
        aslItem_[kROW_UNI_TYPE] = 0;
        aslItem_[kROW_UNI_COLOR] = 0;
        break;
    // A kept colour could be out of range: item 10 exists for kind 0, but kind 1 ends at 7.
    case kROW_UNI_TYPE: aslItem_[kROW_UNI_COLOR] = 0; break;
    case kROW_MOTION:
        // One call per unit of h, so the model moves as many motions as the number in the menu.
        for (int i = 0; i < (h > 0 ? h : -h); ++i) h > 0 ? m.setAnimNext() : m.setAnimPrev();
        break;
    case kROW_MORPH:
        for (int i = 0; i < (h > 0 ? h : -h); ++i) h > 0 ? m.setMorphNext() : m.setMorphPrev();
        break;
    default: break;
    }
    return false;
}

void usrPlayerModelTestLoop::drawMenu() {
    const costume_model& m = *pModel_;
    for (int32_t row = 0; row < kROWS; ++row) {
        const int colour = row == slCursor_ ? kCURSOR_COLOUR : kTEXT_COLOUR;
        const int at = kMENU_ROW + row;
        const char* label = astrMenuItem_[row];
        const int32_t item = aslItem_[row];
        switch (row) {
        case kROW_PLAYER: KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%02d %s", label, item, astrPlayer_[item]); break;
        case kROW_UNI_TYPE:
            KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%02d %s", label, item, astrUniType_[item]);
            break;
        // Shown counting from 1, so the first alternative body colour, item 9, reads #10.
        case kROW_UNI_COLOR: KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%02d", label, item + 1); break;
        case kROW_RACKET: KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%s", label, astrRacket_[item]); break;
        case kROW_MOTION:
        case kROW_MORPH: {
            const vrl::Animation* anim = nullptr;
            if (row == kROW_MOTION) {
                anim = m.pAnim;
            } else if (m.pMorph != nullptr && m.slMorphNo >= 0 && m.slMorphNo < m.slMorphNum) {
                anim = m.pMorph[m.slMorphNo].pAnim;
            }
            if (!m.isReady()) {
                KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%03d", label, item);
            } else if (anim != nullptr) {
                const char* name = anim->_pAnimDatabase != nullptr ? anim->_pAnimDatabase->getAnimationName() : "";
                KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%03d %s (%5.1f / %5.1f)", label, item, name,
                                 static_cast<double>(anim->_currentFrame), static_cast<double>(anim->_frameNumber));
            } else if (row == kROW_MOTION) {
                KScene::Fix::put(kMENU_COLUMN, at, colour, "%s#%03d", label, item);
            }
            break;
        }
        default: KScene::Fix::put(kMENU_COLUMN, at, colour, "%s", label); break;
        }
    }
    KScene::Fix::put(1, kMENU_ROW + slCursor_, kCURSOR_COLOUR, ">>");
}

// Expects slChara_, ucWear_ and ucColorNum_ to be set by the caller; body and racket are read from
// the menu here. Everything is handed to the model before initLoad() starts the load.
void usrPlayerModelTestLoop::loadModel() {
    costume_model& m = *pModel_;
    m.set(slChara_, ucWear_, ucColorNum_);
    for (long k = 0; k < ucColorNum_; ++k) m.setColorBuffer(k, static_cast<unsigned char>(k));
    m.bSpBody = aslItem_[kROW_UNI_COLOR] >= kSP_BODY_COLOR ? 1 : 0;
    // Splits the racket item into kind and index: item 30 gives {2, 4}.
    racket_ = {static_cast<uint8_t>(aslItem_[kROW_RACKET] / kRACKETS_PER_KIND),
               static_cast<uint8_t>(aslItem_[kROW_RACKET] % kRACKETS_PER_KIND)};
    m.racket = racket_;
    m.initLoad();
}

// Reloads when the menu differs from what is loaded, so deciding on an unchanged row does not
// restart the load. For the colour, just the switch between ordinary and alternative body matters.
void usrPlayerModelTestLoop::reloadModel() {
    const int32_t chara = aslItem_[kROW_PLAYER];
    const int32_t wear = aslItem_[kROW_UNI_TYPE];
    const uint8_t sp = aslItem_[kROW_UNI_COLOR] >= kSP_BODY_COLOR ? 1 : 0;
    const int32_t kind = aslItem_[kROW_RACKET] / kRACKETS_PER_KIND, index = aslItem_[kROW_RACKET] % kRACKETS_PER_KIND;
    if (chara == slChara_ && wear == ucWear_ && sp == pModel_->bSpBody && kind == racket_.model &&
        index == racket_.colour)
        return;
    // A character that fails this test leaves the present model and its recorded values as they
    // are.
    if (!change_wear::isMaked(chara)) return;
    // The old model is finished before the new values go in and the next load begins.
    pModel_->finish();
    slChara_ = chara;
    ucWear_ = static_cast<uint8_t>(wear);
    ucColorNum_ = static_cast<uint8_t>(colorCount(wear));
    loadModel();
}

// Either loads or runs the model in a frame, not both.
void usrPlayerModelTestLoop::execModel() {
    if (pModel_->isReady()) {
        pModel_->exec();
    } else {
        pModel_->execLoad();
    }
}

void usrPlayerModelTestLoop::drawModel() {
    if (pModel_->isReady()) {
        pModel_->draw();
    } else if (blinkOn(slFrame_)) {
        KScene::Fix::put(40, 15, kTEXT_COLOUR, "NOW LOADING ... ");
    }
}

// Also called by the destructor, so it keeps the pModel_ object itself, and each pointer is tested
// before use.
void usrPlayerModelTestLoop::finish() {
    if (g_pTennis != nullptr) {
        if (g_pTennis->pFieldLoad_ != nullptr) g_pTennis->pFieldLoad_->finish();
        if (g_pTennis->pField_ != nullptr) g_pTennis->pField_->finish();
        if (g_pTennis->pCamera_ != nullptr) g_pTennis->pCamera_->slMode = camera::kMODE_NORMAL;
    }
    if (pModel_ != nullptr) pModel_->finish();
}
