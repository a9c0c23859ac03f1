// The directory listing of the file-services library: the files matching a path with a file
// mask ("C:\KORVALIN\DBK\*.CDX"), as entries of name, size, date, time and attributes.
//
// Only files are listed: no directories, and no hidden files (names beginning with a dot).
// Masks and letter case follow platform/fs (file_search.h); a path ending in '\' or ':' (or
// the empty text) lists "*.*" there. A mask that matches nothing, a missing directory or an
// unmapped drive give the empty list.
//
// Which of the tree's three listings to use (this one, findFiles() and Directory2()) is said once,
// in platform/fs/file_search.h.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

struct MyDirEntry {
    QString name;  // the file name as stored
    std::int64_t size = 0;
    QDate date;          // date of the last write (local time)
    QString time;        // "hh:mm:ss" of the last write
    QString attributes;  // attribute letters, e.g. "RA" (platform/fs/attributes.h)
};

QList<MyDirEntry> MyDir(const QString& pathWithMask);
