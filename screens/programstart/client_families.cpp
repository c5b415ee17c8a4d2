/*
 * Puts forwarding entries for the client families into the interpreter's function table and brings
 * in a family's plug-in when one of them is first called. Each listed number becomes its own
 * instance of functionEntry, which finds the real handler in a dispatch table private to the
 * family. That table is filled once and then serves all later calls to the family. A part already
 * linked into the process skips this layer and fills the caller's table directly.
 */
#include "screens/programstart/client_families.h"

#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"

#include <memory>
#include <string>
#include <utility>

namespace qv::ui {

namespace {

// These lists must stay compile-time constants, since each number becomes a template argument
// below. Without the family linked in, a number left out here gets no entry, even if the plug-in
// handles it.
constexpr std::uint16_t kSql[] = {288, 293};
constexpr std::uint16_t kMail[] = {244};
constexpr std::uint16_t kFtp[] = {287};
constexpr std::uint16_t kKeys[] = {289, 290};
constexpr std::uint16_t kQrCode[] = {324};

constexpr std::span<const std::uint16_t> numbersOf(ClientFamily f) {
    switch (f) {
    case ClientFamily::Sql: return kSql;
    case ClientFamily::Mail: return kMail;
    case ClientFamily::Ftp: return kFtp;
    case ClientFamily::Keys: return kKeys;
    case ClientFamily::QrCode: return kQrCode;
    }
    return {};
}

// Indexed by the enum's value, so the rows must keep the order of ClientFamily: Ftp has the value
// 2 and takes the third row.
constexpr platform::PluginPart kParts[] = {
    {"SQL client", "qv7sql.so", "qv7_sql_functions"},
    {"mail", "qv7mail.so", "qv7_mail_functions"},
    {"FTP client", "qv7ftp.so", "qv7_ftp_functions"},
    {"keys", "qv7keys.so", "qv7_keys_functions"},
    {"QR code", "qv7qrcode.so", "qv7_qrcode_functions"},
};

using Fill = void (*)(core::Dispatch&);

Fill entryOf(ClientFamily f) {
    auto e = platform::pluginEntry(clientFamilyPart(f));
    if (!e) throw core::RunError::direct(e.error());
    return reinterpret_cast<Fill>(*e);
}

// The family's own handlers, as its registration fills them (once, as the plug-in comes in).
const core::Dispatch& familyTables(ClientFamily f) {
    // A slot is set only after the fill has returned, so a load that throws leaves it empty and
    // the next call asks for the plug-in again.
    static std::unique_ptr<core::Dispatch> tables[std::size(kParts)];
    auto& t = tables[static_cast<std::size_t>(f)];
    if (!t) {
        auto filled = std::make_unique<core::Dispatch>();
        entryOf(f)(*filled);
        t = std::move(filled);
    }
    return *t;
}

// A handler receives only its operands, not the number it was called under, so family and number
// are fixed as template arguments.
template <ClientFamily F, std::uint16_t N>
void functionEntry(lang::TFuncOps& fo) {
    core::FunctionHandler h = familyTables(F).function(N);
    if (!h)
        throw core::RunError::direct("The " + std::string(clientFamilyPart(F).title) + " part has no function " +
                                     std::to_string(N) + ".");
    h(fo);
}

// For Sql the indexes are 0 and 1, which registers 288 and 293.
template <ClientFamily F, std::size_t... I>
void registerEntries(core::Dispatch& tables, std::index_sequence<I...>) {
    (tables.registerFunction(numbersOf(F)[I], &functionEntry<F, numbersOf(F)[I]>), ...);
}

template <ClientFamily F>
void registerFamily(core::Dispatch& tables) {
    const platform::PluginPart& part = clientFamilyPart(F);
    // Linked into this program (the tools and the tests): its handlers as they are.
    if (platform::pluginInProcess(part)) {
        entryOf(F)(tables);
        return;
    }
    registerEntries<F>(tables, std::make_index_sequence<numbersOf(F).size()>());
}

}  // namespace

std::span<const std::uint16_t> clientFamilyFunctions(ClientFamily family) { return numbersOf(family); }

const platform::PluginPart& clientFamilyPart(ClientFamily family) { return kParts[static_cast<std::size_t>(family)]; }

void registerClientFamily(core::Dispatch& tables, ClientFamily family) {
    switch (family) {
    case ClientFamily::Sql: return registerFamily<ClientFamily::Sql>(tables);
    case ClientFamily::Mail: return registerFamily<ClientFamily::Mail>(tables);
    case ClientFamily::Ftp: return registerFamily<ClientFamily::Ftp>(tables);
    case ClientFamily::Keys: return registerFamily<ClientFamily::Keys>(tables);
    case ClientFamily::QrCode: return registerFamily<ClientFamily::QrCode>(tables);
    }
}

}  // namespace qv::ui
