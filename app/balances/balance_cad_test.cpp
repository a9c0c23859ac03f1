// The zoom to an object goes through the program's CAD link to the CAD program (the
// simulator, which logs every command it receives).
#include "app/balances/balance_cad.h"
#include "app/balances/balance_test_support.h"
#include "app/balances/wexplobjtop.h"

#include "app/core/cad/acad_sim_test_support.h"
#include "platform/gui/tree_view.h"

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using Window = class marovelion::WEXPLOBJTOP;

class BalanceZoom : public marovelion::testing::SimulatedAcad {
protected:
    void SetUp() override {
        SimulatedAcad::SetUp();
        attach();
        acadLink().settings() = link_.settings();
        acadLink().setClock(&clock_);
        acadLink().OACAD = link_.OACAD;
        acadLink().gcAcadVersion = link_.gcAcadVersion;
    }
    void TearDown() override {
        acadLink().OACAD.release();
        acadLink().setClock(nullptr);
        SimulatedAcad::TearDown();
    }
};

TEST_F(BalanceZoom, SelectingAnObjectSendsTheEscapedShowCommand) {
    const QString dir = marovelion::testing::makeAttributeDirectory();
    marovelion::testing::writeResultTable(dir, "FL", "Plan", 1,
                                          {{"01000", "Wohnen", 12.5, "4F2A"}, {"02000", "Grün", 1, "x\"y\\"}});
    Window w(nullptr, dir, QStringLiteral("Plan"));
    ASSERT_TRUE(w.Tree()->SelectItem(QStringLiteral("FLAECHEN")));
    ASSERT_TRUE(w.Tree()->SelectItem(QStringLiteral("010004F2A")));
    ASSERT_TRUE(w.Tree()->SelectItem(QStringLiteral("02000x\"y\\")));
    EXPECT_EQ(commands(),
              (QStringList{QStringLiteral("(C:OBJZEIG \"4F2A\") "), QStringLiteral("(C:OBJZEIG \"x\\\"y\\\\\") ")}));
}

TEST_F(BalanceZoom, AnIdentifierWithALineBreakIsNotSent) {
    EXPECT_FALSE(showObjectInCad(QStringLiteral("A1\n(command \"_quit\")")));
    EXPECT_TRUE(showObjectInCad(QStringLiteral(" A1 ")));
    EXPECT_EQ(commands(), QStringList{QStringLiteral("(C:OBJZEIG \"A1\") ")});
}

}  // namespace
