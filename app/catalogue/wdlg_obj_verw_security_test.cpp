#include "app/catalogue/wdlg_obj_verw_security.h"

#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_password.h"
#include "app/core/shell/shell_window.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

QString stored() { return catalogue::storedPassword(); }
void storeRaw(const QString& value) {
    ASSERT_TRUE(RegistryWrite(QStringLiteral("LM"), catalogue::kPasswordKey, catalogue::kPasswordValue, value));
}

// One step on the dialog: type into a field (replacing its text) and what must hold after it.
struct Step {
    const char* field;  // SLEPWOLD, SLEPWNEW, SLEPWNEWCONFIRM
    const char* text;
    bool newFieldsEnabled;
    bool saveEnabled;
};

struct DialogCase {
    const char* name;
    const char* storedBefore;  // "" none, "hash:<pw>" hashed, else plain text
    bool startsEnabled;
    std::vector<Step> steps;
    bool save;
    const char* lockedWith;  // nullptr: no password afterwards
};

QString storedFormOf(const char* before) {
    const QString b = QString::fromUtf8(before);
    return b.startsWith(QLatin1String("hash:")) ? catalogue::passwordStoredForm(b.mid(5)) : b;
}

TEST(CatalogueSecurityDialog, SetsChangesAndRemovesThePassword) {
    const DialogCase cases[] = {
        {"none set: type twice, save locks",
         "",
         true,
         {{"SLEPWNEW", "Geheim", true, false}, {"SLEPWNEWCONFIRM", " Geheim ", true, true}},
         true,
         "Geheim"},
        {"confirmed, then changed again",
         "",
         true,
         {{"SLEPWNEW", "Geheim", true, false},
          {"SLEPWNEWCONFIRM", "Geheim", true, true},
          {"SLEPWNEW", "Geheim2", true, false}},
         false,
         nullptr},
        {"none set: any old text closes the new fields",
         "",
         true,
         {{"SLEPWOLD", "x", false, false}, {"SLEPWOLD", "", true, false}},
         false,
         nullptr},
        {"set: case counts, blanks do not",
         "hash:Wort",
         false,
         {{"SLEPWOLD", "wort", false, false},
          {"SLEPWOLD", "  Wort ", true, false},
          {"SLEPWNEW", "Neu", true, false},
          {"SLEPWNEWCONFIRM", "Neu", true, true}},
         true,
         "Neu"},
        {"set: clearing both new fields removes the lock",
         "hash:Wort",
         false,
         {{"SLEPWOLD", "Wort", true, false},
          {"SLEPWNEW", "a", true, false},
          {"SLEPWNEWCONFIRM", "a", true, true},
          {"SLEPWNEW", "", true, false},
          {"SLEPWNEWCONFIRM", "", true, true}},
         true,
         nullptr},
        {"set: the old password typed wrong again after the new one was confirmed",
         "hash:Wort",
         false,
         {{"SLEPWOLD", "Wort", true, false},
          {"SLEPWNEW", "Neu", true, false},
          {"SLEPWNEWCONFIRM", "Neu", true, true},
          {"SLEPWOLD", "Wortx", false, false},
          {"SLEPWOLD", "Wort", true, true}},
         true,
         "Neu"},
        {"none set: an old text typed after the new one was confirmed",
         "",
         true,
         {{"SLEPWNEW", "Geheim", true, false},
          {"SLEPWNEWCONFIRM", "Geheim", true, true},
          {"SLEPWOLD", "x", false, false}},
         false,
         nullptr},
        {"an old plain-text password is accepted once and replaced by its hash",
         "Alt",
         false,
         {{"SLEPWOLD", "Alt", true, false}, {"SLEPWNEW", "Alt", true, false}, {"SLEPWNEWCONFIRM", "Alt", true, true}},
         true,
         "Alt"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        storeRaw(storedFormOf(c.storedBefore));
        const QString before = stored();
        wdlgObjVerwSecurity dialog(nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Objektverwaltung - Sicherheit"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("PBSAVE"));
        auto* newField = dialog.findChild<QLineEdit*>(QStringLiteral("SLEPWNEW"));
        ASSERT_TRUE(save && newField);
        EXPECT_EQ(newField->isEnabled(), c.startsEnabled);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("SLEPWNEWCONFIRM"))->isEnabled(), c.startsEnabled);
        EXPECT_FALSE(save->isEnabled());
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.text);
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(s.field));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromUtf8(s.text));
            EXPECT_EQ(newField->isEnabled(), s.newFieldsEnabled);
            EXPECT_EQ(save->isEnabled(), s.saveEnabled);
        }
        if (c.save)
            save->click();
        else
            dialog.findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->click();
        const QString after = stored();
        if (!c.save) {
            EXPECT_EQ(after, before);
            continue;
        }
        if (!c.lockedWith) {
            EXPECT_FALSE(catalogue::passwordIsSet(after));
            continue;
        }
        EXPECT_TRUE(after.startsWith(QStringLiteral("PBKDF2-SHA256$"))) << qPrintable(after);
        EXPECT_FALSE(after.contains(QString::fromUtf8(c.lockedWith)));
        EXPECT_TRUE(catalogue::passwordMatches(QString::fromUtf8(c.lockedWith), after));
        EXPECT_FALSE(catalogue::passwordMatches(QString::fromUtf8(c.lockedWith).toLower() + u'x', after));
    }
}

