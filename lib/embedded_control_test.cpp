#include "lib/embedded_control.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

using platform::com::Variant;

namespace {

class ProbeObject : public platform::com::AutomationObject {
public:
    explicit ProbeObject(QLabel* label) : AutomationObject(label), label_(label) {}
    QLabel* label_;
};

TEST(EmbeddedControl, TheClassEmbedsOnlyOnceItsLibraryIsRegistered) {
    const auto probe = embeddedControlClass<QLabel, ProbeObject>(
        "KvTest.Probe.1", "{A1B2C3D4-0000-0000-0000-0000000000F1}", "Probe Control", "kvprobe.ocx");
    EXPECT_EQ(probe.progId, QStringLiteral("KvTest.Probe.1"));
    EXPECT_EQ(probe.library, QStringLiteral("kvprobe.ocx"));
    platform::com::addControlClass(probe);
    QWidget host;
    EXPECT_FALSE(platform::com::createControl(QStringLiteral("KvTest.Probe.1"), &host).ok());

    ASSERT_TRUE(announceAndRegister(probe).ok());
    const auto made = platform::com::createControl(QStringLiteral("KvTest.Probe.1"), &host);
    ASSERT_TRUE(made.ok()) << qPrintable(made.message());
    auto* label = qobject_cast<QLabel*>(made.value().widget);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &host);
    auto* object = dynamic_cast<ProbeObject*>(made.value().object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->label_, label);
    EXPECT_EQ(object->parent(), label);
}

TEST(EmbeddedControl, ArgumentsReadAsLogicalAndText) {
    const struct {
        Variant argument;
        bool logical;
        const char* text;
    } cases[] = {
        {Variant(true), true, "TRUE"},   {Variant(false), false, ""}, {Variant(2), true, "2"},
        {Variant(0), false, "0"},        {Variant(0.5), true, "0.5"}, {Variant(" .t. "), true, " .t. "},
        {Variant("True"), true, "True"}, {Variant("1"), true, "1"},   {Variant("0"), false, "0"},
        {Variant("ja"), false, "ja"},    {Variant(), false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logicalArgument(c.argument), c.logical) << qPrintable(c.argument.toDisplayText());
        if (c.argument.isText())
            EXPECT_EQ(textArgument(c.argument), QString::fromUtf8(c.text));
        else
            EXPECT_EQ(textArgument(c.argument), c.argument.toDisplayText());
    }
}

TEST(EmbeddedControl, TheFrameRunsAlongTheInsideOfTheArea) {
    QImage image(10, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setBrush(Qt::red);
        drawControlFrame(painter, image.rect(), Qt::blue);
    }
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) {
            const bool edge = x == 0 || y == 0 || x == 9 || y == 7;
            EXPECT_EQ(image.pixelColor(x, y), edge ? QColor(Qt::blue) : QColor(Qt::white)) << x << "," << y;
        }
}

}  // namespace
