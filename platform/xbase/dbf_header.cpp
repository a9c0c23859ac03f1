#include "platform/xbase/dbf_header.h"

#include "platform/base/byte_order.h"

#include <cstring>

namespace platform::xbase {
namespace {

using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

bool knownVersion(std::uint8_t v) {
    switch (v) {
    case 0x02:
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0x30:
    case 0x31: return true;
    default: return false;
    }
}

Result<DbfHeader> damaged(const QString& why) {
    return Result<DbfHeader>::failure(QStringLiteral("Der Tabellenkopf ist beschädigt: %1").arg(why));
}

}  // namespace

MemoKind DbfHeader::memoKind() const {
    switch (version) {
    case 0x83:
    case 0x8B: return MemoKind::Dbt;
    case 0xF5:
    case 0x30:
    case 0x31: return MemoKind::Fpt;
    default: return MemoKind::None;
    }
}

Structure DbfHeader::structure() const {
    Structure s;
    s.reserve(fields.size());
    for (const DbfField& f : fields) s.push_back(f.def);
    return s;
}

Result<int> dbfHeaderLength(const char* data, std::size_t size) {
    if (size < static_cast<std::size_t>(kTableHeaderSize))
        return Result<int>::failure(QStringLiteral("Die Datei ist zu kurz für eine dBASE-Tabelle."));
    if (!knownVersion(static_cast<std::uint8_t>(data[0])))
        return Result<int>::failure(QStringLiteral("Die Datei ist keine dBASE-Tabelle (Kennung %1).")
                                        .arg(static_cast<unsigned char>(data[0]), 2, 16, QChar('0')));
    const int length = readLe16(data + 8);
    if (length < kTableHeaderSize + 32 + 1)
        return Result<int>::failure(QStringLiteral("Der Tabellenkopf ist beschädigt: Kopflänge %1.").arg(length));
    return length;
}

Result<DbfHeader> parseDbfHeader(const char* data, std::size_t size) {
    Result<int> length = dbfHeaderLength(data, size);
    if (auto failed = length.failure()) return *failed;
    if (size < static_cast<std::size_t>(*length)) return damaged(QStringLiteral("Kopf unvollständig"));

    DbfHeader h;
    h.version = static_cast<std::uint8_t>(data[0]);
    const int yy = static_cast<unsigned char>(data[1]);
    h.lastUpdate = QDate(1900 + yy, static_cast<unsigned char>(data[2]), static_cast<unsigned char>(data[3]));
    h.recordCount = readLe32(data + 4);
    h.headerLength = *length;
    h.recordLength = readLe16(data + 10);
    h.tableFlags = static_cast<std::uint8_t>(data[28]);
    h.languageDriver = static_cast<std::uint8_t>(data[29]);
    if (h.recordLength < 2) return damaged(QStringLiteral("Satzlänge %1").arg(h.recordLength));

    int offset = 1;
    bool terminated = false;
    for (int pos = kTableHeaderSize; pos < h.headerLength; pos += 32) {
        if (data[pos] == '\r') {
            terminated = true;
            break;
        }
        if (pos + 32 > h.headerLength) break;
        const char* d = data + pos;
        QByteArray rawName(d, 11);
        const int nul = rawName.indexOf('\0');
        if (nul >= 0) rawName.truncate(nul);
        DbfField f;
        f.def.name = QString::fromLatin1(rawName).trimmed().toUpper();
        f.def.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
        f.def.length = static_cast<unsigned char>(d[16]);
        f.def.decimals = static_cast<unsigned char>(d[17]);
        if (f.def.name.isEmpty()) return damaged(QStringLiteral("Feld %1 ohne Namen").arg(h.fields.size() + 1));
        if (f.def.length == 0) return damaged(QStringLiteral("Feld %1 mit Länge 0").arg(f.def.name));
        switch (f.def.type) {
        case 'C':
        case 'N':
        case 'F':
        case 'D':
        case 'L':
        case 'M': break;
        case 'G':
        case 'B':
        case 'I':
        case 'Y':
        case 'T':
        case '0':
        case 'P':
        case 'Q':
        case 'V':
        case 'W': break;  // kept as raw bytes
        default: return damaged(QStringLiteral("Feld %1 vom unbekannten Typ").arg(f.def.name));
        }
        if (f.def.type == 'D' && f.def.length != 8) return damaged(QStringLiteral("Datumsfeld %1").arg(f.def.name));
        f.offset = offset;
        offset += f.def.length;
        if (offset > h.recordLength) return damaged(QStringLiteral("Felder länger als der Satz"));
        h.fields.push_back(f);
    }
    if (!terminated) return damaged(QStringLiteral("Ende der Feldliste fehlt"));
    if (h.fields.empty()) return damaged(QStringLiteral("keine Felder"));
    if (offset != h.recordLength)
        return damaged(QStringLiteral("Satzlänge %1 statt %2").arg(h.recordLength).arg(offset));
    return h;
}

DbfHeader headerForStructure(const Structure& fields) {
    DbfHeader h;
    bool memo = false;
    int offset = 1;
    for (const FieldDef& f : fields) {
        memo = memo || f.type == 'M';
        h.fields.push_back(DbfField{f, offset});
        offset += f.length;
    }
    h.version = memo ? 0xF5 : 0x03;
    h.lastUpdate = QDate::currentDate();
    h.headerLength = kTableHeaderSize + 32 * static_cast<int>(fields.size()) + 1;
    h.recordLength = offset;
    h.languageDriver = kLanguageWindowsAnsi;
    return h;
}

QByteArray serializeHeaderCounters(const QDate& lastUpdate, std::uint32_t recordCount) {
    QByteArray out(7, '\0');
    const QDate d = lastUpdate.isValid() ? lastUpdate : QDate::currentDate();
    out[0] = static_cast<char>(std::clamp(d.year() - 1900, 0, 255));
    out[1] = static_cast<char>(d.month());
    out[2] = static_cast<char>(d.day());
    writeLe32(out.data() + 3, recordCount);
    return out;
}

QByteArray serializeDbfHeader(const DbfHeader& h) {
    QByteArray out(h.headerLength, '\0');
    char* p = out.data();
    p[0] = static_cast<char>(h.version);
    const QByteArray counters = serializeHeaderCounters(h.lastUpdate, h.recordCount);
    std::memcpy(p + 1, counters.constData(), 7);
    writeLe16(p + 8, static_cast<std::uint16_t>(h.headerLength));
    writeLe16(p + 10, static_cast<std::uint16_t>(h.recordLength));
    p[28] = static_cast<char>(h.tableFlags);
    p[29] = static_cast<char>(h.languageDriver);
    int pos = kTableHeaderSize;
    for (const DbfField& f : h.fields) {
        char* d = p + pos;
        const QByteArray name = f.def.name.toLatin1().left(10);
        std::memcpy(d, name.constData(), static_cast<size_t>(name.size()));
        d[11] = f.def.type;
        writeLe32(d + 12, static_cast<std::uint32_t>(f.offset));
        d[16] = static_cast<char>(f.def.length);
        d[17] = static_cast<char>(f.def.decimals);
        pos += 32;
    }
    if (pos < h.headerLength) p[pos] = '\r';
    return out;
}

}  // namespace platform::xbase
