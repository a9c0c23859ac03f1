/*
 * Runs the public registry functions against real hive files and checks three things: the result
 * codes, the bytes and permissions on disk, and what a later read sees. Tests steer the location
 * of the hives through environment variables, which belong to the whole process, so a test that
 * changes one restores it before it ends. Several tests count on an empty hive at their start: one
 * expects "Erst" to be the sole sub-key of "Software", although others create keys there too. The
 * last part starts this binary again as child processes that write to the same hive file
 * concurrently.
 */
#include "platform/registry/registry.h"

#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <thread>

namespace platform::registry {
namespace {

const Root CU = Root::CurrentUser;

// A file that cannot be opened gives an empty array, so a missing file and an empty one look alike
// here; compare against non-empty bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a hive file the way another process would: a new file renamed over the old.
void replaceFile(const QString& path, const QByteArray& bytes) {
    // An ASSERT in a helper returns from the helper alone: the calling test is marked as failed
    // but runs on.
    ASSERT_TRUE(testing_env::writeFile(path + QStringLiteral(".neu"), bytes));
    // The rename gives the path another inode, so the identity comparison in refresh() notices the
    // change even if size and times happened to match.
    ASSERT_TRUE(::rename(QFile::encodeName(path + ".neu").constData(), QFile::encodeName(path).constData()) == 0);
}

// An empty answer can mean a failed query, a value that is no REG_SZ, or an empty text; pass `rc`
// to tell the first from the others. It goes through queryValue(), so the buffer limit and the
// blank trimming of queryText() do not apply.
QString readString(Root root, const QString& key, const QString& name, long* rc = nullptr) {
    QueriedValue v;
    long r = queryValue(root, key, name, &v);
    if (rc) *rc = r;
    return r == kSuccess && v.type == kRegSz ? textOf(v.data) : QString();
}

TEST(Registry, HiveFilesLieInTheRegistryDirectory) {
    EXPECT_EQ(registryDirectory(), qEnvironmentVariable("KORVALIN_REGISTRY_DIR"));
    // DynData is left out because it has no hive file and would answer kInvalidHandle.
    const Root roots[] = {Root::ClassesRoot, Root::CurrentUser, Root::LocalMachine, Root::Users, Root::CurrentConfig};
    for (Root r : roots) {
        // The stored text is the root's own name, so a value that landed in another root's hive
        // would show up when it is read back.
        ASSERT_EQ(setString(r, QStringLiteral("Software\\Test"), QStringLiteral("Wer"), rootName(r)), kSuccess);
        const QByteArray file = readFile(registryDirectory() + u'/' + rootName(r) + QStringLiteral(".reg"));
        EXPECT_TRUE(file.startsWith("Windows Registry Editor Version 5.00")) << rootName(r).toStdString();
        EXPECT_TRUE(file.contains(("[" + rootName(r) + "\\Software\\Test]").toUtf8()));
        EXPECT_EQ(readString(r, QStringLiteral("software\\test"), QStringLiteral("WER")), rootName(r));
    }
}

TEST(Registry, FallsBackToXdgConfigHome) {
    const QByteArray saved = qgetenv("KORVALIN_REGISTRY_DIR");
    qunsetenv("KORVALIN_REGISTRY_DIR");
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/korvalin/registry");
    EXPECT_EQ(registryDirectory(), expected);
    // The directory is worked out anew on each call, so the changed environment takes effect at
    // once: refresh() sees another path and drops what it held of the old file.
    EXPECT_EQ(setDword(CU, QStringLiteral("A"), QStringLiteral("n"), 7), kSuccess);
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("/HKEY_CURRENT_USER.reg")));
    // The checks above are EXPECT, not ASSERT, so that this line runs even after one of them
    // failed and later tests get their directory back.
    qputenv("KORVALIN_REGISTRY_DIR", saved);
    EXPECT_EQ(openKey(CU, QStringLiteral("A")), kFileNotFound);  // the other directory again
}

