// The wire form's values in a libdbus message: each is written with the D-Bus type Qt D-Bus
// gives it and read back as Qt hands it out, what a peer may send besides is read as Qt reads
// it, and what libdbus would end the program for, or what has no form, is refused.
#include "platform/com/dbus_values.h"

#include "platform/com/bus_internal.h"

#include <gtest/gtest.h>

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDate>
#include <QStringList>

#include <dbus/dbus.h>

#include <climits>
#include <functional>
#include <memory>

using namespace platform::com::internal;

namespace {

// Gives back the one reference that creating the message returned. unique_ptr does not call its
// deleter for a null pointer, so an empty Message is fine.
struct MessageFree {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageFree>;

// The message is never sent, it only carries arguments, so it needs no destination. Path,
// interface and member still have to be well formed, because libdbus checks them when it creates
// the message.
Message newMessage() { return Message(dbus_message_new_method_call(nullptr, "/test", "de.korvalin.Test", "Werte")); }

// A message with the arguments `write` appends; none when it could not append them.
Message withArguments(const std::function<bool(DBusMessageIter*)>& write) {
    Message m = newMessage();
    DBusMessageIter it;
    dbus_message_iter_init_append(m.get(), &it);
    // std::move is needed because the conditional makes a new Message, and a unique_ptr cannot be
    // copied. After a failed write the message is dropped here, and the empty result stops the
    // caller at its ASSERT_TRUE.
    return write(&it) ? std::move(m) : Message();
}

// The signature joins the types of all arguments in order, so two texts give "ss" and an empty
// message gives "". Signatures are plain ASCII, so Latin-1 loses nothing.
QString signatureOf(DBusMessage* m) { return QString::fromLatin1(dbus_message_get_signature(m)); }

// A value as text that names the type of every part, so that a value read back as another
// type (a list of texts for a list of variants, an int for a long) shows.
QString shown(const QVariant& v) {
    // The D-Bus types are compared by meta type because, unlike the built-in types further down,
    // they have no fixed id to test against. They come before the general last line, which can
    // only name a type and print its toString().
    const QMetaType type = v.metaType();
    // Recurses into the content, so each level of wrapping stays visible: 1.5 in two variants
    // gives "v(v(double:1.5))".
    if (type == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("v(%1)").arg(shown(v.value<QDBusVariant>().variant()));
    if (type == QMetaType::fromType<TaggedWire>()) {
        const TaggedWire t = v.value<TaggedWire>();
        return QStringLiteral("(ss)[%1|%2]").arg(t.tag, t.payload);
    }
    if (type == QMetaType::fromType<ReferenceWire>()) {
        const ReferenceWire r = v.value<ReferenceWire>();
        return QStringLiteral("(so)[%1|%2]").arg(r.service, r.path.path());
    }
    if (type == QMetaType::fromType<QDBusObjectPath>()) return QStringLiteral("o:") + v.value<QDBusObjectPath>().path();
    if (type == QMetaType::fromType<QDBusSignature>())
        return QStringLiteral("g:") + v.value<QDBusSignature>().signature();
    // Each element is shown with its own type. That tells an "av" array, whose elements come back
    // wrapped as "v(int:7)", from an "ai" array, whose elements come back bare as "int:1".
    if (type.id() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& e : v.toList()) parts << shown(e);
        return QStringLiteral("[%1]").arg(parts.join(QLatin1Char(',')));
    }
    // The "as[" prefix keeps a QStringList apart from a QVariantList holding the same texts, which
    // would be shown as "[QString:eins,QString:zwei]".
    if (type.id() == QMetaType::QStringList)
        return QStringLiteral("as[%1]").arg(v.toStringList().join(QLatin1Char(',')));
    if (type.id() == QMetaType::UChar) return QStringLiteral("uchar:") + QString::number(v.value<uchar>());
    // Hex makes NUL and non-ASCII bytes visible: 00 C4 FF is shown as "ay:00c4ff".
    if (type.id() == QMetaType::QByteArray) return QStringLiteral("ay:") + QString::fromLatin1(v.toByteArray().toHex());
    return QString::fromLatin1(type.name()) + QLatin1Char(':') + v.toString();
}

// The first value of the message, read back.
QString readFirst(DBusMessage* m, bool* ok, QString* why) {
    DBusMessageIter it;
    // libdbus returns false here for a message without arguments. `why` stays untouched in that
    // case, and only the returned text tells what happened.
    if (!dbus_message_iter_init(m, &it)) {
        *ok = false;
        return QStringLiteral("leere Nachricht");
    }
    QVariant v;
    *ok = readValue(&it, &v, why);
    // A refused value gives an empty text, so whatever readValue() may have left in `v` is not
    // taken for a result.
    return *ok ? shown(v) : QString();
}

class DBusValues : public ::testing::Test {
protected:
    // The cases below use the wire structures with Qt D-Bus, and typeToSignature() can give a
    // signature for a custom type only after that type is registered. Registration therefore comes
    // before every test of this fixture.
    void SetUp() override { registerWireTypes(); }
};

TEST_F(DBusValues, EveryValueIsWrittenWithQtsTypeAndReadBackAsQtHandsItOut) {
    // `signature` is what the value must have on the wire and `readBack` is the text shown() must
    // give for it after reading. A case fails if either the written type or the type handed out
    // differs, even when the content is right.
    struct Case {
        const char* what;
        QVariant value;
        const char* signature;
        QString readBack;
    } cases[] = {
        {"text with umlauts", QStringLiteral("Bebauungsplan Größe"), "s",
         QStringLiteral("QString:Bebauungsplan Größe")},
        {"empty text", QString(), "s", QStringLiteral("QString:")},
        {"true", true, "b", QStringLiteral("bool:true")},
        {"false", false, "b", QStringLiteral("bool:false")},
        {"number", 2.5, "d", QStringLiteral("double:2.5")},
        {"smallest int", INT_MIN, "i", QStringLiteral("int:-2147483648")},
        {"integer beyond 32 bits", QVariant::fromValue(qlonglong(1) << 40), "x",
         QStringLiteral("qlonglong:1099511627776")},
        {"empty list", QVariantList{}, "av", QStringLiteral("[]")},
        {"list of values, a list and a structure inside",
         QVariantList{QStringLiteral("a"), QVariantList{7, true},
                      QVariant::fromValue(TaggedWire{QStringLiteral("date"), QStringLiteral("20261215")})},
         "av", QStringLiteral("[v(QString:a),v([v(int:7),v(bool:true)]),v((ss)[date|20261215])]")},
        {"text list", QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}, "as",
         QStringLiteral("as[eins,zwei]")},
        {"object path", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/obj/7"))), "o",
         QStringLiteral("o:/obj/7")},
        {"variant", QVariant::fromValue(QDBusVariant(QStringLiteral("x"))), "v", QStringLiteral("v(QString:x)")},
        {"variant of a variant", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1.5)))), "v",
         QStringLiteral("v(v(double:1.5))")},
        {"tag with text", QVariant::fromValue(TaggedWire{QStringLiteral("nothing"), QString()}), "(ss)",
         QStringLiteral("(ss)[nothing|]")},
        {"reference",
         QVariant::fromValue(ReferenceWire{QStringLiteral(":1.4711"), QDBusObjectPath(QStringLiteral("/obj/7"))}),
         "(so)", QStringLiteral("(so)[:1.4711|/obj/7]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message m = newMessage();
        DBusMessageIter it;
        dbus_message_iter_init_append(m.get(), &it);
        // ASSERT rather than EXPECT, because reading back a message whose write failed would only
        // add misleading failures.
        ASSERT_TRUE(appendValue(&it, c.value));
        // The value is the only argument, so the signature of the message is exactly the signature
        // of the value.
        EXPECT_EQ(signatureOf(m.get()), QString::fromLatin1(c.signature));
        // The second check asks Qt itself, so the signatures typed into the table cannot drift
        // away from what Qt D-Bus would send for the same QVariant type.
        EXPECT_EQ(signatureOf(m.get()), QString::fromLatin1(QDBusMetaType::typeToSignature(c.value.metaType())))
            << "not the type Qt D-Bus writes";
        bool ok = false;
        QString why;
        EXPECT_EQ(readFirst(m.get(), &ok, &why), c.readBack);
        EXPECT_TRUE(ok) << why.toStdString();

        // Inside a variant: the variant's signature is Qt's, and the value comes back wrapped.
        Message wrapped = newMessage();
        // The iterator is set up again for the second message. Without this, appendVariant() would
        // go on writing into `m`.
        dbus_message_iter_init_append(wrapped.get(), &it);
        ASSERT_TRUE(appendVariant(&it, c.value));
        // From outside only "v" can be seen, whatever is inside. The type of the content is
        // therefore checked through the text read back on the next line.
        EXPECT_EQ(signatureOf(wrapped.get()), QStringLiteral("v"));
        // A value that is already a variant gets one more level and is not merged: "v(QString:x)"
        // must come back as "v(v(QString:x))".
        EXPECT_EQ(readFirst(wrapped.get(), &ok, &why), QStringLiteral("v(%1)").arg(c.readBack));
    }
}

