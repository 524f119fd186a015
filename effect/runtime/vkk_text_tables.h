// VkkTextTableMap: the text tables of the loaded effects by (table name,
// data instance). The system object owns the one map and makes it current;
// a data instance enters a table when it attaches it and removes it when it
// detaches it, through the current map, so the runtime needs nothing of the
// system object above it. No current map: nothing is entered.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "effect/draw/DalventTextTable.h"

class VkkDataInst;

class VkkTextTableMap {
public:
    // The first entry of a key stays. A null name is the empty one.
    void add(VkkDataInst* dataInst, DalventTextTable* table);
    DalventTextTable* get(const char* name, VkkDataInst* dataInst) const;
    void remove(const char* name, VkkDataInst* dataInst);
    size_t size() const { return tables.size(); }

private:
    std::map<std::pair<std::string, VkkDataInst*>, DalventTextTable*> tables;
};

// The current map, or null.
void VkkSetTextTableMap(VkkTextTableMap* map);
VkkTextTableMap* _vkkGetTextTableMap();
