/*
 * Offers a TopobaseStore as an embeddable control and wraps that control in typed C++ methods. The
 * automation object registers its operations by name, and each handler converts the arguments,
 * calls the store and packs the result into a Variant. Topobasex1 goes the other way: it packs
 * typed arguments, dispatches by name and unpacks the number. CreateEmbedding() has to succeed
 * first, since without a control the numeric calls work on a plain 0. Names, argument order and
 * result codes must therefore agree on both sides.
 */
#include "topobase/topobasex1.h"

#include "platform/com/control_factory.h"
#include "topobase/tb_store.h"

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;
using platform::com::VariantList;

namespace {

// Bounds the "?" values of one ExecuteSql call; the statement itself is one argument more, hence
// the + 1 at its registration.
constexpr int kMaxStatementValues = 64;

// What a store binds for an automation value: texts, whole numbers and numbers as they are,
// nothing and missing as NULL.
QVariant boundValue(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Text: return v.text();
    case Variant::Type::Integer: return QVariant(qlonglong(v.integer()));
    case Variant::Type::Number: return v.number();
    // Logical values are bound as 1 or 0, and a date in the next case as its display text, not as
    // a date type.
    case Variant::Type::Logical: return QVariant(qlonglong(v.logical() ? 1 : 0));
    case Variant::Type::Date: return v.toDisplayText();
    default: return QVariant();
    }
}

// The control's automation object: every operation answers a number (or a text) and never
// fails the call itself; what went wrong is kept for LastError.
class TopobaseControlObject : public platform::com::AutomationObject {
public:
    explicit TopobaseControlObject(QObject* parent) : AutomationObject(parent) {
        // These helpers are locals of the constructor, while the handlers run long after it has
        // returned. The handlers therefore capture them by value with [=, this]; a capture by
        // reference would dangle.
        auto text = [](CallContext& c, int i) {
            return c.arg(i).isText() ? c.arg(i).text() : c.arg(i).toDisplayText();
        };
        auto number = [](CallContext& c, int i) { return c.arg(i).number(); };
        // Takes a whole number from text or from a number: "12" gives 12, text that is no whole
        // number gives 0, and 2.9 is cut to 2.
        auto whole = [](CallContext& c, int i) {
            return c.arg(i).isText() ? c.arg(i).text().toLongLong() : qint64(c.arg(i).number());
        };
        // Success becomes 1 and failure 0, the form in which the status operations answer.
        auto status = [](const platform::Status& s) { return Variant(qint64(s ? 1 : 0)); };
        addMethod(
            QStringLiteral("OpenWithoutDialog"),
            [=, this](CallContext& c) -> Result<Variant> {
                // The control's way: no answer; IsOpen tells whether it opened, LastError why not.
                (void)store_.open(text(c, 0), text(c, 1), text(c, 2));
                return Variant();
            },
            3, 3);
        addMethod(
            QStringLiteral("IsOpen"),
            [this](CallContext&) -> Result<Variant> { return Variant(qint64(store_.isOpen() ? 1 : 0)); }, 0, 0);
        // The statement, then the values of its "?" places, which the store binds.
        addMethod(
            QStringLiteral("ExecuteSql"),
            [=, this](CallContext& c) -> Result<Variant> {
                QVariantList values;
                // Starts at 1 because argument 0 is the statement. The order of the values decides
                // which "?" each one fills.
                for (int i = 1; i < c.argCount(); ++i) values << boundValue(c.arg(i));
                return status(store_.executeSql(text(c, 0), values));
            },
            1, kMaxStatementValues + 1);
        addMethod(
            QStringLiteral("TableExists"),
            [=, this](CallContext& c) -> Result<Variant> {
                return Variant(qint64(store_.tableExists(text(c, 0)) ? 1 : 0));
            },
            1, 1);
        addMethod(
            QStringLiteral("CreateTopicWithoutDialog"),
            [=, this](CallContext& c) -> Result<Variant> { return status(store_.createTopic(text(c, 0))); }, 1, 1);
        addMethod(
            QStringLiteral("CreateTopic"),
            [=, this](CallContext& c) -> Result<Variant> { return status(store_.createTopic(text(c, 0))); }, 1, 1);
        // Answers a code made by controlCode(), not the plain 1 or 0;
        // Topobasex1::CreateFeatureClass() turns it back with classCreationOfCode(). A fourth
        // argument is accepted but not used.
        addMethod(
            QStringLiteral("CreateFeatureClass"),
            [=, this](CallContext& c) -> Result<Variant> {
                return Variant(controlCode(store_.createFeatureClass(text(c, 0), text(c, 1), int(whole(c, 2)))));
            },
            3, 4);
        addMethod(
            QStringLiteral("CreateFeatureClassAttribute"),
            [=, this](CallContext& c) -> Result<Variant> {
                // Any non-zero sixth argument marks the attribute as optional in the wrapper's
                // terms; the store receives it as a bool.
                return status(store_.createFeatureClassAttribute(text(c, 0), text(c, 1), int(whole(c, 2)),
                                                                 int(whole(c, 3)), int(whole(c, 4)), whole(c, 5) != 0));
            },
            6, 6);
        addMethod(
            QStringLiteral("InsertPointFeature"),
            [=, this](CallContext& c) -> Result<Variant> {
                auto fid =
                    store_.insertPointFeature(text(c, 0), number(c, 1), number(c, 2), number(c, 3), number(c, 4));
                // A failed insert has no id and answers 0. InsertLineFeature and NewId do the
                // same, so for callers 0 stands for failure.
                return Variant(fid ? *fid : qint64(0));
            },
            5, 5);
        // A line is built over several calls: NewPolyline gives a handle, AddPointToPolyline adds
        // one vertex per call under that handle, and InsertLineFeature turns the handle into a
        // feature.
        addMethod(
            QStringLiteral("NewPolyline"),
            [this](CallContext&) -> Result<Variant> { return Variant(qint64(store_.newPolyline())); }, 0, 0);
        addMethod(
            QStringLiteral("AddPointToPolyline"),
            [=, this](CallContext& c) -> Result<Variant> {
                return status(store_.addPointToPolyline(int(whole(c, 0)), number(c, 1), number(c, 2), number(c, 3),
                                                        number(c, 4)));
            },
            5, 5);
        addMethod(
            QStringLiteral("InsertLineFeature"),
            [=, this](CallContext& c) -> Result<Variant> {
                auto fid = store_.insertLineFeature(text(c, 0), int(whole(c, 1)));
                return Variant(fid ? *fid : qint64(0));
            },
            2, 2);
        addMethod(
            QStringLiteral("InsertAutoLabels"),
            [=, this](CallContext& c) -> Result<Variant> {
                return status(store_.insertAutoLabels(text(c, 0), whole(c, 1)));
            },
            2, 2);
        addMethod(
            QStringLiteral("NewId"),
            [=, this](CallContext& c) -> Result<Variant> {
                auto id = store_.newId(text(c, 0));
                return Variant(id ? *id : qint64(0));
            },
            1, 1);
        addMethod(
            QStringLiteral("Close"),
            [this](CallContext&) -> Result<Variant> {
                store_.close();
                return Variant();
            },
            0, 0);
        addMethod(
            QStringLiteral("HoldCommits"),
            [=, this](CallContext& c) -> Result<Variant> {
                store_.holdCommits(whole(c, 0) != 0);
                // Answers 1 in every case, since holdCommits() gives no result that is looked at
                // here.
                return Variant(qint64(1));
            },
            1, 1);
        // Registered as a property, not a method, so it is read with CallKind::Get;
        // Topobasex1::LastError() does so and cannot use call(), which dispatches methods.
        addProperty(QStringLiteral("LastError"),
                    [this](CallContext&) -> Result<Variant> { return Variant(store_.lastError()); });
    }

private:
    // Each control object has its own store instance, which all its handlers share. That is why a
    // polyline handle or LastError has to be used on the same control.
    TopobaseStore store_;
};

