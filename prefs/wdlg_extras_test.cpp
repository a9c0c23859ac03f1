#include "prefs/wdlg_extras.h"

#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/help/program_help.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/startup/startup_steps.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/registry/registry.h"
#include "platform/testing/layout_check.h"
#include "prefs/preferences.h"
#include "prefs/preferences_test_support.h"
#include "prefs/wdlg_extras_topobase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST_F(Preferences, TheDialogHasItsCaptionButtonsAndSixPagesInTabOrder) {
    wdlgExtras d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Voreinstellungen"));
    struct Tab {
        const char *name, *caption, *tip;
    };
    const Tab tabs[] = {
        {"SYSTEM", "Allgemein", "Allgemeine Einstellungen für den Korvalin Marovelion-Manager"},
        {"ACAD", "AutoCAD", "Einstellungen für AutoCAD Map"},
        {"ZUSATZ", "Zusatz", "Einstellungen für Zusatzsoftware (Raster, SICAD)"},
        {"VERZEICHNISSE", "Verzeichnisse", "Einstellungen für Verzeichnisse"},
        {"ONLINE", "Online", "Internetoptionen"},
        {"TB", "Topobase", "Einstellungen für Topobase"},
    };
    ASSERT_EQ(d.Tabs()->count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(tabs[i].name);
        EXPECT_EQ(d.Tabs()->TabPosition(QString::fromLatin1(tabs[i].name)), i + 1);
        EXPECT_EQ(d.Tabs()->tabText(i), QString::fromUtf8(tabs[i].caption));
        EXPECT_EQ(d.Tabs()->tabToolTip(i), QString::fromUtf8(tabs[i].tip));
    }
    EXPECT_EQ(d.Tabs()->CurrentTabName(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(find<QPushButton>(d, "PBOK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(find<QPushButton>(d, "PBABBRUCH")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(saveButton(d)->text(), QStringLiteral("Ü&bernehmen"));
    EXPECT_FALSE(saveButton(d)->isEnabled());
    EXPECT_FALSE(d.Changed());
}

// Every tab's caption is shown whole, without scroll arrows, at the dialog's own size.
TEST_F(Preferences, EveryTabCaptionIsShownWholeAtTheDialogsSize) {
    ModalScript script;
    InstallHelpKey();
    wdlgExtras d(nullptr);
    d.show();
    QApplication::processEvents();
    ASSERT_EQ(d.Tabs()->count(), 6);
    const QStringList faults = testing_env::tabCaptionFaults(d.Tabs()->tabBar(), QStringLiteral("Voreinstellungen"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    d.PBAbbruch();
}

// OK at once writes every value as the pages loaded it, with the type each value always has.
TEST_F(Preferences, OkAtOnceWritesEveryValueWithItsType) {
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        d.PBOk();
        EXPECT_TRUE(d.Changed());
        EXPECT_EQ(d.Registry(), nullptr);  // released with the end of the dialog
    }
    struct Expected {
        const char* name;
        bool dword;
        const char* text;
        int number;
    };
    const Expected values[] = {
        {"Allgemein-Beenden_Bestätigen", true, "", 0},
        {"Allgemein-Größe_merken", true, "", 0},
        {"Allgemein-ACADEnde_Bestätigen", true, "", 0},
        {"Allgemein-EditFont", false, "1", 0},
        {"ACAD-Prototyp", false, "", 0},
        {"ACAD-Profil", false, "", 0},
        {"MaximizeACADonStartup", false, "1", 0},
        {"Zusatz-Rasterprogramm", false, "", 0},
        {"Zusatz-Rasterladen", true, "", 0},
        {"Zusatz-SICAD", false, "", 0},
        {"PROJEKT_PFAD", false, "\\", 0},
        {"OnlineUpdate", false, "1", 0},
        {"TB-NAME", false, "", 0},
        {"TB-DIENST", false, "", 0},
        {"TB-PROTOTYP", false, "", 0},
        {"TB_BASIS_UNLOAD", false, "0", 0},
    };
    for (const Expected& v : values) {
        const QString name = QString::fromUtf8(v.name);
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(present(name));
        // The readers elsewhere ask for one type: a number stored as text (or the reverse)
        // reads as empty or 0 there.
        platform::registry::QueriedValue stored;
        ASSERT_EQ(platform::registry::queryValue(platform::registry::Root::CurrentUser, key(), name, &stored),
                  platform::registry::kSuccess);
        EXPECT_EQ(stored.type, v.dword ? platform::registry::kRegDword : platform::registry::kRegSz);
        EXPECT_EQ(str(name), QString::fromUtf8(v.text));
        EXPECT_EQ(num(name), v.number);
    }
    // No raster program is chosen, so neither program's file is written.
    EXPECT_FALSE(present(QStringLiteral("Zusatz-CADRaster")));
    EXPECT_FALSE(present(QStringLiteral("Zusatz-CADOverlay")));
}

// Values that other parts of the system read: stored before the dialog opens, each shows on its
// page, and OK keeps it as it was.
TEST_F(Preferences, StoredValuesShowOnTheirPagesAndOkKeepsThem) {
    const QString base = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("Projekte"))) + u'\\';
    struct Case {
        const char* name;
        bool dword;
        QString text;
        int number;
        const char* control;  // a check box when the value is a number or "1"
    };
    const Case cases[] = {
        {"TB-NAME", false, QStringLiteral("planer"), 0, "SLETBNAME"},
        {"TB-DIENST", false, QStringLiteral("postgresql://tb.amt/topo"), 0, "SLETBDIENST"},
        {"TB-PROTOTYP", false, QStringLiteral("C:\\TB\\KVTOPOBASE.DWG"), 0, "SLETBPROTOTYP"},
        {"TB_BASIS_UNLOAD", false, QStringLiteral("1"), 0, "CHKTBBASIS"},
        {"PROJEKT_PFAD", false, base, 0, "SLEZPFAD"},
        {"Zusatz-SICAD", false, QStringLiteral("C:\\SICAD\\KONV.EXE"), 0, "SLESICAD"},
        {"Zusatz-Rasterladen", true, QString(), 1, "CHKRASTER"},
    };
    Class_HKCU reg;
    for (const Case& c : cases) {
        if (c.dword)
            reg.WriteInt(key(), QString::fromUtf8(c.name), c.number);
        else
            reg.WriteString(key(), QString::fromUtf8(c.name), c.text);
    }
    ModalScript script;
    {
        wdlgExtras d(nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.dword || c.text == QLatin1String("1"))
                EXPECT_TRUE(find<QCheckBox>(d, c.control)->isChecked());
            else
                EXPECT_EQ(find<QLineEdit>(d, c.control)->text(), c.text);
        }
        d.PBOk();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dword)
            EXPECT_EQ(num(QString::fromUtf8(c.name)), c.number);
        else
            EXPECT_EQ(str(QString::fromUtf8(c.name)), c.text);
    }
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

// Each control writes one value with its fixed type, and the reader of that value elsewhere in
// the system finds it with the spelling and the registry call it uses.
TEST_F(Preferences, EveryValueWrittenByTheDialogIsFoundByItsReader) {
    const QString base = testing_env::freshDir(QStringLiteral("projekte"));
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        find<QCheckBox>(d, "CHKB_CONFIRMCLOSE")->setChecked(true);
        find<QCheckBox>(d, "CHKB_SIZE")->setChecked(true);
        find<QCheckBox>(d, "CHKCLOSEACAD")->setChecked(true);
        find<QRadioButton>(d, "RDBKORVALIN")->click();
        find<QLineEdit>(d, "SLEPROTOTYP")->setText(QStringLiteral("C:\\PLANUNG\\SYS\\Marovelion.DWT"));
        find<QLineEdit>(d, "SLEPROFIL")->setText(QStringLiteral("Korvalin Marovelion"));
        find<QCheckBox>(d, "CHKBMAXIMIZEACAD")->setChecked(false);
        auto* list = find<QComboBox>(d, "CBRASTER");
        list->setCurrentIndex(1);
        find<QLineEdit>(d, "SLERASTER")->setText(QStringLiteral("C:\\OVERLAY\\OVERLAY.ARX"));
        find<QCheckBox>(d, "CHKRASTER")->setChecked(true);
        find<QLineEdit>(d, "SLESICAD")->setText(QStringLiteral("C:\\SICAD\\KONV.EXE"));
        find<QLineEdit>(d, "SLEZPFAD")->setText(platform::fs::windowsPath(base));
        find<QCheckBox>(d, "CHKONLINE")->setChecked(false);
        find<QLineEdit>(d, "SLETBNAME")->setText(QStringLiteral("planer"));
        find<QLineEdit>(d, "SLETBDIENST")->setText(QStringLiteral("tbdienst"));
        find<QLineEdit>(d, "SLETBPROTOTYP")->setText(QStringLiteral("C:\\TB\\KVTOPOBASE.DWG"));
        find<QCheckBox>(d, "CHKTBBASIS")->setChecked(true);
        d.PBOk();
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());  // the base directory exists
    }
    Class_HKCU hkcu;
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    struct Read {
        const char* what;
        QString got;
        QString want;
    };
    const Read reads[] = {
        // The shell window's closing and the start-up read the general page's numbers.
        {"Beenden", QString::number(hkcu.GetInt(extras, QStringLiteral("Allgemein-Beenden_Bestätigen"))), "1"},
        {"Größe", QString::number(hkcu.GetInt(extras, QStringLiteral("Allgemein-Größe_Merken"))), "1"},
        {"ACADEnde", QString::number(hkcu.GetInt(extras, QStringLiteral("Allgemein-ACADEnde_Bestätigen"))), "1"},
        {"EditFont", hkcu.GetString(extras, QStringLiteral("Allgemein-EditFont")), "2"},
        {"ACAD-Prototyp", hkcu.GetString(extras, QStringLiteral("ACAD-Prototyp")), "C:\\PLANUNG\\SYS\\Marovelion.DWT"},
        {"ACAD-Profil", hkcu.GetString(extras, QStringLiteral("ACAD-Profil")), "Korvalin Marovelion"},
        {"MaximizeACADonStartup", hkcu.GetString(extras, QStringLiteral("MaximizeACADonStartup")), "0"},
        {"Zusatz-Rasterprogramm", hkcu.GetString(extras, QStringLiteral("Zusatz-Rasterprogramm")),
         "Autodesk (CAD Overlay)"},
        {"Zusatz-CADOverlay", hkcu.GetString(extras, QStringLiteral("Zusatz-CADOverlay")), "C:\\OVERLAY\\OVERLAY.ARX"},
        {"Zusatz-Rasterladen", QString::number(hkcu.GetInt(extras, QStringLiteral("Zusatz-Rasterladen"))), "1"},
        {"Zusatz-SICAD", hkcu.GetString(extras, QStringLiteral("Zusatz-SICAD")), "C:\\SICAD\\KONV.EXE"},
        // The new-project wizard reads the base with RegistryReadString and relies on the "\".
        {"PROJEKT_PFAD", RegistryReadString(QStringLiteral("CU"), extras, QStringLiteral("PROJEKT_PFAD")),
         platform::fs::windowsPath(base) + u'\\'},
        {"OnlineUpdate", hkcu.GetString(extras, QStringLiteral("OnlineUpdate")), "0"},
        // The Topobase link asks for the service as "TB-Dienst".
        {"TB-NAME", hkcu.GetString(extras, QStringLiteral("TB-NAME")), "planer"},
        {"TB-Dienst", hkcu.GetString(extras, QStringLiteral("TB-Dienst")), "tbdienst"},
        {"TB-PROTOTYP", hkcu.GetString(extras, QStringLiteral("TB-PROTOTYP")), "C:\\TB\\KVTOPOBASE.DWG"},
        {"TB_BASIS_UNLOAD", hkcu.GetString(extras, QStringLiteral("TB_BASIS_UNLOAD")), "1"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got, r.want);
    }
    // The other product's file was not touched, and the texts are no numbers nor vice versa.
    EXPECT_FALSE(present(QStringLiteral("Zusatz-CADRaster")));
    EXPECT_EQ(str(QStringLiteral("Zusatz-Rasterladen")), QString());
    EXPECT_EQ(num(QStringLiteral("OnlineUpdate")), 0);
}

