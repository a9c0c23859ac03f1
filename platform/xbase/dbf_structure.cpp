#include "platform/xbase/dbf_structure.h"

#include <algorithm>

namespace platform::xbase {
namespace {

bool validName(const QString& name) {
    if (name.isEmpty() || name.size() > 10) return false;
    if (!(name[0] >= u'A' && name[0] <= u'Z')) return false;
    for (QChar c : name) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Result<Structure> normalizeStructure(const Structure& fields) {
    if (fields.empty()) return Result<Structure>::failure(QStringLiteral("Die Tabellenstruktur enthält keine Felder."));
    Structure out;
    out.reserve(fields.size());
    int recordLength = 1;
    for (const FieldDef& in : fields) {
        FieldDef f = in;
        // Only ASCII is looked at in upper case: some letters become other ASCII letters there
        // ("maß" would be created as MASS).
        const QString given = in.name.trimmed();
        const bool ascii = std::all_of(given.begin(), given.end(), [](QChar c) { return c.unicode() < 0x80; });
        f.name = ascii ? given.toUpper() : given;
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(in.type)));
        auto bad = [&](const QString& why) {
            return Result<Structure>::failure(QStringLiteral("Ungültiges Feld \"%1\": %2").arg(in.name, why));
        };
        if (!validName(f.name)) return bad(QStringLiteral("unzulässiger Feldname"));
        if (findField(out, f.name) >= 0) return bad(QStringLiteral("Feldname doppelt"));
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254) return bad(QStringLiteral("Länge 1 bis 254 erwartet"));
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.length < 1 || f.length > 20) return bad(QStringLiteral("Länge 1 bis 20 erwartet"));
            if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                return bad(QStringLiteral("Dezimalstellen passen nicht zur Länge"));
            break;
        case 'D':
            f.length = 8;
            f.decimals = 0;
            break;
        case 'L':
            f.length = 1;
            f.decimals = 0;
            break;
        case 'M':
            f.length = 10;
            f.decimals = 0;
            break;
        default: return bad(QStringLiteral("unbekannter Feldtyp"));
        }
        recordLength += f.length;
        out.push_back(f);
    }
    if (out.size() > 255 || recordLength > 65500)
        return Result<Structure>::failure(QStringLiteral("Die Tabellenstruktur ist zu groß."));
    return out;
}

int findField(const Structure& fields, const QString& name) {
    const QString wanted = name.trimmed();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace platform::xbase
