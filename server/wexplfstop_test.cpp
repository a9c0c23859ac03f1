// The designation popup: its tree from the table's codes, the images of the groups, the
// caption, the drawing commands it sends to the CAD program, hiding and showing through the
// application object, the catalogue's refresh, the reverse call to Marovelion, and the popup
// without a CAD program.
#include "server/wexplfstop.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command_test_cases.h"
#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/common/catalogue_icons.h"
#include "lib/class_registry.h"
#include "platform/com/automation_object.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/my_server.h"
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>

using namespace marovelion;
using platform::Result;
using namespace platform::com;
namespace gui = platform::gui;

namespace {

// Marovelion's application object: records STARTOBJVW and VISIBLE.
class FakeMarovelion : public AutomationObject {
public:
    QStringList calls;
    FakeMarovelion() {
        addMethod(QStringLiteral("STARTOBJVW"), [this](CallContext& c) -> Result<Variant> {
            calls << QStringLiteral("STARTOBJVW ") + c.arg(0).text();
            return Variant(static_cast<AutomationObject*>(this));
        });
        addProperty(
            QStringLiteral("VISIBLE"), [](CallContext&) -> Result<Variant> { return Variant(true); },
            [this](CallContext& c) -> Result<Variant> {
                calls << QStringLiteral("VISIBLE ") + (c.arg(0).logical() ? u'1' : u'0');
                return Variant(true);
            });
    }
};

const char kTreeTable[] = R"(TABLE KVNT0000
FIELD CODE_NR C 10
FIELD TYPUS C 40
FIELD FLAECHE N 1
FIELD OBJBEF C 1
FIELD BEFEHL C 20
TAG CODE_NR UPPER(CODE_NR)
COLUMNS CODE_NR|TYPUS|FLAECHE|OBJBEF|BEFEHL
ROWS
00100|Vorweg|0||
01000|Art der baulichen Nutzung|0||
01100|Wohnbauflächen|1||
011001|Sechsstellig|1||
01110|Kleinsiedlungsgebiete|1|0|
01200|Gemischte Bauflächen|1||
01210|Dorfgebiete|2||
02000|Maß der baulichen Nutzung|0||
02110|Geschossflächenzahl|3||
030000|Ohne Präfix|3||
04110|Baum|3|1|kv_baum
04120|Baum "alt"|1|1|(command)
"0413 5"|Mit Blank|1||
"0414\"x"|Mit Anführung|2|0|
)";

class WexplfstopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("KVFS"));
        ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_, QStringLiteral("1")).isEmpty());
        ASSERT_TRUE(dbfbuild::buildFromText(QString::fromUtf8(kTreeTable), dir_).ok());
        WEXPLFSTOP::setLookup([this](const QString& progId) -> Result<AutomationClient> {
            if (progId.startsWith(QLatin1String("autocad"), Qt::CaseInsensitive)) {
                if (!acadThere_)
                    return Result<AutomationClient>(platform::Status::failure(QStringLiteral("kein AutoCAD")));
                return acad_.client();
            }
            return AutomationClient::fromRef(ObjectRef(&marovelion_));
        });
        RegisterDesignationPopup();
        savedCurrent_ = QDir::currentPath();
    }
    void TearDown() override {
        app_.reset();
        WEXPLFSTOP::setLookup({});
        WEXPLFSTOP::setClock({});
        KVFSSERV::setPopupFactory({});
        QDir::setCurrent(savedCurrent_);
    }
    void start() {
        const QString program = kvfs_testing::programIn(dir_);
        app_ = std::make_unique<KVFSSERV>(QStringList{program}, program);
        ASSERT_NE(app_->server(), nullptr);
    }
    WEXPLFSTOP* popup() {
        if (!app_->popup()) EXPECT_EQ(app_->SHOWPOPUP(), QStringLiteral("1"));
        return static_cast<WEXPLFSTOP*>(app_->popup());
    }
    QString parentOf(const QString& code) {
        QTreeWidgetItem* item = popup()->Tree()->GetItem(code);
        if (!item) return QStringLiteral("(none)");
        return item->parent() ? gui::TreeView::ItemName(item->parent()) : QStringLiteral("(top)");
    }
    void select(const QString& code) { ASSERT_TRUE(popup()->Tree()->SelectItem(code)); }

    QString dir_;
    QString savedCurrent_;
    bool acadThere_ = true;
    marovelion::testing::InProcessAcad acad_;
    FakeMarovelion marovelion_;
    std::unique_ptr<KVFSSERV> app_;
};

