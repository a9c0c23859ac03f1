// The simulator's answer log: one line for everything it received and how it answered.
//
// Tests read the file to see what Marovelion asked of the CAD program; the simulator's window
// shows the same lines. A line is tab-separated: the event, then its details.
//   START    <release> <ProgID>             the program is up and registered
//   CALL     <Object>.<Member> <kind> <args...>   an automation call (kind: method/get/put)
//   ERROR    <Object>.<Member> <description>      the call failed
//   COMMAND  <text>                          a command or LISP text (SendCommand)
//   DDE      <topic> <text>                  a release-14 execute transaction
//   QUIT                                     the program was asked to quit
//   WINDOW   maximized                       another program showed the window (ACADSHOW)
// Tabs and line breaks inside a value are written as \t and \n so that a line stays a line.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace acadsim {

class AnswerLog {
public:
    // Writes to the file at `path` (appending); an empty path keeps the lines in memory only.
    explicit AnswerLog(QString path = {});

    void write(const QStringList& fields);
    const QStringList& lines() const { return lines_; }
    // Called after every line (the window follows the log).
    void setListener(std::function<void(const QString&)> listener) { listener_ = std::move(listener); }

    // Reads a log file: each line split into its unescaped fields.
    static QList<QStringList> read(const QString& path);
    static QString escape(const QString& field);
    static QString unescape(const QString& field);

private:
    QString path_;
    QStringList lines_;
    std::function<void(const QString&)> listener_;
};

}  // namespace acadsim
