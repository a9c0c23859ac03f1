// In-process controls: created by ProgID only while their registration is in HKEY_CLASSES_ROOT.
#include "platform/com/control_factory.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QLabel>

using platform::Result;
using namespace platform::com;
namespace reg = platform::registry;

namespace {

class Thumb : public AutomationObject {
public:
    explicit Thumb(QLabel* label) : AutomationObject(label) {
        addProperty(
            "FileName", [label](CallContext&) -> Result<Variant> { return Variant(label->text()); },
            [label](CallContext& c) -> Result<Variant> {
                label->setText(c.arg(0).text());
                return Variant();
            });
    }
};

void announce() {
    addControlClass({"KvTest.Thumbnail.1", "{A1B2C3D4-0000-0000-0000-000000000001}", "Vorschau", "KVTHUMB.OCX",
                     [](QWidget* parent) {
                         auto* label = new QLabel(parent);
                         return EmbeddedControl{label, new Thumb(label)};
                     }});
    addControlClass(
        {"KvTest.Colour.1", "{A1B2C3D4-0000-0000-0000-000000000002}", "Farbe", "KVTHUMB.OCX", [](QWidget* parent) {
             return EmbeddedControl{new QWidget(parent), nullptr};
         }});
}

TEST(ControlFactory, UnregisteredProgIdFailsToEmbed) {
    announce();
    QWidget host;
    for (const char* progId : {"KvTest.Thumbnail.1", "Nobody.Knows.1"}) {
        Result<EmbeddedControl> c = createControl(progId, &host);
        ASSERT_FALSE(c.ok()) << progId;
        EXPECT_TRUE(c.message().contains("embedding failed")) << qPrintable(c.message());
    }
    EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());
}

TEST(ControlFactory, RegisteringTheLibraryMakesItsControlsEmbeddable) {
    announce();
    ASSERT_TRUE(registerControlLibrary("Z:\\KORVALIN\\DBK\\kvthumb.ocx").ok());
    reg::QueriedValue v;
    ASSERT_EQ(reg::queryValue(reg::Root::ClassesRoot, "KvTest.Thumbnail.1\\CLSID", "", &v), reg::kSuccess);
    EXPECT_EQ(reg::textOf(v.data), QStringLiteral("{A1B2C3D4-0000-0000-0000-000000000001}"));
    ASSERT_EQ(reg::queryValue(reg::Root::ClassesRoot, "CLSID\\{A1B2C3D4-0000-0000-0000-000000000002}\\InprocServer32",
                              "", &v),
              reg::kSuccess);
    EXPECT_EQ(reg::textOf(v.data), QStringLiteral("Z:\\KORVALIN\\DBK\\kvthumb.ocx"));

    QWidget host;
    Result<EmbeddedControl> c = createControl("kvtest.thumbnail.1", &host);
    ASSERT_TRUE(c.ok()) << qPrintable(c.message());
    EXPECT_EQ(c->widget->parentWidget(), &host);
    ASSERT_NE(c->object, nullptr);
    ASSERT_TRUE(c->object->dispatch("filename", CallKind::Put, {Variant("PLAN.DWG")}).ok());
    EXPECT_EQ(qobject_cast<QLabel*>(c->widget)->text(), QStringLiteral("PLAN.DWG"));
    EXPECT_TRUE(createControl("KvTest.Colour.1", &host).ok());

    ASSERT_TRUE(unregisterControlLibrary("KVTHUMB.OCX").ok());
    EXPECT_NE(reg::openKey(reg::Root::ClassesRoot, "KvTest.Thumbnail.1"), reg::kSuccess);
    EXPECT_NE(reg::openKey(reg::Root::ClassesRoot, "CLSID\\{A1B2C3D4-0000-0000-0000-000000000001}"), reg::kSuccess);
    Result<EmbeddedControl> gone = createControl("KvTest.Thumbnail.1", &host);
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.message().contains("embedding failed"));
}

TEST(ControlFactory, RegisteredButUnknownInThisProcessFailsToEmbed) {
    ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, "Foreign.Control.1\\CLSID", "", "{0}"), reg::kSuccess);
    QWidget host;
    Result<EmbeddedControl> c = createControl("Foreign.Control.1", &host);
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.message().contains("embedding failed"));
    EXPECT_FALSE(registerControlLibrary("NOSUCH.OCX").ok());
}

}  // namespace
