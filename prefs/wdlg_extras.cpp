/*
 * Builds the tabbed preferences frame, saves its pages in turn and gathers the writes that failed.
 * The base class lays out the controls and routes clicks to virtual methods, which wdlgExtras
 * fills in. The pages work through the dialog's registry object, so it must exist from before the
 * first page is built until the last save. Each page answers with a SaveFailures; these are merged
 * by reason, so that a single box can report them all.
 */
#include "prefs/wdlg_extras.h"

#include "app/core/startup/globals.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "prefs/wdlg_extras_acad.h"
#include "prefs/wdlg_extras_allgemein.h"
#include "prefs/wdlg_extras_online.h"
#include "prefs/wdlg_extras_topobase.h"
#include "prefs/wdlg_extras_verzeichnisse.h"
#include "prefs/wdlg_extras_zusatz.h"

#include <QKeyEvent>

namespace marovelion {

wdlgExtras_Gen::wdlgExtras_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgExtras_Gen"), true) {
    // Wide enough for the six tabs' captions side by side, without scroll arrows.
    setLayoutSize(273, 158);
    setWindowTitle(QStringLiteral("My Dialog Caption"));
    oDCTABSYSTEM = place(new platform::gui::TabControl(this, 100), 100, QStringLiteral("TABSYSTEM"), 4, 5, 264, 129);
    // The three buttons are 53 wide with gaps of 7 and end flush with the tab control: 215 + 53 =
    // 268 = 4 + 264.
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), this), 101, QStringLiteral("PBOK"), 95, 140, 53, 12);
    oCCPBOK->setDefault(true);
    oCCPBOK->setToolTip(QStringLiteral("Änderungen speichern und beenden"));
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 102, QStringLiteral("PBABBRUCH"), 155, 140, 53, 12);
    oCCPBABBRUCH->setToolTip(QStringLiteral("Änderungen verwerfen"));
    oCCPBSAVE =
        place(new QPushButton(QStringLiteral("Ü&bernehmen"), this), 103, QStringLiteral("PBSAVE"), 215, 140, 53, 12);
    oCCPBSAVE->setToolTip(QStringLiteral("Änderungen speichern"));
    // The lambdas call virtual methods, so a click reaches the overrides in wdlgExtras and not the
    // empty bodies of the base.
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOk(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    connect(oCCPBSAVE, &QPushButton::clicked, this, [this] { PBSave(); });
}

wdlgExtras::wdlgExtras(QWidget* owner) : wdlgExtras_Gen(owner) {
    setWindowTitle(QStringLiteral("Voreinstellungen"));
    // Both objects must exist before the pages: wdlgExtrasACAD, for one, reads through them in its
    // constructor.
    iniFile_ = std::make_unique<IniFileSpec>(kSettingsFileName);
    registry_ = std::make_unique<Class_HKCU>();
    changed_ = false;
    allgemein_ = new wdlgExtrasAllgemein(this, 0);
    // The first argument is the name by which SaveAll selects the tab, so the two lists must
    // agree; the second is the caption the user sees.
    oDCTABSYSTEM->AppendTab(QStringLiteral("SYSTEM"), QStringLiteral("Allgemein"), allgemein_,
                            QStringLiteral("Allgemeine Einstellungen für den Korvalin Marovelion-Manager"));
    acad_ = new wdlgExtrasACAD(this, 0);
    oDCTABSYSTEM->AppendTab(QStringLiteral("ACAD"), QStringLiteral("AutoCAD"), acad_,
                            QStringLiteral("Einstellungen für AutoCAD Map"));
    zusatz_ = new wdlgExtrasZusatz(this, 0);
    oDCTABSYSTEM->AppendTab(QStringLiteral("ZUSATZ"), QStringLiteral("Zusatz"), zusatz_,
                            QStringLiteral("Einstellungen für Zusatzsoftware (Raster, SICAD)"));
    verzeichnisse_ = new wdlgExtrasVerzeichnisse(this, 0);
    oDCTABSYSTEM->AppendTab(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Verzeichnisse"), verzeichnisse_,
                            QStringLiteral("Einstellungen für Verzeichnisse"));
    online_ = new wdlgExtrasOnline(this, 0);
    oDCTABSYSTEM->AppendTab(QStringLiteral("ONLINE"), QStringLiteral("Online"), online_,
                            QStringLiteral("Internetoptionen"));
    topobase_ = new wdlgExtrasTopobase(this, 0);
    oDCTABSYSTEM->AppendTab(QStringLiteral("TB"), QStringLiteral("Topobase"), topobase_,
                            QStringLiteral("Einstellungen für Topobase"));
    oDCTABSYSTEM->SelectTab(QStringLiteral("SYSTEM"));
    // Loading fills the fields, which reports changes; a freshly opened dialog has none.
    ChkSave(false);
    SaveFailures failed;
    for (ExtrasPage* page :
         std::initializer_list<ExtrasPage*>{allgemein_, acad_, zusatz_, verzeichnisse_, online_, topobase_})
        failed.add(page->LoadFailures());
    if (!failed.empty()) platform::gui::ErrorBox(this, QStringLiteral("Voreinstellungen"), failureText(failed));
}