TEST(CatalogueSecurityDialog, AFailedWriteIsReportedAndTheDialogStaysOpen) {
    storeRaw(QString());
    ASSERT_TRUE(testing_env::writeFile(testing_env::scratchDir() + QStringLiteral("/plain"), "x"));
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR",
            QFile::encodeName(testing_env::scratchDir() + QStringLiteral("/plain/registry")));
    {
        wdlgObjVerwSecurity dialog(nullptr);
        int result = -1;
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("SLEPWNEW"))->setText(QStringLiteral("Geheim"));
            d->findChild<QLineEdit*>(QStringLiteral("SLEPWNEWCONFIRM"))->setText(QStringLiteral("Geheim"));
            d->findChild<QPushButton*>(QStringLiteral("PBSAVE"))->click();
            EXPECT_TRUE(d->isVisible());
        });
        result = dialog.Show();
        EXPECT_NE(result, 1);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann das Passwort nicht speichern!")))
            << qPrintable(boxes[0].text);
    }
    qunsetenv("KORVALIN_MACHINE_REGISTRY_DIR");
}

TEST(CataloguePassword, AMachineHiveThatCannotBeReadKeepsTheCatalogueShut) {
    storeRaw(catalogue::passwordStoredForm(QStringLiteral("Wort")));
    ASSERT_TRUE(
        testing_env::writeFile(platform::registry::hiveFilePath(platform::registry::Root::LocalMachine), "kaputt\n"));
    EXPECT_FALSE(catalogue::passwordStoreReadable().ok());
    EXPECT_EQ(stored(), QString());  // what a plain read makes of it: no password
    MYSHELLWINDOW shell;
    ModalScript script;
    EXPECT_EQ(openObjectCatalogue(shell, QString(), QString()), nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\n")))
        << qPrintable(boxes[0].text);
    EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
    // Nor can a new password be stored over it: the write is refused and says so.
    EXPECT_FALSE(catalogue::storePassword(QStringLiteral("Neu")).ok());
}

// The security dialog on a machine hive it cannot read: it does not take the empty answer for
// "no password". The command says that it cannot read the setting and opens nothing; the
// dialog itself, made all the same, changes nothing.
TEST(CataloguePassword, AMachineHiveThatCannotBeReadIsNeitherShownAsNoPasswordNorChanged) {
    storeRaw(catalogue::passwordStoredForm(QStringLiteral("Wort")));
    const QString hive = platform::registry::hiveFilePath(platform::registry::Root::LocalMachine);
    ASSERT_TRUE(testing_env::writeFile(hive, "kaputt\n"));
    MYSHELLWINDOW shell;
    {
        ModalScript script;
        openCatalogueSecurity(shell);
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung - Sicherheit"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann die Einstellung des Passworts nicht lesen!\r\n")))
            << qPrintable(boxes[0].text);
        EXPECT_EQ(boxes[0].owner, &shell);
    }
    {
        wdlgObjVerwSecurity dialog(&shell);
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            for (const char* name : {"SLEPWOLD", "SLEPWNEW", "SLEPWNEWCONFIRM"})
                EXPECT_FALSE(d->findChild<QLineEdit*>(QString::fromLatin1(name))->isEnabled()) << name;
            auto* save = d->findChild<QPushButton*>(QStringLiteral("PBSAVE"));
            EXPECT_FALSE(save->isEnabled());
            dialog.PBSAVE();  // reached all the same: refused with the reason
            EXPECT_TRUE(d->isVisible());
        });
        EXPECT_NE(dialog.Show(), 1);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann die Einstellung des Passworts nicht lesen!")))
            << qPrintable(boxes[0].text);
    }
    QFile damaged(hive);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), QByteArray("kaputt\n"));  // nothing written over it
}