// Both menu commands open the dialog modally with the shell window as owner; the
// directories command first makes the working directory current.
TEST_F(Preferences, TheShellsCommandsOpenTheDialog) {
    RegisterPreferences();
    RegisterShellCommands();  // EXTRASVERZEICHNISSE is the shell's own; the start-up enters it
    MYSHELLWINDOW shell;
    const QString elsewhere = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("anderswo")));
    for (const char* command : {"EXTRASVOREINSTELLUNGEN", "EXTRASVERZEICHNISSE"}) {
        SCOPED_TRACE(command);
        Class_HKCU().DeleteValue(kExtrasKey, QStringLiteral("TB-NAME"));
        ASSERT_TRUE(platform::fs::setCurrentDirectory(elsewhere).ok());
        ModalScript script;
        QString currentWhenOpen;
        script.pushDialog([&](QDialog* dialog) {
            auto* d = qobject_cast<wdlgExtras*>(dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Owner(), &shell);
            EXPECT_TRUE(d->isModal());
            currentWhenOpen = platform::fs::currentDirectory();
            d->findChild<QPushButton*>(QStringLiteral("PBOK"))->click();
        });
        shell.MENUCOMMAND(QString::fromLatin1(command));
        EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
        EXPECT_TRUE(present(QStringLiteral("TB-NAME")));  // OK saved
        if (QByteArray(command) == "EXTRASVERZEICHNISSE")
            EXPECT_EQ(currentWhenOpen.toUpper(), dbk_.toUpper());
        else
            EXPECT_EQ(currentWhenOpen.toUpper(), elsewhere.toUpper());
    }
}

