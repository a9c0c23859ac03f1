// Block names on the representation pages: finding a block's drawing on the CAD program's
// support path, and the block choice over that path.
//
// A block name is a drawing file's name without directory and ".DWG". GETFILEPATH answers the
// first directory of the list (as given, not completed) that holds the file; the file name gets
// "." and the extension unless its last four characters are exactly that (so "PLAN.dwg" becomes
// "PLAN.dwg.DWG" and finds nothing). An entry without a drive or final "\" is completed against
// the current drive before it is searched. blockFilePath is the rule of the pages' thumbnails:
// that directory, "\", the name and ".DWG" when such a file exists, else the empty text.
//
// DWGSEARCH runs the block choice (WDLGDWGCHOICE) modally over the directories and answers the
// chosen name (upper case), or the empty text when the user cancelled or the owner closed while
// the choice was open (the caller then touches the owner no more); the directories are the
// window's SUPPORTPATH, which the window reads once when it opens.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace marovelion {

QString GETFILEPATH(const QStringList& directories, const QString& fileName, const QString& extension);

// The path of a block's drawing by the thumbnail rule; empty when no such file exists.
QString blockFilePath(const QStringList& directories, const QString& blockName);

QString DWGSEARCH(QWidget* owner, const QStringList& directories);

// Whether a chosen block name fits the record field that takes it; when it is longer, a warning
// box under `caption` says so.
bool blockNameFits(QWidget* owner, const QString& caption, const QString& field, const QString& name);

// The block choice of every block button: DWGSEARCH over `directories`, the name without blanks
// around it, refused by blockNameFits() for `field` (under `caption`). The empty text when the
// user cancelled or the name was refused; a page then changes nothing.
QString chooseBlockFor(QWidget* owner, const QStringList& directories, const QString& field, const QString& caption);

}  // namespace marovelion
