/*
 * Opens a profile's catalogue table and keeps it ready for work by code. The constructors settle
 * the file name and options, the base class opens it, and `init` then checks the tags and goes to
 * the first record. Look-ups and entries share one idea of a code: StoredCode trims what is
 * written, while the look-up key is upper-cased as well to match the tag. CodeFits is the test to
 * make before a code is stored. The record's structure, defaults and code grammar are passed on
 * from the `catalogue` functions.
 */
#include "app/catalogue/db_obj_verw.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/catalogue_record.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/field_fit.h"

#include <QFileInfo>

namespace marovelion {

namespace {

// Only CODE_NR is required at the open. The tag alt_code depends on a field the table may lack, so
// CheckIndex adds it once the fields can be examined.
platform::xbase::OpenOptions catalogueOptions(bool shared, bool readOnly) {
    platform::xbase::OpenOptions options;
    options.shared = shared;
    options.readOnly = readOnly;
    options.requiredOrders = {catalogue::codeNrOrder()};
    return options;
}

// No current profile: a name that cannot be a table, so that the object opens nothing.
const QString kNoProfile = QStringLiteral("KVNT????");

QString currentTable() {
    const QString table = GetCurrentProfile();
    return table.isEmpty() ? kNoProfile : table;
}

}  // namespace

dbObjVerw::dbObjVerw() : dbObjVerw(currentTable(), true, false) {}

dbObjVerw::dbObjVerw(const QString& file, bool shared, bool readOnly)
    : MyServer(file, catalogueOptions(shared, readOnly)) {
    // The placeholder name is recognised by its text, which lets `init` tell "no current profile"
    // from a table that failed to open.
    init(file == kNoProfile);
}

void dbObjVerw::init(bool noProfile) {
    if (!Used()) {
        // Under a real file name the error text left by the failed open stands; only the missing
        // profile gets a text of its own.
        if (noProfile)
            fail(QStringLiteral("Ich habe kein aktuelles Objektprofil gefunden (Objektprofilliste OBJPROF)!"));
        return;
    }
    // CheckIndex comes first because it sets the order: GoTop then lands on the lowest code, not
    // on whatever the previous order puts first.
    CheckIndex();
    GoTop();
}

bool dbObjVerw::CheckIndex() {
    if (!Used()) return false;
    bool ok = true;
    // SetOrder doubles as the test for the tag: it fails when the index lacks alt_code, and the
    // tag is then created.
    if (FieldPos(catalogue::kAltCode) > 0 && !SetOrder(QStringLiteral("alt_code"))) {
        const platform::xbase::OrderDefinition alt = catalogue::altCodeOrder();
        ok = CreateOrder(alt.name, QString(), alt.keyExpression);
    }
    // The test above may have left alt_code as the order. SetOrder stands before `ok` so that
    // CODE_NR is selected even when building alt_code failed.
    return SetOrder(QStringLiteral("CODE_NR")) && ok;
}

bool dbObjVerw::SeekCode(const QString& code) {
    const QString key = catalogue::lookupCode(code);
    if (key.isEmpty()) {
        // Stepping one past the last record leaves EoF() true, as after a code that is not found,
        // so CurrentCode reads as empty.
        GoBottom();
        Skip(1);
        return false;
    }
    return SeekExact(platform::xbase::Value(key));
}

platform::Status dbObjVerw::CodeFits(const MyServer& table, const QString& code) {
    const int pos = table.FieldPos(catalogue::kCodeNr);
    if (pos < 1) return platform::Status::failure(QStringLiteral("Die Tabelle hat kein Feld CODE_NR."));
    // FieldPos counts from 1 and gives less when the field is absent, whereas the structure vector
    // counts from 0.
    const platform::xbase::FieldDef field = table.DbStruct()[std::size_t(pos - 1)];
    const QString trimmed = StoredCode(code);
    if (trimmed.isEmpty())
        return platform::Status::failure(QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!"));
    // The user reads "Schlüsselnummer" beside the code, never the field that stores it.
    if (platform::xbase::textExceeds(trimmed, field.length))
        return platform::Status::failure(
            QStringLiteral("Die Schlüsselnummer %1 ist zu lang: eine Schlüsselnummer hat höchstens %2 Zeichen.")
                .arg(trimmed, QString::number(field.length)));
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        unsigned char byte = 0;
        if (platform::xbase::windows1252Byte(trimmed.at(i), &byte)) continue;
        // A character outside the basic plane takes two UTF-16 units, and its first half already
        // fails the conversion. Both units go into the message so that it shows the whole
        // character; a lone surrogate counts as one.
        const qsizetype units = trimmed.at(i).isHighSurrogate() && i + 1 < trimmed.size() ? 2 : 1;
        return platform::Status::failure(
            QStringLiteral("Die Schlüsselnummer %1 kann nicht gespeichert werden: das Zeichen \"%2\" gehört nicht "
                           "zum westeuropäischen Zeichensatz (Windows-1252).")
                .arg(trimmed, trimmed.mid(i, units)));
    }
    return platform::Status::success();
}

// Case is kept: " ab123 " is stored as "ab123", though LookupCode turns it into "AB123".
QString dbObjVerw::StoredCode(const QString& code) { return code.trimmed(); }

const platform::mvserver::NameRule& dbObjVerw::CodeRule() {
    static const platform::mvserver::NameRule rule{catalogue::kCodeNr, catalogue::kCodeNr};
    return rule;
}

platform::mvserver::NameClaimTexts dbObjVerw::CodeClaimTexts(const QString& code) {
    return {QStringLiteral("Ein Objekt mit der Schlüsselnummer ") + code.trimmed() +
                QStringLiteral(" ist bereits vorhanden!"),
            QStringLiteral("Der Objektkatalog wird gerade an einem anderen Arbeitsplatz bearbeitet. "
                           "Bitte versuchen Sie es gleich noch einmal.")};
}

QString dbObjVerw::CurrentCode() const { return EoF() ? QString() : FieldGetTrim(catalogue::kCodeNr).trimmed(); }

QString dbObjVerw::TableName() const {
    // QFileInfo splits at backslashes only on Windows, so they are turned first:
    // "C:\DATA\KVNT0000.DBF" gives "KVNT0000" on every platform.
    return QFileInfo(FullPath().replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
}

bool dbObjVerw::SetDefaults() { return catalogue::setDefaults(*this); }

platform::xbase::Structure dbObjVerw::RecordStructure() { return catalogue::recordStructure(); }

bool dbObjVerw::IsGroupHeading(const QString& code) { return catalogue::isGroupHeading(code); }

bool dbObjVerw::IsSubHeading(const QString& code) { return catalogue::isSubHeading(code); }

QString dbObjVerw::LookupCode(const QString& code) { return catalogue::lookupCode(code); }

bool dbObjVerw::IsYes(const QString& flag) { return catalogue::isYes(flag); }

QString dbObjVerw::ColourIndexText(int index) { return catalogue::colourIndexText(index); }

}  // namespace marovelion
