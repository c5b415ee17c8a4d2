#pragma once
// The report designer's main form: the File menu, the left panel (the selected object's
// class, the OnPrint control flag, the object inspector), the MDI area holding one designer
// window at a time, the MRU list of templates and the file-manager store.

#include "developer/logic/dict_view.h"
#include "developer/logic/recent_list.h"
#include "reportdesigner/logic/forge_args.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qv::ui::forge {

class ObjectInspector;
class TDsgnrFrm;

struct ForgeSettings {
    std::string settingsDir, defaultDir, dictPath;
    std::filesystem::path settingsFile, exeDir;
    bool useFileMgr = false;
};

class TRptForgeForm final : public QMainWindow {
public:
    explicit TRptForgeForm(ForgeSettings settings, QWidget* parent = nullptr);
    ~TRptForgeForm() override;

    dev::DictView& dict() { return dict_; }
    // After the dictionary opened: the store is in use when the settings ask for it and it opened.
    void setFileMgrInUse(bool on);
    bool fileMgrInUse() const { return fileMgrInUse_; }

    // Opens a template by name ("New Report" for a new one) from the store or the disk.
    bool openTemplate(const std::string& name);
    void newRtm();
    void openRtm();
    void openRecent(const std::string& name);
    bool save();
    bool saveAs();
    void closeTemplate();
    void setupLabel();
    void setupForm();
    void endUserHelp();

    bool templateOpen() const { return templateOpen_; }
    const std::string& templateFileName() const { return templateFileName_; }
    TDsgnrFrm* designer() const { return designer_; }
    ObjectInspector* inspector() const { return inspector_; }
    QLineEdit* objName() const { return objName_; }
    QCheckBox* onPrintBox() const { return cbOnPrint_; }
    QMenu* mruMenu() const { return mru_; }
    QAction* action(const QString& objectName) const;
    const dev::RecentList& recent() const { return recent_; }

    // What the inspector's ellipsis does for a property; true when handled.
    bool ObjectInspector1EditButtonClick(const std::string& property);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool designerClosing();
    void showNoTemplateMenus();
    void showTemplateMenus();
    void selectionChanged();
    void onPrintClicked(bool checked);
    void fillMru();
    void updateCaption();
    void message(const std::string& text, int icon = 1);
    bool writeTemplate(const std::string& name, bool keepBackup);
    std::vector<std::string> storedTemplates();

    ForgeSettings settings_;
    dev::DictView dict_;
    dev::RecentList recent_;
    bool fileMgrInUse_ = false;
    bool templateOpen_ = false;
    std::string templateFileName_;
    std::string lastDir_;
    QMdiArea* mdi_;
    QMdiSubWindow* sub_ = nullptr;
    TDsgnrFrm* designer_ = nullptr;
    QLineEdit* objName_;
    QCheckBox* cbOnPrint_;
    ObjectInspector* inspector_;
    QMenu* file_;
    QMenu* mru_;
};

// The designer started as rptforge starts it: the settings file, the nine parameters, the
// template of parameter 6, the dictionary and the store. No form when the start failed
// (its message shown), with the exit status.
struct ForgeApp {
    std::unique_ptr<TRptForgeForm> form;
    int exitCode = 0;
};
ForgeApp startRptForge(const std::vector<std::string>& arguments, const std::filesystem::path& exeDir);

}  // namespace qv::ui::forge
