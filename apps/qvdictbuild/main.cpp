// qvdictbuild: creates the dictionary tables, the file-manager store and the keyed memo
// file of a new installation in a directory.

#include "data/dictionary/dictionary_builder.h"

#include <cxxopts.hpp>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    cxxopts::Options options("qvdictbuild", "Create the data dictionary of a new installation");
    options.add_options()("d,dir", "dictionary directory", cxxopts::value<std::string>())(
        "no-store", "do not create the file-manager store WQELFMGR")(
        "no-memo", "do not create the memo file WBTRVMEMO")("h,help", "show this help");
    options.parse_positional({"dir"});
    options.positional_help("DIR");
    try {
        auto args = options.parse(argc, argv);
        if (args.count("help") || !args.count("dir")) {
            std::fputs(options.help().c_str(), args.count("help") ? stdout : stderr);
            return args.count("help") ? 0 : 2;
        }
        qv::data::DictBuildOptions build;
        build.createStore = !args.count("no-store");
        build.createMemoFile = !args.count("no-memo");
        const std::string dir = args["dir"].as<std::string>();
        auto result = qv::data::buildDictionary(dir, qv::data::DictionaryContent{}, build);
        if (!result.ok()) {
            std::fprintf(stderr, "qvdictbuild: %s\n", result.error().c_str());
            return 1;
        }
        std::printf("Dictionary created in %s\n", dir.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdictbuild: %s\n", e.what());
        return 2;
    }
}
