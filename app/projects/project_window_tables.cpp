// The result-table requests of the project window: the AutoCAD side creates, fills, numbers,
// walks and reads the balance result tables FL_, LI_ and ME_ of a drawing in the project's
// attribute-data directory.
//
// A result table is data the client sends: the kind must be FL, LI or ME and the drawing name a
// plain file name, so that no request reaches a file outside the directory. A row is found by
// its whole object identifier, never by a prefix of a longer one. A request that needs an open
// table answers failure ("0", the empty text, 0 or nothing) when the window has none.
#include "app/projects/project_window.h"

#include "app/projects/drawing_designation_tables.h"
#include "app/projects/result_table_rows.h"

#include "app/balances/balances.h"
#include "app/core/common/program_log.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/value.h"

namespace marovelion {

namespace {

using platform::xbase::Value;

const QString kCode = QStringLiteral("CODE_NR");
const QString kObject = QStringLiteral("OBJ_ID");

}  // namespace

bool isResultTableKind(const QString& type) {
    const QString t = type.trimmed().toUpper();
    return t == QLatin1String("FL") || t == QLatin1String("LI") || t == QLatin1String("ME");
}

bool isPlainDrawingName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1String("..")))
        return false;
    for (QChar c : n)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) return false;
    return true;
}

QString WDTAPM::resultDirectory() const { return Directory(QStringLiteral("S_PFAD")); }

void WDTAPM::closeResultTable() {
    if (resultTable_) resultTable_->Close();
    resultTable_.reset();
}

static bool openTable(const std::unique_ptr<MyServer>& table) { return table && table->Used(); }

QString WDTAPM::OPENDB(const QString& name, const QString& type) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenDB ") + name + QLatin1Char(' ') + type);
    if (!isResultTableKind(type) || !isPlainDrawingName(name)) {
        LOGGING(QStringLiteral("Ungültiger Tabellenname: ") + type + QLatin1Char('_') + name);
        return QStringLiteral("0");
    }
    const QString base = resultDirectory() + type + QLatin1Char('_') + name;
    if (!platform::fs::exists(base + QStringLiteral(".DBF"))) {
        platform::gui::WarningBox(
            this, QStringLiteral("Achtung"),
            QStringLiteral("Datei ") + type + QLatin1Char('_') + name + QStringLiteral(" nicht gefunden!"));
        return QStringLiteral("0");
    }
    std::unique_ptr<MyServer> table = FLSERVER(base);
    if (!openTable(table)) return QStringLiteral("0");
    closeResultTable();
    resultTable_ = std::move(table);
    resultTable_->SetOrder(kCode);
    resultTable_->GoTop();
    return QStringLiteral("1");
}

QString WDTAPM::CREATEDB(const QString& name, const QString& decimals, const QString& type) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CreateDB ") + name + QLatin1Char(' ') + type);
    if (!isResultTableKind(type) || !isPlainDrawingName(name)) {
        LOGGING(QStringLiteral("Ungültiger Tabellenname: ") + type + QLatin1Char('_') + name);
        return QStringLiteral("0");
    }
    // The balance window shows the area table that is about to be replaced; it holds the three
    // tables of its drawing open, so the length or quantity table of that drawing cannot be
    // replaced while it is there either.
    const bool itsDrawing = balanceDrawing_.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    if (balanceWindow_ && (type.trimmed().toUpper() == QLatin1String("FL") || itsDrawing)) {
        balanceWindow_->close();
        balanceWindow_->deleteLater();
        balanceWindow_ = nullptr;
    }
    const QString base = resultDirectory() + type.trimmed().toUpper() + QLatin1Char('_') + name.trimmed();
    // The table being replaced may be the one this window holds open; the creator replaces the
    // file only once the new one exists, and a failure keeps the old one, so the window opens
    // again what it held.
    const QString previous = resultTable_ && resultTable_->Used() ? resultTable_->FullPath() : QString();
    closeResultTable();
    if (const platform::Status created = CREATEOBJEKTDB(name, decimals, type, resultDirectory()); !created.ok()) {
        // The box's loop may serve a request that closes this window.
        const QPointer<WDTAPM> self(this);
        platform::gui::WarningBox(nullptr, QString::fromUtf16(kResultTableFailureCaption), created.message());
        if (!self) return QStringLiteral("0");
        if (!previous.isEmpty()) {
            QString again = previous;
            if (again.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive)) again.chop(4);
            resultTable_ = FLSERVER(again);
            if (!openTable(resultTable_)) resultTable_.reset();
        }
        return QStringLiteral("0");
    }
    resultTable_ = FLSERVER(base);
    if (!openTable(resultTable_)) {
        resultTable_.reset();
        return QStringLiteral("0");
    }
    if (!designations_) designations_ = std::make_unique<dbFestsetz>();
    return QStringLiteral("1");
}

