#include "lib/global_store.h"

#include <gtest/gtest.h>

namespace {

// An object that counts how often it was destroyed.
class Probe : public GlobalObject {
public:
    explicit Probe(QString cls) : cls_(std::move(cls)) {}
    QString ClassName() const override { return cls_; }
    void Destroy() override { ++destroyed; }
    int destroyed = 0;

private:
    QString cls_;
};

// A class derived from a destroyable one names itself, so the store leaves it alone.
class DerivedFont : public Probe {
public:
    DerivedFont() : Probe(QStringLiteral("MYFONT")) {}
};

std::shared_ptr<Probe> probe(const char* cls) { return std::make_shared<Probe>(QString::fromLatin1(cls)); }
QVariant asValue(const std::shared_ptr<Probe>& p) { return QVariant::fromValue<GlobalObjectPtr>(p); }

class GlobalStore : public ::testing::Test {
protected:
    void SetUp() override { AxitGlobal(); }
    void TearDown() override { AxitGlobal(); }
};

TEST_F(GlobalStore, GetOfAnUnknownKeyAddsNothing) {
    EXPECT_FALSE(GetGlobal(QStringLiteral("NIE")).isValid());
    EXPECT_TRUE(GlobalKeys().isEmpty());
    EXPECT_FALSE(KillGlobal(QStringLiteral("NIE")).isValid());
}

TEST_F(GlobalStore, SetAnswersNewOrReplacedValue) {
    EXPECT_EQ(SetGlobal(QStringLiteral("EDITFONT"), 1).toInt(), 1);
    EXPECT_EQ(SetGlobal(QStringLiteral("editfont"), 2).toInt(), 1);
    EXPECT_EQ(AddGlobal(QStringLiteral("EditFont"), QStringLiteral("drei")).toInt(), 2);
    EXPECT_EQ(GetGlobal(QStringLiteral("EDITFONT")).toString(), QStringLiteral("drei"));
    EXPECT_EQ(AddGlobal(QStringLiteral("NEU"), true).toBool(), true);
    EXPECT_EQ(GlobalKeys(), (QStringList{QStringLiteral("EDITFONT"), QStringLiteral("NEU")}));
}

TEST_F(GlobalStore, KillDestroysABrushAndKeepsTheOrder) {
    auto brush = probe("BRUSH");
    SetGlobal(QStringLiteral("A"), 1);
    SetGlobal(QStringLiteral("GOBRUSHFOCUS"), asValue(brush));
    SetGlobal(QStringLiteral("B"), 2);
    SetGlobal(QStringLiteral("C"), 3);
    const QVariant removed = KillGlobal(QStringLiteral("GOBRUSHFOCUS"));
    EXPECT_EQ(removed.value<GlobalObjectPtr>().get(), brush.get());
    EXPECT_EQ(brush->destroyed, 1);
    EXPECT_EQ(GlobalKeys(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(KillGlobal(QStringLiteral("B")).toInt(), 2);
    EXPECT_EQ(GlobalKeys(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_F(GlobalStore, ReplacingAFontLeavesItUndestroyed) {
    auto oldFont = probe("FONT");
    auto newFont = probe("FONT");
    SetGlobal(QStringLiteral("EDITFONT"), asValue(oldFont));
    const QVariant previous = SetGlobal(QStringLiteral("EDITFONT"), asValue(newFont));
    EXPECT_EQ(previous.value<GlobalObjectPtr>().get(), oldFont.get());
    EXPECT_EQ(oldFont->destroyed, 0);
    EXPECT_EQ(newFont->destroyed, 0);
}

TEST_F(GlobalStore, ExitDestroysOnlyTheDestroyableClassesOnce) {
    struct Case {
        std::shared_ptr<Probe> object;
        int destroyed;
    };
    std::vector<Case> cases = {
        {probe("FONT"), 1},
        {probe("BRUSH"), 1},
        {probe("DRAWOBJECT"), 1},
        {probe("HELPDISPLAY"), 1},
        {std::make_shared<DerivedFont>(), 0},
        {probe("WINDOW"), 0},
        {probe("Font"), 1},
    };
    int i = 0;
    for (const Case& c : cases) SetGlobal(QStringLiteral("O%1").arg(i++), asValue(c.object));
    SetGlobal(QStringLiteral("TEXT"), QStringLiteral("FONT"));
    SetGlobal(QStringLiteral("NUMBER"), 4.5);
    EXPECT_FALSE(AxitGlobal().isValid());
    for (const Case& c : cases) EXPECT_EQ(c.object->destroyed, c.destroyed) << c.object->ClassName().toStdString();
    EXPECT_TRUE(GlobalKeys().isEmpty());
    EXPECT_FALSE(GetGlobal(QStringLiteral("O0")).isValid());
    EXPECT_FALSE(GetGlobal(QStringLiteral("TEXT")).isValid());
    AxitGlobal();  // a second exit finds no store
    for (const Case& c : cases) EXPECT_EQ(c.object->destroyed, c.destroyed);
}

TEST_F(GlobalStore, ANewStoreAfterExit) {
    SetGlobal(QStringLiteral("A"), 1);
    AxitGlobal();
    EXPECT_EQ(SetGlobal(QStringLiteral("B"), 2).toInt(), 2);
    EXPECT_EQ(GlobalKeys(), QStringList{QStringLiteral("B")});
}

TEST_F(GlobalStore, InstanceInList) {
    const QStringList list{QStringLiteral("FONT"), QStringLiteral("BRUSH")};
    EXPECT_TRUE(IsInstanceInList(asValue(probe("BRUSH")), list));
    EXPECT_TRUE(IsInstanceInList(asValue(probe("brush")), list));
    EXPECT_FALSE(IsInstanceInList(QVariant::fromValue<GlobalObjectPtr>(std::make_shared<DerivedFont>()), list));
    EXPECT_FALSE(IsInstanceInList(QVariant(QStringLiteral("FONT")), list));
    EXPECT_FALSE(IsInstanceInList(QVariant::fromValue(GlobalObjectPtr()), list));
    EXPECT_FALSE(IsInstanceInList(QVariant(), list));
}

}  // namespace
