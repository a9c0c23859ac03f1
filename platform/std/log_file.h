// A text log that lines are appended to, each with the date and time in front.
//
// A line is "dd.mm.yyyy hh:mm:ss " + text + CR LF, in UTF-8, and is on disk when
// WriteDateTime returns, so a crash loses no line. Every entry is one line of text: a line
// break in the text (a client's, a path's, a statement's) becomes a blank, so no text can
// write a line that looks like an entry of its own, and another control character (a
// terminal's escape sequence) or an invisible one (a bidirectional override) is written as a
// visible escape. A log that cannot be opened or written, or whose name is held by no regular
// file (a FIFO, a device), drops its lines: the program goes on, and status() says why.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <memory>

class MV_LogFile {
public:
    // Opens the file named by a Windows path (a bare name lies in the current directory),
    // creating it when missing; append true keeps what it holds, false empties it.
    MV_LogFile(const QString& fileName, bool append);
    ~MV_LogFile();
    MV_LogFile(const MV_LogFile&) = delete;
    MV_LogFile& operator=(const MV_LogFile&) = delete;

    // Appends one line with the current date and time in front; the text is made one line
    // first (oneLine).
    void WriteDateTime(const QString& text);
    void Close();

    bool IsOpen() const;
    // Why the log is not open or the last line was lost; success otherwise.
    platform::Status status() const;
    // The real path of the file ("" when the name could not be resolved).
    QString nativeFileName() const;

    // The text with every line break (CR, LF, VT, FF, NEL, the Unicode line and paragraph
    // separators) turned into a blank, each break character into one blank, every other
    // control character but the tab written as a visible escape ("\x1B" for ESC), and every
    // invisible format character (zero-width ones, bidirectional overrides, the byte-order
    // mark) and every unpaired surrogate as its code ("\u202E").
    static QString oneLine(QString text);

    // The stamp put in front of each line, for a given time.
    static QString stamp(const class QDateTime& when);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
