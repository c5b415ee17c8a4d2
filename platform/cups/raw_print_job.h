#pragma once
// Raw print jobs on a CUPS queue: the bytes go to the printer as they are (control codes
// included), with no filter in between. The server is the one libcups finds for the user
// (CUPS_SERVER, the client settings, or the local scheduler).

#include <string>
#include <string_view>

namespace qv::platform {

// The user's default queue; empty when there is none.
std::string defaultPrintQueue();

class RawPrintJob {
public:
    RawPrintJob() = default;
    ~RawPrintJob();
    RawPrintJob(const RawPrintJob&) = delete;
    RawPrintJob& operator=(const RawPrintJob&) = delete;

    // Creates the job and opens its one document; false (with error()) when the queue
    // refuses it.
    bool start(std::string_view queue, std::string_view title);
    bool write(std::string_view bytes);
    // Closes the document; false when the server did not take the job.
    bool finish();
    // Cancels a job that was started and not finished.
    void cancel();

    bool active() const { return jobId_ != 0; }
    int jobId() const { return lastJob_; }
    const std::string& error() const { return error_; }

private:
    int jobId_ = 0;
    int lastJob_ = 0;
    std::string queue_;
    std::string error_;
};

}  // namespace qv::platform