TEST(Registry, ValuesOfEveryTypeAndTheirCodes) {
    const QString key = QStringLiteral("Software\\Veldrak\\Korvalin");
    EXPECT_EQ(openKey(CU, key), kFileNotFound);
    EXPECT_EQ(setString(CU, key, QString(), QStringLiteral("Vorgabe")), kSuccess);
    EXPECT_EQ(setDword(CU, key, QStringLiteral("Zahl"), 0xFFFFFFFFu), kSuccess);
    // The length is given because the data begins with a zero byte; taken as a C string it would
    // be empty.
    EXPECT_EQ(setValue(CU, key, QStringLiteral("Bytes"), kRegBinary, QByteArray("\0\1", 2)), kSuccess);
    EXPECT_EQ(openKey(CU, QStringLiteral("SOFTWARE\\veldrak")), kSuccess);  // created on the way

    QueriedValue v;
    EXPECT_EQ(queryValue(CU, key, QString(), &v), kSuccess);
    EXPECT_EQ(v.type, kRegSz);
    EXPECT_EQ(textOf(v.data), QStringLiteral("Vorgabe"));
    EXPECT_EQ(queryValue(CU, key, QStringLiteral("zahl"), &v), kSuccess);
    EXPECT_EQ(v.type, kRegDword);
    EXPECT_EQ(v.data, dwordData(0xFFFFFFFFu));
    EXPECT_EQ(queryValue(CU, key, QStringLiteral("BYTES"), &v), kSuccess);
    EXPECT_EQ(v.type, kRegBinary);
    EXPECT_EQ(v.data, QByteArray("\0\1", 2));
    // A missing value and, on the next line, a missing key share one code; a caller cannot tell
    // them apart by it.
    EXPECT_EQ(queryValue(CU, key, QStringLiteral("Fehlt"), &v), kFileNotFound);
    EXPECT_EQ(queryValue(CU, key + QStringLiteral("\\Fehlt"), QStringLiteral("Zahl"), &v), kFileNotFound);
    EXPECT_EQ(queryValue(Root::LocalMachine, key, QStringLiteral("Zahl"), &v), kFileNotFound);
}

TEST(Registry, NamesDifferingOnlyInCaseAreOneName) {
    EXPECT_EQ(setString(CU, QStringLiteral("Software\\Erst"), QStringLiteral("Name"), QStringLiteral("1")), kSuccess);
    // The path and the name match the first write despite their case, so this replaces the text
    // "1" instead of adding a second key or value.
    EXPECT_EQ(setString(CU, QStringLiteral("SOFTWARE\\ERST"), QStringLiteral("NAME"), QStringLiteral("2")), kSuccess);
    QStringList keys;
    EXPECT_EQ(enumSubKeys(CU, QStringLiteral("software"), &keys), kSuccess);
    EXPECT_EQ(keys, QStringList{QStringLiteral("Erst")});
    std::vector<Value> values;
    EXPECT_EQ(enumValues(CU, QStringLiteral("software\\erst"), &values), kSuccess);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, QStringLiteral("Name"));
    EXPECT_EQ(textOf(values[0].data), QStringLiteral("2"));
}

TEST(Registry, EnumerationInCreationOrder) {
    // The order is chosen so that no sorting can pass for it: by character code it would be Mitte,
    // Zeta, alpha, and without regard to case alpha, Mitte, Zeta. "Mitte" itself comes into being
    // as a missing key on the way to "Tief".
    for (const char* k : {"K\\Zeta", "K\\alpha", "K\\Mitte\\Tief"})
        ASSERT_EQ(createKey(CU, QString::fromLatin1(k)), kSuccess);
    ASSERT_EQ(setDword(CU, QStringLiteral("K"), QStringLiteral("v"), 1), kSuccess);
    QStringList names;
    EXPECT_EQ(enumSubKeys(CU, QStringLiteral("K"), &names), kSuccess);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Mitte")}));
    QString one;
    EXPECT_EQ(enumSubKey(CU, QStringLiteral("K"), 2, &one), kSuccess);
    EXPECT_EQ(one, QStringLiteral("Mitte"));
    // Three names have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(enumSubKey(CU, QStringLiteral("K"), 3, &one), kNoMoreItems);
    // A key without sub-keys is a success with an empty list, unlike the missing key below, which
    // answers kFileNotFound.
    EXPECT_EQ(enumSubKeys(CU, QStringLiteral("K\\Zeta"), &names), kSuccess);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(enumSubKeys(CU, QStringLiteral("Fehlt"), &names), kFileNotFound);
}