// The dialog's loop serves other calls: a client's second EXTRASVOREINSTELLUNGEN (or
// EXTRASVERZEICHNISSE) while it is open brings the open dialog forward instead of a second one.
// F1 in the dialog, on any of its pages, opens the program's help at the preferences' page.
TEST_F(Preferences, FOneShowsThePreferencesPageOfTheProgramsHelp) {
    RegisterPreferences();
    ModalScript script;
    QStringList opened;
    SetHtmlHelpObserver([&](const QString& target, int, const HtmlHelpData& data) {
        const auto* page = std::get_if<QString>(&data);
        opened << target.section(u'>', 0, 0).section(u'\\', -1) + u'|' + (page ? *page : QString());
    });
    struct Back {
        ~Back() {
            SetHtmlHelpObserver({});
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
        }
    } back;
    wdlgExtras d(nullptr);
    d.show();
    QApplication::setActiveWindow(&d);
    for (const char* tab : {"SYSTEM", "VERZEICHNISSE", "TB"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(d.Tabs()->SelectTab(QString::fromLatin1(tab)));
        QWidget* page = d.Tabs()->currentWidget();
        ASSERT_NE(page, nullptr);
        QList<QWidget*> controls = page->findChildren<QWidget*>();
        controls.removeIf([](const QWidget* w) { return w->focusPolicy() == Qt::NoFocus || !w->isVisible(); });
        QWidget* focus = controls.isEmpty() ? page : controls.first();
        const HelpTopic topic = HelpTopicFor(focus);
        EXPECT_EQ(topic.file, QString());
        EXPECT_EQ(topic.page, QStringLiteral("voreinstellungen.htm"));
        // The key itself, as the user presses it.
        opened.clear();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(opened, QStringList{kProgramHelpFile + QStringLiteral("|voreinstellungen.htm")});
    }
    d.PBAbbruch();
}

TEST_F(Preferences, ASecondCommandWhileTheDialogIsOpenOpensNoSecondDialog) {
    RegisterPreferences();
    RegisterShellCommands();
    MYSHELLWINDOW shell;
    for (const char* second : {"EXTRASVOREINSTELLUNGEN", "EXTRASVERZEICHNISSE"}) {
        SCOPED_TRACE(second);
        ModalScript script;
        int open = -1;
        script.pushDialog([&](QDialog*) {
            shell.MENUCOMMAND(QString::fromLatin1(second));
            open = static_cast<int>(shell.findChildren<wdlgExtras*>().size());
        });
        shell.MENUCOMMAND(QStringLiteral("EXTRASVOREINSTELLUNGEN"));
        EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
        EXPECT_EQ(open, 1);
        EXPECT_TRUE(shell.findChildren<wdlgExtras*>().isEmpty());
    }
}

TEST_F(Preferences, SavingKeepsTheTabSavesTopobaseLastAndDisablesUebernehmenUntilTheNextChange) {
    ModalScript script;
    wdlgExtras d(nullptr);
    d.Tabs()->SelectTab(QStringLiteral("ZUSATZ"));
    find<QLineEdit>(d, "SLESICAD")->setText(QStringLiteral("X.EXE"));
    EXPECT_TRUE(saveButton(d)->isEnabled());
    saveButton(d)->click();
    EXPECT_FALSE(saveButton(d)->isEnabled());
    EXPECT_TRUE(d.Changed());
    EXPECT_EQ(d.Tabs()->CurrentTabName(), QStringLiteral("ZUSATZ"));
    EXPECT_EQ(d.SavedOrder(), (QStringList{"SYSTEM", "ACAD", "ZUSATZ", "VERZEICHNISSE", "ONLINE", "TB"}));
    EXPECT_EQ(str(QStringLiteral("Zusatz-SICAD")), QStringLiteral("X.EXE"));
    find<QCheckBox>(d, "CHKTBBASIS")->click();
    EXPECT_TRUE(saveButton(d)->isEnabled());
    // Abbrechen after Übernehmen keeps what was saved and drops the later change.
    find<QPushButton>(d, "PBABBRUCH")->click();
    EXPECT_EQ(str(QStringLiteral("TB_BASIS_UNLOAD")), QStringLiteral("0"));
    EXPECT_EQ(str(QStringLiteral("Zusatz-SICAD")), QStringLiteral("X.EXE"));
}

TEST_F(Preferences, CancellingSavesNothingButTheDefaultsWrittenWhileLoading) {
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        EXPECT_TRUE(find<QCheckBox>(d, "CHKONLINE")->isChecked());
        EXPECT_TRUE(find<QCheckBox>(d, "CHKBMAXIMIZEACAD")->isChecked());
        EXPECT_EQ(find<QCheckBox>(d, "CHKONLINE")->text(),
                  QStringLiteral("Onlineverfügbarkeit von Updates beim Programmstart prüfen"));
        find<QLineEdit>(d, "SLETBNAME")->setText(QStringLiteral("planer"));
        EXPECT_EQ(d.PBAbbruch(), 2);
    }
    EXPECT_EQ(str(QStringLiteral("OnlineUpdate")), QStringLiteral("1"));
    EXPECT_EQ(str(QStringLiteral("MaximizeACADonStartup")), QStringLiteral("1"));
    EXPECT_FALSE(present(QStringLiteral("TB-NAME")));
    EXPECT_FALSE(present(QStringLiteral("Allgemein-EditFont")));
}

