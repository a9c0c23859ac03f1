#include "app/projects/drawing_designation_tables.h"
#include "app/projects/project_window.h"
#include "app/projects/project_window_test_support.h"

#include "app/balances/balances.h"
#include "platform/fs/file_ops.h"
#include "platform/mvserver/my_server.h"

#include <QTimer>

#include <cmath>

using namespace marovelion;
using marovelion::testing::ProjectWindowTest;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
using platform::gui::ModalKind;

namespace {

// A project whose attribute-data directory exists, with a designation table that knows the
// code 1010, opened in a project window; requests go through the window's automation object as
// a client sends them.
class ResultTableTest : public ProjectWindowTest {
protected:
    void SetUp() override {
        ProjectWindowTest::SetUp();
        attributes = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("SACHDAT"))) + QLatin1Char('\\');
        {
            PM_DB table;
            ASSERT_TRUE(findProject(table, QStringLiteral("PLAN NORD")));
            table.FieldPut(QStringLiteral("S_PFAD"), attributes);
            ASSERT_TRUE(table.SaveRecord());
        }
        {
            dbFestsetz designations;
            ASSERT_TRUE(designations.Used());
            ASSERT_TRUE(designations.Append());
            designations.FieldPut(QStringLiteral("CODE_NR"), QStringLiteral("1010"));
            designations.FieldPut(QStringLiteral("WERT1"), platform::xbase::Value::number(1, 0));
            designations.FieldPut(QStringLiteral("WERT2"), platform::xbase::Value::number(2, 0));
            designations.FieldPut(QStringLiteral("WERT3"), platform::xbase::Value::number(3, 0));
            ASSERT_TRUE(designations.SaveRecord());
        }
        window = open(QStringLiteral("Plan Nord"));
        ASSERT_NE(window, nullptr);
    }

    Variant call(const char* member, const VariantList& args = {}) {
        platform::Result<Variant> r =
            window->Automation()->dispatch(QString::fromLatin1(member), CallKind::Method, args);
        EXPECT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    }
    QString text(const char* member, const VariantList& args = {}) { return call(member, args).text(); }

    // The rows of a result table as another reader sees them: {code, object, LFD_NUM}, in
    // record order.
    std::vector<std::tuple<QString, QString, int>> rows(const QString& table) {
        std::vector<std::tuple<QString, QString, int>> out;
        std::unique_ptr<MyServer> t = FLSERVER(attributes + table);
        if (!t) return out;
        t->SetOrder(0);
        for (t->GoTop(); !t->EoF(); t->Skip(1))
            out.emplace_back(t->FieldGetTrim(QStringLiteral("CODE_NR")), t->FieldGetTrim(QStringLiteral("OBJ_ID")),
                             int(t->FieldGet(QStringLiteral("LFD_NUM")).numberValue()));
        return out;
    }

    void write(const char* code, const char* objectId, double value = 10.5) {
        EXPECT_EQ(
            text("WRITEDB", {Variant(code), Variant(QStringLiteral("Bez ") + code), Variant(value), Variant(objectId)}),
            QStringLiteral("1"));
    }

    QString attributes;
    WDTAPM* window = nullptr;
};

