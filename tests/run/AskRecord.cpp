/*
 * Gathers the lookups reported by the loader, the font database, the effects and the language
 * tables into one map. The constructor installs a plain function as observer in each of the four,
 * and these reach the living record through a file-wide pointer. Each observer turns its ask into
 * a kind and a text key and hands it to note, which merges repeats under a lock. The reading
 * methods all work from the copy that asks returns.
 */
#include "tests/run/AskRecord.h"

#include <sstream>

#include "game/lang/LanguageReplaceManager.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Font.h"

namespace runtest {

namespace {

// Set before the first observer is installed and cleared after the last is removed, since the
// observers use it without a null check.
AskRecord* g_record = nullptr;

// A null name is kept as an empty key, because a std::string can't be built from a null pointer.
void onFile(const char* name, bool found) { g_record->note("file", name != nullptr ? name : "", found); }

void onFont(const char* path, bool found) { g_record->note("font", path, found); }

void onEffect(const KScene::VkAsk& a) {
    const std::string effect = a.effect != nullptr ? a.effect : "";
    switch (a.kind) {
    case KScene::VkAsk::kEFFECT: g_record->note("effect", effect, a.found); break;
    case KScene::VkAsk::kBRANCH: g_record->note("branch", effect + " #" + std::to_string(a.number), a.found); break;
    case KScene::VkAsk::kMOMENTUM_LIST:
        // The branch is part of the key, so the same list number under two branches counts as two
        // asks.
        g_record->note("list", effect + " #" + std::to_string(a.branch) + "/#" + std::to_string(a.number), a.found);
        break;
    case KScene::VkAsk::kTEXT_SLOT: g_record->note("text", effect + " " + (a.text != nullptr ? a.text : ""), a.found); break;
    }
}

void onLanguage(const CLanguageReplaceManager::Ask& a) {
    using Ask = CLanguageReplaceManager::Ask;
    const std::string row = "#" + std::to_string(a.row);
    switch (a.kind) {
    case Ask::kROW: g_record->note("language row", row, a.found); break;
    case Ask::kDEFAULT: g_record->note("language default", row + "/#" + std::to_string(a.key1), a.found); break;
    // The type is part of the key too, so the same row and keys asked with another type make a
    // separate entry.
    case Ask::kREPLACE:
        g_record->note("language replace",
                       row + "/#" + std::to_string(a.key1) + "/#" + std::to_string(a.key2) + " type " +
                           std::to_string(a.type),
                       a.found);
        break;
    }
}

}  // namespace

AskRecord::AskRecord() {
    g_record = this;
    KScene::Loader::setAskObserver(&onFile);
    _sFontDatabase::setAskObserver(&onFont);
    KScene::setVkAskObserver(&onEffect);
    CLanguageReplaceManager::setAskObserver(&onLanguage);
}

AskRecord::~AskRecord() {
    KScene::Loader::setAskObserver(nullptr);
    _sFontDatabase::setAskObserver(nullptr);
    KScene::setVkAskObserver(nullptr);
    CLanguageReplaceManager::setAskObserver(nullptr);
    g_record = nullptr;
}

void AskRecord::note(const std::string& kind, const std::string& what, bool found) {
    std::lock_guard<std::mutex> hold(lock_);
    // emplace leaves an existing entry alone, and fresh tells whether this is the first ask.
    auto [it, fresh] = found_.emplace(Key{kind, what}, found);
    // One miss sticks: results of true, false, true leave the entry false.
    if (!fresh) it->second = it->second && found;
}

std::map<AskRecord::Key, bool> AskRecord::asks() const {
    std::lock_guard<std::mutex> hold(lock_);
    // The copy is made while the lock is held, so callers can walk it while note goes on adding.
    return found_;
}

std::vector<AskRecord::Key> AskRecord::missing() const {
    std::vector<Key> out;
    // The lock isn't taken here because asks takes it, and a std::mutex can't be locked twice by
    // the same thread.
    for (const auto& [key, found] : asks())
        if (!found) out.push_back(key);
    return out;
}

std::map<std::string, std::pair<int, int>> AskRecord::countsByKind() const {
    std::map<std::string, std::pair<int, int>> out;
    for (const auto& [key, found] : asks()) {
        // A new kind starts at 0 and 0. Counts are of different keys, so a file asked for ten
        // times adds one.
        ++out[key.first].first;
        if (!found) ++out[key.first].second;
    }
    return out;
}

std::string AskRecord::report() const {
    std::ostringstream out;
    for (const auto& [kind, n] : countsByKind()) out << kind << ": " << n.first << " asked, " << n.second << " missing\n";
    for (const Key& k : missing()) out << "missing " << k.first << " " << k.second << "\n";
    return out.str();
}

}  // namespace runtest