// Esc, typed in a page's field or on the dialog, and the close box cancel the whole dialog:
// nothing is saved and no page is left hidden in its tab.
TEST_F(Preferences, EscAndTheCloseBoxEndTheDialogWithoutSaving) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ModalScript script;
        bool pageStayed = false;
        script.pushDialog([&](QDialog* dialog) {
            auto* d = static_cast<wdlgExtras*>(dialog);
            d->Tabs()->SelectTab(QStringLiteral("TB"));
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("SLETBNAME"));
            name->setText(QStringLiteral("planer"));
            if (way == 0)
                QTest::keyClick(name, Qt::Key_Escape);
            else if (way == 1)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            pageStayed = !d->Topobase()->isHidden();
        });
        wdlgExtras d(nullptr);
        d.Show();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(pageStayed);
        EXPECT_EQ(d.Registry(), nullptr);
        EXPECT_FALSE(present(QStringLiteral("TB-NAME")));
    }
}

// The Enter key typed into a field of any page is the dialog's default button, "OK": the page
// (a dialog of its own inside the tab control) neither keeps the key nor ends itself.
TEST_F(Preferences, EnterInAPageFieldIsOk) {
    const struct {
        const char* tab;
        const char* field;
        const char* value;
    } cases[] = {
        {"TB", "SLETBNAME", "TB-NAME"},
        {"ACAD", "SLEPROFIL", "ACAD-Profil"},
        {"VERZEICHNISSE", "SLEZPFAD", "PROJEKT_PFAD"},
        {"ZUSATZ", "SLESICAD", "Zusatz-SICAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ModalScript script;
        bool pageStayed = false;
        script.pushDialog([&](QDialog* dialog) {
            auto* d = static_cast<wdlgExtras*>(dialog);
            d->Tabs()->SelectTab(QString::fromLatin1(c.tab));
            auto* edit = d->findChild<QLineEdit*>(QString::fromLatin1(c.field));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Z:\\planer\\"));
            QTest::keyClick(edit, Qt::Key_Return);
            pageStayed = edit->isVisibleTo(d);
        });
        wdlgExtras d(nullptr);
        d.Show();
        EXPECT_TRUE(pageStayed);
        EXPECT_TRUE(d.Changed());
        EXPECT_EQ(d.Registry(), nullptr);
        EXPECT_EQ(str(QString::fromLatin1(c.value)), QStringLiteral("Z:\\planer\\"));
    }
}

// With the user's registry hive unwritable while the dialog is open (its lock file cannot be
// had: a directory stands in its place), OK and "Übernehmen" say which values were not stored
// and why, report no change, and keep the dialog with what the user entered; once the hive can
// be written again, "Übernehmen" stores it. A font chosen meanwhile is not taken for stored.
TEST_F(Preferences, ASaveThatCannotBeStoredIsToldAndIsNoChange) {
    namespace reg = platform::registry;
    ModalScript script;
    wdlgExtras d(nullptr);
    d.show();
    find<QLineEdit>(d, "SLETBNAME")->setText(QStringLiteral("anna"));
    const QString hive = reg::hiveFilePath(reg::Root::CurrentUser);
    ASSERT_TRUE(QFileInfo::exists(hive)) << "the pages wrote their defaults while loading";
    const QString lock = hive + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    const QString why =
        QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht geschrieben werden.").arg(hive);

    for (const char* button : {"PBOK", "PBSAVE"}) {
        SCOPED_TRACE(button);
        const auto before = script.requests(ModalKind::MessageBox).size();
        find<QPushButton>(d, button)->click();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), before + 1);
        const platform::gui::ModalRequest& box = boxes.back();
        EXPECT_EQ(box.caption, QStringLiteral("Voreinstellungen"));
        EXPECT_EQ(box.style & platform::gui::kIconMask, platform::gui::MB_ICONSTOP);
        EXPECT_TRUE(
            box.text.startsWith(QStringLiteral("Die Voreinstellungen konnten nicht gespeichert werden.\r\n\r\n") + why +
                                QStringLiteral("\r\nNicht gespeichert: \"Allgemein-Beenden_Bestätigen\"")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("\"TB-NAME\""))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("\"PROJEKT_PFAD\""))) << box.text.toStdString();
        EXPECT_FALSE(d.Changed());
        EXPECT_NE(d.Registry(), nullptr) << "the dialog stays open";
        EXPECT_TRUE(saveButton(d)->isEnabled());
        EXPECT_EQ(find<QLineEdit>(d, "SLETBNAME")->text(), QStringLiteral("anna"));
    }
    EXPECT_FALSE(present(QStringLiteral("TB-NAME")));

    // A font chosen while the hive cannot be written: told, and the sample keeps its font.
    const QFont sample = find<QLineEdit>(d, "SLEANDERE")->font();
    platform::gui::ModalAnswer font;
    font.kind = ModalKind::Font;
    font.font = QFont(QStringLiteral("DejaVu Sans Mono"), 11);
    script.push(font);
    find<QRadioButton>(d, "RDBANDERE")->click();
    find<QPushButton>(d, "PBFONT")->click();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, QStringLiteral("Die Schriftart konnte nicht gespeichert werden.\r\n") + why);
    EXPECT_EQ(find<QLineEdit>(d, "SLEANDERE")->font(), sample);

    ASSERT_TRUE(QDir().rmdir(lock));
    const auto before = script.requests(ModalKind::MessageBox).size();
    find<QPushButton>(d, "PBSAVE")->click();
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), before);
    EXPECT_TRUE(d.Changed());
    EXPECT_FALSE(saveButton(d)->isEnabled());
    EXPECT_EQ(str(QStringLiteral("TB-NAME")), QStringLiteral("anna"));
    d.PBAbbruch();
}

