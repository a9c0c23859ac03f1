// The demo's sample project as a newcomer meets it: laid out by the demo's program into a data
// directory of the case's own, it opens in the project window, whose drawing page lists its two
// drawings, and the drawing's "&Bilanz" shows the balance window with its area rows, on its
// schema page arranged by the sample's balance schema. Run again, on a register that holds a
// project, the program adds nothing; a failed run leaves nothing in the register, and a run
// after it writes the schema no second time.
#include "app/subsystems.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/my_list_view.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tab_control.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace marovelion;

namespace {

const QString kProject = QStringLiteral("Beispielprojekt Am Bach");

struct Answer {
    int exitCode = -1;
    QString output;
};

class DemoProject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        ASSERT_TRUE(data_.copyShippedTables({QStringLiteral("KVNT")}).ok());
        projects_ = testing_env::scratchDir() + QStringLiteral("/Projekte");
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        shell_.reset();
        QApplication::processEvents();
    }

    // The demo's program in the data directory, as scripts/demo.sh runs it.
    Answer layOut(const QString& base,
                  const QString& cad = testing_env::programDir() + QStringLiteral("/acadsim")) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(data_.dataDir());
        p.start(testing_env::programDir() + QStringLiteral("/mrv_demo_project"),
                {QStringLiteral("--base"), base, QStringLiteral("--cad"), cad});
        if (!p.waitForFinished(120000)) return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }
    QString projectDir(const QString& sub) const { return projects_ + u'/' + kProject + u'/' + sub; }

    // The rows of a table of the data directory as "number name", rows only marked deleted left
    // out.
    QStringList numbered(const QString& table, const QString& number, const QString& name) const {
        QStringList rows;
        auto t = platform::xbase::Table::open(data_.dataDir() + u'/' + table);
        if (!t.ok()) return {QStringLiteral("keine Tabelle")};
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            if (!(*t)->deleted())
                rows << QStringLiteral("%1 %2").arg(QString::number((*t)->fieldGet(number)->numberValue()),
                                                    (*t)->fieldGet(name)->textValue().trimmed());
        return rows;
    }
    // The register's projects and the balance schemas.
    QStringList projects() const {
        return numbered(QStringLiteral("PROJEKTE.DBF"), QStringLiteral("P_NR"), QStringLiteral("P_NAME"));
    }
    QStringList schemas() const {
        return numbered(QStringLiteral("FLBIL.DBF"), QStringLiteral("BIL_NR"), QStringLiteral("NAME"));
    }
    // The rows of a result table as "code|description|area|running number".
    static QStringList rows(const QString& file) {
        QStringList out;
        auto t = platform::xbase::Table::open(file);
        if (!t.ok()) return {QStringLiteral("keine Tabelle")};
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg((*t)->fieldGet(QStringLiteral("CODE_NR"))->textValue().trimmed(),
                            (*t)->fieldGet(QStringLiteral("BEZEICHN"))->textValue().trimmed(),
                            QString::number((*t)->fieldGet(QStringLiteral("FLAECHE"))->numberValue(), 'f', 2),
                            QString::number((*t)->fieldGet(QStringLiteral("LFD_NUM"))->numberValue()));
        return out;
    }

    // The project window as the shell opens it, on a page.
    QWidget* open(const QString& page) {
        registerSubsystems();
        shell_ = std::make_unique<MYSHELLWINDOW>();
        shell_->resize(900, 640);
        shell_->show();
        shell_->DATEIPROJEKTBEARBEITEN(kProject, page, QString());
        QApplication::processEvents();
        return shell_->OpenProjectNamed(kProject);
    }
    static QStringList texts(MyListView* list, int column) {
        QStringList out;
        for (int i = 0; i < list->ItemCount(); ++i) out << list->Item(i)->text(column);
        return out;
    }
    static void press(MyListView* list, const QString& name) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->text(0) == name) {
                const QPoint at = list->visualItemRect(list->Item(i)).center();
                QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            }
    }
    static QWidget* topLevel(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    // The balance window of the drawing chosen on the drawing page, by its "&Bilanz".
    static QWidget* showBalance(QWidget* page) {
        auto* button = page->findChild<QPushButton*>(QStringLiteral("PBFLAECHE"));
        if (!button || !button->isEnabled()) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return topLevel(QStringLiteral("Bilanz"));
    }
    static QStringList outline(QTreeWidgetItem* item, int depth = 0) {
        QStringList lines{QString(depth * 2, u' ') + item->text(0)};
        for (int i = 0; i < item->childCount(); ++i) lines << outline(item->child(i), depth + 1);
        return lines;
    }
    // The page shown first is the schema page, on the sample's schema, with this tree (each
    // item indented by its depth) and this info line.
    static void expectSchemaPage(QWidget* balance, const QStringList& tree, const QString& info) {
        auto* tabs = balance->findChild<platform::gui::TabControl*>(QStringLiteral("TABFLBIL"));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->CurrentTabName(), QStringLiteral("TREE"));
        QWidget* schema = tabs->GetPage(QStringLiteral("TREE"));
        ASSERT_NE(schema, nullptr);
        EXPECT_TRUE(schema->isVisible());
        auto* box = schema->findChild<QComboBox*>(QStringLiteral("CMBSCHEMA"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), QStringLiteral("Flächenbilanz Am Bach"));
        auto* items = schema->findChild<QTreeWidget*>(QStringLiteral("TRVSCHEMA"));
        ASSERT_NE(items, nullptr);
        QStringList shown;
        for (int i = 0; i < items->topLevelItemCount(); ++i) shown << outline(items->topLevelItem(i));
        EXPECT_EQ(shown, tree);
        ASSERT_EQ(items->topLevelItemCount(), 1);
        EXPECT_TRUE(items->topLevelItem(0)->font(0).bold()) << "the total";
        auto* line = schema->findChild<QLabel*>(QStringLiteral("FT_FEHLER"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), info);
    }

    marovelion::testing::DataDirFixture data_;
    QString projects_;
    platform::gui::ModalScript script_;
    std::unique_ptr<MYSHELLWINDOW> shell_;
};

