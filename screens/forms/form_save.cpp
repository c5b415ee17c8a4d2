/*
 * Turns a live form into a stream tree by comparing each component with a freshly created one of
 * the same class and keeping the properties that differ. The fresh components are made on demand,
 * one per class, and live as long as the writer.
 */
#include "screens/forms/form_save.h"

#include "screens/forms/component_registry.h"
#include "screens/forms/qel_form.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <set>

namespace qv::ui {

namespace {

class TreeWriter {
public:
    TreeWriter() = default;
    TreeWriter(const TreeWriter&) = delete;
    TreeWriter& operator=(const TreeWriter&) = delete;
    // The comparison components own no Qt parent: their windows go with them.
    ~TreeWriter() {
        for (auto& [name, c] : fresh_) {
            auto* form = dynamic_cast<TQELForm*>(c.get());
            // Taken before the component is destroyed, because that may delete the widget as well;
            // the QPointer is then null and the delete does nothing.
            QPointer<QWidget> w = form ? form->window() : c ? c->widget() : nullptr;
            c.reset();
            delete w.data();
        }
    }

    core::StreamObject object(const FormComponent& c) {
        core::StreamObject o;
        o.className = c.className();
        o.name = c.name();
        const FormComponent* fresh = defaultsOf(c);
        std::set<std::string, core::NameLess> written;
        for (const std::string& name : c.properties().names()) {
            const auto v = c.getProperty(name);
            if (!v || v->kind == core::StreamValueKind::Null) continue;
            // Without a fresh component, or when it lacks the property, there is nothing to
            // compare with and the value is written.
            const auto d = fresh ? fresh->getProperty(name) : std::nullopt;
            if (d && *d == *v) continue;
            o.properties.push_back({name, *v});
            written.insert(name);
        }
        // Kept entries come after the live ones and are left out when the name was written above,
        // so the live value wins.
        for (const auto& [name, v] : c.kept)
            if (!written.count(name)) o.properties.push_back({name, v});
        // Follows the child links, not the form's ownership: a component added at run time must be
        // in its parent's children to be saved.
        for (const FormComponent* child : c.children) o.children.push_back(object(*child));
        return o;
    }

private:
    // A component of the class as it is created, before any stream touches it.
    const FormComponent* defaultsOf(const FormComponent& c) {
        auto it = fresh_.find(c.className());
        if (it == fresh_.end()) {
            std::unique_ptr<FormComponent> made;
            if (dynamic_cast<const TQELForm*>(&c))
                made = std::make_unique<TQELForm>();
            else
                made = componentRegistry().create(c.className());
            // A class the registry cannot create is stored as null, so it is not tried again for
            // the next component.
            it = fresh_.emplace(c.className(), std::move(made)).first;
        }
        return it->second.get();
    }

    std::map<std::string, std::unique_ptr<FormComponent>, core::NameLess> fresh_;
};

}  // namespace

core::StreamTree liveFormTree(const TQELForm& form) {
    core::StreamTree tree;
    tree.root = TreeWriter().object(form);
    return tree;
}

}  // namespace qv::ui
