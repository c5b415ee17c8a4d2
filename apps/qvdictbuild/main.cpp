// qvdictbuild: creates the dictionary tables, the file-manager store and the keyed memo
// file of a new installation in a directory, and with --files the application files of a
// text description (see data/dictionary/file_description.h).

#include "data/dictionary/dictionary_builder.h"
#include "data/dictionary/file_description.h"
#include "platform/files/whole_file.h"

#include <cxxopts.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>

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

}  // namespace

int main(int argc, char** argv) {
    cxxopts::Options options("qvdictbuild", "Create the data dictionary of a new installation");
    options.add_options()("d,dir", "dictionary directory", cxxopts::value<std::string>())(
        "files", "a text description of the application's files: added to the dictionary and created",
        cxxopts::value<std::string>())(
        "data", "where the described files go (default: the directory above the dictionary)",
        cxxopts::value<std::string>())("force", "replace an existing dictionary and existing files")(
        "no-store", "do not create the file-manager store WQELFMGR")(
        "no-memo", "do not create the memo file WBTRVMEMO")("h,help", "show this help")("version", "show the version");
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
        // Nothing is written unless everything may be.
        if (!force) {
            if (holdsDictionary(dir)) return failWith(dir.string() + " already holds a dictionary (--force replaces it)");
            std::error_code ec;
            for (const auto& f : content.files)
                if (const auto path = qv::data::describedFilePath(f, dataDir); fs::exists(path, ec))
                    return failWith(path.string() + " exists (--force replaces it)");
        }
        auto result = qv::data::buildDictionary(dir, content, build);
        if (!result.ok()) return failWith(result.error());
        if (auto files = qv::data::createDescribedFiles(content, dataDir, force); !files.ok())
            return failWith(files.error());
        std::printf("Dictionary created in %s\n", dir.string().c_str());
        for (const auto& f : content.files)
            std::printf("Created %s\n", qv::data::describedFilePath(f, dataDir).string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdictbuild: %s\n", e.what());
        return 2;
    }
}
