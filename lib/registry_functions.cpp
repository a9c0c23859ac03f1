/*
 * Wraps single registry accesses: each call builds its own _Class_Registry through objectFor(),
 * uses it once and drops it, so no state passes from one call to the next. The CU and CR variants
 * only fix the root and go through the general functions.
 */
#include "lib/registry_functions.h"

#include "lib/class_registry.h"

namespace {

// A registry object for the root symbol; the object lives for one call.
_Class_Registry objectFor(const QString& rootSymbol) {
    _Class_Registry r;
    // Blanks around the symbol are ignored, so " cu " selects the same root as "CU".
    const QString s = rootSymbol.trimmed();
    if (s.compare(QStringLiteral("CU"), Qt::CaseInsensitive) == 0)
        r.hKey(HKEY_CURRENT_USER);
    else if (s.compare(QStringLiteral("CR"), Qt::CaseInsensitive) == 0)
        r.hKey(HKEY_CLASSES_ROOT);
    // For any other symbol, the empty one included, hKey() is not called and the object keeps the
    // root it was created with.
    return r;
}

}  // namespace

QString RegistryReadString(const QString& rootSymbol, const QString& keyPath, const QString& valueName) {
    return objectFor(rootSymbol).GetString(keyPath, valueName);
}

qint32 RegistryReadInt(const QString& rootSymbol, const QString& keyPath, const QString& valueName) {
    return objectFor(rootSymbol).GetInt(keyPath, valueName);
}

bool RegistryWrite(const QString& rootSymbol, const QString& keyPath, const QString& valueName, const QVariant& value) {
    _Class_Registry r = objectFor(rootSymbol);
    // The QVariant's type decides, not its content: the text "5" is written as text. A bool has a
    // type of its own and ends in the default branch.
    switch (value.typeId()) {
    case QMetaType::QString: return r.WriteString(keyPath, valueName, value.toString()) == 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // Brought to 32 bits first; an unsigned 4294967295 is passed as -1, which has the same bits.
    case QMetaType::UShort: return r.WriteInt(keyPath, valueName, qint32(value.toLongLong())) == 0;
    default: return false;
    }
}

bool RegistryCUWrite(const QString& keyPath, const QString& valueName, const QString& text) {
    return RegistryWrite(QStringLiteral("CU"), keyPath, valueName, text);
}

bool RegistryCRWrite(const QString& keyPath, const QString& valueName, const QString& text) {
    return RegistryWrite(QStringLiteral("CR"), keyPath, valueName, text);
}

QVariant RegistryCURead(const QString& keyPath, const QString& valueName, const QVariant&, const QString& kind) {
    const QString k = kind.trimmed();
    if (k.compare(QStringLiteral("STRING"), Qt::CaseInsensitive) == 0)
        return RegistryReadString(QStringLiteral("CU"), keyPath, valueName);
    if (k.compare(QStringLiteral("INT"), Qt::CaseInsensitive) == 0)
        return RegistryReadInt(QStringLiteral("CU"), keyPath, valueName);
    return {};
}
