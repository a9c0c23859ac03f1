// The values of a table object as automation clients send and get them, worked out on a table
// of the case's own without an automation object or a bus.
#include "app/core/application/automation_table_values.h"

#include "platform/fs/path_map.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace marovelion;
using platform::com::Variant;
using platform::com::VariantList;
namespace xb = platform::xbase;

namespace {

// Each case gets its own fixture, so it starts from a newly opened table with one appended record.
// The fields cover the types whose conversions differ: text, date, logical and number, the last
// with and without decimals. The cases send a client's value through valueForField into FieldPut
// and read it back with variantOfField.
class AutomationTableValues : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\WERTE.DBF");
        // Each entry is name, type letter, length, decimals. The two decimals of BETRAG matter
        // below: 2.75 fits, while "2,345" has one decimal too many and is refused.
        const xb::Structure fields{{QStringLiteral("NAME"), 'C', 10, 0},
                                   {QStringLiteral("AM"), 'D', 8, 0},
                                   {QStringLiteral("JA"), 'L', 1, 0},
                                   {QStringLiteral("PLZ"), 'N', 5, 0},
                                   {QStringLiteral("BETRAG"), 'N', 8, 2}};
        ASSERT_TRUE(xb::Table::create(path_, fields).ok());
        // The same two flags that MYCOMDBSERVER hands to its MyServer base, so the cases work on a
        // table opened the way a client's is.
        table_ = std::make_unique<MyServer>(path_, true, false);
        ASSERT_TRUE(table_->Used()) << table_->ErrorText().toStdString();
        // The puts go to this record; a table just created has none.
        ASSERT_TRUE(table_->Append());
    }
    void TearDown() override { table_->Close(); }

    QString path_;
    std::unique_ptr<MyServer> table_;
};

}  // namespace

TEST_F(AutomationTableValues, AClientsValueBecomesTheFieldsTypeAndIsAnsweredInItsForm) {
    // The rows run in order on the same record, so a put has to replace what the row before left:
    // "TRUE" must turn the logical field back to "0" after "1" had set it.
    const struct {
        const char* field;
        Variant sent;
        Variant answered;
    } cases[] = {
        {"AM", Variant("24.12.2026"), Variant("24.12.2026")},
        {"AM", Variant(QDate(2026, 2, 1)), Variant("01.02.2026")},
        {"AM", Variant("4.3.2021"), Variant("04.03.2021")},
        {"AM", Variant("31.12.20"), Variant("31.12.2020")},
        {"AM", Variant(""), Variant("  .  .    ")},
        {"JA", Variant("1"), Variant("1")},
        {"JA", Variant("TRUE"), Variant("0")},
        {"JA", Variant(" 1"), Variant("0")},
        {"JA", Variant(1), Variant("1")},
        {"JA", Variant(2), Variant("0")},
        {"JA", Variant(true), Variant("1")},
        {"JA", Variant(false), Variant("0")},
        {"NAME", Variant("Celle"), Variant("Celle")},
        {"PLZ", Variant(29221), Variant(29221.0)},
        {"PLZ", Variant("29221"), Variant(29221.0)},
        {"BETRAG", Variant("2,4"), Variant(2.4)},
        {"BETRAG", Variant("2.75"), Variant(2.75)},
        {"BETRAG", Variant(""), Variant(0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.sent.toDisplayText().toStdString());
        const FieldRef field{QString::fromLatin1(c.field)};
        // A refused put ends the whole case here, because the read below would only see the
        // previous row's value.
        ASSERT_TRUE(table_->FieldPut(field, valueForField(*table_, field, c.sent)))
            << table_->ErrorText().toStdString();
        // Display texts are compared, not variant types, so the number sent as 29221 may come back
        // as a floating-point 29221.0.
        EXPECT_EQ(variantOfField(*table_, field).toDisplayText(), c.answered.toDisplayText());
        // By position the field converts the same way.
        const FieldRef byPosition{table_->FieldPos(QString::fromLatin1(c.field))};
        // Only the read is repeated by position; the value is the one put by name above.
        EXPECT_EQ(variantOfField(*table_, byPosition).toDisplayText(), c.answered.toDisplayText());
    }
}

// A text that is no date or number of its field is refused: the field keeps what it held and
// the table says why, as a put that does not fit does.
TEST_F(AutomationTableValues, ATextThatIsNoDateOrNumberKeepsTheOldValueAndSaysWhy) {
    const FieldRef am{QStringLiteral("AM")}, betrag{QStringLiteral("BETRAG")};
    // Both fields need a known value first, otherwise a refused put would have nothing to keep.
    // "1,5" is stored as 1.5.
    ASSERT_TRUE(table_->FieldPut(am, valueForField(*table_, am, Variant("24.12.2026"))));
    ASSERT_TRUE(table_->FieldPut(betrag, valueForField(*table_, betrag, Variant("1,5"))));
    // The rows hold pointers to the two references above, which must outlive the loop. The reasons
    // differ by how far a text gets: "31.02.2021" has the form of a date but names no day, and
    // "2,345" is a number but does not fit the field's two decimals.
    const struct {
        const FieldRef* field;
        const char* sent;
        const char* reason;
    } cases[] = {
        {&am, "2021-03-04", "kein Datum"},  {&am, "31.02.2021", "kein Tag des Kalenders"},
        {&am, "kein Datum", "kein Datum"},  {&am, "31.12.202", "kein Datum"},
        {&betrag, "abc", "keine Zahl"},     {&betrag, "2,4 m", "keine Zahl"},
        {&betrag, "1.234,5", "keine Zahl"}, {&betrag, "2,345", "Nachkommastellen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // valueForField does not fail on such a text; it passes it on, and the refusal comes from
        // FieldPut.
        EXPECT_FALSE(table_->FieldPut(*c.field, valueForField(*table_, *c.field, Variant(c.sent))));
        const QString why = table_->ErrorText();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason)) && why.contains(QString::fromUtf8(c.sent)) &&
                    why.contains(c.field->name))
            << why.toStdString();
        // Both fields are checked after each put, so a refusal on one must leave the other alone
        // too.
        EXPECT_EQ(variantOfField(*table_, am).toDisplayText(), QStringLiteral("24.12.2026"));
        EXPECT_DOUBLE_EQ(table_->FieldGet(betrag).numberValue(), 1.5);
    }
    // Refused puts do not block the store: the record is saved with the two values taken at the
    // start.
    ASSERT_TRUE(table_->SaveRecord()) << table_->ErrorText().toStdString();
    EXPECT_EQ(variantOfField(*table_, am).toDisplayText(), QStringLiteral("24.12.2026"));
}

