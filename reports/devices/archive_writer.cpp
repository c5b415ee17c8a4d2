#include "reports/devices/archive_writer.h"

#include "reports/devices/archive_format.h"
#include "reports/devices/pdf_device.h"

#include <QSaveFile>

namespace qv::reports {

struct ArchiveSink::State {
    std::filesystem::path file;
    QSaveFile out;
    bool begun = false;
    std::uint32_t pages = 0;
    std::string error;

    void failWith(const std::string& reason) {
        if (error.empty()) error = cannotWrite(file, reason);
    }
    void write(const std::vector<std::uint8_t>& bytes) {
        if (!error.empty()) return;
        const auto n = static_cast<qint64>(bytes.size());
        if (out.write(reinterpret_cast<const char*>(bytes.data()), n) != n) failWith(out.errorString().toStdString());
    }
};

ArchiveSink::ArchiveSink(std::filesystem::path file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    state_->out.setFileName(QString::fromStdString(state_->file.string()));
}

ArchiveSink::~ArchiveSink() { state_->out.cancelWriting(); }

void ArchiveSink::begin(const DocumentInfo& info) {
    State& s = *state_;
    if (s.begun) return;  // a further pass goes on in the same archive
    s.begun = true;
    if (!s.out.open(QIODevice::WriteOnly)) {
        s.failWith(s.out.errorString().toStdString());
        return;
    }
    s.write(encodeArchiveHeader(info));
}

void ArchiveSink::page(const Page& page) {
    State& s = *state_;
    if (!s.begun || !s.error.empty()) return;
    s.write(encodeArchivePage(page));
    ++s.pages;
}

void ArchiveSink::end(int) {}

platform::Result<void> ArchiveSink::finish() {
    State& s = *state_;
    if (!s.begun) s.failWith("the report made no pages");
    s.write(encodeArchiveEnd(s.pages));
    if (s.error.empty() && !s.out.commit()) s.failWith(s.out.errorString().toStdString());
    if (!s.error.empty()) {
        s.out.cancelWriting();
        return platform::fail(s.error);
    }
    return {};
}

}  // namespace qv::reports
