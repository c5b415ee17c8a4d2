#pragma once
// FTP (287): connect, put, get, directories, delete, rename and get-all over the process's
// one FTP connection. Names from the server's listings are outside data: only plain file
// names are written locally.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerFtpFunction(core::Dispatch& tables);
void resetFtpState();

}  // namespace qv::lang

// The FTP part's entry: the family's registration.
extern "C" void qv7_ftp_functions(qv::core::Dispatch& tables);