TEST(Registry, DeletingValuesAndKeys) {
    ASSERT_EQ(setDword(CU, QStringLiteral("D\\Kind\\Enkel"), QStringLiteral("x"), 1), kSuccess);
    ASSERT_EQ(setDword(CU, QStringLiteral("D"), QStringLiteral("y"), 2), kSuccess);
    EXPECT_EQ(deleteValue(CU, QStringLiteral("D"), QStringLiteral("Y")), kSuccess);
    // The same name in its first spelling is gone too, so the deletion above hit the value itself
    // and left no twin in other case.
    EXPECT_EQ(deleteValue(CU, QStringLiteral("D"), QStringLiteral("y")), kFileNotFound);
    EXPECT_EQ(deleteValue(CU, QStringLiteral("Fehlt"), QStringLiteral("y")), kFileNotFound);
    EXPECT_EQ(deleteKey(CU, QStringLiteral("D\\Kind")), kAccessDenied);  // still has a sub-key
    // Deleting from the leaf upwards works without deleteTree(): once "Enkel" is gone, "Kind" has
    // no sub-keys and may go as well.
    EXPECT_EQ(deleteKey(CU, QStringLiteral("d\\kind\\ENKEL")), kSuccess);
    EXPECT_EQ(deleteKey(CU, QStringLiteral("D\\Kind")), kSuccess);
    EXPECT_EQ(deleteKey(CU, QStringLiteral("D\\Kind")), kFileNotFound);
    ASSERT_EQ(setDword(CU, QStringLiteral("D\\A\\B\\C"), QStringLiteral("x"), 1), kSuccess);
    EXPECT_EQ(deleteTree(CU, QStringLiteral("d\\a")), kSuccess);
    EXPECT_EQ(openKey(CU, QStringLiteral("D\\A\\B")), kFileNotFound);
    EXPECT_EQ(openKey(CU, QStringLiteral("D")), kSuccess);
    // The empty path has no last component to remove, so removeKey() refuses it before it takes
    // the lock, and the recursive form makes no difference.
    EXPECT_EQ(deleteKey(CU, QString()), kAccessDenied);
    EXPECT_EQ(deleteTree(CU, QString()), kAccessDenied);
}

TEST(Registry, BadPathsAndRootsWithoutHive) {
    QueriedValue v;
    // As paths these are \A, A\\B and A\, with the empty component at the start, in the middle and
    // at the end. They are refused before the mutex is taken, so no hive file is read or created
    // for them.
    for (const char* bad : {"\\A", "A\\\\B", "A\\"}) {
        const QString p = QString::fromLatin1(bad);
        EXPECT_EQ(setDword(CU, p, QStringLiteral("x"), 1), kBadPathname) << bad;
        EXPECT_EQ(openKey(CU, p), kBadPathname) << bad;
        EXPECT_EQ(queryValue(CU, p, QStringLiteral("x"), &v), kBadPathname) << bad;
    }
    // The empty path is valid, since it names the root, so the call gets past the path check and
    // the answer comes from the root without a hive.
    EXPECT_EQ(openKey(Root::DynData, QString()), kInvalidHandle);
    EXPECT_EQ(setDword(Root::DynData, QStringLiteral("A"), QStringLiteral("x"), 1), kInvalidHandle);
    EXPECT_EQ(flush(CU), kSuccess);
}