// One paragraph per reason. If "A" and "B" failed for the same reason, it is given once, followed
// by both names, which already carry their quotes.
QString wdlgExtras::failureText(const SaveFailures& failed) {
    QString text = QStringLiteral("Die Voreinstellungen konnten nicht gespeichert werden.");
    for (const auto& [reason, values] : failed.byReason())
        text += QStringLiteral("\r\n\r\n") + reason + QStringLiteral("\r\nNicht gespeichert: ") +
                values.join(QStringLiteral(", "));
    return text;
}

wdlgExtras::~wdlgExtras() = default;

// Touches the button only. changed_ is a separate matter, set by a successful SaveAll.
void wdlgExtras::ChkSave(bool enable) { oCCPBSAVE->setEnabled(enable); }

void wdlgExtras::PBOk() {
    // A value that was not stored stays in its field, for the user to try again or cancel.
    if (!SaveAll()) return;
    EndDialog();
}

void wdlgExtras::PBSave() { (void)SaveAll(); }

bool wdlgExtras::SaveAll() {
    // After EndDialog the registry object is gone and the pages would use a null pointer. This
    // false comes without a box.
    if (!registry_) return false;
    const QString selected = oDCTABSYSTEM->CurrentTabName();
    savedOrder_.clear();
    SaveFailures failed;
    for (const QString& name : {QStringLiteral("SYSTEM"), QStringLiteral("ACAD"), QStringLiteral("ZUSATZ"),
                                QStringLiteral("VERZEICHNISSE"), QStringLiteral("ONLINE"), QStringLiteral("TB")}) {
        // The page is looked up through the current tab, so this selection decides which one is
        // saved. A page with failures does not stop the ones after it, and its name still enters
        // savedOrder_.
        oDCTABSYSTEM->SelectTab(name);
        if (auto* page = qobject_cast<ExtrasPage*>(oDCTABSYSTEM->GetPage(oDCTABSYSTEM->CurrentTabName()))) {
            failed.add(page->Save());
            savedOrder_ << name;
        }
    }
    // Puts the user's own tab back before a box can appear.
    oDCTABSYSTEM->SelectTab(selected);
    if (!failed.empty()) {
        platform::gui::ErrorBox(this, QStringLiteral("Voreinstellungen"), failureText(failed));
        return false;
    }
    changed_ = true;
    ChkSave(false);
    return true;
}

// Drops what is in the fields. Values stored earlier by "Übernehmen" stay stored.
int wdlgExtras::PBAbbruch() {
    EndDialog();
    return 2;
}

// Releases the shared objects first, so Registry() and IniFile() answer null from here on. The
// result is 0 for OK and cancel alike; Changed() tells whether a save succeeded.
void wdlgExtras::EndDialog() {
    iniFile_.reset();
    registry_.reset();
    MyDialogWindow::EndDialog(0);
}

void SaveFailures::check(const _Class_Registry& registry, qint32 rc, const QString& valueName) {
    if (rc == 0) return;
    check(platform::Status::failure(registry.LastErrorText()), valueName);
}

// Groups by the message text, in order of first appearance. If A fails with x, B with y and C with
// x, the list is x: A, C and then y: B. A name handed in twice is listed twice.
void SaveFailures::check(const platform::Status& written, const QString& valueName) {
    if (written.ok()) return;
    for (auto& [reason, values] : failures_)
        if (reason == written.message()) {
            values << u'"' + valueName + u'"';
            return;
        }
    failures_.append({written.message(), {u'"' + valueName + u'"'}});
}

void SaveFailures::writeText(_Class_Registry& registry, const QString& keyPath, const QString& valueName,
                             const QString& text) {
    // The length is counted in UTF-16 units, and a text of exactly the limit is still written. A
    // longer one leaves the value stored before untouched.
    if (text.size() > platform::registry::kLongestText) {
        check(platform::Status::failure(
                  QStringLiteral(
                      "Der Text ist länger als die %1 Zeichen, die die Registrierung von einem Wert speichert.")
                      .arg(platform::registry::kLongestText)),
              valueName);
        return;
    }
    check(registry, registry.WriteString(keyPath, valueName, text), valueName);
}

// The stored names are quoted and check() quotes them again, so the outer pair is cut off first:
// "ACAD-Profil" with its quotes has 13 characters, and mid(1, 11) gives the bare name.
void SaveFailures::add(const SaveFailures& other) {
    for (const auto& [reason, values] : other.failures_)
        for (const QString& value : values) check(platform::Status::failure(reason), value.mid(1, value.size() - 2));
}

ExtrasPage::ExtrasPage(wdlgExtras* owner, const QString& resourceName)
    : MyDialogWindow(owner, resourceName, false), dialog_(owner) {}

int ExtrasPage::PBAbbruch() { return dialog_->PBAbbruch(); }

void ExtrasPage::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter arrives with KeypadModifier set, the main key with none. Combinations
    // such as Shift+Return go to the base class.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (!enter) {
        MyDialogWindow::keyPressEvent(event);
        return;
    }
    // The page is a dialog of its own inside the tab control: without this, the key would end
    // at its own (absent) default button and do nothing.
    for (QPushButton* own : findChildren<QPushButton*>())
        if (own->isDefault() && own->isVisible()) {
            MyDialogWindow::keyPressEvent(event);
            return;
        }
    // Only direct children are searched, which leaves out the buttons nested in the pages. If no
    // default button is visible and enabled, the key does nothing.
    for (QPushButton* button : dialog_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
}

}  // namespace marovelion
