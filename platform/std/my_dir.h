// The directory listing of the file-services library: the files matching a path with a file
// mask ("C:\KORVALIN\DBK\*.CDX"), as entries of name, size, date, time and attributes.
//
// Only files are listed: no directories, and no hidden files (names beginning with a dot).
// Masks and letter case follow platform/fs (file_search.h); a path ending in '\' or ':' (or
// the empty text) lists "*.*" there. A mask that matches nothing, a missing directory or an
// unmapped drive give the empty list.
//
// Three listings, one beneath the others: findFiles() here is the search itself (every entry a
// mask matches, folders and "." included, with real paths and both time stamps), for platform
// code and for a page that needs an entry's real path (the hatch-pattern page's *.PAT files).
// MyDir() (platform/std/my_dir.h) is the file-services listing the product's code uses for the
// plain files of a folder (projects, drawings, line types, reorganisation, Topobase). Directory2()
// (lib/directory2.h) is the class library's listing with attribute selection, folders, short
// names and volume labels; no product code calls it today (only its tests).
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

struct MyDirEntry {
    QString name;        // the file name as stored
    std::int64_t size = 0;
    QDate date;          // date of the last write (local time)
    QString time;        // "hh:mm:ss" of the last write
    QString attributes;  // attribute letters, e.g. "RA" (platform/fs/attributes.h)
};

QList<MyDirEntry> MyDir(const QString& pathWithMask);