// A text the registry would keep only in part is told and not stored, never cut; the other
// values are stored, and a text of the whole length is stored whole.
TEST_F(Preferences, ATextLongerThanTheRegistryKeepsIsRefusedNotCut) {
    namespace reg = platform::registry;
    ModalScript script;
    wdlgExtras d(nullptr);
    d.show();
    // A base directory that is there, so that saving asks nothing about it.
    find<QLineEdit>(d, "SLEZPFAD")->setText(platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("basis"))));
    const QString whole(reg::kLongestText, u'p');
    const struct {
        const char* edit;
        const char* value;
    } cases[] = {{"SLEPROTOTYP", "ACAD-Prototyp"}, {"SLEPROFIL", "ACAD-Profil"}, {"SLESICAD", "Zusatz-SICAD"},
                 {"SLETBNAME", "TB-NAME"},         {"SLETBDIENST", "TB-DIENST"}, {"SLETBPROTOTYP", "TB-PROTOTYP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (const auto& other : cases) find<QLineEdit>(d, other.edit)->setText(QStringLiteral("kurz"));
        find<QLineEdit>(d, c.edit)->setText(whole + u'x');
        const auto before = script.requests(ModalKind::MessageBox).size();
        find<QPushButton>(d, "PBSAVE")->click();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("Der Text ist länger als die 2046 Zeichen")))
            << boxes.back().text.toStdString();
        EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.value))))
            << boxes.back().text.toStdString();
        EXPECT_NE(str(QString::fromLatin1(c.value)).size(), reg::kLongestText) << "stored cut";
        EXPECT_TRUE(saveButton(d)->isEnabled());
        // The others were stored.
        for (const auto& other : cases)
            if (&other != &c) EXPECT_EQ(str(QString::fromLatin1(other.value)), QStringLiteral("kurz")) << other.value;
        // The whole length is stored whole.
        find<QLineEdit>(d, c.edit)->setText(whole);
        find<QPushButton>(d, "PBSAVE")->click();
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), before + 1);
        EXPECT_EQ(str(QString::fromLatin1(c.value)), whole);
    }
    d.PBAbbruch();
}

