#include "reports/devices/saved_file.h"

namespace qv::reports {

std::string cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    return "cannot write " + file.string() + ": " + reason;
}

SavedFile::SavedFile(std::filesystem::path file) : file_(std::move(file)) {
    out_.setFileName(QString::fromStdString(file_.string()));
}

SavedFile::~SavedFile() { out_.cancelWriting(); }

bool SavedFile::open() {
    if (out_.open(QIODevice::WriteOnly)) return true;
    fail(out_.errorString().toStdString());
    return false;
}

void SavedFile::write(std::string_view bytes) {
    if (failed()) return;
    const auto n = static_cast<qint64>(bytes.size());
    if (out_.write(bytes.data(), n) != n) fail(out_.errorString().toStdString());
}

void SavedFile::fail(const std::string& reason) {
    if (error_.empty()) error_ = cannotWrite(file_, reason);
}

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

}  // namespace qv::reports
