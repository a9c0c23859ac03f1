#include "lib/class_registry.h"
#include "lib/registry_functions.h"

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QDate>

namespace reg = platform::registry;

namespace {

TEST(ClassRegistry, ConstructionDefaults) {
    _Class_Registry r;
    EXPECT_EQ(r.hKey(), HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(r.Working_SubKey().isEmpty());
    EXPECT_TRUE(r.KeyClass().isEmpty());
    EXPECT_EQ(r.LastError(), 0);
    EXPECT_EQ(Class_HKLM().hKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(Class_HKCU().hKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(Class_HKCR().hKey(), HKEY_CLASSES_ROOT);
}

TEST(ClassRegistry, FullKeyPath) {
    struct Case {
        const char* working;
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"", "\\Control Panel\\Desktop", "Control Panel\\Desktop"},
        {"", "  Software\\X\\\\  ", "Software\\X"},
        {"", "A\\\\B", "A\\\\B"},  // an inner double backslash stays
        {"", "", ""},
        {"", "   ", ""},
        {"", "\\", ""},
        {"", "\\\\\\", ""},
        {"", " \\ A \\ ", "A"},
        {"SOFTWARE\\Veldrak", "", "SOFTWARE\\Veldrak"},
        {"SOFTWARE\\Veldrak", "\\\\", "SOFTWARE\\Veldrak"},
        {"SOFTWARE\\Veldrak", "Extras", "SOFTWARE\\Veldrak\\Extras"},
        {"  \\SOFTWARE\\Veldrak\\ ", "\\Extras\\", "SOFTWARE\\Veldrak\\Extras"},
        {"\\", "Extras", "\\\\Extras"},  // a working sub-key of "\" stays "\"
        {"\\\\", "", "\\"},
    };
    for (const Case& c : cases) {
        _Class_Registry r;
        r.Working_SubKey(QString::fromLatin1(c.working));
        EXPECT_EQ(r.Build_Full_SubKey(QString::fromLatin1(c.path)), QString::fromLatin1(c.full))
            << "working '" << c.working << "' path '" << c.path << "'";
    }
    _Class_Registry r;
    EXPECT_EQ(r.Working_SubKey(QStringLiteral(" \\")), QStringLiteral("\\"));
    EXPECT_EQ(r.Working_SubKey(QStringLiteral("\\A\\B\\")), QStringLiteral("A\\B"));
}

TEST(ClassRegistry, RootAssignmentAndItsFallback) {
    struct Case {
        RegistryHandle assigned;
        RegistryHandle result;
    };
    const Case cases[] = {
        {HKEY_CLASSES_ROOT, HKEY_CLASSES_ROOT},
        {HKEY_CURRENT_USER, HKEY_CURRENT_USER},
        {HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE},
        {HKEY_USERS, HKEY_USERS},
        {HKEY_CURRENT_CONFIG, HKEY_CURRENT_CONFIG},
        {HKEY_DYN_DATA, HKEY_DYN_DATA},
        {HKEY_PERFORMANCE_DATA, HKEY_LOCAL_MACHINE},
        {0, HKEY_LOCAL_MACHINE},
        {0x1234, HKEY_LOCAL_MACHINE},
        {0x80000007u, HKEY_LOCAL_MACHINE},
    };
    for (const Case& c : cases) {
        _Class_Registry r;
        r.hKey(HKEY_CURRENT_USER);
        EXPECT_EQ(r.hKey(c.assigned), c.result) << std::hex << c.assigned;
        EXPECT_EQ(r.hKey(), c.result);
    }
    Class_HKCU cu;
    EXPECT_EQ(cu.hKey(HKEY_LOCAL_MACHINE), HKEY_CURRENT_USER);
    Class_HKLM lm;
    EXPECT_EQ(lm.hKey(HKEY_CURRENT_USER), HKEY_LOCAL_MACHINE);
    Class_HKCR cr;
    _Class_Registry& asBase = cr;
    EXPECT_EQ(asBase.hKey(0x1234), HKEY_CLASSES_ROOT);
    // The fallback root is where the values go.
    _Class_Registry r;
    r.hKey(0x1234);
    ASSERT_EQ(r.WriteInt(QStringLiteral("Software\\Fallback"), QStringLiteral("n"), 3), 0);
    EXPECT_EQ(RegistryReadInt(QStringLiteral("LM"), QStringLiteral("Software\\Fallback"), QStringLiteral("n")), 3);
    EXPECT_EQ(RegistryReadInt(QStringLiteral("CU"), QStringLiteral("Software\\Fallback"), QStringLiteral("n")), 0);
    ASSERT_EQ(cu.WriteInt(QStringLiteral("Software\\Fallback"), QStringLiteral("n"), 4), 0);
    EXPECT_EQ(RegistryReadInt(QStringLiteral("cu"), QStringLiteral("Software\\Fallback"), QStringLiteral("n")), 4);
}

TEST(ClassRegistry, TextBufferRules) {
    Class_HKCU r;
    const QString key = QStringLiteral("Software\\Texte");
    // The longest text a read gives back whole is written; a longer one is refused, never cut,
    // and the value before it stays.
    const QString longest = QString(2046, u'x');
    EXPECT_EQ(r.WriteString(key, QStringLiteral("Lang"), longest), 0);
    EXPECT_EQ(r.LastError(), 0);
    EXPECT_EQ(r.GetString(key, QStringLiteral("Lang")), longest);
    for (const int length : {2047, 3000}) {
        EXPECT_EQ(r.WriteString(key, QStringLiteral("Lang"), QString(length, u'z')), 87) << length;
        EXPECT_EQ(r.LastError(), 87) << length;
        EXPECT_EQ(
            r.LastErrorText(),
            QStringLiteral("Der Text ist länger als die 2046 Zeichen, die ein Wert in HKEY_CURRENT_USER aufnimmt."))
            << length;
        EXPECT_EQ(r.GetString(key, QStringLiteral("Lang")), longest) << length;
    }

    struct Case {
        int length;
        bool whole;
    };
    for (Case c : {Case{2047, true}, Case{2048, false}, Case{4000, false}}) {
        ASSERT_EQ(reg::setString(reg::Root::CurrentUser, key, QStringLiteral("Direkt"), QString(c.length, u'y')), 0);
        const QString read = r.GetString(key, QStringLiteral("Direkt"));
        if (c.whole) {
            EXPECT_EQ(read.size(), c.length);
            EXPECT_EQ(r.LastError(), 0);
        } else {
            EXPECT_TRUE(read.isEmpty()) << c.length;
            EXPECT_EQ(r.LastError(), 234) << c.length;
        }
    }

    struct Stored {
        QByteArray data;
        std::uint32_t type;
        const char* read;
    };
    const Stored stores[] = {
        {reg::textData(QStringLiteral("  Blanks  ")), reg::kRegSz, "  Blanks"},
        {reg::textData(QString()), reg::kRegSz, ""},
        {QByteArray("A\0B\0\0\0C\0\0\0", 10), reg::kRegSz, "AB"},  // ends at the first NUL
        {QByteArray("O\0h\0n\0e\0", 8), reg::kRegSz, "Ohne"},      // no terminating NUL
        {reg::textData(QStringLiteral("%PATH%")), reg::kRegExpandSz, ""},
        {reg::dwordData(7), reg::kRegDword, ""},
    };
    for (const Stored& s : stores) {
        ASSERT_EQ(reg::setValue(reg::Root::CurrentUser, key, QStringLiteral("Art"), s.type, s.data), 0);
        EXPECT_EQ(r.GetString(key, QStringLiteral("Art")), QString::fromLatin1(s.read));
        EXPECT_EQ(r.LastError(), 0);
    }
    EXPECT_EQ(r.GetString(key, QStringLiteral("Fehlt")), QString());
    EXPECT_EQ(r.LastError(), 2);
    EXPECT_EQ(r.GetString(QStringLiteral("Software\\Fehlt"), QStringLiteral("Art")), QString());
    EXPECT_EQ(r.LastError(), 2);
}

TEST(ClassRegistry, NumberTypeRules) {
    Class_HKCU r;
    const QString key = QStringLiteral("Software\\Zahlen");
    EXPECT_EQ(r.WriteInt(key, QStringLiteral("Minus"), -5), 0);
    EXPECT_EQ(r.GetInt(key, QStringLiteral("MINUS")), -5);
    struct Stored {
        std::uint32_t type;
        QByteArray data;
        qint32 value;
        qint32 code;
    };
    const Stored stores[] = {
        {reg::kRegDword, reg::dwordData(4294967295u), -1, 0},
        {reg::kRegDword, reg::dwordData(42), 42, 0},
        {reg::kRegBinary, reg::dwordData(42), 0, 0},
        {reg::kRegSz, reg::textData(QStringLiteral("12")), 0, 0},
        {reg::kRegSz, reg::textData(QStringLiteral("12345")), 0, 234},
        {reg::kRegBinary, QByteArray(8, '\1'), 0, 234},
    };
    for (const Stored& s : stores) {
        ASSERT_EQ(reg::setValue(reg::Root::CurrentUser, key, QStringLiteral("Wert"), s.type, s.data), 0);
        EXPECT_EQ(r.GetInt(key, QStringLiteral("Wert")), s.value);
        EXPECT_EQ(r.LastError(), s.code);
    }
    EXPECT_EQ(r.GetInt(key, QStringLiteral("Fehlt")), 0);
    EXPECT_EQ(r.LastError(), 2);
}

TEST(ClassRegistry, NamesDifferingOnlyInCase) {
    Class_HKCU r;
    r.Working_SubKey(QStringLiteral("Software\\Veldrak\\Korvalin"));
    EXPECT_EQ(r.WriteString(QStringLiteral("Extras"), QStringLiteral("Language"), QStringLiteral("ENGLISH")), 0);
    EXPECT_EQ(r.WriteString(QStringLiteral("EXTRAS"), QStringLiteral("LANGUAGE"), QStringLiteral("deutsch")), 0);
    EXPECT_EQ(r.GetString(QStringLiteral("extras"), QStringLiteral("language")), QStringLiteral("deutsch"));
    Class_HKCU top;
    EXPECT_EQ(top.Get_SubKey_ValueNames(QStringLiteral("SOFTWARE\\VELDRAK\\KORVALIN")),
              QStringList{QStringLiteral("Extras")});
    std::vector<reg::Value> values;
    ASSERT_EQ(reg::enumValues(reg::Root::CurrentUser, QStringLiteral("software\\veldrak\\korvalin\\extras"), &values),
              0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, QStringLiteral("Language"));
}

TEST(ClassRegistry, SubKeyListing) {
    Class_HKCU r;
    ASSERT_EQ(r.WriteInt(QStringLiteral("Liste\\B"), QStringLiteral("v"), 1), 0);
    ASSERT_EQ(r.CreateKey(QStringLiteral("Liste\\A")), 0);
    ASSERT_EQ(r.CreateSubKey(QStringLiteral("Liste\\C\\Tief")), 0);
    ASSERT_EQ(r.WriteInt(QStringLiteral("Liste"), QStringLiteral("KeinSchluessel"), 1), 0);
    EXPECT_EQ(r.Get_SubKey_ValueNames(QStringLiteral("\\Liste\\")),
              (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(r.LastError(), 0);
    r.LastError(99);
    EXPECT_TRUE(r.Get_SubKey_ValueNames(QStringLiteral("Liste\\B")).isEmpty());
    EXPECT_EQ(r.LastError(), 0);
    EXPECT_TRUE(r.Get_SubKey_ValueNames(QStringLiteral("Liste\\Fehlt")).isEmpty());
    EXPECT_EQ(r.LastError(), 2);
}

TEST(ClassRegistry, DeletingAndResultCodes) {
    Class_HKCU r;
    ASSERT_EQ(r.WriteInt(QStringLiteral("Weg\\Kind"), QStringLiteral("v"), 1), 0);
    EXPECT_EQ(r.DeleteValue(QStringLiteral("Weg\\Kind"), QStringLiteral("V")), 0);
    EXPECT_EQ(r.DeleteValueName(QStringLiteral("Weg\\Kind"), QStringLiteral("v")), 2);
    EXPECT_EQ(r.LastError(), 2);
    EXPECT_EQ(r.DeleteSubKey(QStringLiteral("Weg")), 5);  // still has a sub-key
    EXPECT_EQ(r.DeleteSubKey(QStringLiteral("Weg\\Kind")), 0);
    EXPECT_EQ(r.DeleteSubKey(QStringLiteral("Weg")), 0);
    EXPECT_EQ(r.DeleteSubKey(QStringLiteral("Weg")), 2);
    EXPECT_NE(r.DeleteSubKey(QStringLiteral(" \\\\ ")), 0);  // the root itself
    EXPECT_EQ(r.LastError(), 5);
    EXPECT_EQ(r.Flush(), 0);
    // A working sub-key of "\" makes paths with an empty component, which the registry refuses.
    r.Working_SubKey(QStringLiteral("\\"));
    EXPECT_NE(r.WriteInt(QStringLiteral("X"), QStringLiteral("v"), 1), 0);
    EXPECT_EQ(r.WriteInt(QStringLiteral("X"), QStringLiteral("v"), 1), r.LastError());
    // The default value is the empty name.
    Class_HKCU d;
    EXPECT_EQ(d.WriteString(QStringLiteral("Def"), QString(), QStringLiteral("Vorgabe")), 0);
    reg::QueriedValue v;
    ASSERT_EQ(reg::queryValue(reg::Root::CurrentUser, QStringLiteral("Def"), QString(), &v), 0);
    EXPECT_EQ(reg::textOf(v.data), QStringLiteral("Vorgabe"));
}

TEST(RegistryFunctions, WriteByKindOfValue) {
    const QString key = QStringLiteral("Software\\Funktionen");
    struct Case {
        QVariant value;
        bool written;
    };
    const Case cases[] = {
        {QVariant(QStringLiteral("Text")), true}, {QVariant(QString()), true}, {QVariant(17), true},
        {QVariant(qlonglong(-2)), true},          {QVariant(2.0), false},      {QVariant(true), false},
        {QVariant(QDate(2026, 12, 15)), false},   {QVariant(), false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("W%1").arg(i++);
        EXPECT_EQ(RegistryWrite(QStringLiteral("CU"), key, name, c.value), c.written) << name.toStdString();
        reg::QueriedValue v;
        const long rc = reg::queryValue(reg::Root::CurrentUser, key, name, &v);
        EXPECT_EQ(rc == 0, c.written) << name.toStdString();
    }
    reg::QueriedValue empty;
    ASSERT_EQ(reg::queryValue(reg::Root::CurrentUser, key, QStringLiteral("W1"), &empty), 0);
    EXPECT_EQ(empty.type, reg::kRegSz);
    EXPECT_EQ(empty.data, reg::textData(QString()));  // the NUL alone
    EXPECT_EQ(RegistryReadInt(QStringLiteral("CU"), key, QStringLiteral("W2")), 17);
    EXPECT_EQ(RegistryReadInt(QStringLiteral("CU"), key, QStringLiteral("W3")), -2);
}

TEST(RegistryFunctions, RootSymbols) {
    EXPECT_TRUE(RegistryCUWrite(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("cu")));
    EXPECT_TRUE(RegistryCRWrite(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("cr")));
    EXPECT_TRUE(RegistryWrite(QStringLiteral("LM"), QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("lm")));
    struct Case {
        const char* symbol;
        const char* text;
    };
    const Case cases[] = {{"CU", "cu"}, {"cu", "cu"}, {"CR", "cr"}, {"Cr", "cr"},
                          {"LM", "lm"}, {"XY", "lm"}, {"", "lm"}};
    for (const Case& c : cases)
        EXPECT_EQ(RegistryReadString(QString::fromLatin1(c.symbol), QStringLiteral("K"), QStringLiteral("V")),
                  QString::fromLatin1(c.text))
            << c.symbol;
    EXPECT_EQ(RegistryReadString(QStringLiteral("CU"), QStringLiteral("Fehlt"), QStringLiteral("V")), QString());
}

TEST(RegistryFunctions, CurrentUserReadByKind) {
    ASSERT_TRUE(RegistryCUWrite(QStringLiteral("Lesen"), QStringLiteral("Text"), QStringLiteral("Hallo")));
    ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), QStringLiteral("Lesen"), QStringLiteral("Zahl"), 5));
    const QVariant text =
        RegistryCURead(QStringLiteral("Lesen"), QStringLiteral("Text"), QVariant(1), QStringLiteral("STRING"));
    EXPECT_EQ(text.typeId(), QMetaType::QString);
    EXPECT_EQ(text.toString(), QStringLiteral("Hallo"));
    const QVariant number =
        RegistryCURead(QStringLiteral("Lesen"), QStringLiteral("Zahl"), QVariant(), QStringLiteral("INT"));
    EXPECT_EQ(number.typeId(), QMetaType::Int);
    EXPECT_EQ(number.toInt(), 5);
    for (const char* kind : {"LOGIC", "", "STRINGS"})
        EXPECT_FALSE(
            RegistryCURead(QStringLiteral("Lesen"), QStringLiteral("Text"), QVariant(), QString::fromLatin1(kind))
                .isValid())
            << kind;
}

}  // namespace