TEST(AutomationTableFieldList, CreateDbsFieldListGivesItsStructureOrNone) {
    using Fields = std::vector<std::tuple<const char*, char, int, int>>;
    // "BETRAG-N-12-" passes because the empty part after the last dash still counts as the fourth,
    // giving 0 decimals. "NAME--10-0" also has four parts but an empty type. In the last row one
    // short entry refuses the list although the first is good.
    const struct {
        const char* list;
        std::optional<Fields> fields;
    } cases[] = {
        {"NAME-C-10-0;PLZ-N-5-0", Fields{{"NAME", 'C', 10, 0}, {"PLZ", 'N', 5, 0}}},
        {"BETRAG-N-12-", Fields{{"BETRAG", 'N', 12, 0}}},
        {"A-C-1x-2y", Fields{{"A", 'C', 1, 2}}},
        {"A-C-x-y", Fields{{"A", 'C', 0, 0}}},
        {"NAME-C-10", std::nullopt},
        {"NAME-CC-10-0", std::nullopt},
        {"NAME--10-0", std::nullopt},
        {"NAME-C-10-0;KURZ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const std::optional<xb::Structure> got = structureOfFieldList(QString::fromLatin1(c.list));
        ASSERT_EQ(got.has_value(), c.fields.has_value());
        if (!got) continue;
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(got->size(), c.fields->size());
        for (std::size_t i = 0; i < got->size(); ++i) {
            const auto& [name, type, length, decimals] = (*c.fields)[i];
            EXPECT_EQ((*got)[i].name, QString::fromLatin1(name));
            EXPECT_EQ((*got)[i].type, type);
            EXPECT_EQ((*got)[i].length, length);
            EXPECT_EQ((*got)[i].decimals, decimals);
        }
    }
}

TEST(AutomationTableStructure, AStructureGoesToTheClientAndBackAsArrays) {
    const xb::Structure fields{{QStringLiteral("NAME"), 'C', 10, 0}, {QStringLiteral("BETRAG"), 'N', 12, 2}};
    const Variant sent = structureVariant(fields);
    ASSERT_TRUE(sent.isArray());
    EXPECT_EQ(sent.toDisplayText(), QStringLiteral("{{NAME, C, 10, 0}, {BETRAG, N, 12, 2}}"));
    xb::Structure back;
    ASSERT_TRUE(structureArgument(sent, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, QStringLiteral("BETRAG"));
    EXPECT_EQ(back[1].type, 'N');
    EXPECT_EQ(back[1].length, 12);
    EXPECT_EQ(back[1].decimals, 2);
    // A name alone is a character field; an entry without a name refuses the whole structure.
    ASSERT_TRUE(structureArgument(Variant(VariantList{Variant(VariantList{Variant("KURZ")})}), &back));
    // The output still held two entries from the call before, so a size of one shows that it is
    // replaced, not added to.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].type, 'C');
    // Three refusals at different depths: a name that is a number, an entry that is a bare text,
    // and an argument that is no array at all.
    EXPECT_FALSE(structureArgument(Variant(VariantList{Variant(VariantList{Variant(3)})}), &back));
    EXPECT_FALSE(structureArgument(Variant(VariantList{Variant("NAME")}), &back));
    EXPECT_FALSE(structureArgument(Variant("NAME"), &back));
}
