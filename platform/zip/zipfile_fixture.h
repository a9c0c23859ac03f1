// ZIP archives read and written by Python's zipfile, for tests that check our archives against
// a second, independent implementation of the format. Each call runs /usr/bin/python3 once and
// records a test failure when it cannot start it or the script fails.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zip_testing {

using Entries = QList<std::pair<QString, QByteArray>>;

// Runs `script` with python3 -c, the arguments after it and `input` on standard input;
// answers what it printed.
QByteArray python(const QString& script, const QStringList& args, const QByteArray& input = {});

// The entries of the archive as zipfile reads them, in the archive's order: name -> content.
// zipfile's own check of every entry's checksum must pass.
Entries pythonEntries(const QString& archive);

// Writes an archive with zipfile (deflated), entry names taken as given, even those no writer
// of ours would make (the entries travel on standard input, as they may exceed the limit of
// one argument).
void pythonZip(const QString& archive, const Entries& entries);

}  // namespace zip_testing
