/*
 * Drives Python's zipfile module through short inline scripts: one function runs a script, and the
 * other two build on it to read or write an archive. The archive path travels as an argument,
 * while names and contents cross as JSON with the contents in base64, since JSON text cannot hold
 * arbitrary bytes.
 */
#include "platform/zip/zipfile_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace zip_testing {

QByteArray python(const QString& script, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForStarted(60000));
    p.write(input);
    // Ends the script's standard input. A script that reads to end of file, as
    // json.load(sys.stdin) does, would otherwise wait until the timeout below.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

Entries pythonEntries(const QString& archive) {
    const QByteArray out =
        python(QStringLiteral("import sys, json, zipfile, base64\n"
                              "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                              "    assert z.testzip() is None\n"
                              "    print(json.dumps([[i.filename, base64.b64encode(z.read(i)).decode()]"
                              " for i in z.infolist()]))\n"),
               {archive});
    Entries entries;
    // Output that is no JSON array, such as the empty output of a failed script, gives no elements
    // and so an empty list.
    for (const QJsonValue& e : QJsonDocument::fromJson(out).array())
        entries.append({e.toArray()[0].toString(), QByteArray::fromBase64(e.toArray()[1].toString().toLatin1())});
    return entries;
}

void pythonZip(const QString& archive, const Entries& entries) {
    QJsonArray list;
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    for (const auto& [name, content] : entries) list.append(QJsonArray{name, QString::fromLatin1(content.toBase64())});
    python(QStringLiteral("import sys, json, zipfile, base64\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    for name, data in json.load(sys.stdin):\n"
                          "        z.writestr(zipfile.ZipInfo(name), base64.b64decode(data))\n"),
           {archive}, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

}  // namespace zip_testing
