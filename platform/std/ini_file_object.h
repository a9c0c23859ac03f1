// A settings file of sections and key=value entries, named by a Windows path (a bare name
// such as "Korvalin.INI" lies in the current directory). Every call reads or writes the file
// afresh, with the semantics of the Windows profile functions (platform/ini).
#pragma once

#include <QString>

class IniFileSpec {
public:
    explicit IniFileSpec(const QString& fileName);

    const QString& FileName() const { return fileName_; }

    // The value, or the empty text when the entry is absent.
    QString GetString(const QString& section, const QString& key) const;
    // The value as a number, 0 when the entry is absent.
    int GetInt(const QString& section, const QString& key) const;
    // True when written.
    bool WriteString(const QString& section, const QString& key, const QString& text);
    bool WriteInt(const QString& section, const QString& key, int number);

private:
    QString fileName_;
};
