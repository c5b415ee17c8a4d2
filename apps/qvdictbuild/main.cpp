// qvdictbuild: creates the dictionary tables, the file-manager store and the keyed memo
// file of a new installation in a directory, and with --files the application files of a
// text description (see data/dictionary/file_description.h). Run again on an existing
// dictionary it takes the new description, keeping every record of the files.

#include "data/dictionary/dictionary_builder.h"
#include "data/dictionary/dictionary_reader.h"
#include "data/dictionary/file_restructure.h"
#include "data/dictionary/file_description.h"
#include "data/filecheck/checked_version.h"
#include "core/cipher/cipher_phrases.h"
#include "core/startup/settings_reader.h"
#include "data/keyed/record_manager.h"
#include "data/serverdb/file_move.h"
#include "data/serverdb/server_back_end.h"
#include "data/serverchoice/server_settings.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_files.h"
#include "platform/files/whole_file.h"
#include "platform/settings/ini_file.h"

#include <cxxopts.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The dictionary's location table, in any case.
bool holdsDictionary(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "FILELOC.DBF") return true;
    }
    return false;
}

int failWith(const std::string& text) {
    std::fprintf(stderr, "qvdictbuild: %s\n", text.c_str());
    return 1;
}

bool onServer = false;

// A described file is there: on the database server a keyed file is a table, not a file on disk.
bool fileExists(const fs::path& path, char recType) {
    std::error_code ec;
    if (onServer && recType == 'C') return qv::data::xbase::serverTables()->exists(path.string());
    if (!onServer || recType != 'B') return fs::exists(path, ec);
    namespace kd = qv::data::keyed;
    kd::PositionBlock pos{};
    kd::ClientId client{};
    std::array<char, 255> key{};
    const std::string p = path.string();
    std::copy_n(p.begin(), std::min<std::size_t>(p.size(), key.size() - 1), key.begin());
    std::uint32_t len = 0;
    const auto status = kd::recordManagerCall(kd::op::Open, pos, nullptr, len, key.data(), 255, kd::open_mode::ReadOnly, client);
    if (status == 0) kd::recordManagerCall(kd::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
    return status != kd::status::FileNotFound;
}

// The installation's settings file: when it keeps the keyed files on a database server, they
// are made there, with the logon of its user options. An empty text when nothing is wrong.
// route=false: connected only, for moving files, with the process's calls left on this machine.
std::string useServerOf(const fs::path& settingsFile, const fs::path& dataDir, bool route = true) {
    auto ini = qv::platform::IniFile::load(settingsFile);
    if (!ini) return "cannot read " + settingsFile.string() + ": " + ini.error();
    qv::core::setCipherPhrases(qv::core::cipherPhrasesFrom(*ini));
    qv::core::RunTimeSettings s;
    qv::core::readSetupSettings(*ini, s);
    qv::core::SharedReadSettings(*ini, s);
    if (!qv::data::serverdb::serverChosen(s))
        return route ? std::string() : settingsFile.string() + " names no data server ([Setup] Data Server)";
    const auto logon = qv::data::serverdb::serverLogon(s, s.sServer, s.sProcessID, s.sUser, s.sPassword.reveal());
    std::string why;
    const std::string root = fs::absolute(dataDir).lexically_normal().string();
    if (!(route ? qv::data::serverdb::useServer(logon, root, why) : qv::data::serverdb::connectServer(logon, root, why)))
        return "the server " + s.sServer + " did not connect: " + why;
    onServer = route;
    return {};
}

// The data file (and a table's index and memo companions) renamed to `copy`; the stamps of
// their checks go, since they name the files no longer there.
bool keepCopy(const fs::path& path, const fs::path& copy, char recType) {
    std::error_code ec;
    fs::rename(path, copy, ec);
    if (ec) return false;
    qv::data::filecheck::removeStamp(path.string());
    if (recType == 'C') {
        const auto files = qv::data::xbase::tableFiles(path);
        qv::data::xbase::removeStamps(files);
        for (const fs::path& side : {files.mdx, files.dbt, files.fpt})
            if (fs::exists(side, ec)) fs::rename(side, copy.string() + side.extension().string(), ec);
    }
    return true;
}

// This machine's copy of a file brought down from the server, and its companions and stamps.
void removeLocalCopy(const fs::path& path, char recType) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path.string() + "-lock", ec);
    qv::data::filecheck::removeStamp(path.string());
    if (recType == 'C') {
        const auto files = qv::data::xbase::tableFiles(path);
        qv::data::xbase::removeStamps(files);
        for (const fs::path& side : {files.mdx, files.dbt, files.fpt, files.mdxLock}) fs::remove(side, ec);
    }
}

