#pragma once
// TSPFrm: the developer's screen painter. One tab page per open screen; each screen is a live
// TQELForm built by the run time's component registry and designed through a DesignSurface,
// with the component palette and the object inspector beside it. Screens are stored as .DFM
// files on disk or as "DFM" entries of the file-manager store.

#include "developer/logic/dev_settings.h"
#include "developer/logic/dict_view.h"
#include "core/streams/stream_tree.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QAction;
class QTabWidget;

namespace qv::ui {
class FormComponent;
class TQELForm;
}  // namespace qv::ui

namespace qv::ui::dev {

class ComponentPalette;
class DesignSurface;
class ObjectInspector;
class SourcePages;
class SourceStore;

// What the screen painter uses of the main form and its other children.
struct PainterEnvironment {
    std::string DfltPath;
    std::string ExePath;
    DeveloperSettings settings;
    std::function<std::string()> currentFileName;
    std::function<void(const std::string&)> setCurrentFileName;
    std::function<void(const std::string&)> addRecentScreen;
    std::function<bool()> fileMgrInUse;
    SourceStore* store = nullptr;
    SourcePages* sources = nullptr;
    DictView* dict = nullptr;
    // The property editors of the developer's dialogs; nullopt when cancelled.
    std::function<std::optional<std::string>(QWidget*)> editFieldName;
    std::function<bool(std::string&, QWidget*)> editKeyTraps;
    std::function<void(const std::string& keyword)> help;
};

class TSPFrm final : public QWidget {
public:
    explicit TSPFrm(PainterEnvironment env, QWidget* parent = nullptr);
    ~TSPFrm() override;

    // Operations of the main form.
    void ActivateScreenPainter();
    void NewScreen();
    // `name`: a Direct Open or recent-list name taken as it is (the dialog otherwise).
    void OpenScreen(const std::string& mruName = {}, bool directOpen = false);
    void SaveScreen();
    void SaveScreenAs();
    // False when the user kept the screen.
    bool CloseScreen();
    void HideDesigner();
    bool SaveScreenNamed(const std::string& pageName);
    void AddObjectEvents1Click();
    void StartAutoAddFields(const std::vector<std::string>& names, const std::vector<DictFieldRow>& fields);
    void AddGridFromFields(const std::vector<std::string>& names, const std::vector<DictFieldRow>& fields,
                           const std::string& fileName);
    // "Create Basic Source File" of the screen options; false when the file could not be made.
    bool CreateBasicSourceFile();

    // Edit commands of the main form on the designer.
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void SelectAll();
    bool canUndo() const;
    bool canRedo() const;
    bool hasSelection() const;

    // Arranging the selection.
    enum class Align { Lefts, Rights, Tops, Bottoms, HCenters, VCenters };
    void AlignSelection(Align how);
    enum class Size { Narrowest, Widest, Shortest, Tallest };
    void SizeSelection(Size how);
    void BringToFront();
    void SendToBack();
    // The page control selected (or the one of the selected tab sheet): a new tab sheet made
    // its shown page, and the shown page switched in design mode.
    void NewPage();
    void ShowNextPage(bool forward);
    // Tab order and creation order: the orders as the dialogs set them.
    void TabOrderDialog();
    void CreationOrderDialog();
    void setTabOrder(const std::string& parentName, const std::vector<std::string>& names);
    void setCreationOrder(const std::vector<std::string>& names);

    int pageCount() const;
    int objInspColWidth() const { return env_.settings.screenEditor.objInspColWidth; }
    TQELForm* CurrentForm() const;
    DesignSurface* surface() const;
    ComponentPalette* palette() const { return palette_; }
    ObjectInspector* inspector() const { return inspector_; }
    QTabWidget* pages() const { return pcScreenForms_; }
    QMenu* popupMenu() const { return popup_; }
    const std::string& ScreenName() const { return ScreenName_; }
    FormComponent* SelectedComponent() const;
    bool modified() const;
    int FormCounter() const { return FormCounter_; }
    bool placingFields() const { return !AutoAddFieldList_.empty(); }
    // Places a component of the class on the current form (or a container of it).
    FormComponent* insertComponent(const std::string& className, FormComponent* container, QPoint at);
    // The context menu brought up to date for the selection, as it is before it shows.
    void DsgnrAllowPopup();
    // For tests: called with the Choose Source File dialog once it is up.
    void setChooseSourceHook(std::function<void(class TCSFForm&)> hook) { chooseHook_ = std::move(hook); }
    // For tests and the context menu's dialogs.
    void setOrderDialogHook(std::function<void(class QDialog&)> hook) { orderHook_ = std::move(hook); }

private:
    struct Page;
    Page* current() const;
    int AddScreenPage(const std::string& caption);
    void activatePage(int index);
    void DeactivatePage();
    void pcScreenFormsChange(int index);
    void bindPage(Page& p);
    void markModified();
    void updateTab();
    void selectionChanged();
    bool writeForm(Page& p, const std::string& name);
    void FinishSaveAs(Page& p, const std::string& oldName);
    std::string attachedPageName(const std::string& screenName) const;
    bool ShowScreenSource(Page& p);
    bool ActivateSourcePage(const std::string& name);
    std::string TakeAttachedSource(const std::string& screenName);
    void LoadAttachedSource(const std::string& screenName, const std::string& code);
    void CreateAttachedSource(const std::string& screenName);
    void CloseAttachedSource(const std::string& screenName);
    bool AttachedSourceModified(const std::string& screenName);
    void OpenScreenSource(const std::string& sourceName, const std::string& screenName);
    void keepStatus(const std::function<void()>& f);
    void DsgnrAfterInsertComponent(FormComponent& c);
    bool DsgnrMouseDown(Qt::MouseButton button, QPoint at);
    void finishAutoAdd();
    void PlaceFieldControl(FormComponent& c, const DictFieldRow& field, QPoint at, int offset);
    bool ComponentNameExists(const std::string& name) const;
    std::string newComponentName(const std::string& className) const;
    void pushUndo();
    void rebuild(const std::string& bytes, const std::vector<std::string>& select);
    bool inspectorChange(FormComponent& c, const std::string& property, core::StreamValue& value);
    void inspectorChanged(FormComponent& c, const std::string& property);
    bool inspectorEllipsis(FormComponent& c, const std::string& property);
    bool hasEditor(const FormComponent& c, const std::string& property) const;
    bool editFont(FormComponent& c, const std::string& group);
    std::optional<std::string> chooseSourcePage();
    FormComponent* selectedPageControl() const;

    PainterEnvironment env_;
    QTabWidget* pcScreenForms_;
    ComponentPalette* palette_;
    ObjectInspector* inspector_;
    QMenu* popup_;
    QAction* addEvents_;
    QAction* help_;
    std::vector<QAction*> pageVerbs_;   // with their separators
    std::vector<std::unique_ptr<Page>> DesignForms_;
    std::string ScreenName_;
    int FormCounter_ = 0;
    bool PageActive_ = false;
    bool SwitchingPages_ = false;
    std::string SelectedComponent_;
    std::string OldComponentName_;
    std::vector<std::string> AutoAddFieldList_;
    std::vector<DictFieldRow> autoAddFields_;
    std::string SavedFormCaption_;
    std::function<void(TCSFForm&)> chooseHook_;
    std::function<void(QDialog&)> orderHook_;
};

}  // namespace qv::ui::dev
