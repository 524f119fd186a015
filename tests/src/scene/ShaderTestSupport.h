// What the shader suites share: a temporary folder of source files, a
// working directory for a scope, the repository's data root, and the
// comparison of constant vectors.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/scene/GL/ShaderConstantTable.h"
#include "src/serial/Math.h"

namespace shadertest {

// A fresh folder under TMPDIR, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string t = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                        "/courtside-shader-XXXXXX";
        if (mkdtemp(t.data()) != nullptr) path_ = t;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Writes the file (folders made as needed) and answers its path.
    std::string write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string read(const std::string& name) const {
        std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(std::filesystem::path(path_) / name); }

private:
    std::string path_;
};

// Works in the folder for the scope ("err.cg" lands in the working one).
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

inline bool sameParam(const _sShaderConstantTable::ShaderParam& a, const _sShaderConstantTable::ShaderParam& b) {
    return a.paramIndex == b.paramIndex && a.elementNumber == b.elementNumber &&
           a.componentNumber == b.componentNumber && a.registerNumber == b.registerNumber &&
           a.paramKind == b.paramKind;
}

inline std::string describe(const _sShaderConstantTable::ShaderParam& p) {
    return "{" + std::to_string(p.paramIndex) + ", " + std::to_string(p.elementNumber) + ", " +
           std::to_string(p.componentNumber) + ", " + std::to_string(p.registerNumber) + ", " +
           std::to_string(p.paramKind) + "}";
}

// Every component within 1e-6.
inline ::testing::AssertionResult near(const _sSerial::_sVector4d& got, const _sSerial::_sVector4d& want) {
    if (std::fabs(got.x - want.x) < 1e-6f && std::fabs(got.y - want.y) < 1e-6f && std::fabs(got.z - want.z) < 1e-6f &&
        std::fabs(got.w - want.w) < 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
                                         << ") instead of (" << want.x << ", " << want.y << ", " << want.z << ", "
                                         << want.w << ")";
}

}  // namespace shadertest