TEST_F(WexplfstopTest, TheTreeGroupsTheCodesUnderTheirHeadings) {
    start();
    const struct {
        const char* code;
        const char* parent;
    } cases[] = {
        {"KVNTROOT", "(top)"}, {"00100", "KVNTROOT"},  // a sub-heading before any heading
        {"01000", "KVNTROOT"}, {"01100", "01000"},    {"01110", "01100"}, {"011001", "01100"}, {"01200", "01000"},
        {"01210", "01200"},    {"02000", "KVNTROOT"}, {"02110", "02000"},  // the new heading ended the reach of 01200
        {"030000", "(top)"},                                               // no prefix is an item
        {"04110", "02000"},
    };
    for (const auto& c : cases) EXPECT_EQ(parentOf(QString::fromUtf8(c.code)), QString::fromUtf8(c.parent)) << c.code;
    QTreeWidgetItem* root = popup()->Tree()->GetItem(QStringLiteral("KVNTROOT"));
    EXPECT_EQ(root->text(0), QStringLiteral("Festsetzungen"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(popup()->Tree()->GetItem(QStringLiteral("01110"))->text(0),
              QStringLiteral("01110 Kleinsiedlungsgebiete"));
    // The table stands at its first record again.
    EXPECT_EQ(app_->server()->FieldGetTrim("CODE_NR"), QStringLiteral("00100"));
}

TEST_F(WexplfstopTest, WithoutAHeadingALeafHangsUnderTheLatestSubHeading) {
    ASSERT_TRUE(dbfbuild::buildFromText(QStringLiteral("TABLE KVNT0000\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\n"
                                                       "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|TYPUS\nROWS\n"
                                                       "01000|a\n01100|b\n02110|c\n|leer\n"),
                                        dir_)
                    .ok());
    start();
    EXPECT_EQ(parentOf(QStringLiteral("02110")), QStringLiteral("01100"));
    EXPECT_EQ(popup()->Tree()->topLevelItemCount(), 1);
}

TEST_F(WexplfstopTest, GroupNumbersChooseTheImages) {
    const struct {
        const char* code;
        int image;
    } cases[] = {{"00100", 1},  {"07100", 8}, {"15000", 16}, {"20000", 17}, {"30100", 18}, {"41000", 20},
                 {"46000", 25}, {"17000", 0}, {"25000", 0},  {"35000", 0},  {"AB000", 1},  {"4", 1}};
    for (const auto& c : cases) EXPECT_EQ(WEXPLFSTOP::imageOfCode(QString::fromUtf8(c.code)), c.image) << c.code;
}

TEST_F(WexplfstopTest, TheTreeShowsTheCataloguesIcons) {
    start();
    const struct {
        const char* code;
        const char* icon;
    } cases[] = {{"00100", "ICOFS2"}, {"01100", "ICOPLANZV01"}, {"02110", "ICOPLANZV02"}, {"04110", "ICOPLANZV04"}};
    for (const auto& c : cases) {
        QTreeWidgetItem* item = popup()->Tree()->GetItem(QString::fromUtf8(c.code));
        ASSERT_NE(item, nullptr) << c.code;
        const QImage shown = item->icon(0).pixmap(16, 16).toImage();
        EXPECT_FALSE(shown.isNull()) << c.code;
        EXPECT_EQ(shown, catalogueIcon(QString::fromUtf8(c.icon)).pixmap(16, 16).toImage()) << c.code;
    }
}

// The caption names the profile the server opened, read as the program reads the current one:
// the settings file decides here (ACADVersion 15), so the registry's value does not.
TEST_F(WexplfstopTest, TheCaptionNamesTheCurrentProfile) {
    start();
    EXPECT_EQ(popup()->windowTitle(), QStringLiteral("Korvalin Festsetzungen [Standard]"));
    Class_HKCU().WriteString(QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5"),
                             QStringLiteral("CurrentProfile"), QStringLiteral("Planung"));
    app_->REFRESHOBJLIST();
    EXPECT_EQ(popup()->windowTitle(), QStringLiteral("Korvalin Festsetzungen [Standard]"));
}

TEST_F(WexplfstopTest, ADoubleClickSendsTheDrawingCommandOfTheDesignation) {
    start();
    const struct {
        const char* code;
        const char* command;  // "" for nothing sent
    } cases[] = {
        {"01110", "kv-fläche 01110 "},
        {"01210", "kv-markierung 01210 "},
        {"02110", "kv-punkt 02110 "},
        {"01000", "01000 "},                                // no kind: the code alone
        {"04110", "(kv_baum \"04110\") "},                  // its own function, the code a LISP string
        {"04120", ""},                                      // a function name that is no symbol is refused
        {"0413 5", "(command \"kv-fläche\" \"0413 5\") "},  // the code travels as a LISP string
        {"0414\"x", "(command \"kv-markierung\" \"0414\\\"x\") "},
        {"KVNTROOT", ""},  // the root is no designation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        acad_.clearCommands();
        QTreeWidgetItem* item = popup()->Tree()->GetItem(QString::fromUtf8(c.code));
        ASSERT_NE(item, nullptr);
        emit popup()->Tree()->itemDoubleClicked(item, 0);
        const QStringList expected = *c.command ? QStringList{QString::fromUtf8(c.command)} : QStringList{};
        EXPECT_EQ(acad_.commands(), expected);
        EXPECT_EQ(popup()->selectedKey(), QString::fromUtf8(c.code));
    }
}

TEST_F(WexplfstopTest, EveryCaseOfTheDrawingCommandIsSentAsTheCatalogueBuildsIt) {
    ASSERT_TRUE(marovelion::testing::writeDrawCommandCases(dir_).ok());
    start();
    for (const auto& c : marovelion::testing::kDrawCommandCases) {
        SCOPED_TRACE(c.code);
        acad_.clearCommands();
        QTreeWidgetItem* item = popup()->Tree()->GetItem(QString::fromUtf8(c.code));
        ASSERT_NE(item, nullptr);
        emit popup()->Tree()->itemDoubleClicked(item, 0);
        const QStringList expected = c.sent ? QStringList{QString::fromUtf8(c.sent)} : QStringList{};
        EXPECT_EQ(acad_.commands(), expected);
    }
}

TEST_F(WexplfstopTest, DrawFromTheMenuWorksOnTheItemLastSelected) {
    start();
    QAction* draw = popup()->contextMenu()->findChild<QAction*>(QStringLiteral("23286"));
    ASSERT_NE(draw, nullptr);
    draw->trigger();
    EXPECT_TRUE(acad_.commands().isEmpty());  // nothing selected yet
    select(QStringLiteral("02110"));
    draw->trigger();
    EXPECT_EQ(acad_.commands(), QStringList{QStringLiteral("kv-punkt 02110 ")});
    const QStringList texts = [this] {
        QStringList t;
        for (QAction* a : popup()->contextMenu()->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    }();
    EXPECT_EQ(texts, (QStringList{"&Ausblenden", "-", "&Zeichnen", "-", "&Objektverwaltung"}));
}

TEST_F(WexplfstopTest, ClosingHidesAndShowPopupBringsItBackWhereItWas) {
    start();
    EXPECT_EQ(app_->POPUPSTATUS(), QString());
    WEXPLFSTOP* p = popup();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(p->size(), QSize(300, 500));
    EXPECT_EQ(p->pos(), QPoint(10, 10));
    EXPECT_EQ(app_->popupVisible(), true);
    gui::saveScreenshot(p, QStringLiteral("WEXPLFSTOP"));
    p->move(120, 80);
    EXPECT_FALSE(p->close());
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(app_->popupVisible());
    EXPECT_EQ(app_->POPUPSTATUS(), QStringLiteral("1"));  // hidden, not minimized
    EXPECT_EQ(app_->SHOWPOPUP(), QStringLiteral("1"));
    EXPECT_EQ(app_->popup(), p);  // the same window
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->pos(), QPoint(120, 80));
    EXPECT_EQ(app_->HIDEPOPUP(), QStringLiteral("1"));
    EXPECT_FALSE(p->isVisible());
    popup()->contextMenu()->findChild<QAction*>(QStringLiteral("23284"))->trigger();
    EXPECT_FALSE(p->VISIBLE());
}

TEST_F(WexplfstopTest, TheTreeFollowsTheCataloguesRefresh) {
    start();
    ASSERT_EQ(popup()->Tree()->GetItem(QStringLiteral("01300")), nullptr);
    {
        MyServer other(platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000"));
        ASSERT_TRUE(other.Append());
        ASSERT_TRUE(other.FieldPut("CODE_NR", platform::xbase::Value(QStringLiteral("01300"))));
        ASSERT_TRUE(other.FieldPut("TYPUS", platform::xbase::Value(QStringLiteral("Neu"))));
        ASSERT_TRUE(other.Commit());
    }
    EXPECT_EQ(app_->dispatch(QStringLiteral("REFRESHOBJLIST"), CallKind::Method, {}).ok(), true);
    EXPECT_EQ(parentOf(QStringLiteral("01300")), QStringLiteral("01000"));
    // A reopened table (another profile chosen) is the one the tree is built from.
    app_->OPENSERVER();
    EXPECT_NE(popup()->Tree()->GetItem(QStringLiteral("01300")), nullptr);
}

TEST_F(WexplfstopTest, ObjektverwaltungOpensTheCatalogueAtTheSelectedDesignation) {
    start();
    QAction* open = popup()->contextMenu()->findChild<QAction*>(QStringLiteral("23288"));
    open->trigger();
    EXPECT_TRUE(marovelion_.calls.isEmpty());
    select(QStringLiteral("01210"));
    open->trigger();
    EXPECT_EQ(marovelion_.calls, (QStringList{"STARTOBJVW 01210", "VISIBLE 1"}));
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_FALSE(popup()->VISIBLE());
}

TEST_F(WexplfstopTest, WithoutTheCadProgramThePopupSaysSoAndStaysEmpty) {
    acadThere_ = false;
    start();
    gui::ModalScript script;
    WEXPLFSTOP* p = popup();
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Systemfehler"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ich konnte AutoCAD Map nicht initialisieren"));
    EXPECT_EQ(p->contextMenu(), nullptr);
    EXPECT_EQ(p->Tree()->topLevelItemCount(), 0);
    app_->REFRESHOBJLIST();
    ASSERT_NE(p->Tree()->GetItem(QStringLiteral("01110")), nullptr);
    emit p->Tree()->itemDoubleClicked(p->Tree()->GetItem(QStringLiteral("01110")), 0);
    EXPECT_TRUE(acad_.commands().isEmpty());
}

TEST_F(WexplfstopTest, WithoutATableTheLookUpIsRetriedForFifteenSecondsThenGivenUp) {
    start();
    select(QStringLiteral("01110"));
    qint64 clock = 0;
    int asked = 0;
    WEXPLFSTOP::setClock([&] {
        ++asked;
        return clock += 1000;
    });
    gui::ModalScript script;
    app_->server()->Close();
    QFile::rename(dir_ + QStringLiteral("/KVNT0000.DBF"), dir_ + QStringLiteral("/KVNT0000.BAK"));
    app_->OPENSERVER();
    ASSERT_EQ(app_->server(), nullptr);
    popup()->ACADCMD();
    EXPECT_TRUE(acad_.commands().isEmpty());
    EXPECT_GE(asked, 16);
    EXPECT_LE(asked, 18);
}

TEST_F(WexplfstopTest, DestroyingThePopupTellsTheApplication) {
    start();
    WEXPLFSTOP* p = popup();
    delete p;
    EXPECT_EQ(app_->popup(), nullptr);
    EXPECT_FALSE(app_->popupVisible());
    EXPECT_EQ(app_->POPUPSTATUS(), QString());
    EXPECT_EQ(app_->SHOWPOPUP(), QStringLiteral("1"));
    EXPECT_NE(app_->popup(), nullptr);
}

// --- One popup, whatever arrives from the boxes it shows ------------------------------------------

int popupWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<WEXPLFSTOP*>(w) != nullptr;
    return n;
}

