// The window template (lib/WINDOWS.md), checked on every layout class of the tree: each
// `<Name>_Gen` is built on the base its kind of window takes, and every control its layout
// places carries a name, unique in the window, inside the window's surface. The sources are
// read too: a control member `oDC<NAME>` (`oCC`, `oSF`) is placed under the name `<NAME>`; a
// layout class that the table below does not name fails, and so does a window class without a
// layout class that is no base and not listed with its reason, so that a new window is checked
// from its first day. The worked example of the template is lib/tab_page_template_test.cpp.
#include "app/balances/balances.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/wdta_fl_bil_def.h"
#include "app/balances/wdta_fl_bil_schema.h"
#include "app/balances/wdta_fl_bil_table.h"
#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/wdlg_acad_clr_wahl.h"
#include "app/catalogue/pages/wdta_obj_verw_art.h"
#include "app/catalogue/pages/wdta_obj_verw_darst_rs_poly.h"
#include "app/catalogue/pages/wdta_obj_verw_darstellung.h"
#include "app/catalogue/pages/wdta_obj_verw_darstellung_bs.h"
#include "app/catalogue/pages/wdta_obj_verw_darstellung_lin.h"
#include "app/catalogue/pages/wdta_obj_verw_info.h"
#include "app/catalogue/pages/wdta_obj_verw_layer.h"
#include "app/catalogue/pages/wdta_obj_verw_rs.h"
#include "app/catalogue/pages/wdta_obj_verw_schraff.h"
#include "app/catalogue/pages/wdta_obj_verw_symbole.h"
#include "app/catalogue/pages/wdta_obj_verw_vp.h"
#include "app/catalogue/pages/wdta_sub_ae_block.h"
#include "app/catalogue/pages/wdta_sub_polyline.h"
#include "app/catalogue/pages/wdta_sub_stellplatz.h"
#include "app/catalogue/wdlg_block_choice.h"
#include "app/catalogue/wdlg_neues_profil.h"
#include "app/catalogue/wdlg_obj_prof_join.h"
#include "app/catalogue/wdlg_obj_verw_security.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/online/service_pack_dialog.h"
#include "app/core/shell/commands/shell_commands_licence.h"
#include "app/core/shell/shell_geometry.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/wdlg_update_objekt_dbs.h"
#include "app/core/windows/about_window.h"
#include "app/core/windows/wdlg_animation.h"
#include "app/core/windows/welcome_window.h"
#include "app/projects/pm_tab.h"
#include "app/projects/project_table.h"
#include "app/projects/project_window.h"
#include "app/projects/projekt_explorer.h"
#include "app/projects/tab_info.h"
#include "app/projects/tab_zeichn.h"
#include "app/projects/wdlg_acad_start.h"
#include "app/projects/wdlg_projekt_laden.h"
#include "app/projects/wdta_projekt_neu.h"
#include "lib/my_data_window.h"
#include "lib/my_dialog_window.h"
#include "lib/select_dir.h"
#include "lib/wdlg_auswahl.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"
#include "prefs/wdlg_extras.h"
#include "prefs/wdlg_extras_acad.h"
#include "prefs/wdlg_extras_allgemein.h"
#include "prefs/wdlg_extras_online.h"
#include "prefs/wdlg_extras_topobase.h"
#include "prefs/wdlg_extras_verzeichnisse.h"
#include "prefs/wdlg_extras_zusatz.h"
#include "server/wdlg_new_symbol.h"
#include "server/wdlg_symbol_library.h"
#include "server/wexplfstop.h"
#include "topobase/wdlg_tb_da.h"
#include "topobase/wdlg_tb_export.h"
#include "topobase/wdlg_tb_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <functional>
#include <memory>

