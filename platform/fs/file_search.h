// The file search over a mask, as the Windows file search (first/next match) answers it.
//
// The mask is a Windows path whose last component may hold '*' and '?' (see mask.h); the
// directory part is resolved through the drive map without regard to case. A last component
// without wildcards finds that one entry (in any letter case). In a directory that is not a
// drive root, "." and ".." are found like other entries when the mask matches them. Entries
// come "." and ".." first, then in the order of their upper-cased names. A name with a backslash
// in it, which no Windows path can hold as one name, is not found.
//
// Three listings, one beneath the others: findFiles() here is the search itself (every entry a
// mask matches, folders and "." included, with real paths and both time stamps), for platform
// code and for a page that needs an entry's real path (the hatch-pattern page's *.PAT files).
// MyDir() (platform/std/my_dir.h) is the file-services listing the product's code uses for the
// plain files of a folder (projects, drawings, line types, reorganisation, Topobase). Directory2()
// (lib/directory2.h) is the class library's listing with attribute selection, folders, short
// names and volume labels; no product code calls it today (only its tests).
#pragma once

#include "platform/base/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace platform::fs {

struct FoundEntry {
    QString name;                  // the name on disk
    QString nativePath;            // its real path
    std::int64_t size = 0;         // 0 for a directory
    QDateTime lastWrite;           // local time
    QDateTime created;             // local time; the last status change when the birth time is unknown
    std::uint32_t attributes = 0;  // see attributes.h
};

// Every entry matching the mask. A directory that does not exist gives the empty list; a
// drive that is not mapped, or a mask ending in a separator, gives a failure.
platform::Result<QList<FoundEntry>> findFiles(const QString& windowsMask);

}  // namespace platform::fs