// The defaults the AutoCAD and online pages write while they load, with the user's hive
// unwritable as the dialog opens: the box names them and why, both pages show their default
// checked all the same, and the next save stores that default, not "0".
TEST_F(Preferences, ADefaultThatCannotBeWrittenWhileLoadingIsToldAndSavedLater) {
    namespace reg = platform::registry;
    const QString hive = reg::hiveFilePath(reg::Root::CurrentUser);
    const QString lock = hive + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    const QString why =
        QStringLiteral("Die Registrierungsdatei \u201E%1\u201C kann nicht geschrieben werden.").arg(hive);
    ModalScript script;
    wdlgExtras d(nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Voreinstellungen"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Voreinstellungen konnten nicht gespeichert werden.\r\n\r\n") + why +
                                 QStringLiteral("\r\nNicht gespeichert: \"MaximizeACADonStartup\", \"OnlineUpdate\""));
    EXPECT_TRUE(find<QCheckBox>(d, "CHKBMAXIMIZEACAD")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(d, "CHKONLINE")->isChecked());
    ASSERT_TRUE(QDir().rmdir(lock));
    d.show();
    find<QPushButton>(d, "PBOK")->click();
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(d.Changed());
    EXPECT_EQ(str(QStringLiteral("MaximizeACADonStartup")), QStringLiteral("1"));
    EXPECT_EQ(str(QStringLiteral("OnlineUpdate")), QStringLiteral("1"));
}