// The typical request of the AutoCAD side: the table is created with the value's decimals,
// rows are written, numbered in code order, walked and read.
TEST_F(ResultTableTest, CreateWriteNumberWalkAndRead) {
    ASSERT_EQ(text("CreateDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    ASSERT_TRUE(platform::fs::exists(attributes + QStringLiteral("FL_Plan1.DBF")));
    const platform::xbase::Structure fields = window->ResultTable()->DbStruct();
    const auto area = std::find_if(fields.begin(), fields.end(), [](const auto& f) {
        return f.name.compare(QLatin1String("FLAECHE"), Qt::CaseInsensitive) == 0;
    });
    ASSERT_NE(area, fields.end());
    EXPECT_EQ(area->length, 12);
    EXPECT_EQ(area->decimals, 2);

    write("B", "OB1");
    write("a", "OB2");
    write("C", "OB3");
    EXPECT_EQ(call("NUMDB").integer(), 3);
    EXPECT_EQ(text("GOTOPDB"), QStringLiteral("1"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("OB2"));
    EXPECT_EQ(call("GETLFDNUM").integer(), 1);
    EXPECT_EQ(call("FIELDGETDB", {"bezeichn"}).text(), QStringLiteral("Bez a"));
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"FLAECHE"}).number(), 10.5);
    EXPECT_TRUE(call("FIELDGETDB", {"KEINFELD"}).isNothing());
    EXPECT_EQ(text("SKIPDB"), QStringLiteral("1"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("OB1"));
    EXPECT_EQ(text("CLOSEDB"), QStringLiteral("1"));
    EXPECT_EQ(text("CLOSEDB"), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("FL_Plan1")),
              (std::vector<std::tuple<QString, QString, int>>{{"B", "OB1", 2}, {"a", "OB2", 1}, {"C", "OB3", 3}}));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

// The balance window opens the table the window fills and builds its tags anew; the window
// still walks its rows in code order afterwards, and writes find their rows.
TEST_F(ResultTableTest, ABalanceWindowOverTheTableLeavesTheWalkInOrder) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    write("B", "OB1");
    write("a", "OB2");
    EXPECT_EQ(call("NUMDB").integer(), 2);
    call("SHOWFLBIL", {"Plan1"});
    ASSERT_NE(window->BalanceWindow(), nullptr);
    // The user closes the balance window again.
    delete window->BalanceWindow();
    EXPECT_EQ(text("GOTOPDB"), QStringLiteral("1"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("OB2"));
    EXPECT_EQ(text("NEXTCODEDB"), QStringLiteral("B"));
    write("C", "OB2");
    EXPECT_EQ(call("NUMDB").integer(), 2);
    EXPECT_EQ(text("CLOSEDB"), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("FL_Plan1")),
              (std::vector<std::tuple<QString, QString, int>>{{"B", "OB1", 1}, {"C", "OB2", 2}}));
}

// A row is the row of its whole object identifier: written again it is updated, code and all;
// an identifier that begins a longer one gets a row of its own.
TEST_F(ResultTableTest, ARowIsFoundByItsWholeObjectIdentifier) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    write("1010", "2F0A");
    write("2020", "2F");
    write("3030", "2F");
    EXPECT_EQ(rows(QStringLiteral("FL_Plan1")),
              (std::vector<std::tuple<QString, QString, int>>{{"1010", "2F0A", 0}, {"3030", "2F", 0}}));
}

// The three values: given, else the designation's, else -1 for a code the designation table
// lacks; after OPENDB alone the window has no designation table and takes 0. Kind and count
// default to empty and 0.
TEST_F(ResultTableTest, OmittedValuesComeFromTheDesignationTable) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    struct Case {
        const char* code;
        const char* objectId;
        VariantList extra;
        double w1, w2, w3;
        const char* kind;
        double count;
    };
    const Case cases[] = {
        {"1010", "O1", {}, 1, 2, 3, "", 0},
        {"9999", "O2", {}, -1, -1, -1, "", 0},
        {"1010",
         "O3",
         {Variant("Fläche"), Variant(4.0), Variant(7.0), Variant::missing(), Variant("")},
         7,
         2,
         3,
         "Fläche",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectId);
        VariantList args{Variant(c.code), Variant("Bez"), Variant(1.25), Variant(c.objectId)};
        args.append(c.extra);
        EXPECT_EQ(text("WRITEDB", args), QStringLiteral("1"));
        EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"WERT1"}).number(), c.w1);
        EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"WERT2"}).number(), c.w2);
        EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"WERT3"}).number(), c.w3);
        EXPECT_EQ(call("FIELDGETDB", {"TYPUS"}).text(), QString::fromUtf8(c.kind));
        EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"ANZAHL"}).number(), c.count);
    }
    EXPECT_EQ(text("CLOSEDB"), QStringLiteral("1"));
    EXPECT_FALSE(window->HasDesignationTable());
    ASSERT_EQ(text("OPENDB", {"Plan1", "FL"}), QStringLiteral("1"));
    write("1010", "O4");
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"WERT1"}).number(), 0);
}

