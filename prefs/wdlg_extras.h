// The preferences dialog wdlgExtras: a modal tab dialog of six pages (general, AutoCAD,
// add-on software, directories, online update, Topobase) over the values under ROOT\Extras.
//
// The pages load in their constructors and report every change through ChkSave(true), which
// enables "Übernehmen". OK and "Übernehmen" save every page, in tab order, whether changed or
// not; "Abbrechen", Esc and the close box end the dialog without saving. Every write's answer
// is looked at: when one fails, a box names the values not stored and why, Changed stays as
// it was, "Übernehmen" stays enabled and OK leaves the dialog open with what the user entered.
// A default a page writes while it loads is looked at too: its failure is told in the same box
// as the dialog opens, and the page shows the default all the same, for the next save. The dialog owns the
// settings file "Korvalin.INI" (read only, as the old fallback of some pages) and the
// registry object the pages share; both are released when the dialog ends.
#pragma once

#include "lib/class_registry.h"
#include "lib/my_dialog_window.h"
#include "platform/base/result.h"
#include "platform/gui/tab_control.h"
#include "platform/std/ini_file_object.h"

#include <QPushButton>

#include <memory>
#include <utility>

namespace marovelion {

class SaveFailures;
class wdlgExtrasAllgemein;
class wdlgExtrasACAD;
class wdlgExtrasZusatz;
class wdlgExtrasVerzeichnisse;
class wdlgExtrasOnline;
class wdlgExtrasTopobase;

class wdlgExtras_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgExtras_Gen(QWidget* owner);

protected:
    virtual void PBOk() {}
    virtual void PBSave() {}

    platform::gui::TabControl* oDCTABSYSTEM;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBABBRUCH;
    QPushButton* oCCPBSAVE;
};

class wdlgExtras : public wdlgExtras_Gen {
    Q_OBJECT
public:
    explicit wdlgExtras(QWidget* owner);
    ~wdlgExtras() override;

    void ChkSave(bool enable);
    // Null once the dialog has ended.
    const IniFileSpec* IniFile() const { return iniFile_.get(); }
    Class_HKCU* Registry() const { return registry_.get(); }
    bool Changed() const { return changed_; }

    void PBOk() override;
    void PBSave() override;
    // Saves every page; false when a write failed (the box has told why).
    bool SaveAll();
    int PBAbbruch() override;
    void EndDialog();

    platform::gui::TabControl* Tabs() const { return oDCTABSYSTEM; }
    wdlgExtrasAllgemein* Allgemein() const { return allgemein_; }
    wdlgExtrasACAD* ACAD() const { return acad_; }
    wdlgExtrasZusatz* Zusatz() const { return zusatz_; }
    wdlgExtrasVerzeichnisse* Verzeichnisse() const { return verzeichnisse_; }
    wdlgExtrasOnline* Online() const { return online_; }
    wdlgExtrasTopobase* Topobase() const { return topobase_; }
    // The tab names in the order the pages were saved last (for the order of saving).
    const QStringList& SavedOrder() const { return savedOrder_; }

private:
    // The box's text: the values not stored, by reason.
    static QString failureText(const SaveFailures& failed);

    std::unique_ptr<IniFileSpec> iniFile_;
    std::unique_ptr<Class_HKCU> registry_;
    bool changed_ = false;
    wdlgExtrasAllgemein* allgemein_ = nullptr;
    wdlgExtrasACAD* acad_ = nullptr;
    wdlgExtrasZusatz* zusatz_ = nullptr;
    wdlgExtrasVerzeichnisse* verzeichnisse_ = nullptr;
    wdlgExtrasOnline* online_ = nullptr;
    wdlgExtrasTopobase* topobase_ = nullptr;
    QStringList savedOrder_;
};

// The failures of one page's save: every write's answer is handed in, and a failed one keeps
// the value's name with the reason.
class SaveFailures {
public:
    // rc: the answer of a write through `registry`; its reason is the registry's last error.
    void check(const _Class_Registry& registry, qint32 rc, const QString& valueName);
    void check(const platform::Status& written, const QString& valueName);
    // Writes a text the user gave; one longer than the registry keeps of a value
    // (platform::registry::kLongestText) is not written, and kept as a failure, never stored cut.
    void writeText(_Class_Registry& registry, const QString& keyPath, const QString& valueName, const QString& text);
    // Per reason, in the order they came, the values it kept from being stored.
    QList<std::pair<QString, QStringList>> byReason() const { return failures_; }
    bool empty() const { return failures_.isEmpty(); }
    void add(const SaveFailures& other);

private:
    QList<std::pair<QString, QStringList>> failures_;
};

// The base of the six pages: a modeless child dialog of the preferences dialog.
class ExtrasPage : public MyDialogWindow {
    Q_OBJECT
public:
    ExtrasPage(wdlgExtras* owner, const QString& resourceName);
    // Writes every value of the page; the answer holds the writes that failed.
    virtual SaveFailures Save() = 0;
    // Esc inside a page cancels the preferences dialog; the page itself never ends.
    int PBAbbruch() override;

    // The defaults the page could not write while it loaded.
    const SaveFailures& LoadFailures() const { return loadFailures_; }

protected:
    wdlgExtras* Dialog() const { return dialog_; }
    // The Enter key in a field is the preferences dialog's default button ("OK"); a button of
    // the page that has the focus takes it itself.
    void keyPressEvent(QKeyEvent* event) override;
    SaveFailures loadFailures_;

private:
    wdlgExtras* dialog_;
};

}  // namespace marovelion