TEST(Registry, HandWrittenHiveLoads) {
    ASSERT_TRUE(testing_env::writeFile(hiveFilePath(Root::LocalMachine),
                                       "Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD]\r\n"
                                       "\"CurVer\"=\"R15.0\"\r\n"));
    // Starts at a value that is no result code, so the kSuccess expected below must come from the
    // query.
    long rc = -1;
    EXPECT_EQ(
        readString(Root::LocalMachine, QStringLiteral("SOFTWARE\\AUTODESK\\AUTOCAD"), QStringLiteral("curver"), &rc),
        QStringLiteral("R15.0"));
    EXPECT_EQ(rc, kSuccess);
    EXPECT_TRUE(hiveStatus(Root::LocalMachine).ok());
    // A write keeps what the hand put there.
    EXPECT_EQ(setDword(Root::LocalMachine, QStringLiteral("Software\\Autodesk\\AutoCAD"), QStringLiteral("N"), 1),
              kSuccess);
    EXPECT_EQ(readString(Root::LocalMachine, QStringLiteral("Software\\Autodesk\\AutoCAD"), QStringLiteral("CurVer")),
              QStringLiteral("R15.0"));
}

TEST(Registry, DamagedHiveIsNeverOverwritten) {
    // "nein" is no number, and it stands on the third line, which the message has to name.
    const QByteArray broken = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:nein\n";
    ASSERT_TRUE(testing_env::writeFile(hiveFilePath(CU), broken));
    const Status st = hiveStatus(CU);
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.message().contains(QStringLiteral("ist beschädigt"))) << st.message().toStdString();
    EXPECT_TRUE(st.message().contains(QStringLiteral("Zeile 3")));
    // This part is appended by refresh() to the parser's own message.
    EXPECT_TRUE(st.message().contains(QStringLiteral("nicht überschrieben")));
    long rc = 0;
    readString(CU, QStringLiteral("A"), QStringLiteral("x"), &rc);
    EXPECT_EQ(rc, kBadDb);
    // Each of these changes takes the lock and reads the file again, then stops at the null hive,
    // before any change runs or a temporary file is made.
    EXPECT_EQ(setDword(CU, QStringLiteral("A"), QStringLiteral("y"), 1), kBadDb);
    EXPECT_EQ(createKey(CU, QStringLiteral("B")), kBadDb);
    EXPECT_EQ(deleteTree(CU, QStringLiteral("A")), kBadDb);
    EXPECT_EQ(readFile(hiveFilePath(CU)), broken);
    // Other hives are unaffected, and the repaired file is used at once.
    EXPECT_EQ(setDword(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("y"), 1), kSuccess);
    ASSERT_TRUE(testing_env::writeFile(
        hiveFilePath(CU), "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:2\n"));
    EXPECT_TRUE(hiveStatus(CU).ok());
    EXPECT_EQ(setDword(CU, QStringLiteral("A"), QStringLiteral("y"), 1), kSuccess);
}