QString WDTAPM::WRITEDB(const WriteArguments& row) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: WriteDB ") + row.code + QLatin1Char(' ') + row.description +
            QLatin1Char(' ') + row.objectId);
    if (!openTable(resultTable_)) {
        platform::gui::WarningBox(this, QStringLiteral("Write"), QStringLiteral("Datenbank nicht geöffnet!"));
        return QStringLiteral("0");
    }
    if (const platform::Status written = writeResultRow(*resultTable_, designations_.get(), row); !written) {
        LOGGING(QStringLiteral("WriteDB nicht gespeichert: ") + written.message());
        return QStringLiteral("0");
    }
    return QStringLiteral("1");
}

qint64 WDTAPM::NUMDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: NumDB()"));
    if (!openTable(resultTable_)) return 0;
    qint64 n = 0;
    if (const platform::Status numbered = numberResultRows(*resultTable_, &n); !numbered)
        LOGGING(QStringLiteral("NumDB nicht gespeichert: ") + numbered.message());
    return n;
}

QString WDTAPM::GOTOPDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GoTopDB"));
    if (!openTable(resultTable_)) return QStringLiteral("0");
    resultTable_->GoTop();
    return QStringLiteral("1");
}

QString WDTAPM::SKIPDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: SkipDB "));
    if (!openTable(resultTable_)) return QStringLiteral("0");
    resultTable_->Skip(1);
    return QStringLiteral("1");
}

QString WDTAPM::NEXTCODEDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: NextCodeDB"));
    if (!openTable(resultTable_)) return {};
    MyServer& t = *resultTable_;
    const QString remembered = t.FieldGet(kCode).textValue();
    for (RecordWalk walk(t); walk.more() && t.FieldGet(kCode).textValue() == remembered;) walk.next();
    return t.EoF() ? QString() : t.FieldGetTrim(kCode);
}

QString WDTAPM::CLOSEDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CloseDB "));
    const bool wasOpen = openTable(resultTable_);
    closeResultTable();
    if (designations_) {
        designations_->Close();
        designations_.reset();
    }
    return wasOpen ? QStringLiteral("1") : QStringLiteral("0");
}

QVariant WDTAPM::FIELDGETDB(const QString& fieldName) const {
    if (!openTable(resultTable_) || resultTable_->EoF() || resultTable_->FieldPos(fieldName) <= 0) return {};
    const Value v = resultTable_->FieldGet(fieldName);
    switch (v.type()) {
    case platform::xbase::ValueType::Text: return v.textValue().trimmed();
    case platform::xbase::ValueType::Number: return v.numberValue();
    case platform::xbase::ValueType::Date: return v.dateValue();
    case platform::xbase::ValueType::Logical: return v.logicalValue();
    default: return {};
    }
}

QString WDTAPM::GETHANDLE() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetHandle()"));
    if (!openTable(resultTable_) || resultTable_->EoF()) return {};
    return resultTable_->FieldGetTrim(kObject);
}

qint64 WDTAPM::GETLFDNUM() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetLfdNum()"));
    if (!openTable(resultTable_) || resultTable_->EoF()) return 0;
    return qint64(resultTable_->FieldGet(QStringLiteral("LFD_NUM")).numberValue());
}

}  // namespace marovelion