// A file on the server takes a changed description: brought here (every record checked),
// restructured as a file here is, and put back on the server in its new form (checked again).
// The copy of its old contents stays here, as a restructure here keeps one.
qv::platform::Result<qv::data::RestructureOutcome> restructureOnServer(const fs::path& path,
                                                                     const std::optional<qv::data::DictFileDef>& before,
                                                                     const qv::data::DictFileDef& after, bool allowLoss,
                                                                     bool dryRun) {
    namespace sdb = qv::data::serverdb;
    const std::string p = fs::absolute(path).lexically_normal().string();
    const bool table = after.recType == 'C';
    std::error_code ec;
    if (fs::exists(p, ec))
        return qv::platform::fail(p + " is on the database server and on this machine: set this machine's copy aside first");
    // Keyed files and the restructure work on this machine's files; a table's move reaches the
    // server's tables itself.
    auto here = [](auto work) {
        struct Local {
            Local() { sdb::routeToServer(false); }
            ~Local() { sdb::routeToServer(true); }
        } local;
        return work();
    };
    const auto down = table ? sdb::copyTableFromServer(p) : here([&] { return sdb::copyFileFromServer(p); });
    if (!down.ok) return qv::platform::fail(down.error);
    auto done = here([&] { return qv::data::restructureFile(p, before, after, allowLoss, dryRun); });
    if (!done.ok() || dryRun || !done.value().changed) {
        removeLocalCopy(p, after.recType);
        return done;
    }
    const std::string keptHere = "; the file in its new form is " + p + " on this machine (qvdictbuild --to-server puts it on the server)";
    if (std::string why; !(table ? sdb::dropServerTable(p, why) : sdb::dropServerFile(p, why)))
        return qv::platform::fail("cannot replace " + p + " on the server: " + why + keptHere);
    const auto up = table ? sdb::copyTableToServer(p)
                          : here([&] {
                                return sdb::copyFileToServer(p, qv::data::keyed::fieldBlock(qv::data::keyedFieldColumns(after)));
                            });
    if (!up.ok) return qv::platform::fail(up.error + keptHere);
    removeLocalCopy(p, after.recType);
    return done;
}

// An existing dictionary takes the new description: new files are created, changed ones are
// restructured with their records, unchanged ones are left alone. Every file is checked
// before any is changed, and the dictionary is replaced last.
int grow(const fs::path& dir, const fs::path& dataDir, const qv::data::DictionaryContent& content,
         qv::data::DictBuildOptions build, bool allowLoss) {
    auto before = qv::data::readDescribedFiles(dir);
    if (!before.ok()) return failWith(before.error());
    auto previous = [&](const qv::data::DictFileDef& f) -> std::optional<qv::data::DictFileDef> {
        for (const auto& old : before.value())
            if (old.fileName == f.fileName && old.recType == f.recType &&
                qv::data::describedFilePath(old, dataDir) == qv::data::describedFilePath(f, dataDir))
                return old;
        return std::nullopt;
    };
    std::error_code ec;
    for (bool dryRun : {true, false}) {
        std::vector<std::string> lines;
        for (const auto& f : content.files) {
            const auto path = qv::data::describedFilePath(f, dataDir);
            if (!fileExists(path, f.recType)) {
                if (dryRun) continue;
                fs::create_directories(path.parent_path(), ec);
                if (auto made = qv::data::createDescribedFile(path, f); !made.ok()) return failWith(made.error());
                lines.push_back("Created " + path.string());
                continue;
            }
            const bool remote = onServer && (f.recType == 'B' || f.recType == 'C');
            auto done = remote ? restructureOnServer(path, previous(f), f, allowLoss, dryRun)
                               : qv::data::restructureFile(path, previous(f), f, allowLoss, dryRun);
            if (!done.ok()) return failWith(done.error() + (dryRun ? " (nothing was changed)" : ""));
            if (!done.value().changed)
                lines.push_back("Unchanged " + path.string());
            else
                lines.push_back("Restructured " + path.string() + (remote ? " on the server" : "") + ": " +
                                std::to_string(done.value().records) + " records kept; the old file is kept as " +
                                done.value().keptCopy.string());
        }
        if (dryRun) continue;
        // The store and the memo file hold the installation's sources and memos: kept.
        build.createStore = build.createStore && !fs::exists(dir / "WQELFMGR.DBF", ec);
        build.createMemoFile = build.createMemoFile && !fileExists(dir / "WBTRVMEMO.B", 'B');
        if (auto result = qv::data::buildDictionary(dir, content, build); !result.ok()) return failWith(result.error());
        std::printf("Dictionary updated in %s\n", dir.string().c_str());
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        for (const auto& old : before.value()) {
            bool described = false;
            for (const auto& f : content.files) described = described || f.fileName == old.fileName;
            if (!described)
                std::printf("No longer described (its data file is left as it is): %s\n", old.fileName.c_str());
        }
    }
    return 0;
}

