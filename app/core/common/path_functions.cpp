/*
 * Helpers for text and directory paths. STRNOUMLAUT and MAKEFULLPATHNAME work on the text alone
 * and never ask whether a path exists, while ISDIR finds out by changing the current directory and
 * back. MAKEFULLPATHNAME depends on the current drive when the path names none.
 */
#include "app/core/common/path_functions.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/win_path.h"

namespace marovelion {

QString STRNOUMLAUT(const QString& text) {
    static const struct {
        char16_t character;
        const char* replacement;
    } kTable[] = {{u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"}, {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}, {u'ß', "ss"}};
    QString result = text;
    for (const auto& entry : kTable) result.replace(QChar(entry.character), QLatin1String(entry.replacement));
    return result;
}

bool ISDIR(const QString& path) {
    const QString before = platform::fs::currentDirectory();
    const bool isDirectory = platform::fs::setCurrentDirectory(path).ok();
    // Back to where we were; the directory was current a moment ago, so this succeeds
    // unless it has just been removed.
    (void)platform::fs::setCurrentDirectory(before).ok();
    return isDirectory;
}

QString MAKEFULLPATHNAME(const QString& path) {
    auto isSeparator = [](QChar c) { return c == u'\\' || c == u'/'; };
    QString result = path;
    // The length is tested first, because the characters at 1 and 2 are read next.
    const bool hasDrive = result.size() >= 3 && result[1] == u':' && isSeparator(result[2]);
    if (!hasDrive) {
        const QString drive = QString(platform::fs::currentDrive()) + u':';
        // A path without a leading separator goes below the root of the drive, not below the
        // current directory.
        if (!result.isEmpty() && isSeparator(result[0]))
            result = drive + result;
        else
            result = drive + u'\\' + result;
    }
    return platform::fs::withTrailingBackslash(result);
}

}  // namespace marovelion
