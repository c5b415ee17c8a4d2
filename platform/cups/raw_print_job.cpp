/*
 * Sends bytes to a CUPS queue as a raw job with one document. The order is start, any number of
 * writes, then finish or cancel; jobId_ is nonzero only while the document is open, and the later
 * calls depend on it. They all use the default libcups connection, on which the document's request
 * stays open between start and finish.
 */
#include "platform/cups/raw_print_job.h"

#include <cups/cups.h>

namespace qv::platform {

std::string defaultPrintQueue() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string name;
    // A null name asks for the default destination. The name is copied before the list that owns
    // it is freed.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) name = d->name;
    cupsFreeDests(n, dests);
    return name;
}

RawPrintJob::~RawPrintJob() { cancel(); }

bool RawPrintJob::start(std::string_view queue, std::string_view title) {
    cancel();
    queue_ = std::string(queue);
    const std::string t(title);
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), t.c_str(), 0, nullptr);
    if (id == 0) {
        error_ = cupsLastErrorString();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), id, t.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        error_ = cupsLastErrorString();
        // The job already exists on the server, and jobId_ is not set yet, so cancel() would not
        // reach it.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), id, 0);
        return false;
    }
    jobId_ = lastJob_ = id;
    return true;
}

bool RawPrintJob::write(std::string_view bytes) {
    if (jobId_ == 0) return false;
    if (bytes.empty()) return true;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        error_ = cupsLastErrorString();
        return false;
    }
    return true;
}

bool RawPrintJob::finish() {
    if (jobId_ == 0) return false;
    // Cleared before the call, so after a failure too the job counts as over for cancel() and the
    // destructor.
    jobId_ = 0;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) != IPP_STATUS_OK) {
        error_ = cupsLastErrorString();
        return false;
    }
    return true;
}

void RawPrintJob::cancel() {
    if (jobId_ == 0) return;
    // The open document is abandoned with the job.
    cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, 0);
    jobId_ = 0;
}

}  // namespace qv::platform
