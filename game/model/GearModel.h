// Which model files make up a player on court: the body by character and
// wear model type, the wear and pants by the card's wear gear, the racket by
// its racket gear; plus the bounding spheres a player's models get.
//
// Gear arguments point at a CARD_DATA::gear (kind byte, then index byte).
// Card bytes are outside data: a character, kind or index out of range
// reads entry 0 (a racket out of range reads kind 1, index 0, "default").
#pragma once

#include <string>

class _sSceneNode;
class _sTree;

struct player_model_file {
    static constexpr int kCHARA = 15;
    static constexpr int kKIND = 11;
    static constexpr int kINDEX = 11;
    // Variants 0 base, 1 to 4 the wear model types M1 to M4, 5 the SP body.
    static const std::string strModelName[kCHARA][6];
    // [character][kind]: wear model type, pants model type.
    static const unsigned char aaaucModelNumber[kCHARA][kKIND][2];
    static const unsigned char aucWearDesign[kKIND];
    // By kind - 2.
    static const unsigned char aucPantsDesignCommon[kKIND];
    // [character][kind & 1][index].
    static const unsigned char aaaucWearColorUnique[kCHARA][2][kINDEX];
    // [kind - 2][index].
    static const unsigned char aaaucWearColorCommon[kKIND][kINDEX];
    static const unsigned char aaucPantsColorCommon[kKIND][kINDEX];
    // [character][kind & 1][index]; 0: no pants model for that gear.
    static const unsigned char aaaucPantsColorUnique[kCHARA][2][kINDEX];
};

// Wear folders and tokens by character 0 to 14, then 15 for common gear.
extern const char* const l_astrPlayerName[16];
extern const char* const l_astrShortName[16];
// Wear models exist for the character.
extern const bool l_abMaked[15];

namespace racket {
// [kind][index].
extern const std::string l_aastrModelFile[3][13];
}

struct CARD_DATA;

class player_model {
public:
    // One bounding sphere of one model: its bone node (may be null), the
    // offset in the bone's space and the radius.
    struct BSWork {
        _sSceneNode* node;
        float offset[3];
        float radius;
    };
    struct BSSphere {
        const char* bone;
        float offset[3];
        float radius;
    };
    struct BSRow {
        const char* key;
        long count;
        BSSphere sphere[11];
    };
    // Keys of the sphere sets; the last, empty, is the default.
    static const char* const astrBSData[4];
    static const BSRow aBSData[4];

    static std::string getName(long chara, long variant, bool sp);
    // part 0 wear, 1 pants.
    static unsigned char getModelType(long chara, unsigned char kind, unsigned char part);
    static unsigned char getWearModelType(long chara, const CARD_DATA* card);
    static unsigned char getPantsModelType(long chara, const CARD_DATA* card);
    static unsigned char getWearDesign(long chara, const void* gear);
    static unsigned char getWearColor(long chara, const void* gear);
    static unsigned char getPantsDesign(long chara, const void* gear);
    static unsigned char getPantsColor(long chara, const void* gear);
    // The first row whose key the node name contains, else the default row.
    static const BSRow& getBSData(const char* name);

    // Per model node of the tree (in id order): its spheres with their bone
    // nodes and offsets. counts remembers how many model nodes it covers, so
    // a tree grafted since cannot lead past the tables.
    static void initBS(_sTree* tree, BSWork**& works, long*& counts);
    static void finishBS(_sTree* tree, BSWork**& works, long*& counts);
    // Each frame after the bones moved: every sphere's centre at its offset
    // in its bone's space.
    static void setBSPos(_sTree* tree, BSWork**& works, long*& counts);
};

class change_wear {
public:
    static std::string getName(long chara, const void* gear);
    static bool isMaked(long chara);
};

class change_pants {
public:
    // Empty when the gear has no pants model.
    static std::string getName(long chara, const void* gear);
};

class change_racket {
public:
    static std::string getName(const void* gear);
    // Kind 0 and the character's own racket (the bosses share index 12).
    static void setDefault(long chara, void* gear);
};