namespace marovelion {
namespace {

// The kinds of window of lib/WINDOWS.md and the base each takes.
enum class Kind { Dialog, LayerDialog, DataWindow, TabPage, Explorer };

const char* baseOf(Kind kind) {
    switch (kind) {
    case Kind::Dialog: return "MyDialogWindow";
    case Kind::LayerDialog: return "platform::gui::DialogWindow";
    case Kind::DataWindow: return "MyDataWindow";
    case Kind::TabPage: return "MySubDataWindow";
    case Kind::Explorer: return "MyExplorer";
    }
    return "";
}

bool derivesFromItsBase(QWidget* w, Kind kind) {
    switch (kind) {
    case Kind::Dialog: return dynamic_cast<MyDialogWindow*>(w) != nullptr;
    case Kind::LayerDialog:
        return dynamic_cast<platform::gui::DialogWindow*>(w) != nullptr && dynamic_cast<MyDialogWindow*>(w) == nullptr;
    case Kind::DataWindow: return dynamic_cast<MyDataWindow*>(w) != nullptr;
    case Kind::TabPage: return dynamic_cast<MySubDataWindow*>(w) != nullptr;
    case Kind::Explorer: return dynamic_cast<MyExplorer*>(w) != nullptr;
    }
    return false;
}

// The widget the layout's controls are children of: a data window's and a page's surface.
QWidget* surfaceOf(QWidget* w) {
    if (auto* data = dynamic_cast<platform::gui::DataWindow*>(w)) return data->Surface();
    return w;
}

// A window built for the check: what is deleted afterwards, and the layout in it.
struct Built {
    std::unique_ptr<QWidget> window;
    QWidget* layout = nullptr;
};

template <class W, class... Args>
Built alone(Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    return {std::unique_ptr<QWidget>(w), w};
}

// A page that lives inside its host only: the host's behaviour is built and the page found.
template <class Page, class Host>
Built inside() {
    auto host = std::make_unique<Host>(nullptr);
    Page* page = host->template findChild<Page*>();
    return {std::move(host), page};
}

// The project window's list pages live in a project window only: a window is opened on a
// project of the case's own register, at the page's tab, and the page found there.
template <class Page>
Built projectWindowPage(const char* tab) {
    if (!CHKPROJEKTDB()) return {};
    {
        PM_DB table;
        if (!table.Used() || !table.Append() || !table.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(1)) ||
            !table.FieldPut(QStringLiteral("P_NAME"), platform::xbase::Value(QStringLiteral("Plan"))) ||
            !table.SaveRecord())
            return {};
    }
    auto window = std::make_unique<WDTAPM>(nullptr, QStringLiteral("Plan"), QString::fromLatin1(tab), QString(), 1);
    Page* page = qobject_cast<Page*>(window->Tabs()->GetPage(QString::fromLatin1(tab)));
    return {std::move(window), page};
}

// What a catalogue page's layout may ask of its window: nothing, while it is built.
class NoHost : public CataloguePageHost {
public:
    CatalogueWindowState& State() override { return state_; }
    dbObjVerw& Table() override { return table_; }
    platform::gui::DataServer* TableSource() const override { return nullptr; }
    CataloguePage* Page(int) const override { return nullptr; }
    int PageCount() const override { return 0; }
    MyTabControl* TABCONTROL() const override { return nullptr; }
    QWidget* HostWindow() override { return nullptr; }

private:
    CatalogueWindowState state_;
    dbObjVerw table_;
};

NoHost& noHost() {
    static NoHost host;
    return host;
}

template <class Page>
Built page() {
    return alone<Page>(noHost(), nullptr);
}

// The states of a window whose behaviour shows some of its controls one at a time (one of two
// edits, one page of a wizard): the behaviour is built and brought into each state in turn, and
// `check` is called in each with the window and the state's name. Such a window is checked in
// its states, not as the bare layout, where those controls lie on each other by design.
using StateCheck = std::function<void(QWidget* window, const QString& state)>;
using States = std::function<void(MYSHELLWINDOW& shell, const StateCheck& check)>;

struct Layout {
    const char* name;
    Kind kind;
    std::function<Built()> build;
    States states = {};
};

// The input dialog with its plain edit and with its password edit.
void inputDialogStates(MYSHELLWINDOW& /*shell*/, const StateCheck& check) {
    for (const bool password : {false, true}) {
        wdlgEingabe dialog(nullptr,
                           password ? QStringLiteral("Bitte geben Sie das Passwort für die Topobase ein")
                                    : QStringLiteral("Bitte geben Sie einen Namen für die neue Definition ein:"),
                           password);
        check(&dialog, password ? QStringLiteral("Passwort") : QStringLiteral("Eingabe"));
    }
}

// The new-project wizard on each of its eight pages, as "&Weiter >" brings it there.
void wizardStates(MYSHELLWINDOW& shell, const StateCheck& check) {
    const platform::gui::ModalScript script;
    WDTAPROJEKTNEU wizard(&shell);
    wizard.setSLE_NEU(QStringLiteral("Bebauungsplan Nord"));
    for (int page = 1; page <= 8; ++page) {
        ASSERT_EQ(wizard.Page(), page) << "the wizard refused to go on: "
                                       << (script.requests().empty() ? std::string()
                                                                     : script.requests().back().text.toStdString());
        check(&wizard, QStringLiteral("Seite %1").arg(page));
        if (page < 8) wizard.PB_WEITER();
    }
}

// The linear page as its behaviour shows it for each line form: the sub pages of that form
// alone, and no other (none, the double polyline, the double and the triple, the start and end
// block, the parking spaces).
void linearFormStates(MYSHELLWINDOW& /*shell*/, const StateCheck& check) {
    struct Form {
        const char* name;  // the form's code and its button
        const char* button;
        QStringList shown;
    };
    static const Form forms[] = {
        {"MARKI (RDBSWLINIE)", "RDBSWLINIE", {}},
        {"MARKI2 (RDBSWDOPPELPOLY)", "RDBSWDOPPELPOLY", {"wdtaSubDopPoly"}},
        {"MARKI9 (RDBSWDREIPOLY)", "RDBSWDREIPOLY", {"wdtaSubDopPoly", "wdtaSubDreiPoly"}},
        {"MARKI3 (RDBSWPOLYBLOCK)", "RDBSWPOLYBLOCK", {"wdtaSubAEBlock"}},
        {"MARKI6 (RDBSWPOLYRS)", "RDBSWPOLYRS", {}},
        {"MARK10 (RDBSWPOLYSTP)", "RDBSWPOLYSTP", {"wdtaSubStellplatz"}},
    };
    Built built = page<wdtaObjVerwDarstellungLin>();
    auto* linear = dynamic_cast<wdtaObjVerwDarstellungLin*>(built.layout);
    ASSERT_NE(linear, nullptr);
    for (const Form& f : forms) {
        auto* form = linear->findChild<QRadioButton*>(QLatin1String(f.button));
        ASSERT_NE(form, nullptr) << f.button;
        form->setChecked(true);
        linear->CHKSUBSTELLPLATZ();
        linear->show();
        QApplication::processEvents();
        for (const char* sub : {"wdtaSubDopPoly", "wdtaSubDreiPoly", "wdtaSubAEBlock", "wdtaSubStellplatz"}) {
            auto* subPage = linear->findChild<QWidget*>(QLatin1String(sub));
            ASSERT_NE(subPage, nullptr) << sub;
            EXPECT_EQ(subPage->isVisible(), f.shown.contains(QLatin1String(sub))) << f.name << ": " << sub;
        }
        check(linear, QString::fromLatin1(f.name));
    }
}

// Every layout class of the tree with its kind of window.
const std::vector<Layout>& layouts() {
    static const std::vector<Layout> table = {
        // lib
        {"wdlgAuswahl_Gen", Kind::Dialog, [] { return alone<wdlgAuswahl_Gen>(nullptr, LanguageLibrary::Handle()); }},
        {"wdlgEingabe_Gen", Kind::Dialog, [] { return alone<wdlgEingabe_Gen>(nullptr); }, inputDialogStates},
        {"SelectDir_Gen", Kind::LayerDialog, [] { return alone<SelectDir_Gen>(nullptr); }},
        // app/core
        {"wdlgUpdateObjektDBs_Gen", Kind::Dialog, [] { return alone<wdlgUpdateObjektDBs_Gen>(nullptr); }},
        {"wdlgLizenz_Gen", Kind::Dialog, [] { return alone<wdlgLizenz_Gen>(nullptr); }},
        {"wdlgMyFTP_Gen", Kind::Dialog, [] { return alone<wdlgMyFTP_Gen>(nullptr); }},
        {"WDLGANIMATION_Gen", Kind::Dialog, [] { return alone<WDLGANIMATION_Gen>(nullptr); }},
        {"wdtaInfo_Gen", Kind::DataWindow, [] { return alone<wdtaInfo_Gen>(nullptr); }},
        {"wdtaWelcome_Gen", Kind::DataWindow, [] { return alone<wdtaWelcome_Gen>(nullptr); }},
        // app/projects
        {"TAB_INFO_Gen", Kind::TabPage, [] { return alone<TAB_INFO_Gen>(nullptr); }},
        {"WDTAPROJEKTNEU_Gen", Kind::Dialog, [] { return alone<WDTAPROJEKTNEU_Gen>(nullptr); }, wizardStates},
        {"WDLGACADSTART_Gen", Kind::Dialog, [] { return alone<WDLGACADSTART_Gen>(nullptr); }},
        {"WDLGPROJEKTLADEN_Gen", Kind::Dialog, [] { return alone<WDLGPROJEKTLADEN_Gen>(nullptr); }},
        {"PROJEKTEXPLORER_Gen", Kind::DataWindow, [] { return alone<PROJEKTEXPLORER_Gen>(nullptr); }},
        {"WDTAPM_Gen", Kind::DataWindow, [] { return alone<WDTAPM_Gen>(nullptr); }},
        // The list pages are on MyDataWindow: their controls follow the page's right edge and their
        // lists sort by column. Their layouts are built through the pages the window makes.
        {"TAB_ZEICHNUNGEN_Gen", Kind::DataWindow, [] { return projectWindowPage<TAB_ZEICHN>("ZEICHNUNGEN"); }},
        {"TAB_PROJEKTE_DATEIEN_Gen", Kind::DataWindow, [] { return projectWindowPage<PM_TAB>("TEXTE"); }},
        // app/balances: the balance window, its definition window and the balance window's pages,
        // which are on MyDataWindow as the project window's list pages are.
        {"wdtaFlBilData_Gen", Kind::DataWindow, [] { return alone<wdtaFlBilData_Gen>(nullptr); }},
        {"wdtaFlBilDef_Gen", Kind::DataWindow, [] { return alone<wdtaFlBilDef_Gen>(nullptr); }},
        {"wdtaFlBilSchema_Gen", Kind::DataWindow, [] { return alone<wdtaFlBilSchema_Gen>(nullptr); }},
        {"wdtaFlBilTable_Gen", Kind::DataWindow, [] { return alone<wdtaFlBilTable_Gen>(nullptr, 0); }},
        // app/catalogue
        {"wdtaObjVerw_Gen", Kind::DataWindow, [] { return alone<wdtaObjVerw_Gen>(nullptr); }},
        {"WDTAOBJEKTPROFIL_Gen", Kind::DataWindow, [] { return alone<WDTAOBJEKTPROFIL_Gen>(nullptr); }},
        {"WDLGDWGCHOICE_Gen", Kind::Dialog, [] { return alone<WDLGDWGCHOICE_Gen>(nullptr); }},
        {"wdlgObjProfJoin_Gen", Kind::Dialog, [] { return alone<wdlgObjProfJoin_Gen>(nullptr); }},
        {"wdlgObjVerwSecurity_Gen", Kind::Dialog, [] { return alone<wdlgObjVerwSecurity_Gen>(nullptr); }},
        {"WDLGNEUESPROFIL_Gen", Kind::Dialog, [] { return alone<WDLGNEUESPROFIL_Gen>(nullptr, 1); }},
        {"wdlgAcadClrWahl_Gen", Kind::Dialog, [] { return alone<wdlgAcadClrWahl_Gen>(nullptr); }},
        {"wdtaObjVerwArt_Gen", Kind::TabPage, page<wdtaObjVerwArt_Gen>},
        {"wdtaObjVerwDarstellung_Gen", Kind::TabPage, page<wdtaObjVerwDarstellung_Gen>},
        {"wdtaObjVerwDarstellungLin_Gen", Kind::TabPage, page<wdtaObjVerwDarstellungLin>, linearFormStates},
        {"wdtaObjVerwSymbole_Gen", Kind::TabPage, page<wdtaObjVerwSymbole_Gen>},
        {"wdtaObjVerwSchraff_Gen", Kind::TabPage, page<wdtaObjVerwSchraff_Gen>},
        {"wdtaObjVerwRS_Gen", Kind::TabPage, page<wdtaObjVerwRS_Gen>},
        {"wdtaObjVerwVP_Gen", Kind::TabPage, page<wdtaObjVerwVP_Gen>},
        {"wdtaObjVerwDarstellungBS_Gen", Kind::TabPage, page<wdtaObjVerwDarstellungBS_Gen>},
        {"wdtaObjVerwDarstRSPoly_Gen", Kind::TabPage, page<wdtaObjVerwDarstRSPoly_Gen>},
        {"wdtaObjVerwLayer_Gen", Kind::TabPage, page<wdtaObjVerwLayer_Gen>},
        {"wdtaObjVerwInfo_Gen", Kind::TabPage, page<wdtaObjVerwInfo_Gen>},
        {"wdtaSubAEBlock_Gen", Kind::TabPage, page<wdtaSubAEBlock_Gen>},
        {"wdtaSubStellplatz_Gen", Kind::TabPage, page<wdtaSubStellplatz_Gen>},
        {"wdtaSubPolyline_Gen", Kind::TabPage,
         [] {
             return alone<wdtaSubPolyline_Gen>(noHost(), nullptr, QStringLiteral("wdtaSubDopPoly_Gen"), QString(),
                                               QStringLiteral("Doppelte Polyline (Farbdarstellung)"),
                                               QStringLiteral("RSFP1ABR"), QStringLiteral("RSFP1BREIT"),
                                               QStringLiteral("RSFP1VSZ"));
         }},
        // server
        {"wdlgNewSymbol_Gen", Kind::Dialog, [] { return alone<wdlgNewSymbol_Gen>(nullptr); }},
        {"wdlgDWGChoice_Gen", Kind::Dialog, [] { return alone<wdlgDWGChoice_Gen>(nullptr); }},
        {"WEXPLFSTOP_Gen", Kind::Explorer, [] { return alone<WEXPLFSTOP_Gen>(nullptr); }},
        // topobase
        {"wdlgTBOptions_Gen", Kind::Dialog, [] { return alone<wdlgTBOptions_Gen>(nullptr); }},
        {"wdlgTBExport_Gen", Kind::Dialog, [] { return alone<wdlgTBExport_Gen>(nullptr, true); }},
        {"wdlgTBDA_Gen", Kind::Dialog, [] { return alone<wdlgTBDA_Gen>(nullptr); }},
        // prefs: the pages are the preferences dialog's own child dialogs
        {"wdlgExtras_Gen", Kind::Dialog, [] { return alone<wdlgExtras_Gen>(nullptr); }},
        {"wdlgExtrasAllgemein_Gen", Kind::Dialog, inside<wdlgExtrasAllgemein_Gen, wdlgExtras>},
        {"wdlgExtrasACAD_Gen", Kind::Dialog, inside<wdlgExtrasACAD_Gen, wdlgExtras>},
        {"wdlgExtrasZusatz_Gen", Kind::Dialog, inside<wdlgExtrasZusatz_Gen, wdlgExtras>},
        {"wdlgExtrasVerzeichnisse_Gen", Kind::Dialog, inside<wdlgExtrasVerzeichnisse_Gen, wdlgExtras>},
        {"wdlgExtrasOnline_Gen", Kind::Dialog, inside<wdlgExtrasOnline_Gen, wdlgExtras>},
        {"wdlgExtrasTopobase_Gen", Kind::Dialog, inside<wdlgExtrasTopobase_Gen, wdlgExtras>},
    };
    return table;
}

// Classes named `_Gen` that are no window: a table's generated class and two icons.
const QSet<QString> kNoWindows = {QStringLiteral("PM_DB_Gen"), QStringLiteral("ICOPROJEKTLADEN_Gen"),
                                  QStringLiteral("ICONEU_Gen")};

// Layouts not yet on the template, each with what it still lacks; a row moves to the table
// above when its window is mended.
const QMap<QString, const char*> kNotYetOnTheTemplate = {};

// Windows without a layout class of their own, and why they need none: bases under the layouts,
// windows whose controls are made at run time, and windows that hold no control.
const QMap<QString, const char*> kWithoutLayoutClass = {
    {QStringLiteral("MyDialogWindow"), "the dialogs' base"},
    {QStringLiteral("MyDataWindow"), "the data windows' base"},
    {QStringLiteral("MySubDataWindow"), "the tab pages' base"},
    {QStringLiteral("MyExplorer"), "the explorer windows' base"},
    {QStringLiteral("CataloguePage"), "the catalogue pages' base"},
    {QStringLiteral("LinearSubPage"), "the base of the linear page's sub-pages"},
    {QStringLiteral("ExtrasPage"), "the preferences pages' base"},
    {QStringLiteral("ProjectListPageBase"), "the project window's list pages' base"},
    {QStringLiteral("PlaceholderPage"), "names its tab and holds no control"},
    {QStringLiteral("STDDATAWINDOW"), "its form is made from the fields of the table it shows"},
    {QStringLiteral("KVDATAWINDOW"), "its form is made from the fields of the table it shows"},
    {QStringLiteral("wsdtaLogo"), "draws the logo and holds no control"},
    {QStringLiteral("wsdtaWelcomeBitmap"), "draws the picture and holds no control"},
    {QStringLiteral("WSDTA_NEUESPROJEKTBILD"), "draws the wizard's picture and holds no control"},
};

// Windows still laid out in their behaviour class.
const QMap<QString, const char*> kLayoutNotYetOfItsOwn = {
    {QStringLiteral("WEXPLOBJTOP"), "laid out in its behaviour class"},
};

QString unqualified(const char* className) {
    const QString name = QString::fromLatin1(className);
    return name.mid(name.lastIndexOf(u':') + 1);
}

// Whether the widget is of the layout class (itself or its behaviour), which declares Q_OBJECT.
bool isOfClass(const QWidget* w, const QString& name) {
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass())
        if (unqualified(m->className()) == name) return true;
    return false;
}