TEST_F(DBusValues, ValuesOfTypesWeDoNotWriteAreReadAsQtReadsThem) {
    // These cases write with libdbus directly, since they stand for what a peer may send.
    // appendValue() is not meant to produce them; an unsigned number, for one, is expected to be
    // refused further down.
    struct Case {
        const char* what;
        std::function<bool(DBusMessageIter*)> write;
        QString readBack;
    } cases[] = {
        {"byte",
         [](DBusMessageIter* it) {
             // libdbus takes the address of the value and reads exactly as many bytes as the D-Bus
             // type has, so the variable must have the matching width. 200 lies above the signed
             // range and would show as -56 if it were read as a signed byte.
             const unsigned char v = 200;
             return dbus_message_iter_append_basic(it, DBUS_TYPE_BYTE, &v);
         },
         QStringLiteral("uchar:200")},
        {"int16",
         [](DBusMessageIter* it) {
             const dbus_int16_t v = -300;
             return dbus_message_iter_append_basic(it, DBUS_TYPE_INT16, &v);
         },
         QStringLiteral("short:-300")},
        {"uint16",
         [](DBusMessageIter* it) {
             // Above 32767, so reading it as a signed 16-bit number would give -536.
             const dbus_uint16_t v = 65000;
             return dbus_message_iter_append_basic(it, DBUS_TYPE_UINT16, &v);
         },
         QStringLiteral("ushort:65000")},
        {"uint32",
         [](DBusMessageIter* it) {
             // Above INT_MAX, so reading it as a signed 32-bit number would give -294967296.
             const dbus_uint32_t v = 4000000000u;
             return dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v);
         },
         QStringLiteral("uint:4000000000")},
        {"uint64",
         [](DBusMessageIter* it) {
             // Above the largest signed 64-bit number, so a detour through qlonglong would turn it
             // negative.
             const dbus_uint64_t v = 18000000000000000000ull;
             return dbus_message_iter_append_basic(it, DBUS_TYPE_UINT64, &v);
         },
         QStringLiteral("qulonglong:18000000000000000000")},
        {"signature",
         [](DBusMessageIter* it) {
             // For text-like types libdbus wants the address of the pointer, not the pointer
             // itself. The text has to be a valid signature, because libdbus checks it on writing.
             const char* v = "a(si)";
             return dbus_message_iter_append_basic(it, DBUS_TYPE_SIGNATURE, &v);
         },
         QStringLiteral("g:a(si)")},
        {"bytes",
         [](DBusMessageIter* it) {
             DBusMessageIter inner;
             const unsigned char bytes[] = {0x00, 0xC4, 0xFF};
             // The append call takes a pointer to the data pointer. An array has no such pointer
             // to take the address of, hence this extra variable.
             const unsigned char* data = bytes;
             return dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "y", &inner) &&
                    dbus_message_iter_append_fixed_array(&inner, DBUS_TYPE_BYTE, &data, 3) &&
                    dbus_message_iter_close_container(it, &inner);
         },
         QStringLiteral("ay:00c4ff")},
        {"list of integers",
         [](DBusMessageIter* it) {
             // Only an array of bytes is read as one QByteArray. Other basic elements give a list,
             // here with bare ints and no variant around each.
             DBusMessageIter inner;
             const dbus_int32_t a = 1, b = -2;
             return dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "i", &inner) &&
                    dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &a) &&
                    dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &b) &&
                    dbus_message_iter_close_container(it, &inner);
         },
         QStringLiteral("[int:1,int:-2]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Message m = withArguments(c.write);
        // An empty message means that the case itself could not be written. Stopping here keeps
        // that apart from a failure in reading.
        ASSERT_TRUE(m);
        bool ok = false;
        QString why;
        EXPECT_EQ(readFirst(m.get(), &ok, &why), c.readBack);
        EXPECT_TRUE(ok) << why.toStdString();
    }
}