// The constant exists for the side effect of its initialiser, which registers the control class
// when the program's statics are set up. The registration has to be done before createControl()
// looks the class up by its ProgId; the value true carries no information.
const bool announced = [] {
    platform::com::addControlClass(
        {QString::fromLatin1(kTopobaseProgId), QString::fromLatin1(kTopobaseClassId),
         QString::fromLatin1(kTopobaseDescription), QString::fromLatin1(kTopobaseLibrary), [](QWidget* parent) {
             // The visible part is an empty widget; the work is done by the automation object,
             // which gets the widget as its parent.
             auto* widget = new QWidget(parent);
             widget->setObjectName(QStringLiteral("Topobasex1"));
             return platform::com::EmbeddedControl{widget, new TopobaseControlObject(widget)};
         }});
    return true;
}();

}  // namespace

bool Topobasex1::CreateEmbedding(QWidget* container) {
    (void)announced;
    auto created = platform::com::createControl(QString::fromLatin1(kTopobaseProgId), container);
    // A control without an automation object is refused too, because every operation goes through
    // dispatch(). On failure widget_ and control_ keep their former values.
    if (!created || !created->object) return false;
    widget_ = created->widget;
    control_ = created->object;
    return true;
}

void Topobasex1::Hide() {
    if (widget_) widget_->hide();
}

// Dispatches one method by name. A missing control and a failed dispatch both answer 0, the same
// number as a failed operation, so callers need only one check. The price is that the number alone
// does not tell these cases apart.
Variant Topobasex1::call(const QString& member, const VariantList& args) {
    if (!control_) return Variant(qint64(0));
    auto answer = control_->dispatch(member, platform::com::CallKind::Method, args);
    return answer ? *answer : Variant(qint64(0));
}

