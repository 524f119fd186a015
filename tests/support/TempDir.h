// A test's own temporary folder.
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

// A new folder "<TMPDIR or /tmp>/<prefix>-XXXXXX"; empty when it cannot be made.
inline std::string makeTempDir(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

}  // namespace testsupport
