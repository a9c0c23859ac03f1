// Two workstations making a balance schema of one name at the same moment, each a process of its
// own with its own registry, both having looked at the schema table before either writes
// (write_barrier.h): the schema table holds one row of the name, the other workstation is told
// with a box and asks for no root.
#include "app/balances/balance_tables.h"
#include "app/balances/wdta_fl_bil_def.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/xbase/write_barrier.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <vector>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const char* const kDirVar = "KORVALIN_SCHEMA_DBK";
const char* const kNameVar = "KORVALIN_SCHEMA_NAME";
const char* const kBarrierVar = "KORVALIN_SCHEMA_BARRIER";  // "<dir>|<own name>"

QString env(const char* name) { return qEnvironmentVariable(name); }

std::unique_ptr<QProcess> startChild(const QString& dir, const QString& name, const QString& barrier) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kDirVar), dir);
    e.insert(QString::fromLatin1(kNameVar), name);
    e.insert(QString::fromLatin1(kBarrierVar), barrier);
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("BalanceSchemaChild"));
    return p;
}

}  // namespace

// One workstation: the definition editor on its parent's data directory, the name typed and
// "&Neu..." pressed, the root named; its boxes and prompts told on the standard output.
KV_TEST_CHILD_ENTRY(BalanceSchemaChild) {
    const QString dir = env(kDirVar);
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(dir));
    if (!platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok()) return 1;
    platform::xbase::Table::setHideDeleted(true);
    DBZAEHLER = std::make_shared<dbAutoInc>();
    if (!DBZAEHLER->Used()) return 1;
    {
        ModalScript script;
        const QStringList barrier = env(kBarrierVar).split(u'|');
        // The root's name, should the schema be made.
        script.pushDialog([](QDialog* d) {
            static_cast<wdlgEingabe*>(d)->InputField()->setText(QStringLiteral("Summe"));
            d->findChild<QPushButton*>(QStringLiteral("PBOk"))->click();
        });
        wdtaFlBilDef w(nullptr);
        w.CMBSCHEMA()->setEditText(env(kNameVar));
        if (!w.findChild<QPushButton*>(QStringLiteral("PBNEU"))->isEnabled()) return 3;
        if (barrier.size() != 2 || !write_barrier::arm(barrier[0], barrier[1], 2)) return 1;
        w.PBNEU();
        write_barrier::disarm();
        for (const auto& box : script.requests(ModalKind::MessageBox))
            std::printf("BOX %s\n", qPrintable(QString(box.text).replace(u'\n', u' ').replace(u'\r', u' ')));
        std::printf("PROMPTS %d\n", int(script.requests(ModalKind::Dialog).size()));
        std::fflush(stdout);
    }
    DBZAEHLER.reset();
    return 0;
}

// "&Neu..." with "Plan A" on two workstations at once: one schema row of the name, with its
// root; the other workstation's box names the name, and it asks for no root.
TEST(BalanceSchemaNames, TwoWorkstationsMakingOneSchemaNameMakeOneRowOfIt) {
    platform::xbase::Table::setHideDeleted(true);
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    ASSERT_TRUE(
        data.buildTables({}, {QStringLiteral("KVNT"), QStringLiteral("OBJPROF"), QStringLiteral("KVNT0000")}).ok());
    {
        // The tables as an earlier session left them: made, with their indexes.
        dbFlBil schemas;
        dbFlBilDef elements;
        ASSERT_TRUE(schemas.Used() && elements.Used());
    }
    const QString barrier = testing_env::freshDir(QStringLiteral("schranke"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* who : {"A", "B"})
        children.push_back(
            startChild(data.dataDir(), QStringLiteral("Plan A"), barrier + u'|' + QString::fromLatin1(who)));
    std::vector<QString> outputs;
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("write_barrier:"))) << out.toStdString();
        outputs.push_back(out);
    }
    dbFlBil schemas;
    int named = 0;
    for (schemas.GoTop(); !schemas.EoF(); schemas.Skip())
        if (schemas.FieldGetTrim("NAME").toUpper() == u"PLAN A") ++named;
    EXPECT_EQ(named, 1);
    int told = 0;
    int rooted = 0;
    for (const QString& out : outputs) {
        if (out.contains(QStringLiteral("BOX Ein Flächenbilanzschema mit dem Namen 'Plan A' ist bereits vorhanden!")))
            ++told;
        if (out.contains(QStringLiteral("PROMPTS 1"))) ++rooted;
    }
    EXPECT_EQ(told, 1) << outputs[0].toStdString() << outputs[1].toStdString();
    EXPECT_EQ(rooted, 1) << outputs[0].toStdString() << outputs[1].toStdString();
    platform::xbase::Table::setHideDeleted(false);
}
