// A settings file of sections and key=value entries, named by a Windows path (a bare name
// such as "Korvalin.INI" lies in the current directory). Every call reads or writes the file
// afresh, with the semantics of the Windows profile functions (platform/ini).
//
// A write answers why it failed in a German text the caller shows: the file cannot be
// written, a character its encoding cannot hold, or a file that holds no settings
// (UnreadableReason), which is never written.
#pragma once

#include "platform/base/result.h"

#include <QString>

class IniFileSpec {
public:
    explicit IniFileSpec(const QString& fileName);

    const QString& FileName() const { return fileName_; }

    // The value, or the empty text when the entry is absent.
    QString GetString(const QString& section, const QString& key) const;
    // The value as a number, 0 when the entry is absent.
    int GetInt(const QString& section, const QString& key) const;
    platform::Status WriteString(const QString& section, const QString& key, const QString& text);
    platform::Status WriteInt(const QString& section, const QString& key, int number);

    // Why the file holds no settings ("Die Datei enthält Binärdaten", "Die Datei enthält keinen
    // Abschnitt mit Einstellungen"); empty when it is missing, blank or holds a section.
    QString UnreadableReason() const;

private:
    QString fileName_;
};