// A value sent as a text is read as a German planner writes it: a decimal comma is the point.
TEST_F(ResultTableTest, AValueSentAsATextIsReadWithItsDecimalComma) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    EXPECT_EQ(text("WRITEDB", {"1010", "Bez", "2,4", "D1", "", "1,5"}), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"FLAECHE"}).number(), 2.4);
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"ANZAHL"}).number(), 1.5);
    EXPECT_EQ(text("WRITEDB", {"1010", "Bez", " 12.75 ", "D2"}), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"FLAECHE"}).number(), 12.75);
}

// A row with a value its field cannot hold is refused whole: WRITEDB answers "0", no row (nor
// part of one) stays, a row written before keeps its values, and the next request works.
TEST_F(ResultTableTest, ARowThatDoesNotFitIsRefusedWholeAndTheTableStaysUsable) {
    {
        dbFestsetz designations;
        ASSERT_TRUE(designations.Append());
        ASSERT_TRUE(designations.FieldPut(QStringLiteral("CODE_NR"), QStringLiteral("2020")));
        ASSERT_TRUE(designations.FieldPut(QStringLiteral("WERT1"), platform::xbase::Value::number(1000, 0)));
        ASSERT_TRUE(designations.SaveRecord());
    }
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    write("1010", "OB1");
    struct Case {
        const char* what;
        VariantList args;
    };
    const Case cases[] = {
        {"designation's WERT1 of 1000 into N(3)", {"2020", "Bez", 1.0, "N1"}},
        {"given WERT1 of 1000", {"1010", "Bez", 1.0, "N2", "", 0.0, 1000.0}},
        {"NaN area", {"1010", "Bez", std::nan(""), "N3"}},
        {"area too wide", {"1010", "Bez", 1e12, "N4"}},
        {"code longer than CODE_NR", {QString(21, QLatin1Char('1')), "Bez", 1.0, "N5"}},
        {"handle longer than OBJ_ID", {"1010", "Bez", 1.0, "N6789012345"}},
        {"a refused value over the existing row", {"3030", "Bez", std::nan(""), "OB1"}},
        {"area that is no number", {"1010", "Bez", "abc", "N7"}},
        {"area of a number and letters", {"1010", "Bez", "2,4 m2", "N8"}},
        {"count that is no number", {"1010", "Bez", 1.0, "N9", "", "viele"}},
        {"WERT2 that is no number", {"1010", "Bez", 1.0, "N10", "", 1.0, 1.0, "x"}},
    };
    int good = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text("WRITEDB", c.args), QStringLiteral("0"));
        const QByteArray id = QByteArray("OK") + QByteArray::number(good++);
        write("1010", id.constData());
    }
    EXPECT_EQ(call("NUMDB").integer(), good);
    ASSERT_EQ(text("GOTOPDB"), QStringLiteral("1"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("OB1"));
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"FLAECHE"}).number(), 10.5);
    EXPECT_EQ(text("CLOSEDB"), QStringLiteral("1"));
    const auto stored = rows(QStringLiteral("FL_Plan1"));
    ASSERT_EQ(int(stored.size()), good);
    for (const auto& [code, objectId, number] : stored) {
        EXPECT_EQ(code, QStringLiteral("1010"));
        EXPECT_TRUE(objectId == QStringLiteral("OB1") || objectId.startsWith(QStringLiteral("OK")))
            << qPrintable(objectId);
        EXPECT_GT(number, 0);
    }
}