// The settings file counts for the general page only while its leading value is empty, for a
// value of the AutoCAD page only while that value is empty, and it is never written.
TEST_F(Preferences, TheOldSettingsFileIsReadOnlyWhileTheLeadingValueIsEmpty) {
    const QByteArray ini =
        "[Allgemein]\r\nBeenden_Bestätigen=1\r\nGröße_merken=0\r\nACADEnde_Bestätigen=1\r\nEditFont=2\r\n"
        "[ACAD]\r\nPrototyp=C:\\ALT\\ALT.DWT\r\nProfil=Altprofil\r\n";
    writeIni(ini);
    Class_HKCU reg;
    reg.WriteInt(key(), QStringLiteral("Allgemein-Größe_merken"), 1);
    reg.WriteString(key(), QStringLiteral("ACAD-Profil"), QStringLiteral("Neuprofil"));
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        // "Allgemein-EditFont" is absent: all four come from the file, over the registry's numbers.
        EXPECT_TRUE(find<QCheckBox>(d, "CHKB_CONFIRMCLOSE")->isChecked());
        EXPECT_FALSE(find<QCheckBox>(d, "CHKB_SIZE")->isChecked());
        EXPECT_TRUE(find<QCheckBox>(d, "CHKCLOSEACAD")->isChecked());
        EXPECT_TRUE(find<QRadioButton>(d, "RDBKORVALIN")->isChecked());
        // The template is empty: it comes from the file. The profile is stored: it stays, as the
        // start of AutoCAD takes it (one reader for both).
        EXPECT_EQ(find<QLineEdit>(d, "SLEPROTOTYP")->text(), QStringLiteral("C:\\ALT\\ALT.DWT"));
        EXPECT_EQ(find<QLineEdit>(d, "SLEPROFIL")->text(), QStringLiteral("Neuprofil"));
        d.PBOk();
    }
    EXPECT_EQ(str(QStringLiteral("ACAD-Prototyp")), QStringLiteral("C:\\ALT\\ALT.DWT"));
    EXPECT_EQ(str(QStringLiteral("ACAD-Profil")), QStringLiteral("Neuprofil"));
    EXPECT_EQ(str(QStringLiteral("Allgemein-EditFont")), QStringLiteral("2"));
    QFile file(iniPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ini);
    file.close();
    // Now that the leading values are stored, the file no longer counts.
    writeIni("[Allgemein]\r\nEditFont=3\r\nBeenden_Bestätigen=0\r\n[ACAD]\r\nPrototyp=X.DWT\r\nProfil=Y\r\n");
    ModalScript script;
    wdlgExtras d(nullptr);
    EXPECT_TRUE(find<QCheckBox>(d, "CHKB_CONFIRMCLOSE")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(d, "RDBKORVALIN")->isChecked());
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROTOTYP")->text(), QStringLiteral("C:\\ALT\\ALT.DWT"));
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROFIL")->text(), QStringLiteral("Neuprofil"));
}