TEST_F(WexplfstopTest, CallsServedFromTheBoxOfThePopupsMakingMakeNoSecondPopup) {
    // The box that says the CAD program is missing serves other clients; what they ask of the
    // popup holds for the one on its way.
    acadThere_ = false;
    start();
    const struct {
        const char* member;
        bool visible;
    } cases[] = {{"SHOWPOPUP", true}, {"HIDEPOPUP", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        gui::ModalScript script;
        QString nested;
        script.push(gui::ModalAnswer::button(gui::IDOK, [&] {
            Result<Variant> r = app_->dispatch(QString::fromUtf8(c.member), CallKind::Method, {});
            nested = r.ok() ? r.value().text() : r.message();
        }));
        EXPECT_EQ(app_->SHOWPOPUP(), QStringLiteral("1"));
        EXPECT_EQ(nested, QStringLiteral("1"));
        ASSERT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
        EXPECT_EQ(popupWindows(), 1);
        ASSERT_NE(app_->popup(), nullptr);
        EXPECT_EQ(app_->popup()->window()->isVisible(), c.visible);
        EXPECT_EQ(app_->popupVisible(), c.visible);
        app_->CLEARPOPUPWIN();
        EXPECT_EQ(popupWindows(), 0);
    }
}

TEST_F(WexplfstopTest, ClearPopupWinDropsTheWindowAndAnOlderOneLeavesTheCurrentAlone) {
    start();
    WEXPLFSTOP* first = popup();
    ASSERT_TRUE(app_->dispatch(QStringLiteral("CLEARPOPUPWIN"), CallKind::Method, {}).ok());
    EXPECT_EQ(app_->popup(), nullptr);
    EXPECT_FALSE(app_->popupVisible());
    EXPECT_EQ(popupWindows(), 0);  // not left behind beside the next one
    EXPECT_EQ(app_->SHOWPOPUP(), QStringLiteral("1"));
    WEXPLFSTOP* current = static_cast<WEXPLFSTOP*>(app_->popup());
    ASSERT_NE(current, nullptr);
    (void)first;
    // A window that is not the popup of record goes without taking the current one along.
    delete new WEXPLFSTOP(*app_);
    EXPECT_EQ(app_->popup(), current);
    EXPECT_TRUE(app_->popupVisible());
    EXPECT_EQ(popupWindows(), 1);
}

TEST_F(WexplfstopTest, AClearPopupWinServedWhileTheDrawingCommandWaitsEndsTheWait) {
    start();
    select(QStringLiteral("01110"));
    app_->server()->Close();
    QFile::rename(dir_ + QStringLiteral("/KVNT0000.DBF"), dir_ + QStringLiteral("/KVNT0000.BAK"));
    gui::ModalScript script;
    app_->OPENSERVER();
    ASSERT_EQ(app_->server(), nullptr);
    // The wait serves other calls: one of them drops the window whose command waits.
    int asked = 0;
    WEXPLFSTOP::setClock([&] {
        if (++asked == 2) app_->CLEARPOPUPWIN();
        return qint64(asked) * 1000;
    });
    popup()->ACADCMD();
    EXPECT_LE(asked, 3);
    EXPECT_EQ(popupWindows(), 0);
    EXPECT_TRUE(acad_.commands().isEmpty());
}

}  // namespace
