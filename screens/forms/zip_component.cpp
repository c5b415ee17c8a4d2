// The zip component on a form: its published settings, and BeginAdd, BeginExtract and
// BeginList, which hand the settings to the worker through the options file and run it.
#include "screens/forms/zip_component.h"

#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "screens/forms/zip_worker.h"
#include "screens/forms/widget_component.h"

#include <system_error>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

namespace {

namespace fs = std::filesystem;

// Setting BeginAdd, BeginExtract or BeginList to true runs the operation inside the property set
// itself. When the set returns, the outcome is in last_ and can be read through SuccessCnt,
// ErrCode and Message.
class ZipMasterComponent final : public NonVisualComponent {
public:
    explicit ZipMasterComponent(const char* cls) : NonVisualComponent(cls, table()) {}

    // One table serves every instance and extends the non-visual one, so the functions in it must
    // reach their component through the argument and capture none.
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&NonVisualComponent::table());
            // Uses one name both for the table entry and for the key in values; fromProperties()
            // and begin() look the settings up by these names, so a rename has to be made there
            // too.
            auto keep = [&](const char* name, StoredKind kind, StreamValue dflt, ApplyFn apply = {}) {
                t.add(name, storedProperty(name, kind, std::move(dflt), std::move(apply)));
            };
            keep("ZipFileName", StoredKind::Text, StreamValue::ofString(""));
            keep("FSpecArgs.Strings", StoredKind::Strings, stringsValue({}));
            keep("FSpecArgsExcl.Strings", StoredKind::Strings, stringsValue({}));
            keep("Password", StoredKind::Text, StreamValue::ofString(""));
            keep("AddCompLevel", StoredKind::Int, StreamValue::ofInteger(9));
            // Takes any kind of value, with the number 0 as default; fromProperties() therefore
            // tests for a string before using it.
            keep("AddFrom", StoredKind::Any, StreamValue::ofInteger(0));
            keep("AddOptions", StoredKind::Set, StreamValue::ofSet({}));
            keep("ExtrOptions", StoredKind::Set, StreamValue::ofSet({}));
            keep("ConfirmErase", StoredKind::Bool, StreamValue::ofBool(true));
            keep("ExtAddStoreSuffixes", StoredKind::Text, StreamValue::ofString(""));
            keep("AddStoreSuffixes", StoredKind::Set, StreamValue::ofSet({}));
            keep("ExtrBaseDir", StoredKind::Text, StreamValue::ofString(""));
            keep("RootDir", StoredKind::Text, StreamValue::ofString(""));
            keep("TempDir", StoredKind::Text, StreamValue::ofString(""));
            keep("Unattended", StoredKind::Bool, StreamValue::ofBool(false));
            keep("Verbose", StoredKind::Bool, StreamValue::ofBool(false));
            keep("Trace", StoredKind::Bool, StreamValue::ofBool(false));
            keep("HowToDelete", StoredKind::Ident, StreamValue::ofIdent("htdAllowUndo"));
            keep("KeepFreeOnDisk1", StoredKind::Int, StreamValue::ofInteger(0));
            keep("MaxVolumeSize", StoredKind::Int, StreamValue::ofInteger(0));
            keep("MinFreeVolumeSize", StoredKind::Int, StreamValue::ofInteger(65536));
            keep("PasswordReqCount", StoredKind::Int, StreamValue::ofInteger(1));
            keep("SFXOptions", StoredKind::Set, StreamValue::ofSet({}));
            keep("SpanOptions", StoredKind::Set, StreamValue::ofSet({}));
            keep("Version", StoredKind::Text, StreamValue::ofString(""));
            // The apply function runs on every accepted set, even when the value is the same as
            // before, so a program can set true again to repeat the operation without setting
            // false in between.
            keep("BeginAdd", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                static_cast<ZipMasterComponent&>(s).begin(Operation::Add, v);
            });
            keep("BeginExtract", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                static_cast<ZipMasterComponent&>(s).begin(Operation::Extract, v);
            });
            keep("BeginList", StoredKind::Bool, StreamValue::ofBool(false), [](StoredComponent& s, const StreamValue& v) {
                static_cast<ZipMasterComponent&>(s).begin(Operation::List, v);
            });
            // What the last operation did, for the program to read.
            auto readOnly = [&](const char* name, std::function<StreamValue(const ZipMasterComponent&)> get) {
                // Fills in get alone. The value is computed from the component at each read, so
                // nothing is stored under these names.
                ComponentProperty p;
                p.get = [get](const FormComponent& c) { return get(static_cast<const ZipMasterComponent&>(c)); };
                t.add(name, std::move(p));
            };
            // Counts the names of the last BeginList; adding or extracting leaves it unchanged,
            // while the three properties below follow whichever operation ran last.
            readOnly("Count", [](const ZipMasterComponent& z) { return StreamValue::ofInteger(static_cast<std::int64_t>(z.listed_.size())); });
            readOnly("SuccessCnt", [](const ZipMasterComponent& z) { return StreamValue::ofInteger(z.last_.SuccessCnt); });
            readOnly("ErrCode", [](const ZipMasterComponent& z) { return StreamValue::ofInteger(z.last_.ErrCode); });
            readOnly("Message", [](const ZipMasterComponent& z) { return StreamValue::ofString(z.last_.message); });
            return t;
        }();
        return t;
    }

