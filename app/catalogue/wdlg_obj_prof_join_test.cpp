#include "app/catalogue/wdlg_obj_prof_join.h"

#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/cdx_leaf_break.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <map>

// A full disk for the engine of this test program: once armed, every write that would make a
// file longer fails with ENOSPC, as on a disk without free blocks; writes inside a file still go
// through. The engine's library reaches these through the dynamic linker, which finds the
// program's definitions first.
namespace disk {
long allowedGrowths = -1;    // < 0: not armed
bool goneAfterFull = false;  // once full, every write fails (a drive that went away)
bool full = false;
bool extends(int fd, off_t end) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && end > st.st_size;
}
bool refuse(int fd, off_t end) {
    if (allowedGrowths < 0) return false;
    if (full && goneAfterFull) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            errno = EIO;
            return true;
        }
    }
    if (!extends(fd, end)) return false;
    if (allowedGrowths > 0) {
        --allowedGrowths;
        return false;
    }
    full = true;
    errno = ENOSPC;
    return true;
}
}  // namespace disk

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    static auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite"));
    if (disk::refuse(fd, off + off_t(n))) return -1;
    return real(fd, buf, n, off);
}
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) { return pwrite(fd, buf, n, off); }
extern "C" ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t off) {
    static auto real =
        reinterpret_cast<ssize_t (*)(int, const struct iovec*, int, off_t)>(::dlsym(RTLD_NEXT, "pwritev"));
    size_t n = 0;
    for (int i = 0; i < count; ++i) n += iov[i].iov_len;
    if (disk::refuse(fd, off + off_t(n))) return -1;
    return real(fd, iov, count, off);
}
extern "C" ssize_t pwritev64(int fd, const struct iovec* iov, int count, off_t off) {
    return pwritev(fd, iov, count, off);
}
extern "C" int ftruncate(int fd, off_t length) {
    static auto real = reinterpret_cast<int (*)(int, off_t)>(::dlsym(RTLD_NEXT, "ftruncate"));
    if (disk::refuse(fd, length)) return -1;
    return real(fd, length);
}
extern "C" int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::gui::ModalScript;