// A picture of every page, and what the pictures show: each page in front in turn, with its
// controls shown, none cut at its page's or group's edge, lying on another or too small for its
// text.
TEST_F(Preferences, ScreenshotsOfEveryPage) {
    // A directory given from outside keeps the pictures for a person to look at.
    const QByteArray before = qgetenv("KORVALIN_SCREENSHOT_DIR");
    const bool hadDir = !before.isEmpty();
    if (!hadDir)
        qputenv("KORVALIN_SCREENSHOT_DIR", QFile::encodeName(testing_env::freshDir(QStringLiteral("screenshots"))));
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        d.show();
        for (const char* tab : {"SYSTEM", "ACAD", "ZUSATZ", "VERZEICHNISSE", "ONLINE", "TB"}) {
            SCOPED_TRACE(tab);
            ASSERT_TRUE(d.Tabs()->SelectTab(QString::fromLatin1(tab)));
            const QString file = platform::gui::saveScreenshot(
                &d, QStringLiteral("voreinstellungen-") + QString::fromLatin1(tab).toLower());
            ASSERT_FALSE(file.isEmpty());
            const QImage image(file);
            EXPECT_EQ(image.size(), d.size());
            QWidget* page = d.Tabs()->currentWidget();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(d.Tabs()->CurrentTabName(), QString::fromLatin1(tab));
            EXPECT_TRUE(page->isVisible());
            int shown = 0;
            for (const QWidget* control : page->findChildren<QWidget*>()) shown += control->isVisible() ? 1 : 0;
            EXPECT_GT(shown, 0) << "an empty page";
        }
        EXPECT_LAYOUT_FITS(&d);  // every page in turn
        d.PBAbbruch();
    }
    if (hadDir)
        qputenv("KORVALIN_SCREENSHOT_DIR", before);
    else
        qunsetenv("KORVALIN_SCREENSHOT_DIR");
}

}  // namespace
}  // namespace marovelion