TEST(Registry, ReadersSeeChangesMadeOutsideTheProcess) {
    ASSERT_EQ(setString(CU, QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("alt")), kSuccess);
    EXPECT_EQ(readString(CU, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("alt"));
    replaceFile(hiveFilePath(CU), "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"v\"=\"neu\"\n");
    EXPECT_EQ(readString(CU, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("neu"));
    // The same size, written in place.
    ASSERT_TRUE(testing_env::writeFile(
        hiveFilePath(CU), "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"v\"=\"nix\"\n"));
    // "neu" and "nix" have the same length, and the write may fall in the same clock tick, so size
    // and times may not reveal it. The file is younger than the two seconds refresh() demands
    // before it trusts the identity, so the content is compared.
    EXPECT_EQ(readString(CU, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("nix"));
    QFile::remove(hiveFilePath(CU));
    long rc = 0;
    readString(CU, QStringLiteral("S"), QStringLiteral("v"), &rc);
    // A removed file counts as an empty hive, so the key is missing; kBadDb would mean a file that
    // is there but unusable.
    EXPECT_EQ(rc, kFileNotFound);
}

TEST(Registry, UnwritableDirectoryGivesCantWrite) {
    const QByteArray saved = qgetenv("KORVALIN_REGISTRY_DIR");
    const QString blocker = testing_env::scratchDir() + QStringLiteral("/datei");
    ASSERT_TRUE(testing_env::writeFile(blocker, "keine Verzeichnis"));
    // The directory would have to lie below a regular file, so creating it fails whatever rights
    // the user running the test has.
    qputenv("KORVALIN_REGISTRY_DIR", QFile::encodeName(blocker + QStringLiteral("/registry")));
    const long rc = setDword(CU, QStringLiteral("A"), QStringLiteral("x"), 1);
    QueriedValue v;
    // Opening a path below a regular file fails with ENOTDIR, which refresh() treats like a
    // missing file: the read sees an empty hive, while the write reports kCantWrite.
    const long read = queryValue(CU, QStringLiteral("A"), QStringLiteral("x"), &v);
    qputenv("KORVALIN_REGISTRY_DIR", saved);
    EXPECT_EQ(rc, kCantWrite);
    EXPECT_EQ(read, kFileNotFound);
}

TEST(Registry, ThreadsOfOneProcessLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                setDword(CU, QStringLiteral("Faeden"), QStringLiteral("T%1-%2").arg(t).arg(i), std::uint32_t(i));
        });
    for (auto& th : threads) th.join();
    std::vector<Value> values;
    ASSERT_EQ(enumValues(CU, QStringLiteral("Faeden"), &values), kSuccess);
    // 4 threads times 25 distinct names. The threads ignore the codes of setDword(), so a failed
    // write shows up here as a missing value.
    EXPECT_EQ(values.size(), 100u);
}

// Several processes write distinct values into one key at the same time; none is lost.
// The child processes are this test binary run again as the child RegistryWriter, with an
// environment variable numbering the child.
constexpr int kChildren = 4;
constexpr int kValuesPerChild = 40;

KV_TEST_CHILD_ENTRY(RegistryWriter) {
    const QString id = qEnvironmentVariable("KV_REGISTRY_CHILD");
    for (int i = 0; i < kValuesPerChild; ++i) {
        // Two separate changes per round: one into the key all children share, one into a key of
        // the child's own. Both rewrite the same hive file, so the children compete in either
        // case.
        const long dword = setDword(CU, QStringLiteral("Gemeinsam"),
                                    QStringLiteral("P%1-%2").arg(id, QString::number(i)), std::uint32_t(i));
        const long text =
            setString(CU, QStringLiteral("Gemeinsam\\Kind%1").arg(id), QStringLiteral("Letzter"), QString::number(i));
        if (dword != kSuccess || text != kSuccess) {
            std::fprintf(stderr, "writer %s, value %d: %ld, %ld\n", qPrintable(id), i, dword, text);
            return 1;
        }
    }
    return 0;
}

TEST(RegistryProcesses, ConcurrentWritersLoseNothing) {
    // Written before the children start, to show at the end that their rewrites also keep what was
    // there before them.
    ASSERT_EQ(setString(CU, QStringLiteral("Gemeinsam"), QStringLiteral("Vorher"), QStringLiteral("da")), kSuccess);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int c = 0; c < kChildren; ++c) {
        auto p = std::make_unique<QProcess>();
        // Starts from a copy of this process's environment, so that the children inherit
        // KORVALIN_REGISTRY_DIR and write to the same hive.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_REGISTRY_CHILD"), QString::number(c));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("RegistryWriter"));
        ASSERT_TRUE(p->waitForStarted());
        children.push_back(std::move(p));
    }
    // Waiting begins after the last child has started; waiting inside the loop above would run
    // them one after another and test no concurrency.
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(100000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    std::vector<Value> values;
    ASSERT_EQ(enumValues(CU, QStringLiteral("Gemeinsam"), &values), kSuccess);
    // 4 * 40 + 1 = 161: the children's numbers and "Vorher". The "Letzter" texts lie in sub-keys
    // and do not count here.
    EXPECT_EQ(values.size(), size_t(kChildren * kValuesPerChild + 1));
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kValuesPerChild; ++i) {
            QueriedValue v;
            ASSERT_EQ(queryValue(CU, QStringLiteral("Gemeinsam"),
                                 QStringLiteral("p%1-%2").arg(QString::number(c), QString::number(i)), &v),
                      kSuccess);
            EXPECT_EQ(v.data, dwordData(std::uint32_t(i)));
        }
        // Each child overwrites this text 40 times, counting from 0, so the last one must be 39.
        EXPECT_EQ(readString(CU, QStringLiteral("Gemeinsam\\Kind%1").arg(c), QStringLiteral("Letzter")),
                  QString::number(kValuesPerChild - 1));
    }
    EXPECT_EQ(readString(CU, QStringLiteral("Gemeinsam"), QStringLiteral("Vorher")), QStringLiteral("da"));
    EXPECT_TRUE(hiveStatus(CU).ok());
}

