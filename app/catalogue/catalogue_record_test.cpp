// The catalogue record: its fields against the shipped master source, the pairs of black-and-white
// and colour fields, its flags and colours, its code grammar and the orders of a catalogue table.
#include "app/catalogue/catalogue_record.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

// The FIELD and DEFAULT lines of the shipped master source, in their order.
struct SourceHeader {
    std::vector<platform::xbase::FieldDef> fields;
    std::vector<std::pair<QString, QString>> defaults;
};

SourceHeader readMasterSource() {
    SourceHeader h;
    QFile f(testing_env::sourceDir() + QStringLiteral("/data/tables/KVNT.tbl"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    static const QRegularExpression field(QStringLiteral(R"(^FIELD\s+(\S+)\s+(\S)\s*(\d*)\s*(\d*)\s*$)"));
    static const QRegularExpression def(QStringLiteral(R"(^DEFAULT\s+(\S+)\s+(.*)$)"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (auto m = field.match(line); m.hasMatch()) {
            const char type = m.captured(2).at(0).toLatin1();
            int length = m.captured(3).toInt();
            if (type == 'L') length = 1;
            if (type == 'M') length = 10;
            h.fields.push_back({m.captured(1), type, length, m.captured(4).toInt()});
        } else if (auto d = def.match(line); d.hasMatch()) {
            QString value = d.captured(2).trimmed();
            if (value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
            h.defaults.emplace_back(d.captured(1), value);
        }
    }
    return h;
}

TEST(CatalogueRecord, TheShippedMasterSourceStatesTheRecordsFieldsAndDefaultsInTheirOrder) {
    const SourceHeader source = readMasterSource();
    ASSERT_EQ(catalogue::recordFields().size(), 101u);
    EXPECT_EQ(catalogue::recordStructure(), source.fields);
    ASSERT_EQ(catalogue::newRecordDefaults().size(), source.defaults.size());
    for (std::size_t i = 0; i < source.defaults.size(); ++i) {
        const catalogue::FieldDefault& d = catalogue::newRecordDefaults()[i];
        SCOPED_TRACE(d.field.toStdString());
        EXPECT_EQ(d.field, source.defaults[i].first);
        if (d.value.isNumber())
            EXPECT_DOUBLE_EQ(d.value.numberValue(), source.defaults[i].second.toDouble());
        else
            EXPECT_EQ(d.value.textValue(), source.defaults[i].second);
    }
}

TEST(CatalogueRecord, FieldsPairTheirBlackAndWhiteAndColourVersions) {
    struct Case {
        const char* field;
        const char* colour;      // colourFieldOf
        const char* blackWhite;  // blackWhiteFieldOf
    };
    const Case cases[] = {
        {"HPNAME", "HPNAME_F", ""},
        {"hpname_f", "", "HPNAME"},
        {"RS_PW_2", "RS_PW_1", ""},
        {"RS_VSZP1", "", "RS_VSZP2"},
        {"RS_EBLK_SW", "RS_EBLK_F", ""},
        {"RSECKDREHF", "", "RSECKDREH"},
        {"RSNB1ECKE", "RSNB1ECKEF", ""},
        {"DARST_N_SW", "DARST_N_F", ""},
        {"L_S_FAR", "L_F_FAR", ""},
        {"LTSCALE_F", "", "LTSCALE_S"},
        {"L_G_NAM", "", ""},
        {"L_N_LTP", "", ""},
        {"LTSCALE", "", ""},
        {"CODE_NR", "", ""},
        {"NOFIELD", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::colourFieldOf(QString::fromLatin1(c.field)), QString::fromLatin1(c.colour)) << c.field;
        EXPECT_EQ(catalogue::blackWhiteFieldOf(QString::fromLatin1(c.field)), QString::fromLatin1(c.blackWhite))
            << c.field;
    }
    // Every pair is mutual, of one type and width, and there are 24 of them.
    int pairs = 0;
    for (const catalogue::RecordField& f : catalogue::recordFields()) {
        if (f.partner.isEmpty()) continue;
        const catalogue::RecordField* other = catalogue::recordField(f.partner);
        ASSERT_NE(other, nullptr) << f.name.toStdString();
        EXPECT_EQ(other->partner, f.name);
        EXPECT_NE(other->version, f.version);
        EXPECT_EQ(other->type, f.type) << f.name.toStdString();
        EXPECT_EQ(other->length, f.length) << f.name.toStdString();
        if (f.version == catalogue::Version::Colour) ++pairs;
    }
    EXPECT_EQ(pairs, 24);
}

TEST(CatalogueRecord, OnlyExactlyOneReadsAsYesAndColoursAreThreeWide) {
    const std::pair<const char*, bool> flags[] = {{"1", true},   {"0", false}, {"", false},  {" ", false},
                                                  {" 1", false}, {"T", false}, {"11", false}};
    for (const auto& [text, yes] : flags)
        EXPECT_EQ(catalogue::isYes(QString::fromLatin1(text)), yes) << '"' << text << '"';
    EXPECT_EQ(catalogue::colourIndexText(7), QStringLiteral("  7"));
    EXPECT_EQ(catalogue::colourIndexText(42), QStringLiteral(" 42"));
    EXPECT_EQ(catalogue::colourIndexText(255), QStringLiteral("255"));
}
TEST(CatalogueCode, HeadingsFollowTheCodeGrammar) {
    struct Case {
        const char* code;
        bool group;
        bool sub;
    };
    const Case cases[] = {{"01000", true, false}, {"01100", false, true}, {"01110", false, false},
                          {"100", false, false},  {"15000", true, false}, {"010000", false, false},
                          {"02001", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::isGroupHeading(QString::fromLatin1(c.code)), c.group) << c.code;
        EXPECT_EQ(catalogue::isSubHeading(QString::fromLatin1(c.code)), c.sub) << c.code;
    }
}

TEST(CatalogueCode, OrdersDependOnAltCode) {
    platform::xbase::Structure withAlt{{"CODE_NR", 'C', 10, 0}, {"ALT_CODE", 'C', 10, 0}};
    platform::xbase::Structure without{{"CODE_NR", 'C', 10, 0}};
    ASSERT_EQ(catalogue::catalogueOrders(withAlt).size(), 2u);
    EXPECT_EQ(catalogue::catalogueOrders(withAlt)[1].keyExpression, QStringLiteral("upper(ALT_CODE)"));
    EXPECT_EQ(catalogue::catalogueOrders(without).size(), 1u);
}

}  // namespace