namespace {

// A catalogue table with one field of its own besides the record's.
QString tableWithField(const QString& table, const QString& field, const QStringList& rows) {
    QString s = catalogueSource(table, QStringLiteral("CODE_NR|TYPUS|MODE|USERMOD|") + field, rows);
    return s.replace(QStringLiteral("TAG CODE_NR"), QStringLiteral("FIELD %1 C 10 0\nTAG CODE_NR").arg(field));
}

// The live rows of a table: code -> "TYPUS/MODE/USERMOD/BEMERKUNG", and how many rows carry
// each code.
struct Rows {
    std::map<QString, QString> values;
    std::map<QString, int> counts;
    bool operator==(const Rows& o) const { return values == o.values && counts == o.counts; }
};

Rows rowsOf(const QString& dataDir, const QString& table) {
    Rows r;
    MyServer t(platform::fs::windowsPath(dataDir + u'/' + table + QStringLiteral(".DBF")), true, true);
    for (t.GoTop(); !t.EoF(); t.Skip()) {
        if (t.Deleted()) continue;
        const QString code = t.FieldGetTrim("CODE_NR").trimmed();
        ++r.counts[code];
        r.values[code] = QStringList{t.FieldGetTrim("TYPUS"), t.FieldGetTrim("MODE"), t.FieldGetTrim("USERMOD"),
                                     t.FieldGetTrim("NURZIEL")}
                             .join(u'/');
    }
    return r;
}

class ProfileJoin : public ::testing::Test {
protected:
    void SetUp() override {
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(data.create().ok());
        // The source has a column the target lacks, the target one the source lacks.
        const QString source = tableWithField(
            QStringLiteral("KVNT0001"), QStringLiteral("NURQUELLE"),
            {"01110|Wohnen neu|HA_FL| T|q", "01120|Mischgebiet neu|MARKI6| F|q", "05110|Gemeinbedarf|FL_FL| T|q",
             "05120|Schule|FL_FL| F|q", "05110|doppelt in der Quelle|HF_HF| T|q"});
        const QString target = tableWithField(
            QStringLiteral("KVNT0002"), QStringLiteral("NURZIEL"),
            {"01110|Wohnen|RS_PS| F|bleibt", "01120|Mischgebiet|MARKI| F|bleibt", "99000|nur im Ziel|| F|x"});
        ASSERT_TRUE(data.buildTables({source, target}, {QStringLiteral("OBJPROF")}).ok());
    }
    void TearDown() override {
        disk::allowedGrowths = -1;
        disk::goneAfterFull = disk::full = false;
        platform::xbase::Table::setHideDeleted(false);
    }
    marovelion::testing::DataDirFixture data;
};

TEST_F(ProfileJoin, AppendsWhatTheTargetLacksAndOverwritesOnlyUserChangesOnRequest) {
    struct Case {
        bool takeUserChanges;
        const char* w01110;
    } cases[] = {{false, "Wohnen/RS_PS/.F./bleibt"}, {true, "Wohnen neu/HA_FL/.T./bleibt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.takeUserChanges);
        SetUp();
        int last = -1;
        const platform::Status s = joinObjectProfiles(QStringLiteral("KVNT0001"), QStringLiteral("KVNT0002"),
                                                      c.takeUserChanges, [&last](int p) { last = p; });
        ASSERT_TRUE(s.ok()) << qPrintable(s.message());
        EXPECT_EQ(last, 100);
        const Rows r = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
        EXPECT_EQ(r.values.at("01110"), QString::fromUtf8(c.w01110));
        // USERMOD is not set in the source: never overwritten.
        EXPECT_EQ(r.values.at("01120"), QStringLiteral("Mischgebiet/MARKI/.F./bleibt"));
        // Appended with every common field; the code the source holds twice is appended once.
        EXPECT_EQ(r.counts.at("05110"), 1);
        EXPECT_EQ(r.values.at("05110").section(u'/', 0, 2), c.takeUserChanges
                                                                ? QStringLiteral("doppelt in der Quelle/HF_HF/.T.")
                                                                : QStringLiteral("Gemeinbedarf/FL_FL/.T."));
        EXPECT_EQ(r.values.at("05120"), QStringLiteral("Schule/FL_FL/.F./"));
        EXPECT_EQ(r.values.at("99000"), QStringLiteral("nur im Ziel//.F./x"));
        EXPECT_EQ(r.counts.size(), 5u);
        for (const auto& [code, n] : r.counts) EXPECT_EQ(n, 1) << qPrintable(code);
    }
}

TEST_F(ProfileJoin, CodesMeetByTheOrdersKeyTrimmedAndACodelessRowIsNotBroughtOver) {
    // Rows as another engine or an old program may have left them: codes with blanks before
    // them, in lower case, and a row without a code.
    const auto add = [&](const QString& table, const QString& code, const QString& typus) {
        auto t = platform::xbase::Table::open(data.dataDir() + u'/' + table + QStringLiteral(".DBF"));
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut("CODE_NR", platform::xbase::Value(code)).ok());
        ASSERT_TRUE((*t)->fieldPut("TYPUS", platform::xbase::Value(typus)).ok());
        ASSERT_TRUE((*t)->close().ok());
    };
    add(QStringLiteral("KVNT0002"), QStringLiteral(" 05120"), QStringLiteral("Schule im Ziel"));
    add(QStringLiteral("KVNT0002"), QStringLiteral("wa1"), QStringLiteral("klein im Ziel"));
    struct Source {
        const char* code;
        const char* family;
    };
    for (const Source& c : {Source{"", "empty"}, Source{"   ", "blanks only"}, Source{" 01120", "leading blank"},
                            Source{"WA1", "upper case"}, Source{" 07001", "leading blank, new"}})
        add(QStringLiteral("KVNT0001"), QString::fromUtf8(c.code), QString::fromUtf8(c.family));
    // The target's codes as stored.
    const auto codes = [&] {
        MyServer t(platform::fs::windowsPath(data.dataDir() + QStringLiteral("/KVNT0002.DBF")), true, true);
        QStringList stored;
        for (t.GoTop(); !t.EoF(); t.Skip())
            if (!t.Deleted()) stored << t.FieldGet("CODE_NR").textValue().trimmed();
        stored.sort();
        return stored;
    };
    // Run twice: a second run finds everything the first brought over.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const platform::Status s = joinObjectProfiles(QStringLiteral("KVNT0001"), QStringLiteral("KVNT0002"), false);
        ASSERT_TRUE(s.ok()) << qPrintable(s.message());
        EXPECT_EQ(codes(), (QStringList{"01110", "01120", "05110", "05120", "07001", "99000", "wa1"}));
    }
    MyServer t(platform::fs::windowsPath(data.dataDir() + QStringLiteral("/KVNT0002.DBF")), true, true);
    for (t.GoTop(); !t.EoF(); t.Skip())
        if (t.FieldGet("TYPUS").textValue().trimmed() == QStringLiteral("leading blank, new"))
            EXPECT_EQ(t.FieldGet("CODE_NR").textValue(), QStringLiteral("07001     ")) << "stored trimmed";
}

