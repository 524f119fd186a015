// What the game asks of its tree while a record lives: every file the loader
// is asked for, every font file, every effect attached with the branches,
// momentum lists and text slots asked of it, every language row and record
// looked up; each with whether the tree held it. One record at a time.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace runtest {

class AskRecord {
public:
    // (kind, what): "file" and "font" by path, "effect" by name, "branch"
    // "effect #id", "list" "effect #branch/#list", "text" "effect table",
    // "language row" "#row", "language default" "#row/#index", "language
    // replace" "#row/#key1/#key2 type".
    using Key = std::pair<std::string, std::string>;

    AskRecord();
    ~AskRecord();
    AskRecord(const AskRecord&) = delete;
    AskRecord& operator=(const AskRecord&) = delete;

    // Each ask once; missing when any time it was asked the tree lacked it.
    std::map<Key, bool> asks() const;
    std::vector<Key> missing() const;
    // How many of each kind were asked, and how many of them were missing.
    std::map<std::string, std::pair<int, int>> countsByKind() const;
    // The summary and every missing ask, a line each.
    std::string report() const;

    void note(const std::string& kind, const std::string& what, bool found);

private:
    mutable std::mutex lock_;
    std::map<Key, bool> found_;
};

}  // namespace runtest