// Writes a structure of the given basic fields ("s" texts, "i" integers).
bool writeStructure(DBusMessageIter* it, const char* fields) {
    DBusMessageIter inner;
    // The contained signature has to be null for a structure, because libdbus derives it from the
    // fields appended. For "si" the loop writes a text and an integer, and the message ends up
    // with "(si)".
    if (!dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &inner)) return false;
    for (const char* f = fields; *f; ++f) {
        // The same text serves as a tag in the write test above, so a structure with one or three
        // texts is refused for its shape and not for an unfamiliar first field.
        const char* text = "nothing";
        const dbus_int32_t number = 1;
        // Any letter other than 's' is written as an integer, so `fields` must hold nothing but
        // "s" and "i".
        const bool ok = *f == 's' ? dbus_message_iter_append_basic(&inner, DBUS_TYPE_STRING, &text)
                                  : dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &number);
        if (!ok) return false;
    }
    return dbus_message_iter_close_container(it, &inner);
}

TEST_F(DBusValues, AValueWithoutAFormIsRefusedNamingItsSignature) {
    struct Case {
        const char* what;
        std::function<bool(DBusMessageIter*)> write;
        const char* named;
    } cases[] = {
        {"dictionary",
         [](DBusMessageIter* it) {
             // On the wire a dictionary is an array of entries. Each container is opened on the
             // iterator of its parent and must be closed on that same parent in reverse order; &&
             // stops at the first step that fails.
             DBusMessageIter dict, entry, value;
             const char* key = "k";
             const dbus_int32_t v = 1;
             return dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict) &&
                    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
                    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "i", &value) &&
                    dbus_message_iter_append_basic(&value, DBUS_TYPE_INT32, &v) &&
                    dbus_message_iter_close_container(&entry, &value) &&
                    dbus_message_iter_close_container(&dict, &entry) && dbus_message_iter_close_container(it, &dict);
         },
         "a{sv}"},
        {"structure of two integers", [](DBusMessageIter* it) { return writeStructure(it, "ii"); }, "(ii)"},
        {"structure of one text", [](DBusMessageIter* it) { return writeStructure(it, "s"); }, "(s)"},
        {"structure of three texts", [](DBusMessageIter* it) { return writeStructure(it, "sss"); }, "(sss)"},
        {"structure of text and integer", [](DBusMessageIter* it) { return writeStructure(it, "si"); }, "(si)"},
        {"foreign structure deep in a list",
         [](DBusMessageIter* it) {
             // The expected name is "(ii)" and not "av": the refusal names the innermost value
             // that has no form, even when a list and a variant that could be read surround it.
             DBusMessageIter list, variant;
             return dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "v", &list) &&
                    dbus_message_iter_open_container(&list, DBUS_TYPE_VARIANT, "(ii)", &variant) &&
                    writeStructure(&variant, "ii") && dbus_message_iter_close_container(&list, &variant) &&
                    dbus_message_iter_close_container(it, &list);
         },
         "(ii)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Message m = withArguments(c.write);
        ASSERT_TRUE(m);
        // Starts as true, so the check below passes only if readFirst() really set it to false.
        bool ok = true;
        QString why;
        readFirst(m.get(), &ok, &why);
        EXPECT_FALSE(ok);
        // The whole message is compared, built by the function that makes it for a signature, so
        // the wording is kept in one place.
        EXPECT_EQ(why, noAutomationValueText(QString::fromLatin1(c.named)));
    }
}