TEST_F(DemoProject, TheSampleProjectOpensWithItsTwoDrawingsAndTheBalanceShowsTheirAreas) {
    const Answer run = layOut(projects_);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QStringLiteral("Beispielprojekt \"Beispielprojekt Am Bach\" angelegt: ") +
                                    projectDir(QStringLiteral("CAD/Bebauungsplan.DWG"))))
        << qPrintable(run.output);
    EXPECT_EQ(projects(), QStringList{QStringLiteral("1000 ") + kProject});
    for (const char* sub : {"CAD", "SACHDAT", "TEXTE", "TABELLEN", "MULTIMEDIA"})
        EXPECT_TRUE(QFileInfo(projectDir(QString::fromLatin1(sub))).isDir()) << sub;
    // Drawings of the CAD simulator, and their area tables as the CAD side's requests fill them:
    // a row per object in the order written, numbered in the order of the codes.
    for (const char* drawing : {"Bebauungsplan.DWG", "Bestand.DWG"}) {
        QFile file(projectDir(QStringLiteral("CAD/")) + QString::fromLatin1(drawing));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << drawing;
        EXPECT_TRUE(file.read(6) == "AC1015") << drawing;
    }
    EXPECT_EQ(rows(projectDir(QStringLiteral("SACHDAT/FL_Bestand.DBF"))),
              (QStringList{QStringLiteral("12001|Flächen für die Landwirtschaft|17600.00|2"),
                           QStringLiteral("12002|Flächen für Wald|6600.00|3"),
                           QStringLiteral("06001|Straßenverkehrsflächen|2200.00|1")}));

    // Each drawing is in the drawing register with the date of its file and its general note.
    {
        auto t = platform::xbase::Table::open(data_.dataDir() + QStringLiteral("/ZEICHN.DBF"));
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        QStringList registered;
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip()) {
            const QDate date = (*t)->fieldGet(QStringLiteral("D_BEARB"))->dateValue();
            registered << QStringLiteral("%1 %2 %3 %4")
                              .arg((*t)->fieldGet(QStringLiteral("P_NR"))->numberValue())
                              .arg((*t)->fieldGet(QStringLiteral("Z_NAME"))->textValue().trimmed(),
                                   date.isValid() ? QStringLiteral("datiert") : QStringLiteral("allgemein"),
                                   (*t)->fieldGet(QStringLiteral("ZINFO"))->textValue());
        }
        registered.sort();
        EXPECT_EQ(registered,
                  (QStringList{
                      QStringLiteral("1000 Bebauungsplan.DWG allgemein Entwurf: Wohn- und Mischgebiet an der "
                                     "öffentlichen Grünfläche \"Am Bach\"."),
                      QStringLiteral("1000 Bebauungsplan.DWG datiert "),
                      QStringLiteral("1000 Bestand.DWG allgemein Bestand vor der Planung: Acker, Wald am Bach und die "
                                     "Straße."),
                      QStringLiteral("1000 Bestand.DWG datiert ")}));
    }

    // The project window's drawing page lists both; a drawing's "&Bilanz" shows its areas.
    QWidget* window = open(QStringLiteral("Zeichnungen"));
    ASSERT_NE(window, nullptr);
    auto* tabs = window->findChild<platform::gui::TabControl*>(QStringLiteral("TAB_PROJEKTE"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->CurrentTabName(), QStringLiteral("ZEICHNUNGEN"));
    QWidget* page = tabs->GetPage(QStringLiteral("ZEICHNUNGEN"));
    ASSERT_NE(page, nullptr);
    auto* drawings = page->findChild<MyListView*>(QStringLiteral("LV_DATEIEN"));
    ASSERT_NE(drawings, nullptr);
    QStringList listed = texts(drawings, 0);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Bebauungsplan.DWG"), QStringLiteral("Bestand.DWG")}));

    press(drawings, QStringLiteral("Bebauungsplan.DWG"));
    platform::gui::saveScreenshot(shell_.get(), QStringLiteral("Beispielprojekt-Zeichnungen"));
    QWidget* balance = showBalance(page);
    ASSERT_NE(balance, nullptr) << "no balance window";
    // It opens on its schema page: the sample's schema arranges every area in its group, with
    // the groups' sums and the total.
    expectSchemaPage(
        balance,
        {QStringLiteral("PLANGEBIET    (26400.00 m²)"), QStringLiteral("  FREI- UND GRÜNFLÄCHEN    (6600.00 m²)"),
         QStringLiteral("    Grünflächen    (6600.00 m²)"), QStringLiteral("  VERKEHRSFLÄCHEN    (2200.00 m²)"),
         QStringLiteral("    Straßenverkehrsflächen    (2200.00 m²)"), QStringLiteral("  BAUFLÄCHEN    (17600.00 m²)"),
         QStringLiteral("    Mischgebiete (MI)    (8000.00 m²)"),
         QStringLiteral("    Allgemeine Wohngebiete (WA)    (9600.00 m²)")},
        QStringLiteral("4 Flächen vorhanden"));
    auto* areas = balance->findChild<MyListView*>(QStringLiteral("LVBILANZ"));
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(texts(areas, 0), (QStringList{"01130", "01220", "06001", "09001"}));
    EXPECT_EQ(texts(areas, 1),
              (QStringList{QStringLiteral("Allgemeine Wohngebiete (WA)"), QStringLiteral("Mischgebiete (MI)"),
                           QStringLiteral("Straßenverkehrsflächen"), QStringLiteral("Grünflächen")}));
    EXPECT_EQ(texts(areas, 2), (QStringList{"9600.00", "8000.00", "2200.00", "6600.00"}));
    platform::gui::saveScreenshot(balance, QStringLiteral("Beispielprojekt-Bilanz"));
    balance->close();
    QApplication::processEvents();

    // The other drawing's areas are all in the schema too.
    press(drawings, QStringLiteral("Bestand.DWG"));
    balance = showBalance(page);
    ASSERT_NE(balance, nullptr) << "no balance window";
    expectSchemaPage(
        balance,
        {QStringLiteral("PLANGEBIET    (26400.00 m²)"), QStringLiteral("  FREI- UND GRÜNFLÄCHEN    (24200.00 m²)"),
         QStringLiteral("    Flächen für Wald    (6600.00 m²)"),
         QStringLiteral("    Flächen für die Landwirtschaft    (17600.00 m²)"),
         QStringLiteral("  VERKEHRSFLÄCHEN    (2200.00 m²)"),
         QStringLiteral("    Straßenverkehrsflächen    (2200.00 m²)")},
        QStringLiteral("3 Flächen vorhanden"));
}

