#pragma once
// The build tree installed with `cmake --install` into a temporary prefix, as a package would
// lay it out; removed with the object.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>

namespace qv::test {

class InstalledPrefix {
public:
    InstalledPrefix();
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    std::filesystem::path prefix() const { return dir_.path() / "usr"; }

private:
    TempDir dir_;
    bool ok_ = false;
    std::string log_;
};

}  // namespace qv::test
