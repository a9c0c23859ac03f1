/*
 * Gives one settings file an object of its own: the constructor only stores the name, and each
 * call hands it to the platform::ini functions, so nothing is cached here between calls.
 */
#include "platform/std/ini_file_object.h"

#include "platform/ini/ini_file.h"

IniFileSpec::IniFileSpec(const QString& fileName) : fileName_(fileName) {}

QString IniFileSpec::GetString(const QString& section, const QString& key) const {
    return platform::ini::readString(fileName_, section, key, QString());
}

int IniFileSpec::GetInt(const QString& section, const QString& key) const {
    return platform::ini::readInt(fileName_, section, key, 0);
}

platform::Status IniFileSpec::WriteString(const QString& section, const QString& key, const QString& text) {
    return platform::ini::writeString(fileName_, section, key, text);
}

platform::Status IniFileSpec::WriteInt(const QString& section, const QString& key, int number) {
    // Stored as decimal text, so it succeeds or fails exactly as WriteString does.
    return WriteString(section, key, QString::number(number));
}

QString IniFileSpec::UnreadableReason() const { return platform::ini::unreadableReason(fileName_); }
