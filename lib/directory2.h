// The directory listing of the class library: the files and folders matching a path mask,
// or the label of a volume, as five-part entries.
//
// Path mask: a folder path ending in '\' or ':' (or the empty text) has "*.*" appended; a
// path naming a folder without a trailing '\' finds the folder itself. Attributes select
// what is listed beside plain files: hidden (2), system (4) and folders (16, with "." and
// ".." outside a drive root); given as bits or as a text of attribute letters ("HSD", any
// case; see platform/fs/attributes.h). With the volume-label bit (8) the result is one entry
// holding the label of the path's drive instead.
//
// Short names: this machine keeps none, so they are derived (platform/fs/short_name.h);
// names already in 8.3 form stay. Creation time on network drives: for folders on a drive
// whose root lies on a network file system, the time stamp is the folder's creation time.
//
// Which of the tree's three listings to use (this one, findFiles() and Directory2()) is said once,
// in platform/fs/file_search.h.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

struct Directory2Entry {
    QString name;
    std::int64_t size = 0;  // 0 for a folder
    QDate date;             // invalid (the empty date) when there is no time stamp
    QString time;           // "hh:mm:ss"
    QString attributes;     // the attribute letters in the order R H S D T C A V O
};

QList<Directory2Entry> Directory2(const QString& pathMask, std::uint32_t attributes = 0, bool shortNames = false,
                                  bool creationTimeOnNetwork = false);
QList<Directory2Entry> Directory2(const QString& pathMask, const QString& attributeLetters, bool shortNames = false,
                                  bool creationTimeOnNetwork = false);
