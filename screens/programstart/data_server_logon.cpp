#include "screens/programstart/data_server_logon.h"

#include "core/startform/logon.h"
#include "core/startup/run_time_settings.h"
#include "platform/parts/plugin_part.h"
#include "data/serverchoice/server_settings.h"

#include <cstdio>
#include <filesystem>

namespace qv::ui {

namespace {

// The back end and its client library come in only for an installation that chose a server.
constexpr platform::PluginPart kServerPart{"database server", "qv7serverdb.so", "qv7_server_back_end"};
using UseServer = bool (*)(const data::serverdb::ServerLogon&, const std::string&, std::string&);

bool useServer(const data::serverdb::ServerLogon& logon, const std::string& root, std::string& why) {
    auto entry = platform::pluginEntry(kServerPart);
    if (!entry) {
        why = entry.error();
        return false;
    }
    return reinterpret_cast<UseServer>(*entry)(logon, root, why);
}

core::StepResult connectDataServer(const core::ServerLogon& l) {
    const core::RunTimeSettings& s = core::runTimeSettings();
    const auto logon = data::serverdb::serverLogon(s, l.server, l.port, l.user, l.password.reveal());
    std::string why;
    std::error_code ec;
    const std::string root = std::filesystem::current_path(ec).string();
    if (useServer(logon, root, why)) return core::StepResult::success();
    // The message box names the server only; the server's own words go to the error output
    // for whoever sets the installation up (they never hold the password).
    std::fprintf(stderr, "qv7runtime: the server %s did not connect: %s\n", l.server.c_str(), why.c_str());
    return core::StepResult::failure(l.server);
}

}  // namespace

void installDataServerLogon(core::StartUpPieces& pieces) {
    pieces.serverLibrary = [] { return data::serverdb::serverChosen(core::runTimeSettings()); };
    pieces.connectServer = connectDataServer;
    core::serverConnection() = [](const core::ServerLogon& l) { return connectDataServer(l).ok; };
}

}  // namespace qv::ui
