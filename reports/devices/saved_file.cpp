/*
 * Writes output files under temporary names and gives them their real names at commit. SavedFile
 * wraps one QSaveFile: open, then write or use the device, then commit. SavedFileSet takes whole
 * files through add, keeps a temporary file for each, and renames them one after another in
 * commit. Both hold the first failure as text, and an empty text means no failure, so later writes
 * and adds do nothing once it is set. The last two functions build names for further files of the
 * same output.
 */
#include "reports/devices/saved_file.h"

#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

namespace qv::reports {

std::string cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    return "cannot write " + file.string() + ": " + reason;
}

SavedFile::SavedFile(std::filesystem::path file) : file_(std::move(file)) {
    out_.setFileName(QString::fromStdString(file_.string()));
}

// Once commit() has closed the device this has no effect; before that it makes the QSaveFile drop
// what was written.
SavedFile::~SavedFile() { out_.cancelWriting(); }

bool SavedFile::open() {
    if (out_.open(QIODevice::WriteOnly)) return true;
    fail(out_.errorString().toStdString());
    return false;
}

void SavedFile::write(std::string_view bytes) {
    if (failed()) return;
    const auto n = static_cast<qint64>(bytes.size());
    // A short write counts as a failure too, as the file would lack bytes.
    if (out_.write(bytes.data(), n) != n) fail(out_.errorString().toStdString());
}

void SavedFile::fail(const std::string& reason) {
    if (error_.empty()) error_ = cannotWrite(file_, reason);
}

// Code that writes through device() goes past the check in write(), so commit() looks at the
// device's own error state here before it lets the file take its name.
void SavedFile::checkDevice() {
    if (out_.isOpen() && out_.error() != QFileDevice::NoError) fail(out_.errorString().toStdString());
}

platform::Result<void> SavedFile::commit() {
    checkDevice();
    if (!failed() && !out_.commit()) fail(out_.errorString().toStdString());
    if (failed()) {
        out_.cancelWriting();
        return platform::fail(error_);
    }
    return {};
}

namespace {

// A temporary file is made for its owner alone; the file it becomes gets the rights any new
// file of the user gets (0666 less the umask). The umask is read, not set: setting it, even
// for a moment, would change it for every thread.
std::filesystem::perms newFileRights() {
    // Used when the status file cannot be read or has no such line; it gives 0644. A line with
    // 0027 gives 0666 & ~0027 = 0640. The value is parsed as octal.
    unsigned mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return static_cast<std::filesystem::perms>(0666u & ~mask);
}

}  // namespace

SavedFileSet::SavedFileSet() = default;
SavedFileSet::~SavedFileSet() = default;

void SavedFileSet::fail(const std::filesystem::path& file, const std::string& reason) {
    if (error_.empty()) error_ = cannotWrite(file, reason);
}

void SavedFileSet::add(const std::filesystem::path& file, std::string_view bytes) {
    if (failed()) return;
    // A bare file name has an empty parent path. The temporary file must lie in the target's own
    // directory, because a rename does not work across file systems.
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    auto temp = std::make_unique<QTemporaryFile>(QString::fromStdString((dir / (file.filename().string() + ".XXXXXX")).string()));
    if (!temp->open()) return fail(file, temp->errorString().toStdString());
    const auto n = static_cast<qint64>(bytes.size());
    // The flush brings out errors such as a full disk while they can still be reported for this
    // file.
    if (temp->write(bytes.data(), n) != n || !temp->flush()) return fail(file, temp->errorString().toStdString());
    // Closing frees the handle, so a set of many files does not hold them open; the temporary file
    // stays on disk as long as its object lives.
    temp->close();
    if (temp->error() != QFileDevice::NoError) return fail(file, temp->errorString().toStdString());
    entries_.push_back({file, std::move(temp)});
}

platform::Result<void> SavedFileSet::commit() {
    if (!failed()) {
        const auto rights = newFileRights();
        for (auto& e : entries_) {
            std::error_code ec;
            // The rights are set before the rename, so the file does not appear under its final
            // name with the owner-only rights.
            std::filesystem::permissions(e.temp->fileName().toStdString(), rights, ec);
            if (!ec) std::filesystem::rename(e.temp->fileName().toStdString(), e.file, ec);
            if (ec) {
                fail(e.file, ec.message());
                break;
            }
            // Keeps the object from deleting its file, and also marks the entry as renamed: the
            // loop after a failure tells by this flag which names were taken.
            e.temp->setAutoRemove(false);
        }
    }
    if (!failed()) {
        entries_.clear();
        return {};
    }
    // What took its name before the failure goes too: the output is whole or not there.
    for (auto& e : entries_)
        if (!e.temp->autoRemove()) std::filesystem::remove(e.file);
    entries_.clear();
    return platform::fail(error_);
}

std::filesystem::path numberedFile(const std::filesystem::path& file, int n) {
    if (n <= 1) return file;
    return file.parent_path() / (file.stem().string() + std::to_string(n) + file.extension().string());
}

std::filesystem::path sideFile(const std::filesystem::path& file, int page, int n, std::string_view extension) {
    const std::string stem = file.stem().string();
    // A stem without lower-case letters counts as upper case, even one of digits alone: "2024"
    // gets ".PNG", "Invoice" gets ".png".
    const bool upper = std::none_of(stem.begin(), stem.end(), [](unsigned char c) { return std::islower(c); });
    std::string ext(extension);
    for (char& c : ext) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return file.parent_path() / (stem + "_" + std::to_string(page) + "_" + std::to_string(n) + ext);
}

}  // namespace qv::reports