class WindowTemplate : public ::testing::TestWithParam<Layout> {};

// A layout whose window opens its table in the current directory (the project window opens
// PROJEKTE.DBF, its drawing page ZEICHN.DBF) opens it in the case's own directory.
struct InScratchDir {
    const QString before = platform::fs::currentDirectory();
    InScratchDir() {
        EXPECT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(testing_env::scratchDir())).ok());
    }
    ~InScratchDir() { EXPECT_TRUE(platform::fs::setCurrentDirectory(before).ok()); }
};

TEST_P(WindowTemplate, TheLayoutHasTheBaseOfItsKindAndNamesEveryControlItPlaces) {
    const Layout& row = GetParam();
    const InScratchDir inScratch;
    Built built = row.build();
    QWidget* w = built.layout;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(isOfClass(w, QString::fromLatin1(row.name)))
        << unqualified(w->metaObject()->className()).toStdString() << " is no " << row.name << " or it lacks Q_OBJECT";
    EXPECT_TRUE(derivesFromItsBase(w, row.kind)) << row.name << " derives from " << baseOf(row.kind);

    QWidget* surface = surfaceOf(w);
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    QSet<QString> names;
    int placed = 0;
    for (QWidget* control : w->findChildren<QWidget*>()) {
        if (platform::gui::controlId(control) == 0) continue;
        // A control of a sub-window belongs to that window's layout.
        bool nested = false;
        for (QWidget* p = control->parentWidget(); p && p != w; p = p->parentWidget())
            if (dynamic_cast<platform::gui::DataWindow*>(p) || dynamic_cast<platform::gui::DialogWindow*>(p))
                nested = true;
        if (nested) continue;
        ++placed;
        const QString name = control->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(kName.match(name).hasMatch()) << "a placed control carries its layout's name";
        EXPECT_FALSE(names.contains(name)) << "two controls of one window share a name";
        names.insert(name);
        EXPECT_TRUE(surface->isAncestorOf(control)) << "the control lies on the window's surface";
    }
    if (row.kind != Kind::Explorer) {
        EXPECT_GT(placed, 0) << "a layout places its controls";
    }
}