TEST(Registry, TheMachineHiveLiesApartAndEveryUserMayReadIt) {
    const QString machine = testing_env::scratchDir() + QStringLiteral("/machine");
    // The variable counts because the user running the test may write the directory of the test
    // binary; otherwise machineRegistryDirectory() would ignore it.
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR", QFile::encodeName(machine));
    EXPECT_EQ(machineRegistryDirectory(), machine);
    EXPECT_EQ(hiveFilePath(Root::LocalMachine), machine + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"));
    ASSERT_EQ(setString(Root::LocalMachine, QStringLiteral("Software\\Test"), QStringLiteral("Wer"),
                        QStringLiteral("Rechner")),
              kSuccess);
    ASSERT_EQ(setString(CU, QStringLiteral("Software\\Test"), QStringLiteral("Wer"), QStringLiteral("Benutzer")),
              kSuccess);
    EXPECT_TRUE(QFile::exists(machine + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")));
    EXPECT_FALSE(QFile::exists(registryDirectory() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")));
    EXPECT_FALSE(QFile::exists(machine + QStringLiteral("/HKEY_CURRENT_USER.reg")));
    // Masks out the execute bits and the flags Qt adds for the current user, leaving the plain
    // read and write bits to compare.
    const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // That is 0644, against 0600 for the user's hive below. Both are set with fchmod() on the
    // temporary file, so the umask of the test run has no influence.
    EXPECT_EQ(QFile::permissions(machine + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")) & all,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(QFile::permissions(registryDirectory() + QStringLiteral("/HKEY_CURRENT_USER.reg")) & all,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readString(Root::LocalMachine, QStringLiteral("Software\\Test"), QStringLiteral("Wer")),
              QStringLiteral("Rechner"));
    // A machine directory that cannot be made: the write fails and says so by its code.
    ASSERT_TRUE(testing_env::writeFile(testing_env::scratchDir() + QStringLiteral("/plain"), "x"));
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR",
            QFile::encodeName(testing_env::scratchDir() + QStringLiteral("/plain/registry")));
    EXPECT_EQ(
        setString(Root::LocalMachine, QStringLiteral("Software\\Test"), QStringLiteral("Wer"), QStringLiteral("x")),
        kCantWrite);
    qunsetenv("KORVALIN_MACHINE_REGISTRY_DIR");
    // With a registry directory named for the process, the machine hive lies there too; without
    // one, beside the running program.
    EXPECT_EQ(machineRegistryDirectory(), registryDirectory());
    const QByteArray saved = qgetenv("KORVALIN_REGISTRY_DIR");
    qunsetenv("KORVALIN_REGISTRY_DIR");
    // With neither variable set the program's own directory decides. Nothing is written while this
    // holds, so no hive appears beside the binary.
    EXPECT_EQ(machineRegistryDirectory(), QCoreApplication::applicationDirPath() + QStringLiteral("/registry"));
    qputenv("KORVALIN_REGISTRY_DIR", saved);
}

}  // namespace
}  // namespace platform::registry
