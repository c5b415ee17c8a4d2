#include "core/startup/designer_line.h"
#include "core/startup/settings_reader.h"
#include "data/serverchoice/server_settings.h"
#include "data/serverdb/server_back_end.h"
#include "developer/logic/program_starts.h"
#include "launcher/devloc/dev_location.h"
#include "platform/host.h"
#include "platform/settings/ini_file.h"
#include "reportdesigner/gui/forge_main_form.h"
#include "reportdesigner/logic/forge_texts.h"

#include <cstdio>
#include <cstdlib>

namespace qv::ui::forge {

namespace fs = std::filesystem;

namespace {

void tell(const std::string& text, platform::MsgIcon icon = platform::MsgIcon::Information, std::string caption = {}) {
    platform::host().showMessage({caption.empty() ? std::string(text::kTitle) : caption, text, platform::MsgButtons::Ok, icon});
}

ForgeApp ended(int code) {
    ForgeApp app;
    app.exitCode = code;
    return app;
}

// A client/server installation hands on its logon: the designer logs on as the run time does,
// its keyed-file calls going to the server. The dictionary and the store stay xBase tables here.
bool logOnToDataServer(const platform::IniFile& ini, const fs::path& settingsFile, const ForgeArgs& args) {
    core::RunTimeSettings s;
    core::readSetupSettings(ini, s);
    std::string why;
    if (!data::serverdb::serverChosen(s)) {
        why = settingsFile.string() + " names no data server ([Setup] Data Server)";
    } else {
        // Position 9 is the designer's own port, not the server's: that is in the server's
        // name or the run time's default. The placeholder is no password: never send it.
        const std::string password = args.password == core::kNotGiven ? std::string() : args.password;
        const auto logon = data::serverdb::serverLogon(s, args.templateOrServer, s.sProcessID, args.user, password);
        std::error_code ec;
        if (data::serverdb::useServer(logon, fs::current_path(ec).string(), why)) return true;
        why = "the server " + args.templateOrServer + " did not connect: " + why;
    }
    // As with the run time's logon, the box keeps its one text and the server's own words go
    // to the error output (they never hold the password).
    std::fprintf(stderr, "rptforge: %s\n", why.c_str());
    return false;
}

}  // namespace

ForgeApp startRptForge(const std::vector<std::string>& arguments, const fs::path& exeDir) {
    const auto params = core::splitDesignerLine(arguments);
    ForgeSettings s;
    s.settingsDir = params.size() > 3 ? params[3] : std::string();
    s.exeDir = exeDir;
    const auto ini = devloc::findNoCase(s.settingsDir.empty() ? fs::path(".") : fs::path(s.settingsDir), "QELPRO7.INI");
    if (!ini) {
        tell(text::settingsMissing(s.settingsDir), platform::MsgIcon::Error);
        return ended(1);
    }
    s.settingsFile = *ini;
    const auto args = parseForgeArgs(arguments, []() -> std::optional<std::string> {
        const std::string name(dev::kReportPasswordVariable);
        const char* p = std::getenv(name.c_str());
        if (!p) return std::nullopt;
        std::string password(p);
        // Read once: the programs the designer starts (the help viewer) do not inherit it.
        ::unsetenv(name.c_str());
        return password;
    });
    if (!args) {
        tell(std::string(text::kWrongStart), platform::MsgIcon::Error);
        return ended(1);
    }
    s.defaultDir = args->defaultDir;
    std::error_code ec;
    fs::current_path(s.defaultDir, ec);
    if (ec) {
        tell("I/O error: " + s.defaultDir + ": " + ec.message(), platform::MsgIcon::Error);
        return ended(1);
    }
    auto settings = platform::IniFile::load(s.settingsFile);
    if (!settings) {
        tell(settings.error(), platform::MsgIcon::Error);
        return ended(1);
    }
    std::string dict = settings->readString("Setup", "DataDictPath", exeDir.string());
    if (dict.empty()) dict = fs::current_path().string();
    s.dictPath = devloc::withTrailingSeparator(dict);
    s.useFileMgr = settings->readBool("FileManager", "UseFileMgr", false);

    if (args->wantsServer() && !logOnToDataServer(*settings, s.settingsFile, *args)) {
        tell(std::string(text::kNoServer), platform::MsgIcon::Error);
        return ended(1);
    }
    ForgeApp app;
    app.form = std::make_unique<TRptForgeForm>(s);
    // With a logon, position 6 held the server: no template to open.
    if (args->namesTemplate() && !args->wantsServer()) {
        if (fs::exists(args->templateOrServer, ec)) app.form->openTemplate(args->templateOrServer);
        else tell(text::startTemplateMissing(args->templateOrServer));
    }
    std::string failed;
    if (!app.form->dict().open(s.dictPath, s.useFileMgr, failed)) {
        tell("Data dictionary file could not be opened: " + failed, platform::MsgIcon::Error, "Fatal Error");
        app.form.reset();
        app.exitCode = 1;
        return app;
    }
    app.form->setFileMgrInUse(s.useFileMgr && app.form->dict().storeOpen());
    return app;
}

}  // namespace qv::ui::forge
