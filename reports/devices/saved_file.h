#pragma once
// A file device's output: written to a temporary file beside its name, which it takes only
// when everything was written; until then (and after any failure) nothing is under the
// name, and an earlier file of that name stays as it was.

#include "platform/result.h"

#include <QSaveFile>

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::reports {

class SavedFile {
public:
    explicit SavedFile(std::filesystem::path file);
    ~SavedFile();  // not committed: the temporary file goes

    bool open();
    QIODevice& device() { return out_; }
    void write(std::string_view bytes);
    // Keeps the first failure; later ones follow from it.
    void fail(const std::string& reason);
    // Picks up a write error the device recorded.
    void checkDevice();
    bool failed() const { return !error_.empty(); }
    // Gives the file its name, or the failure (and nothing under the name).
    platform::Result<void> commit();

private:
    std::filesystem::path file_;
    QSaveFile out_;
    std::string error_;
};

// "cannot write <file>: <reason>", the text every file device fails with.
std::string cannotWrite(const std::filesystem::path& file, const std::string& reason);

}  // namespace qv::reports
