#include "effect/runtime/EffectStandIn.h"

KivVelkoraSystem* KivVelkoraSystem::_pInstance = nullptr;

void KivVelkoraSystem::addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table) {
    if (table == nullptr) return;
    tables.emplace(std::make_pair(std::string(table->_strName.getText()), dataInst), table);
}

DalventTextTable* KivVelkoraSystem::getDalventTextTable(const char* name, VkkDataInst* dataInst) const {
    auto at = tables.find(std::make_pair(std::string(name != nullptr ? name : ""), dataInst));
    return at != tables.end() ? at->second : nullptr;
}

void KivVelkoraSystem::removeDalventTextTable(const char* name, VkkDataInst* dataInst) {
    tables.erase(std::make_pair(std::string(name != nullptr ? name : ""), dataInst));
}
