#pragma once
// A file device's output: written to a temporary file beside its name, which it takes only
// when everything was written; until then (and after any failure) nothing is under the
// name, and an earlier file of that name stays as it was.

#include "platform/result.h"

#include <QSaveFile>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTemporaryFile;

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

// The files of one output (a file per page, the pictures beside a page): each is written
// whole to a temporary file beside its name, and all take their names together at the end,
// so a failure leaves none of them. Only the bytes of one file at a time are in memory.
class SavedFileSet {
public:
    SavedFileSet();
    ~SavedFileSet();  // not committed: the temporary files go

    void add(const std::filesystem::path& file, std::string_view bytes);
    void fail(const std::filesystem::path& file, const std::string& reason);
    bool failed() const { return !error_.empty(); }
    platform::Result<void> commit();

private:
    struct Entry {
        std::filesystem::path file;
        std::unique_ptr<QTemporaryFile> temp;
    };
    std::vector<Entry> entries_;
    std::string error_;
};

// The name of the n-th file of an output named `file`: the first is `file` itself, the
// others get the number before the extension (INVOICE.HTM, INVOICE2.HTM ...).
std::filesystem::path numberedFile(const std::filesystem::path& file, int n);
// A picture beside `file`: INVOICE_1_2.PNG for the second picture of page 1, in the case
// of the file's own name.
std::filesystem::path sideFile(const std::filesystem::path& file, int page, int n, std::string_view extension);

// "cannot write <file>: <reason>", the text every file device fails with.
std::string cannotWrite(const std::filesystem::path& file, const std::string& reason);

}  // namespace qv::reports
