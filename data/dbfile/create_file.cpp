/*
 * Builds a keyed file from a create layout through the record manager, putting up to two questions
 * to the user: one before any work if the caller wants it, one when the file turns out to exist.
 * The outcome travels on two channels, the status in btrv.FStat and the cancel flag in
 * IniFileCancel, so a caller has to look at both.
 */
#include "data/dbfile/create_file.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "data/dictionary/dict_globals.h"
#include "platform/host.h"

#include <algorithm>
#include <vector>

namespace qv::data {

bool IniFileCancel = false;

namespace {

// A question with OK and Cancel whose text is an ERRMSG message naming the file.
bool AskFileQuestion(const std::string& caption, std::uint16_t message, std::string_view fileName) {
    const core::MessageTable* table = core::messageTable();
    std::string text = table ? table->text(message).value_or(core::missingMessageText(message))
                             : core::missingMessageText(message);
    // Only the first @ gives way to the file name; a message without one is shown unchanged.
    if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, std::string(fileName));
    platform::MessageBoxRequest box;
    box.caption = caption;
    box.text = text;
    box.buttons = platform::MsgButtons::OkCancel;
    box.icon = platform::MsgIcon::Question;
    return platform::host().showMessage(box) == platform::MsgResult::Ok;
}

}  // namespace

void CreateFile(TBtrv& btrv, core::TPrgData* prg, std::string_view fileName, std::span<const std::uint8_t> specs,
                bool askFirst) {
    // Reset on each call, so the flag describes the latest create only.
    IniFileCancel = false;
    const std::string name = rtrim(fileName);
    if (askFirst && !AskFileQuestion("Create File", core::create_file_msg, name)) {
        // FStat is not assigned on this path and keeps its earlier value; the flag alone tells of
        // the cancel.
        IniFileCancel = true;
        return;
    }
    auto path = resolveDataPath(name);
    if (!path) {
        btrv.FStat = keyed::status::InvalidFileName;
        return;
    }
    const std::string host = path->string();
    std::array<char, 255> key{};
    // At most 254 bytes pass, so at least one zero byte always ends the path in the 255-byte key
    // buffer.
    if (host.size() >= key.size()) {
        btrv.FStat = keyed::status::InvalidFileName;
        return;
    }
    std::copy(host.begin(), host.end(), key.begin());
    std::vector<std::uint8_t> data(specs.begin(), specs.end());
    const keyed::ClientId client = TBtrv::clientFor(prg);
    // Each attempt gets a new position block and length, so nothing the first one left there
    // reaches the second.
    auto create = [&](std::int8_t mode) {
        keyed::PositionBlock pos{};
        std::uint32_t len = static_cast<std::uint32_t>(data.size());
        return keyed::recordManagerCall(keyed::op::Create, pos, data.data(), len, key.data(), 255, mode, client);
    };
    // The non-overwriting create doubles as the existence test, with no separate look at the disk
    // beforehand.
    std::int16_t status = create(keyed::create_mode::NoOverwrite);
    if (status == keyed::status::FileExists) {
        if (AskFileQuestion("Overwrite Existing File", core::file_exists_msg, name)) {
            status = create(keyed::create_mode::Overwrite);
        } else {
            // A refused overwrite leaves FileExists in status, so FStat reports it beside the
            // flag.
            IniFileCancel = true;
        }
    }
    btrv.FStat = status;
}

}  // namespace qv::data
