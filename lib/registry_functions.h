// One registry read or write in a single call.
//
// The root symbol "CU" selects HKEY_CURRENT_USER, "CR" HKEY_CLASSES_ROOT, anything else
// HKEY_LOCAL_MACHINE (compared without regard to case, as symbols are). The key path is the
// whole path below the root. Nothing fails visibly: reads give the empty text or 0.
#pragma once

#include <QString>
#include <QVariant>

QString RegistryReadString(const QString& rootSymbol, const QString& keyPath, const QString& valueName);
qint32 RegistryReadInt(const QString& rootSymbol, const QString& keyPath, const QString& valueName);
// A text is written as REG_SZ, an integer as REG_DWORD; any other kind (a floating-point
// number even when whole, a logical, a date, no value) writes nothing and answers false.
// True when written.
bool RegistryWrite(const QString& rootSymbol, const QString& keyPath, const QString& valueName, const QVariant& value);
bool RegistryCUWrite(const QString& keyPath, const QString& valueName, const QString& text);
bool RegistryCRWrite(const QString& keyPath, const QString& valueName, const QString& text);
// kind "STRING": the text read below HKEY_CURRENT_USER; "INT": the integer; any other kind:
// no value (an invalid QVariant) and no registry access. The third argument is ignored.
QVariant RegistryCURead(const QString& keyPath, const QString& valueName, const QVariant& ignored, const QString& kind);
