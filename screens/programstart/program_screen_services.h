#pragma once
// The screen services the run time installs: the forms layer's (from the windowed part),
// plus the routine runners of Windows-style programs, so that a user function, a file trap or
// a quit reached through the engine runs the program's code instead of returning as a run
// without screens would.

#include "core/services/screen_services.h"

namespace qv::ui {

class ProgramScreenServices final : public core::NullScreenServices {
public:
    // Forms exist only once the windowed part is in: before, there is nothing to refresh and
    // nothing to check.
    void RefreshForm() override;
    void RefreshWinScreen() override;
    void RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) override;
    bool CheckValids() override;
    // These ask for the windowed part.
    std::string GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) override;
    std::optional<std::vector<std::string>> GetObjectStrings(std::string_view object, std::string_view property) override;
    bool SetObjectStrings(std::string_view object, std::string_view property, const std::vector<std::string>& lines) override;
    core::PropOutcome GetObjectPropInfo(std::string_view object, std::string_view property, core::PropKind& kind) override;
    core::PropOutcome GetObjectPropValue(std::string_view object, std::string_view property, core::TProperty& value) override;
    core::PropOutcome SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) override;
    core::PropOutcome SetObjectProp_2(std::string_view object, std::string_view property, double value) override;
    core::PropOutcome SetObjectProp_3(std::string_view object, std::string_view property, std::string_view value) override;
    core::PropOutcome SetObjectPropValue(std::string_view object, std::string_view property, char typ, std::int32_t loc) override;
    std::string AddObject(std::string_view name, std::string_view className) override;

    void RunWinPrgLoc(std::int32_t position) override;
    void RunWinPrgLocChain(std::int32_t position) override;
    void RunWinPrg() override;
    void RunOldPrg(std::string_view programName) override;
    void RunNewPrg(std::string_view programName) override;
    void r_win_quit() override;
    bool CheckBoolRetValue() override;
};

ProgramScreenServices& programScreenServices();

}  // namespace qv::ui
