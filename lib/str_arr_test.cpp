#include "lib/str_arr.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    const char* separator;  // nullptr: the default
    std::vector<const char*> parts;
};

TEST(StrArr, SplitTable) {
    const SplitCase cases[] = {
        {"A|B|C", nullptr, {"A", "B", "C"}},
        {"A||C", nullptr, {"A", "", "C"}},
        {"A|B|", nullptr, {"A", "B"}},
        {"|A", nullptr, {"", "A"}},
        {"|abc", nullptr, {"", "abc"}},
        {"", nullptr, {""}},
        {"|", nullptr, {""}},
        {"||", nullptr, {"", ""}},
        {"C:\\A\\B", "\\", {"C:", "A", "B"}},
        {"a;b;", ";", {"a", "b"}},
        {"a;;", ";", {"a", ""}},
        {";", ";", {""}},
        {" a ; b ", ";", {" a ", " b "}},
        {"ohne", ";", {"ohne"}},
        {"Größe|Maß", nullptr, {"Größe", "Maß"}},
    };
    for (const SplitCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        StrArr a = c.separator ? StrArr(text, QString::fromLatin1(c.separator)) : StrArr(text);
        QStringList expected;
        for (const char* p : c.parts) expected << QString::fromUtf8(p);
        EXPECT_EQ(a.AStrings(), expected) << c.text;
        EXPECT_EQ(a.StrCount(), int(c.parts.size())) << c.text;
        EXPECT_EQ(a.slen(), text.size()) << c.text;
        EXPECT_EQ(a.Trennzeichen(), c.separator ? QString::fromLatin1(c.separator) : QStringLiteral("|"));
    }
}

TEST(StrArr, FieldsOfTheEdgeCases) {
    StrArr path(QStringLiteral("C:\\A\\B"), QStringLiteral("\\"));
    EXPECT_EQ(path.StrCount(), 3);
    EXPECT_EQ(path.slen(), 6);
    StrArr trailing(QStringLiteral("a;b;"), QStringLiteral(";"));
    EXPECT_EQ(trailing.slen(), 4);  // the length of the text as given
    EXPECT_EQ(trailing.StrCount(), 2);
}

TEST(StrArr, AStringsIsTheObjectsOwnList) {
    StrArr a(QStringLiteral("x|y"));
    a.AStrings()[0] = QStringLiteral("z");
    EXPECT_EQ(a.AStrings().first(), QStringLiteral("z"));
}

}  // namespace