// The installation's keyed files (the described ones and the memo file) moved to the server
// or back, each checked record by record before the old copy is set aside. A file not on the
// side it moves from is passed over, so a move cut short can be run again.
int move(const fs::path& dir, const fs::path& dataDir, bool toServer) {
    namespace sdb = qv::data::serverdb;
    auto files = qv::data::readDescribedFiles(dir);
    if (!files.ok()) return failWith(files.error());
    struct Moved {
        std::string path;
        char recType;
        std::string fields;  // a keyed file's fields, its columns on the server
    };
    std::vector<Moved> paths;
    for (const auto& f : files.value())
        if (f.recType == 'B' || f.recType == 'C')
            paths.push_back({fs::absolute(qv::data::describedFilePath(f, dataDir)).lexically_normal().string(), f.recType,
                             f.recType == 'B' && !f.fields.empty()
                                 ? qv::data::keyed::fieldBlock(qv::data::keyedFieldColumns(f))
                                 : std::string()});
    paths.push_back({(fs::absolute(dir).lexically_normal() / "WBTRVMEMO.B").string(), 'B', {}});
    for (const auto& [path, recType, fields] : paths) {
        const bool table = recType == 'C';
        const auto done = table ? (toServer ? sdb::copyTableToServer(path) : sdb::copyTableFromServer(path))
                                : (toServer ? sdb::copyFileToServer(path, fields) : sdb::copyFileFromServer(path));
        if (done.missing) {
            std::printf("Not %s: %s\n", toServer ? "on this machine" : "on the server", path.c_str());
            continue;
        }
        if (!done.ok) return failWith(done.error + " (the files before it were moved)");
        std::string after;
        if (toServer) {
            const fs::path copy = qv::data::keptCopyName(path);
            std::error_code ec;
            if (!keepCopy(path, copy, recType)) return failWith("cannot set " + path + " aside as " + copy.string());
            fs::remove(path + "-lock", ec);
            // keepCopy took the stamps; LMDB's lock file of the index moved away goes too.
            if (table) fs::remove(qv::data::xbase::tableFiles(path).mdxLock, ec);
            after = "; this machine's copy is kept as " + copy.string();
        } else if (std::string why; !(table ? sdb::dropServerTable(path, why) : sdb::dropServerFile(path, why))) {
            return failWith("moved " + path + " back, but its table stays on the server: " + why);
        }
        std::printf("Moved %s %s: %ld records checked%s\n", path.c_str(), toServer ? "to the server" : "from the server",
                    done.records, after.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    cxxopts::Options options("qvdictbuild", "Create the data dictionary of a new installation");
    options.add_options()("d,dir", "dictionary directory", cxxopts::value<std::string>())(
        "files", "a text description of the application's files: added to the dictionary and created",
        cxxopts::value<std::string>())(
        "data", "where the described files go (default: the directory above the dictionary)",
        cxxopts::value<std::string>())("force", "replace an existing dictionary and create every described file anew (files that "
                                 "hold records are kept beside as NAME.EXT.old)")(
        "allow-loss", "let a change of a file's description drop values that no longer fit")(
        "no-store", "do not create the file-manager store WQELFMGR")(
        "no-memo", "do not create the memo file WBTRVMEMO")(
        "settings", "the installation's settings file: when it names a data server, the keyed files are made there",
        cxxopts::value<std::string>())("to-server", "move the installation's keyed files to the data server of --settings")(
        "from-server", "move the installation's keyed files from the data server of --settings back to this machine")("h,help", "show this help")("version", "show the version");
    options.parse_positional({"dir"});
    options.positional_help("DIR");
    try {
        auto args = options.parse(argc, argv);
        if (args.count("version")) {
            std::printf("qvdictbuild %s\n", QV_VERSION);
            return 0;
        }
        if (args.count("help") || !args.count("dir")) {
            std::fputs(options.help().c_str(), args.count("help") ? stdout : stderr);
            return args.count("help") ? 0 : 2;
        }
        const bool force = args.count("force") > 0;
        qv::data::DictBuildOptions build;
        build.createStore = !args.count("no-store");
        build.createMemoFile = !args.count("no-memo");
        const fs::path dir = args["dir"].as<std::string>();
        qv::data::DictionaryContent content;
        if (args.count("files")) {
            const std::string name = args["files"].as<std::string>();
            const auto text = qv::platform::readWholeFile(name);
            if (!text) return failWith("cannot read " + name);
            auto parsed = qv::data::parseFileDescription(*text);
            if (!parsed.ok()) return failWith(name + ": " + parsed.error());
            content = std::move(parsed.value());
        }
        const fs::path dataDir = args.count("data") ? fs::path(args["data"].as<std::string>())
                                                    : fs::absolute(dir).lexically_normal().parent_path();
        const bool allowLoss = args.count("allow-loss") > 0;
        if (args.count("to-server") || args.count("from-server")) {
            if (!args.count("settings") || args.count("files") || args.count("force") ||
                (args.count("to-server") && args.count("from-server")))
                return failWith("--to-server and --from-server take --settings and the dictionary only");
            if (!holdsDictionary(dir)) return failWith(dir.string() + " holds no dictionary");
            if (auto why = useServerOf(args["settings"].as<std::string>(), dataDir, false); !why.empty())
                return failWith(why);
            return move(dir, dataDir, args.count("to-server") > 0);
        }
        if (args.count("settings"))
            if (auto why = useServerOf(args["settings"].as<std::string>(), dataDir); !why.empty()) return failWith(why);
        if (holdsDictionary(dir) && !force) {
            if (!args.count("files"))
                return failWith(dir.string() + " already holds a dictionary (--files DESCRIPTION takes a new description, "
                                               "--force replaces it)");
            return grow(dir, dataDir, content, build, allowLoss);
        }
        // Nothing is written unless everything may be.
        if (!force) {
            std::error_code ec;
            for (const auto& f : content.files)
                if (const auto path = qv::data::describedFilePath(f, dataDir); fileExists(path, f.recType))
                    return failWith(path.string() + " exists (--force replaces it)");
        }
        // Replaced files that hold records are kept beside, and the user is told.
        std::vector<std::string> kept;
        if (force) {
            std::error_code ec;
            for (const auto& f : content.files) {
                const auto path = qv::data::describedFilePath(f, dataDir);
                if (!fileExists(path, f.recType)) continue;
                if (onServer && (f.recType == 'B' || f.recType == 'C'))
                    return failWith(path.string() + " is on the database server: --force does not replace it there");
                const auto records = qv::data::recordCount(path, f.recType);
                if (records && *records == 0) continue;
                const fs::path copy = qv::data::keptCopyName(path);
                if (!keepCopy(path, copy, f.recType))
                    return failWith("cannot keep a copy of " + path.string() + " as " + copy.string());
                kept.push_back("Replaced " + path.string() + (records ? ", which held " + std::to_string(*records) + " records" : "") +
                               ": the old file is kept as " + copy.string());
            }
        }
        auto result = qv::data::buildDictionary(dir, content, build);
        if (!result.ok()) return failWith(result.error());
        if (auto files = qv::data::createDescribedFiles(content, dataDir, force); !files.ok())
            return failWith(files.error());
        std::printf("Dictionary created in %s\n", dir.string().c_str());
        for (const auto& line : kept) std::printf("%s\n", line.c_str());
        for (const auto& f : content.files)
            std::printf("Created %s\n", qv::data::describedFilePath(f, dataDir).string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdictbuild: %s\n", e.what());
        return 2;
    }
}