TEST_F(ProfileJoin, AJoinThatRunsOutOfDiskLeavesTheTargetAsItWas) {
    const Rows before = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
    int failures = 0;
    // The disk fills after 0, 1, 2, ... growing writes, until the join no longer needs more.
    for (long growths = 0; growths < 200; ++growths) {
        SCOPED_TRACE(growths);
        SetUp();
        disk::allowedGrowths = growths;
        const platform::Status s = joinObjectProfiles(QStringLiteral("KVNT0001"), QStringLiteral("KVNT0002"), true);
        disk::allowedGrowths = -1;
        if (s.ok()) break;
        ++failures;
        EXPECT_TRUE(s.message().startsWith(QStringLiteral("Ich kann die Objektprofile nicht abgleichen!")))
            << qPrintable(s.message());
        EXPECT_TRUE(rowsOf(data.dataDir(), QStringLiteral("KVNT0002")) == before);
    }
    EXPECT_GT(failures, 1);
}

// A drive that goes away half-way: the join cannot take back what it wrote before. What the
// target then holds that it did not hold before is named, never passed over as if the target
// were as it was.
TEST_F(ProfileJoin, AJoinThatCannotTakeBackItsRowsSaysSo) {
    const Rows before = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
    int changed = 0;
    for (long growths = 0; growths < 200; ++growths) {
        SCOPED_TRACE(growths);
        SetUp();
        disk::allowedGrowths = growths;
        disk::goneAfterFull = true;
        const platform::Status s = joinObjectProfiles(QStringLiteral("KVNT0001"), QStringLiteral("KVNT0002"), true);
        disk::allowedGrowths = -1;
        disk::goneAfterFull = disk::full = false;
        if (s.ok()) break;
        if (rowsOf(data.dataDir(), QStringLiteral("KVNT0002")) == before) continue;
        ++changed;
        EXPECT_TRUE(s.message().contains(QStringLiteral("nicht wieder zurücknehmen"))) << qPrintable(s.message());
    }
    EXPECT_GT(changed, 0);
}

TEST_F(ProfileJoin, TheDialogOffersOkOnlyForTwoDifferentProfilesAndJoinsThem) {
    dbObjProf profiles;
    ASSERT_TRUE(profiles.Used());
    for (const auto& [name, file] :
         {std::pair{"Quelle", "KVNT0001"}, std::pair{"Ziel", "KVNT0002"}, std::pair{"Ziel", "KVNT0003"}}) {
        ASSERT_TRUE(profiles.Append());
        profiles.FieldPut("PNAME", QString::fromLatin1(name));
        profiles.FieldPut("DATEI", QString::fromLatin1(file));
        ASSERT_TRUE(profiles.SaveRecord());
    }
    WDTAOBJEKTPROFIL manager(nullptr);
    auto* join = manager.findChild<QPushButton*>(QStringLiteral("PBJOIN"));
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->isEnabled());
    int result = -1;
    ModalScript script;
    script.pushDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Objektprofile abgleichen"));
        auto* source = d->findChild<QListWidget*>(QStringLiteral("LSTQUELLPROFIL"));
        auto* target = d->findChild<QListWidget*>(QStringLiteral("LSTZIELPROFIL"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("PBOK"));
        ASSERT_TRUE(source && target && ok);
        const auto pick = [](QListWidget* list, const QString& name, const QString& file) {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == name && list->item(i)->data(Qt::UserRole).toString() == file)
                    list->setCurrentRow(i);
        };
        EXPECT_FALSE(ok->isEnabled());
        pick(source, QStringLiteral("Quelle"), QStringLiteral("KVNT0001"));
        EXPECT_FALSE(ok->isEnabled());  // one side only
        pick(target, QStringLiteral("Quelle"), QStringLiteral("KVNT0001"));
        EXPECT_FALSE(ok->isEnabled());  // the same profile
        pick(source, QStringLiteral("Ziel"), QStringLiteral("KVNT0003"));
        pick(target, QStringLiteral("Ziel"), QStringLiteral("KVNT0002"));
        EXPECT_FALSE(ok->isEnabled());  // two entries of the same name
        pick(source, QStringLiteral("Quelle"), QStringLiteral("KVNT0001"));
        EXPECT_TRUE(ok->isEnabled());
        d->findChild<QCheckBox*>(QStringLiteral("CHKUSERMOD"))->setChecked(true);
        ok->click();
        result = d->result();
    });
    join->click();
    EXPECT_EQ(result, 1);
    const Rows r = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
    EXPECT_EQ(r.values.at("01110"), QStringLiteral("Wohnen neu/HA_FL/.T./bleibt"));
    EXPECT_EQ(r.counts.size(), 5u);
}

}  // namespace