// NEXTCODEDB visits the first row of each code group and then answers the empty text.
TEST_F(ResultTableTest, NextCodeVisitsEachCodeGroupOnce) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "0", "LI"}), QStringLiteral("1"));
    EXPECT_EQ(call("NUMDB").integer(), 0);
    write("1", "A");
    write("3", "B");
    write("2", "C");
    write("1", "D");
    ASSERT_EQ(text("GOTOPDB"), QStringLiteral("1"));
    QStringList visited;
    for (int i = 0; i < 5; ++i) visited << text("NEXTCODEDB");
    EXPECT_EQ(visited, (QStringList{"2", "3", "", "", ""}));
}

// Without an open table every request answers failure and shows nothing, except WRITEDB, which
// says that no table is open.
TEST_F(ResultTableTest, WithoutATableEveryRequestAnswersFailure) {
    struct Case {
        const char* member;
        Variant expected;
    };
    const Case cases[] = {
        {"GOTOPDB", Variant("0")}, {"SKIPDB", Variant("0")}, {"NEXTCODEDB", Variant("")}, {"GETHANDLE", Variant("")},
        {"GETLFDNUM", Variant(0)}, {"NUMDB", Variant(0)},    {"CLOSEDB", Variant("0")},   {"FIELDGETDB", Variant()},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.member, {Variant("CODE_NR")}), c.expected) << c.member;
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    EXPECT_EQ(text("WRITEDB", {"1010", "Bez", 1.0, "O1"}), QStringLiteral("0"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Write"));
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Datenbank nicht geöffnet!"));
}

// OPENDB of a missing table says so and keeps the table that was open.
TEST_F(ResultTableTest, OpeningAMissingTableKeepsTheOpenOne) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    write("1010", "O1");
    EXPECT_EQ(text("OPENDB", {"Plan2", "FL"}), QStringLiteral("0"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Achtung"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Datei FL_Plan2 nicht gefunden!"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("O1"));
}

// Names and kinds from the client are checked: nothing outside the attribute-data directory
// and no other kind of table is created or opened.
TEST_F(ResultTableTest, NamesAndKindsFromTheClientAreChecked) {
    const QString outside = testing_env::scratchDir();
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"..\\..\\Plan", "FL"}, {"../Plan", "FL"}, {"Z:\\TMP\\Plan", "FL"}, {"", "FL"},
        {"Plan*", "FL"},        {"Plan1", "XX"},   {"Plan1", "FL\\..\\"},   {"Plan1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.type);
        EXPECT_EQ(text("CREATEDB", {Variant(c.name), "2", Variant(c.type)}), QStringLiteral("0"));
        EXPECT_EQ(text("OPENDB", {Variant(c.name), Variant(c.type)}), QStringLiteral("0"));
        EXPECT_EQ(window->ResultTable(), nullptr);
    }
    EXPECT_TRUE(QDir(outside).entryList({"*.DBF", "*.dbf"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(platform::fs::nativePath(attributes).value()).entryList(QDir::Files).isEmpty());
    // The kind in lower case is a kind all the same.
    EXPECT_EQ(text("CREATEDB", {"Plan1", "2", "me"}), QStringLiteral("1"));
    EXPECT_TRUE(platform::fs::exists(attributes + QStringLiteral("ME_Plan1.DBF")));
}

// A creation that fails leaves the old table and its rows in place, and the window serves them.
TEST_F(ResultTableTest, AFailedCreationKeepsTheOldTable) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    write("1010", "O1");
    // Another reader holds the table open, as the balance viewer of another program would.
    std::unique_ptr<MyServer> reader = FLSERVER(attributes + QStringLiteral("FL_Plan1"));
    ASSERT_TRUE(reader && reader->Used());
    EXPECT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("0"));
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].caption,
              QStringLiteral("Fehler beim Erzeugen der Sachdatenbank!"));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.startsWith(
        QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\n")));
    EXPECT_EQ(rows(QStringLiteral("FL_Plan1")), (std::vector<std::tuple<QString, QString, int>>{{"1010", "O1", 0}}));
    EXPECT_EQ(text("GOTOPDB"), QStringLiteral("1"));
    EXPECT_EQ(text("GETHANDLE"), QStringLiteral("O1"));
}