// A new user's screen, and the shell at the size it first opens there.
const QRect kScreen(0, 0, 1280, 800);
// What a window's frame adds to its inside: the title bar and the borders.
const QSize kFrame(8, 34);

// What is wrong with the window beside the room it has: the layout checker's faults, and a
// window larger than its room.
QStringList fitFaults(QWidget* layout, QWidget* window, const QSize& room) {
    QStringList faults = testing_env::layoutFaults(layout);
    if (window->width() > room.width() || window->height() > room.height())
        faults << QStringLiteral("%1 x %2 is larger than the room of %3 x %4")
                      .arg(QString::number(window->width()), QString::number(window->height()),
                           QString::number(room.width()), QString::number(room.height()));
    return faults;
}

// Each window as it opens beside a shell of its first size on that screen: a data window in
// the shell's client area, a dialog and a page by itself, a window with states (States) in each
// of them. It fits what holds it, and the layout checker finds nothing on any of its pages; its
// size is printed for the record.
TEST_P(WindowTemplate, TheWindowFitsAtTheShellsFirstSizeOnA1280x800Screen) {
    const Layout& row = GetParam();
    const InScratchDir inScratch;
    MYSHELLWINDOW shell;
    shell.setGeometry(ShellDefaultGeometry(kScreen));
    shell.show();
    QApplication::processEvents();
    const QSize client = shell.MdiArea()->viewport()->size();
    QStringList faults;
    if (row.states) {
        int states = 0;
        row.states(shell, [&](QWidget* window, const QString& state) {
            ++states;
            window->show();
            QApplication::processEvents();
            std::printf("%s, %s: %d x %d\n", row.name, qPrintable(state), window->width(), window->height());
            for (const QString& fault : fitFaults(window, window, kScreen.size() - kFrame))
                faults << state + QStringLiteral(": ") + fault;
        });
        EXPECT_GT(states, 1) << row.name << " is checked in the states of its behaviour";
    } else {
        Built built = row.build();
        QWidget* w = built.layout;
        ASSERT_NE(w, nullptr);
        QWidget* window = built.window.get();
        QSize room = kScreen.size() - kFrame;
        QSize laidOut;
        if (row.kind == Kind::DataWindow) {
            // Opened as the program opens a child window, the frame sized by nothing but the window.
            laidOut = window->size();
            QMdiSubWindow* sub = shell.AddChild(built.window.release());
            sub->show();
            sub->widget()->show();
            room = client;
            window = sub;
        } else if (row.kind == Kind::Explorer) {
            // The designation server's explorer is a window of its own, at its own geometry; it is
            // checked in the client area, its frame around its size.
            const QSize own = window->size();
            QMdiSubWindow* sub = shell.AddChild(built.window.release());
            sub->show();
            sub->resize(own + sub->size() - sub->widget()->size());
            room = client;
            window = sub;
        } else {
            window->show();
        }
        QApplication::processEvents();
        std::printf("%s: %d x %d (shell %d x %d, its client area %d x %d)\n", row.name, w->width(), w->height(),
                    shell.width(), shell.height(), client.width(), client.height());
        faults = fitFaults(w, window, room);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window);
            sub && (sub->widget()->width() < laidOut.width() || sub->widget()->height() < laidOut.height()))
            faults << QStringLiteral("it opens at %1 x %2, smaller than its layout of %3 x %4")
                          .arg(QString::number(sub->widget()->width()), QString::number(sub->widget()->height()),
                               QString::number(laidOut.width()), QString::number(laidOut.height()));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) delete sub;
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, WindowTemplate, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The shell's windows as their commands open them on a new user's screen: the frame shows the
// whole layout, so that every button of the window is in view without dragging the frame.
TEST(WindowTemplateOpened, AWindowOpensByItsCommandWithTheWholeLayoutInView) {
    const InScratchDir inScratch;
    const platform::gui::ModalScript script;
    RegisterBalances();
    struct Case {
        const char* name;  // the window's object name
        std::function<void(MYSHELLWINDOW&)> open;
    };
    const Case cases[] = {
        {"WDTAOBJEKTPROFIL", [](MYSHELLWINDOW& shell) { openObjectProfiles(shell); }},
        {"WDTAFLBILDEF", [](MYSHELLWINDOW& shell) { shell.MENUCOMMAND(QStringLiteral("EXTRASFLBIL")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MYSHELLWINDOW shell;
        shell.setGeometry(ShellDefaultGeometry(kScreen));
        shell.show();
        QApplication::processEvents();
        c.open(shell);
        QApplication::processEvents();
        QMdiSubWindow* frame = nullptr;
        for (QMdiSubWindow* sub : shell.MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String(c.name)) frame = sub;
        ASSERT_NE(frame, nullptr) << "the command opens its window in the shell";
        auto* window = dynamic_cast<platform::gui::DataWindow*>(frame->widget());
        ASSERT_NE(window, nullptr);
        const QSize layout = window->sizeHint();
        std::printf("%s opened by its command: %d x %d in a frame of %d x %d (layout %d x %d)\n", c.name,
                    window->width(), window->height(), frame->width(), frame->height(), layout.width(),
                    layout.height());
        EXPECT_GE(window->width(), layout.width());
        EXPECT_GE(window->height(), layout.height());
        int buttons = 0;
        for (QPushButton* b : window->Surface()->findChildren<QPushButton*>()) {
            if (b->isHidden()) continue;
            ++buttons;
            const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_TRUE(window->rect().contains(at)) << b->text().toStdString() << " lies outside the opened window";
        }
        EXPECT_GT(buttons, 0);
        delete frame;
    }
}

// The sources of the windows, tests left out.
QStringList windowSources() {
    QStringList files;
    for (const char* folder : {"lib", "app", "server", "topobase", "prefs"}) {
        QDirIterator it(testing_env::sourceDir() + u'/' + QLatin1String(folder),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.contains(QLatin1String("_test")) && !file.contains(QLatin1String("/testing/"))) files << file;
        }
    }
    files.sort();
    return files;
}

QString readSource(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(WindowTemplateSources, EveryLayoutClassOfTheTreeIsInTheTable) {
    QSet<QString> inTable;
    for (const Layout& row : layouts()) inTable.insert(QString::fromLatin1(row.name));
    static const QRegularExpression kClass(QStringLiteral("\\bclass\\s+(\\w+_Gen)\\s*(?:final\\s*)?:"));
    const QStringList files = windowSources();
    ASSERT_FALSE(files.isEmpty());
    QStringList missing;
    QSet<QString> seen;
    for (const QString& file : files) {
        auto it = kClass.globalMatch(readSource(file));
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            seen.insert(name);
            if (!inTable.contains(name) && !kNoWindows.contains(name) && !kNotYetOnTheTemplate.contains(name))
                missing << name + QStringLiteral(" (") + file.mid(testing_env::sourceDir().size() + 1) + u')';
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    // A row of a class that is gone, or an exemption no longer needed, is found as well.
    for (const QString& name : inTable) EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    for (auto it = kNotYetOnTheTemplate.begin(); it != kNotYetOnTheTemplate.end(); ++it)
        EXPECT_TRUE(seen.contains(it.key()) && !inTable.contains(it.key())) << it.key().toStdString();
}

TEST(WindowTemplateSources, AWindowWithoutALayoutClassIsABaseOrKnown) {
    static const QRegularExpression kWindow(QStringLiteral(
        "\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(?:platform::gui::)?(MyDialogWindow|MyDataWindow|"
        "MySubDataWindow|MyExplorer|DataWindow|DialogWindow|ExplorerWindow|CataloguePage|LinearSubPage|ExtrasPage|"
        "ProjectListPageBase|STDDATAWINDOW)\\b"));
    QStringList unknown;
    QSet<QString> seen;
    for (const QString& file : windowSources()) {
        if (file.contains(QLatin1String("/platform/"))) continue;
        auto it = kWindow.globalMatch(readSource(file));
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            if (name.endsWith(QLatin1String("_Gen"))) continue;
            seen.insert(name);
            if (!kWithoutLayoutClass.contains(name) && !kLayoutNotYetOfItsOwn.contains(name))
                unknown << name + QStringLiteral(" (") + file.mid(testing_env::sourceDir().size() + 1) + u')';
        }
    }
    EXPECT_TRUE(unknown.isEmpty()) << "windows without a layout class: "
                                   << unknown.join(QStringLiteral(", ")).toStdString();
    for (auto it = kLayoutNotYetOfItsOwn.begin(); it != kLayoutNotYetOfItsOwn.end(); ++it)
        EXPECT_TRUE(seen.contains(it.key())) << it.key().toStdString() << " has its layout class now: strike it";
}

// The arguments of the call whose "(" is at `open`, split at their top-level commas.
QStringList argumentsAt(const QString& text, qsizetype open) {
    QStringList args;
    QString current;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') inString = true;
        if (c == u'(') {
            if (depth++ == 0) continue;
        } else if (c == u')') {
            if (--depth == 0) {
                args << current.trimmed();
                return args;
            }
        } else if (c == u',' && depth == 1) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return {};
}

TEST(WindowTemplateSources, AControlMemberIsPlacedUnderTheNameItCarries) {
    static const QRegularExpression kPlace(QStringLiteral("\\bo(?:DC|CC|SF)(\\w+)\\s*=\\s*place\\s*\\("));
    static const QRegularExpression kLiteral(QStringLiteral("^QStringLiteral\\(\"(\\w+)\"\\)$"));
    int checked = 0;
    QStringList wrong;
    for (const QString& file : windowSources()) {
        const QString text = readSource(file);
        auto it = kPlace.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QStringList args = argumentsAt(text, m.capturedEnd(0) - 1);
            if (args.size() != 7) continue;
            const QRegularExpressionMatch literal = kLiteral.match(args[2]);
            if (!literal.hasMatch()) continue;  // a name the layout computes
            ++checked;
            if (literal.captured(1) != m.captured(1))
                wrong << m.captured(0) + QStringLiteral(" ... \"") + literal.captured(1) + QStringLiteral("\" in ") +
                             file.mid(testing_env::sourceDir().size() + 1);
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
}  // namespace marovelion