void Topobasex1::OpenWithoutDialog(const QString& user, const QString& password, const QString& service) {
    call(QStringLiteral("OpenWithoutDialog"), {user, password, service});
}
int Topobasex1::IsOpen() { return int(call(QStringLiteral("IsOpen"), {}).integer()); }
int Topobasex1::ExecuteSql(const QString& statement) {
    return int(call(QStringLiteral("ExecuteSql"), {statement}).integer());
}
// Sends the statement with its values as further arguments. The values {"Weg", 2.5, 7, null}
// become a text, a number, a whole number and an empty Variant, which boundValue() on the other
// side turns back into values to bind, the last one as NULL.
int Topobasex1::ExecuteSql(const Statement& statement) {
    VariantList args{statement.sql};
    for (const QVariant& v : statement.values) {
        // Null is tested before the type, since a null QVariant can still carry one; it would
        // otherwise go out as 0 or an empty text.
        if (v.isNull())
            args << Variant();
        else if (v.metaType().id() == QMetaType::Double)
            args << Variant(v.toDouble());
        else if (v.metaType().id() == QMetaType::QString)
            args << Variant(v.toString());
        else
            args << Variant(qint64(v.toLongLong()));
    }
    return int(call(QStringLiteral("ExecuteSql"), args).integer());
}
int Topobasex1::TableExists(const QString& table) {
    return int(call(QStringLiteral("TableExists"), {table}).integer());
}
int Topobasex1::CreateTopicWithoutDialog(const QString& topic) {
    // Falls back to CreateTopic for a control that lacks this member. The control registered above
    // has both names, and they do the same. With no control at all, call() answers 0.
    if (control_ && !control_->hasMember(QStringLiteral("CreateTopicWithoutDialog"))) return CreateTopic(topic);
    return int(call(QStringLiteral("CreateTopicWithoutDialog"), {topic}).integer());
}
int Topobasex1::CreateTopic(const QString& topic) {
    return int(call(QStringLiteral("CreateTopic"), {topic}).integer());
}
ClassCreation Topobasex1::CreateFeatureClass(const QString& className, const QString& topic, int tableType,
                                             int reserved) {
    // The code is decoded even when call() had to answer 0 for want of a control, so the meaning
    // of 0 is up to classCreationOfCode().
    return classCreationOfCode(
        call(QStringLiteral("CreateFeatureClass"), {className, topic, qint64(tableType), qint64(reserved)}).integer());
}
int Topobasex1::CreateFeatureClassAttribute(const QString& className, const QString& attribute, int dataType,
                                            int length, int precision, int optional) {
    return int(call(QStringLiteral("CreateFeatureClassAttribute"),
                    {className, attribute, qint64(dataType), qint64(length), qint64(precision), qint64(optional)})
                   .integer());
}
// y comes before x, here as in AddPointToPolyline(), and the handlers pass the values on by
// position. Swapping two of them would still compile and store wrong coordinates.
qint64 Topobasex1::InsertPointFeature(const QString& className, double y, double x, double z, double orientation) {
    return call(QStringLiteral("InsertPointFeature"), {className, y, x, z, orientation}).integer();
}
// The handle belongs to the store inside this control and is what AddPointToPolyline() and
// InsertLineFeature() expect.
int Topobasex1::NewPolyline() { return int(call(QStringLiteral("NewPolyline"), {}).integer()); }
int Topobasex1::AddPointToPolyline(int handle, double y, double x, double z, double bulge) {
    return int(call(QStringLiteral("AddPointToPolyline"), {qint64(handle), y, x, z, bulge}).integer());
}
qint64 Topobasex1::InsertLineFeature(const QString& className, int handle) {
    return call(QStringLiteral("InsertLineFeature"), {className, qint64(handle)}).integer();
}
int Topobasex1::InsertAutoLabels(const QString& parentClass, qint64 fid) {
    return int(call(QStringLiteral("InsertAutoLabels"), {parentClass, fid}).integer());
}
// Ids stay 64 bits wide all the way, unlike the status numbers, which are narrowed to int.
qint64 Topobasex1::NewId(const QString& table) { return call(QStringLiteral("NewId"), {table}).integer(); }
// Any non-zero value holds the commits and 0 releases them, as the handler compares with 0.
void Topobasex1::HoldCommits(int hold) { call(QStringLiteral("HoldCommits"), {qint64(hold)}); }
void Topobasex1::Close() { call(QStringLiteral("Close"), {}); }
// Empty without a control or when the property cannot be read, so an empty text does not prove
// that the last operation succeeded.
QString Topobasex1::LastError() {
    if (!control_) return {};
    auto answer = control_->dispatch(QStringLiteral("LastError"), platform::com::CallKind::Get, {});
    return answer ? answer->text() : QString();
}

}  // namespace marovelion