// A profile whose code index cannot be walked to its end (a leaf linked past the end of the
// file). The target's: the designations behind the break would be taken for missing ones and
// appended a second time. The source's: those behind it would not come over, and the join said
// it was done. Either way the join refuses and the target stays as it was.
TEST_F(ProfileJoin, AProfileWhoseIndexCannotBeWalkedWholeLeavesTheTargetAsItWas) {
    const auto breakIndex = [&](const QString& table) {
        ASSERT_EQ(testing_env::linkLeavesPastTheEnd(data.dataDir() + u'/' + table + QStringLiteral(".CDX"), false), 1)
            << "no leaf with a right neighbour in " << qPrintable(table);
    };
    for (const char* broken : {"KVNT0002", "KVNT0001"}) {
        SCOPED_TRACE(broken);
        QStringList many;
        for (int i = 0; i < 600; ++i) many << QStringLiteral("%1|Satz %1|FL_FL| F|z").arg(10000 + i);
        const QStringList few{"10599|aus der Quelle|HA_FL| T|q", "20000|neu|HA_FL| T|q"};
        const bool target = QByteArray(broken) == "KVNT0002";
        ASSERT_TRUE(
            data.buildTables(
                    {tableWithField(QStringLiteral("KVNT0001"), QStringLiteral("NURQUELLE"), target ? few : many),
                     tableWithField(QStringLiteral("KVNT0002"), QStringLiteral("NURZIEL"), target ? many : few)},
                    {QStringLiteral("OBJPROF")})
                .ok());
        breakIndex(QString::fromLatin1(broken));
        const Rows before = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
        const platform::Status s = joinObjectProfiles(QStringLiteral("KVNT0001"), QStringLiteral("KVNT0002"), false);
        EXPECT_FALSE(s.ok());
        EXPECT_TRUE(rowsOf(data.dataDir(), QStringLiteral("KVNT0002")) == before);
    }
}

// The box that tells a refused join may serve a call that closes the profile window, which takes
// the dialog along: nothing of the dialog is touched afterwards, and the target stays as it was.
TEST_F(ProfileJoin, ARefusalEndsTheDialogOnceTheWindowClosedDuringItsBox) {
    dbObjProf profiles;
    ASSERT_TRUE(profiles.Used());
    for (const auto& [name, file] : {std::pair{"Quelle", "KVNT0001"}, std::pair{"Ziel", "KVNT0002"}}) {
        ASSERT_TRUE(profiles.Append());
        profiles.FieldPut("PNAME", QString::fromLatin1(name));
        profiles.FieldPut("DATEI", QString::fromLatin1(file));
        ASSERT_TRUE(profiles.SaveRecord());
    }
    const Rows before = rowsOf(data.dataDir(), QStringLiteral("KVNT0002"));
    // Another workstation edits a designation of the target: the join cannot lock it whole.
    MyServer other(platform::fs::windowsPath(data.dataDir() + QStringLiteral("/KVNT0002.DBF")));
    ASSERT_TRUE(other.Used() && other.RLock(1));
    QPointer<WDTAOBJEKTPROFIL> manager = new WDTAOBJEKTPROFIL(nullptr);
    ModalScript script;
    script.pushDialog([&](QDialog* d) {
        for (const char* list : {"LSTQUELLPROFIL", "LSTZIELPROFIL"}) {
            auto* l = d->findChild<QListWidget*>(QString::fromLatin1(list));
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->text() == (QByteArray(list) == "LSTQUELLPROFIL" ? "Quelle" : "Ziel"))
                    l->setCurrentRow(i);
        }
        d->findChild<QPushButton*>(QStringLiteral("PBOK"))->click();
    });
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] { delete manager.data(); }));
    manager->findChild<QPushButton*>(QStringLiteral("PBJOIN"))->click();
    EXPECT_TRUE(manager.isNull());
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann die Objektprofile nicht abgleichen!")));
    EXPECT_TRUE(rowsOf(data.dataDir(), QStringLiteral("KVNT0002")) == before);
}
