// A language resource library: user-visible texts by number, for one language.
//
// A library named like "KV_ENGLISH.DLL" is the text file "KV_ENGLISH.lang" in the directory
// of the running program (never the current directory); the name is matched without regard
// to letter case. The file is UTF-8, one text a line:
//   <number><TAB><text>
// Lines that are empty or start with "#" are comments. In the text, \t, \n, \r and \\ stand
// for a tab, a line feed, a carriage return and a backslash; everything else, trailing
// blanks included, is the text itself.
#pragma once

#include "platform/base/result.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class LanguageLibrary {
public:
    using Handle = std::shared_ptr<const LanguageLibrary>;

    // Loads the library from the directory of the running program. Fails, with a German
    // text, when the file is missing, unreadable or has a line it does not understand.
    static platform::Result<Handle> Load(const QString& libraryName);
    // The same from a given directory.
    static platform::Result<Handle> LoadFrom(const QString& directory, const QString& libraryName);

    // "KV_ENGLISH.DLL" -> "KV_ENGLISH.lang"; an empty text for a name that is not a bare
    // file name.
    static QString textFileName(const QString& libraryName);
    // The directory of the running program.
    static QString programDirectory();

    const QString& fileName() const { return path_; }
    std::optional<QString> text(int number) const;
    // The text of the number, or the fallback when the library lacks it.
    QString text(int number, const QString& fallback) const;

private:
    QString path_;
    QHash<int, QString> texts_;
};

// The text of a number in a library, or the fallback when there is no library or no such
// text.
QString LanguageText(const LanguageLibrary::Handle& library, int number, const QString& fallback);
