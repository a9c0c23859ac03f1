#include "platform/std/my_dir.h"

#include "platform/fs/attributes.h"
#include "platform/fs/file_search.h"

QList<MyDirEntry> MyDir(const QString& pathWithMask) {
    QString mask = pathWithMask;
    if (mask.isEmpty() || mask.endsWith(u'\\') || mask.endsWith(u'/') || mask.endsWith(u':'))
        mask += QStringLiteral("*.*");
    const platform::Result<QList<platform::fs::FoundEntry>> found = platform::fs::findFiles(mask);
    QList<MyDirEntry> entries;
    if (!found) return entries;
    for (const platform::fs::FoundEntry& item : *found) {
        if (item.attributes & (platform::fs::kDirectory | platform::fs::kHidden)) continue;
        MyDirEntry entry;
        entry.name = item.name;
        entry.size = item.size;
        entry.date = item.lastWrite.date();
        entry.time = item.lastWrite.time().toString(QStringLiteral("hh:mm:ss"));
        entry.attributes = platform::fs::attributeLetters(item.attributes);
        entries.append(entry);
    }
    return entries;
}