// Past the password, a profile whose table cannot be opened (here: no profile list at all)
// gets its reason and opens no catalogue.
TEST(CataloguePassword, AProfileTableThatCannotBeOpenedSaysWhyAndOpensNothing) {
    storeRaw(QString());
    MYSHELLWINDOW shell;
    ModalScript script;
    EXPECT_EQ(openObjectCatalogue(shell, QString(), QString()), nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    const QString head = QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\n");
    EXPECT_TRUE(boxes[0].text.startsWith(head)) << qPrintable(boxes[0].text);
    EXPECT_GT(boxes[0].text.size(), head.size()) << "the reason follows";
    EXPECT_TRUE(shell.findChildren<QWidget*>(QStringLiteral("WDTAOBJVERW")).isEmpty());
}

TEST(CataloguePassword, AKnownAnswerOfTheStandardHash) {
    // PBKDF2-HMAC-SHA-256 of "passwd" with salt "salt" and one iteration (RFC 7914, first 32 bytes).
    const QString known = QStringLiteral("PBKDF2-SHA256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=");
    EXPECT_TRUE(catalogue::passwordMatches(QStringLiteral("passwd"), known));
    EXPECT_FALSE(catalogue::passwordMatches(QStringLiteral("passwe"), known));
}

// The probe and the libraries of the build tree it loads, copied into `dir`: the build tree may
// lie where only its owner may enter (a clone below a directory that `mktemp -d` made). The
// copy's path; empty when a piece could not be copied.
QString probeCopiedTo(const QString& dir) {
    const QString source = testing_env::programDir() + QStringLiteral("/catalogue_password_probe");
    QStringList pieces{source};
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {source});
    if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0) return {};
    // "\tlibkv_registry.so => /…/build/bin/libkv_registry.so (0x…)"
    const QString tree = testing_env::binaryDir() + u'/';
    for (const QString& line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
        const QString path = line.section(QStringLiteral(" => "), 1).section(QStringLiteral(" ("), 0, 0).trimmed();
        if (path.startsWith(tree)) pieces << path;
    }
    if (::chmod(QFile::encodeName(dir).constData(), 0755) != 0) return {};
    for (const QString& piece : pieces) {
        const QString copy = dir + u'/' + QFileInfo(piece).fileName();
        if (!QFile::copy(piece, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) return {};
    }
    return dir + QStringLiteral("/catalogue_password_probe");
}

// The machine's settings as the installation leaves them: a directory and a hive that belong to
// the administrator; an ordinary user reads the password and cannot change it.
TEST(CataloguePassword, AnOrdinaryUserReadsTheMachinePasswordButCannotChangeIt) {
    if (::geteuid() != 0 && QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "needs to run as the administrator or with setpriv";
    // Below the temporary directory, so that the ordinary user can reach it; removed at the end
    // of the case.
    QTemporaryDir install(QDir::tempPath() + QStringLiteral("/kvmachine-XXXXXX"));
    ASSERT_TRUE(install.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    // What the ordinary user runs lies there too, with the libraries it needs.
    const QString program = install.path() + QStringLiteral("/program");
    ASSERT_TRUE(QDir().mkpath(program));
    const QString probe = probeCopiedTo(program);
    ASSERT_FALSE(probe.isEmpty()) << "cannot copy the probe to " << qPrintable(program);
    // The machine's hive beside the program, as the installation lays it out.
    const QString machine = program + QStringLiteral("/registry");
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR", QFile::encodeName(machine));
    ASSERT_TRUE(catalogue::storePassword(QStringLiteral("Wort")).ok());
    const QString hive = machine + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    QFile f(hive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    EXPECT_FALSE(before.contains("Wort"));
    // Installed there, the probe takes the machine's hive from beside itself, whatever folder of
    // their own the ordinary user names in the environment.
    const QString own = install.path() + QStringLiteral("/own");
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/registry")));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own + QStringLiteral("/registry")).constData(), 0777), 0);
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR", QFile::encodeName(own + QStringLiteral("/registry")));
    // Run as an ordinary user: as "nobody" when we are the administrator, else as ourselves with
    // the installation handed over to nobody's rights (read and enter only).
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), program);
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(program);
        if (::geteuid() == 0)
            p.start(QStringLiteral("setpriv"),
                    QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", probe} + args);
        else
            p.start(probe, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0555), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(hive).constData(), 0444), 0);
    }
    // Without arguments the probe answers 2; 126 and 127 say that the other user cannot start
    // it there (a temporary directory of ours alone).
    const int reached = run({});
    if (reached == 126 || reached == 127) {
        ::chmod(QFile::encodeName(program).constData(), 0755);
        ::chmod(QFile::encodeName(machine).constData(), 0755);
        qunsetenv("KORVALIN_MACHINE_REGISTRY_DIR");
        GTEST_SKIP() << "the ordinary user cannot start a program below " << qPrintable(QDir::tempPath())
                     << " (exit code " << reached << ")";
    }
    ASSERT_EQ(reached, 2);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("Wort")}), 0);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("wort")}), 1);
    EXPECT_EQ(run({QStringLiteral("store"), QStringLiteral("Anders")}), 1);
    EXPECT_EQ(run({QStringLiteral("store"), QString()}), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg")));
    ::chmod(QFile::encodeName(program).constData(), 0755);
    ::chmod(QFile::encodeName(machine).constData(), 0755);
    qputenv("KORVALIN_MACHINE_REGISTRY_DIR", QFile::encodeName(machine));
    EXPECT_TRUE(catalogue::passwordMatches(QStringLiteral("Wort"), stored()));
    qunsetenv("KORVALIN_MACHINE_REGISTRY_DIR");
}

}  // namespace