TEST_F(DemoProject, ARegisterWithAProjectIsLeftAloneAndAFailedRunLeavesNoProject) {
    // A CAD program that cannot be started, that fails, or that ends without saving: no project,
    // and the next run lays it out.
    const QString missing = testing_env::scratchDir() + QStringLiteral("/kein-acadsim");
    const QString drawingFile = platform::fs::windowsPath(projectDir(QStringLiteral("CAD/Bebauungsplan.DWG")));
    const struct {
        QString cad;
        QString reason;
    } failures[] = {
        {missing, QStringLiteral("Der CAD-Simulator %1 ließ sich nicht starten.").arg(missing)},
        {QStringLiteral("/bin/false"),
         QStringLiteral("Der CAD-Simulator /bin/false hat die Zeichnungen nicht gespeichert.")},
        {QStringLiteral("/bin/true"), QStringLiteral("Die Zeichnung %1 wurde nicht gespeichert.").arg(drawingFile)},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.cad.toStdString());
        const Answer failed = layOut(projects_, c.cad);
        EXPECT_EQ(failed.exitCode, 1) << qPrintable(failed.output);
        EXPECT_TRUE(failed.output.contains(QStringLiteral("Das Beispielprojekt wurde nicht angelegt: ") + c.reason))
            << qPrintable(failed.output);
        EXPECT_EQ(projects(), QStringList());
    }
    ASSERT_EQ(layOut(projects_).exitCode, 0);
    EXPECT_EQ(projects(), QStringList{QStringLiteral("1000 ") + kProject});

    // Again, elsewhere: the register holds a project, so nothing is added or made.
    const QString drawing = projectDir(QStringLiteral("CAD/Bestand.DWG"));
    const QDateTime written = QFileInfo(drawing).lastModified();
    const QStringList areas = rows(projectDir(QStringLiteral("SACHDAT/FL_Bebauungsplan.DBF")));
    ASSERT_EQ(areas.size(), 4);
    const QString elsewhere = testing_env::scratchDir() + QStringLiteral("/Anderswo");
    const Answer again = layOut(elsewhere);
    EXPECT_EQ(again.exitCode, 0) << qPrintable(again.output);
    EXPECT_TRUE(again.output.contains(QStringLiteral("kein Beispielprojekt angelegt"))) << qPrintable(again.output);
    EXPECT_EQ(projects(), QStringList{QStringLiteral("1000 ") + kProject});
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(QFileInfo(drawing).lastModified(), written);
    EXPECT_EQ(rows(projectDir(QStringLiteral("SACHDAT/FL_Bebauungsplan.DBF"))), areas);

    // Only marked deleted, the project counts no more: the sample is laid out again under a new
    // number, and the drawing that is there is kept as it is.
    {
        auto t = platform::xbase::Table::open(data_.dataDir() + QStringLiteral("/PROJEKTE.DBF"));
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        ASSERT_TRUE((*t)->goTop().ok());
        ASSERT_TRUE((*t)->lockRecord().value());
        ASSERT_TRUE((*t)->deleteRecord().ok());
        ASSERT_TRUE((*t)->unlockAll().ok());
    }
    EXPECT_EQ(projects(), QStringList());
    ASSERT_EQ(layOut(projects_).exitCode, 0);
    EXPECT_EQ(projects(), QStringList{QStringLiteral("1001 ") + kProject});
    EXPECT_EQ(QFileInfo(drawing).lastModified(), written);
    EXPECT_EQ(schemas(), QStringList{QStringLiteral("1 Flächenbilanz Am Bach")}) << "the schema is kept";
}

// The demo's new projects lie beside its sample: the sample's folder becomes the preferences'
// projects folder, which the wizard proposes; a folder the user set stays.
TEST_F(DemoProject, TheSamplesFolderBecomesTheProjectsFolderUnlessOneIsSet) {
    const QString key = QStringLiteral("PROJEKT_PFAD");
    ASSERT_EQ(RegistryReadString(QStringLiteral("CU"), kExtrasKey, key), QString());
    ASSERT_EQ(layOut(projects_).exitCode, 0);
    EXPECT_EQ(RegistryReadString(QStringLiteral("CU"), kExtrasKey, key),
              platform::fs::windowsPath(projects_) + QStringLiteral("\\"));
    const QString own = QStringLiteral("Z:\\Planung\\Eigene\\");
    ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), kExtrasKey, key, own));
    ASSERT_EQ(layOut(testing_env::scratchDir() + QStringLiteral("/Anderswo")).exitCode, 0);
    EXPECT_EQ(RegistryReadString(QStringLiteral("CU"), kExtrasKey, key), own);
}

}  // namespace
