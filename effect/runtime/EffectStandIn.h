// PLACEHOLDER. The least of the effect library's system object
// (KivVelkoraSystem): only its register of text tables by (name, data
// instance), which the data instance fills and empties. When the system
// object lands, delete this file and EffectStandIn.cpp and include its
// header instead.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "effect/draw/DalventTextTable.h"

class VkkDataInst;

class KivVelkoraSystem {
public:
    // (name, data instance) -> table; the first entry of a key stays. A null
    // name is the empty one.
    void addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table);
    DalventTextTable* getDalventTextTable(const char* name, VkkDataInst* dataInst) const;
    void removeDalventTextTable(const char* name, VkkDataInst* dataInst);

    static KivVelkoraSystem* _pInstance;

private:
    std::map<std::pair<std::string, VkkDataInst*>, DalventTextTable*> tables;
};
