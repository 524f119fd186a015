/*
 * Each map call forms a key from a table name and a data instance pointer for one ordered map of
 * borrowed table pointers; a file-level pointer holds the map in use.
 */
#include "effect/runtime/vkk_text_tables.h"

namespace {

VkkTextTableMap* g_current = nullptr;

// Keeps std::string from being built from a null pointer.
std::string keyName(const char* name) { return name != nullptr ? name : ""; }

}  // namespace

void VkkTextTableMap::add(VkkDataInst* dataInst, DalventTextTable* table) {
    if (table == nullptr) return;
    tables.emplace(std::make_pair(keyName(table->_strName.getText()), dataInst), table);
}

DalventTextTable* VkkTextTableMap::get(const char* name, VkkDataInst* dataInst) const {
    auto at = tables.find(std::make_pair(keyName(name), dataInst));
    return at != tables.end() ? at->second : nullptr;
}

void VkkTextTableMap::remove(const char* name, VkkDataInst* dataInst) {
    tables.erase(std::make_pair(keyName(name), dataInst));
}

void VkkSetTextTableMap(VkkTextTableMap* map) { g_current = map; }
VkkTextTableMap* _vkkGetTextTableMap() { return g_current; }