// libdbus ends the program on a malformed text or path; such a value must fail the write and
// leave the message as it was before it.
TEST_F(DBusValues, WhatLibdbusCannotCarryFailsTheWriteAndLeavesNothingOfTheValue) {
    // A QString can hold a NUL, but a C string ends at it: passed on unchecked, libdbus would see
    // only "Plan".
    const QString withNul = QStringLiteral("Plan") + QChar(0) + QStringLiteral("Nord");
    // The cases fail for three reasons: a text with a NUL, an invalid (here empty) path, or a type
    // with no written form, such as a date, an unsigned number or an invalid QVariant. In the
    // nested cases a good part comes first, so something has already been written when the bad
    // part is reached and has to be taken back.
    struct Case {
        const char* what;
        QVariant value;
    } cases[] = {
        {"text with a NUL", withNul},
        {"text list with a NUL", QStringList{QStringLiteral("gut"), withNul}},
        {"list with a NUL deep inside", QVariantList{1, QVariantList{QStringLiteral("gut"), withNul}}},
        {"tag with a NUL", QVariant::fromValue(TaggedWire{QStringLiteral("date"), withNul})},
        {"reference without a path", QVariant::fromValue(ReferenceWire{QStringLiteral(":1.4711"), QDBusObjectPath()})},
        {"reference with a NUL in its service",
         QVariant::fromValue(ReferenceWire{withNul, QDBusObjectPath(QStringLiteral("/obj/1"))})},
        {"empty path", QVariant::fromValue(QDBusObjectPath())},
        {"variant of a NUL text", QVariant::fromValue(QDBusVariant(withNul))},
        {"variant of a date", QVariant::fromValue(QDBusVariant(QDate(2026, 1, 1)))},
        {"list with a date", QVariantList{QStringLiteral("gut"), QDate(2026, 1, 1)}},
        {"date", QDate(2026, 1, 1)},
        {"unsigned number", QVariant::fromValue(7u)},
        {"no value", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each value is also tried inside a variant, which adds one more opened container that
        // must be undone on failure.
        for (bool inVariant : {false, true}) {
            Message m = newMessage();
            DBusMessageIter it;
            dbus_message_iter_init_append(m.get(), &it);
            // An argument written beforehand shows that undoing takes back the failed value only,
            // not what the message already held.
            ASSERT_TRUE(appendText(&it, QStringLiteral("vorher")));
            EXPECT_FALSE(inVariant ? appendVariant(&it, c.value) : appendValue(&it, c.value)) << inVariant;
            // Exactly "s": neither a part of the value nor an empty container such as "av" may
            // have stayed behind.
            EXPECT_EQ(signatureOf(m.get()), QStringLiteral("s")) << inVariant;
            // No half-open container is left behind: the message takes the next value.
            ASSERT_TRUE(appendText(&it, QStringLiteral("nachher"))) << inVariant;
            // The next argument stands beside the first one at the top level, so the iterator
            // still belongs to the message and not to an abandoned container.
            EXPECT_EQ(signatureOf(m.get()), QStringLiteral("ss")) << inVariant;
        }
    }
}

TEST_F(DBusValues, TextsAndPathsAreCheckedBeforeLibdbusSeesThem) {
    // Text and path are judged separately. A relative path is a fine text but no object path,
    // while a NUL rules out both.
    struct Case {
        const char* what;
        QString text;
        bool asText;
        bool asPath;
    } cases[] = {
        {"plain", QStringLiteral("Größe"), true, false},
        {"root path", QStringLiteral("/"), true, true},
        {"path", QStringLiteral("/de/korvalin/Obj_7"), true, true},
        {"NUL", QStringLiteral("a") + QChar(0), false, false},
        {"relative path", QStringLiteral("obj/7"), true, false},
        {"trailing slash", QStringLiteral("/obj/"), true, false},
        {"double slash", QStringLiteral("/obj//7"), true, false},
        {"umlaut in a path", QStringLiteral("/obj/ä"), true, false},
        {"dot in a path", QStringLiteral("/obj.7"), true, false},
        {"empty", QString(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message m = newMessage();
        DBusMessageIter it;
        dbus_message_iter_init_append(m.get(), &it);
        EXPECT_EQ(appendText(&it, c.text), c.asText);
        EXPECT_EQ(appendPath(&it, c.text), c.asPath);
        // Both writes go to the same message and a refused one adds nothing. So "/" gives "so",
        // "obj/7" gives "s" and the text with a NUL gives "".
        const QString want = QString::fromLatin1(c.asText ? "s" : "") + QString::fromLatin1(c.asPath ? "o" : "");
        // ASSERT, because the reads below rely on the first argument being the text and the second
        // the path.
        ASSERT_EQ(signatureOf(m.get()), want);
        DBusMessageIter read;
        // With both writes refused the message has no arguments and there is nothing to read back.
        if (!dbus_message_iter_init(m.get(), &read)) continue;
        EXPECT_EQ(basicText(&read), c.text);
        // The path, where one was written, is the second argument. basicText() must return it just
        // as it returns the text.
        if (c.asPath && dbus_message_iter_next(&read)) {
            EXPECT_EQ(basicText(&read), c.text);
        }
    }
}

}  // namespace
