/*
 * Remembers where a form stood and how large it was between runs, using values in the platform's
 * registry store. StoreFormSize writes place, size and design stamp under the key from
 * formSizeKey, and SetFormSize reads them back through the same key and stamp helpers, so both
 * sides must keep one format. The RememberSize property gates both directions.
 */
#include "screens/forms/form_size_memory.h"

#include "platform/settings/registry_store.h"
#include "screens/forms/qel_form.h"

#include <QString>
#include <QWidget>

#include <charconv>
#include <filesystem>
#include <optional>

namespace qv::ui {
namespace {

constexpr const char* kStoreProgram = "qelpro7";

std::string stem(const std::string& name) { return std::filesystem::path(name).stem().string(); }

// The design stamp as stored: the date value with every digit it has.
std::string stamp(const TQELForm& form) { return QString::number(form.value("RememberSizeDate").number(), 'g', 17).toStdString(); }

// The whole text must be a number: "120" gives 120, while "120px", "" or a value too large for int
// gives nullopt.
std::optional<int> readInt(const platform::RegistryStore& store, const std::string& key, const char* name) {
    const auto text = store.value(key, name);
    if (!text) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return v;
}

}  // namespace

std::string formSizeKey(const TQELForm& form) {
    // Names in backslash form: the program's may still carry its directory.
    std::string program = form.ProgramName;
    // Cut at either separator by hand, since std::filesystem treats a backslash as part of the
    // name outside Windows. "C:\APPS\ORDERS.EXE" becomes "ORDERS.EXE", and stem leaves "ORDERS".
    if (const auto slash = program.find_last_of("\\/"); slash != std::string::npos) program.erase(0, slash + 1);
    return "Software\\Velmor\\QEL Pro 7\\Form Loc Size Storage\\" + stem(program) + "-" + form.DFMName;
}

bool SetFormSize(TQELForm& form) {
    if (!form.boolValue("RememberSize")) return false;
    auto store = platform::RegistryStore::open(kStoreProgram);
    if (!store) return false;
    const std::string key = formSizeKey(form);
    // A missing stamp reads as empty text, which no formatted number equals, so a form never
    // stored stops here.
    if (store->value(key, "DateTime").value_or("") != stamp(form)) return false;
    // All four values are read and checked before the window is touched, so a partly stored entry
    // moves nothing.
    const auto top = readInt(*store, key, "Top"), left = readInt(*store, key, "Left");
    const auto width = readInt(*store, key, "Width"), height = readInt(*store, key, "Height");
    if (!top || !left || !width || !height || *width <= 0 || *height <= 0) return false;
    QWidget* w = form.window();
    w->move(*left, *top);
    w->resize(*width, *height);
    return true;
}

void StoreFormSize(const TQELForm& form) {
    if (!form.boolValue("RememberSize")) return;
    auto store = platform::RegistryStore::open(kStoreProgram);
    if (!store) return;
    const std::string key = formSizeKey(form);
    const QWidget* w = form.window();
    store->writeInteger(key, "Top", w->y());
    store->writeInteger(key, "Left", w->x());
    store->writeInteger(key, "Width", w->width());
    store->writeInteger(key, "Height", w->height());
    store->writeString(key, "DateTime", stamp(form));
    (void)store->save();
}

}  // namespace qv::ui