// SHOWFLBIL opens the balance window on the FL_ path whichever of the tables exists, replaces
// its own earlier one, and is ended by CREATEDB of the kind "FL" only (in any letter case).
TEST_F(ResultTableTest, TheBalanceWindowFollowsTheRequests) {
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "ME"}), QStringLiteral("1"));
    write("1010", "O1");
    EXPECT_EQ(call("SHOWFLBIL", {"Plan1"}), Variant(0));
    QPointer<QWidget> first = window->BalanceWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), nullptr);
    call("SHOWFLBIL", {"Plan1"});
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QPointer<QWidget> second = window->BalanceWindow();
    ASSERT_FALSE(second.isNull());

    EXPECT_EQ(call("HIDEFLBIL").object().local(), window->Automation());
    EXPECT_FALSE(second->isVisible());
    call("REFRESHFLBIL");
    EXPECT_TRUE(second->isVisible());

    // The kind in whatever letter case: the window lets go of the area table it replaces.
    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "fl"}), QStringLiteral("1"));
    EXPECT_EQ(window->BalanceWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    // Before any balance window and after it is gone, hiding and showing do nothing.
    call("HIDEFLBIL");
    call("REFRESHFLBIL");

    EXPECT_EQ(call("SHOWFLBIL", {"Plan9"}), Variant(0));
    EXPECT_EQ(window->BalanceWindow(), nullptr);
    call("SHOWFLBIL", {""});
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, QStringLiteral("Bilanz"));
    EXPECT_EQ(boxes.back().text, QString::fromUtf8("Kein Dateiname für Bilanz angegeben!"));
}

// The object list: shown over an existing table, replaced by the next, ended with the window.
TEST_F(ResultTableTest, TheObjectListEndsWithTheProjectWindow) {
    EXPECT_EQ(call("SHOWOBJLIST", {"Plan1"}).object().local(), window->Automation());
    EXPECT_EQ(window->ObjectListWindow(), nullptr);
    call("SHOWOBJLIST", {""});
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].text,
              QString::fromUtf8("Kein Dateiname für Objektliste angegeben!"));

    ASSERT_EQ(text("CREATEDB", {"Plan1", "2", "LI"}), QStringLiteral("1"));
    write("1010", "O1");
    call("SHOWOBJLIST", {"Plan1"});
    QPointer<QWidget> list = window->ObjectListWindow();
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    call("SHOWFLBIL", {"Plan1"});
    QPointer<QWidget> balance = window->BalanceWindow();
    ASSERT_FALSE(balance.isNull());
    window->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    ASSERT_FALSE(balance.isNull());
    EXPECT_TRUE(balance->isVisible());
    delete balance.data();
}

}  // namespace

// The AutoCAD side balances a drawing again, showing the balance after each kind: the balance
// window it showed holds the drawing's three tables, so it ends before any of them is made anew.
TEST_F(ResultTableTest, ABalanceShownIsReplacedByTheNextBalanceOfItsDrawing) {
    for (const char* kind : {"FL", "LI", "ME"}) {
        ASSERT_EQ(text("CREATEDB", {"Plan1", "2", kind}), QStringLiteral("1"));
        write("1010", "O1");
        EXPECT_EQ(call("NUMDB").integer(), 1);
    }
    EXPECT_EQ(call("SHOWFLBIL", {"Plan1"}), Variant(0));
    ASSERT_NE(window->BalanceWindow(), nullptr);
    EXPECT_EQ(text("CREATEDB", {"Plan1", "2", "FL"}), QStringLiteral("1"));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    write("1010", "O1");
    EXPECT_EQ(call("SHOWFLBIL", {"Plan1"}), Variant(0));
    ASSERT_NE(window->BalanceWindow(), nullptr);
    for (const char* kind : {"LI", "ME"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(text("CREATEDB", {"Plan1", "2", kind}), QStringLiteral("1"));
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty())
            << qPrintable(script.requests(ModalKind::MessageBox).front().text);
    }
}