private:
    enum class Operation { Add, Extract, List };

    // The path holds nothing of the component, so all zip components of the program share one
    // options file and the last writer's settings stand. Without an IniPath it lies in the current
    // directory, which can change while the program runs.
    static fs::path optionsFile() {
        const std::string& dir = core::runTimeSettings().IniPath;
        return (dir.empty() ? fs::current_path() : fs::path(dir)) / kZipOptionsFile;
    }

    // A value that cannot be read as a list of strings counts as an empty list.
    std::vector<std::string> lines(const char* name) const { return streamStrings(value(name)).value_or(std::vector<std::string>{}); }

    // Collects the settings that travel through the options file. Password, AddOptions and
    // ExtrOptions are not copied here; begin() reads them from the properties and hands them to
    // the worker as arguments.
    ZipOptions fromProperties() const {
        ZipOptions o;
        o.AddCompLevel = static_cast<int>(intValue("AddCompLevel"));
        const StreamValue from = value("AddFrom");
        o.AddFrom = from.isString() ? from.bytes() : std::string();
        o.ConfirmErase = boolValue("ConfirmErase");
        o.ExtAddStoreSuffixes = textValue("ExtAddStoreSuffixes");
        o.ExtrBaseDir = textValue("ExtrBaseDir");
        o.FileList = lines("FSpecArgs.Strings");
        o.FileListExcl = lines("FSpecArgsExcl.Strings");
        o.RootDir = textValue("RootDir");
        o.TempDir = textValue("TempDir");
        o.Unattended = boolValue("Unattended");
        o.ZipFileName = textValue("ZipFileName");
        return o;
    }

    // A program's name for a file or directory as a host path; empty names the current one.
    static fs::path hostPath(const std::string& name) {
        if (name.empty()) return fs::current_path();
        auto r = data::dataPathResolver().resolve(name);
        // A name the resolver cannot place becomes an empty path, which begin() reports as an
        // error for adding and extracting.
        return r ? *r : fs::path();
    }

    // True if the stored set property holds the member; a set left at its default is empty and
    // gives false.
    bool hasOption(const char* set, const char* member) const {
        const StreamValue v = value(set);
        for (const auto& m : v.set)
            if (core::sameName(m, member)) return true;
        return false;
    }

    void begin(Operation op, const StreamValue& v) {
        // A true value saved in the form's stream must not start an operation while the form
        // loads, when other settings may still be missing.
        if (loading) return;
        // Comes before the test for true: setting BeginAdd or BeginExtract to false writes the
        // current settings to the file without running anything.
        if (op != Operation::List) writeZipOptions(optionsFile(), fromProperties());
        if (v.kind != StreamValueKind::True) return;
        // Cleared first, so that a request refused below does not show the count or message of the
        // operation before it.
        last_ = {};
        if (op == Operation::List) {
            // Listing bypasses the options file and takes the archive name directly from the
            // property; it needs neither root nor base directory.
            last_ = zipList({hostPath(textValue("ZipFileName")), {}, {}});
            listed_ = last_.names;
            return;
        }
        // The worker takes its settings from the file, as it is handed them.
        const ZipOptions o = readZipOptions(optionsFile(), boolValue("ConfirmErase"));
        const ZipPlaces at{hostPath(o.ZipFileName), hostPath(o.RootDir), hostPath(o.ExtrBaseDir)};
        // The name is tested by itself because hostPath() turns an empty one into the current
        // directory, which would pass as an archive path. Empty RootDir and ExtrBaseDir are
        // allowed and do mean the current directory.
        if (o.ZipFileName.empty() || at.archive.empty() || at.root.empty() || at.base.empty()) {
            last_.ErrCode = -1;
            last_.message = "the archive, root or base directory has no place: " + o.ZipFileName;
            return;
        }
        std::error_code ec;
        // The target directory is made for extraction alone. The error_code form keeps a file
        // system error from being thrown out of the property set.
        if (op == Operation::Extract) fs::create_directories(at.base, ec);
        const std::string password = textValue("Password");
        last_ = op == Operation::Add ? zipAdd(o, at, password, hasOption("AddOptions", "AddRecurseDirs"))
                                     : zipExtract(o, at, password, hasOption("ExtrOptions", "ExtrOverWrite"),
                                                  hasOption("ExtrOptions", "ExtrDirNames"));
    }

    ZipOutcome last_;
    std::vector<std::string> listed_;
};

}  // namespace

// The class name is given twice: as the key under which the registry finds the factory, and as the
// name the new component carries. Each call of the factory makes a separate component owned by the
// caller.
void registerZipComponent(ComponentRegistry& r) {
    r.add("TZipMaster", [] { return std::make_unique<ZipMasterComponent>("TZipMaster"); });
}

}  // namespace qv::ui
