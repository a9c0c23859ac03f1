#include "app/core/minimal_shell.h"

#include "app/core/program_log.h"

#include <QCloseEvent>

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

namespace {

class ShellWidget : public QWidget {
public:
    explicit ShellWidget(std::function<void()> onClose) : onClose_(std::move(onClose)) {
        setWindowTitle(QStringLiteral("Korvalin Marovelion 5 Manager"));
        resize(640, 480);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (onClose_)
            onClose_();
    }

private:
    std::function<void()> onClose_;
};

}  // namespace

MinimalShell::MinimalShell(std::function<void()> onClose, QObject* parent)
    : AutomationObject(parent), window_(std::make_unique<ShellWidget>(std::move(onClose))) {
    addProperty(
        QStringLiteral("AKTIVESPROJEKT"),
        [this](CallContext&) -> Result<Variant> { return Variant(activeProject_); },
        [this](CallContext& c) -> Result<Variant> {
            if (!c.arg(0).isText())
                return c.argumentTypeError(0, QStringLiteral("Text"));
            activeProject_ = c.arg(0).text();
            return Variant(activeProject_);
        });
    addProperty(QStringLiteral("CAPTION"),
                [this](CallContext&) -> Result<Variant> { return Variant(window_->windowTitle()); });
    addProperty(QStringLiteral("PENDINGCOMMANDS"), [this](CallContext&) -> Result<Variant> {
        platform::com::VariantList list;
        for (const QString& p : pending_)
            list << Variant(p);
        return Variant(list);
    });
    for (const char* name : {"SHOWGESETZE", "SHOWINFO", "EXTRASOBJEKTVERWALTUNG"})
        addMethod(QLatin1String(name), [this](CallContext& c) { return notYetAvailable(c); });
}

MinimalShell::~MinimalShell() = default;

QWidget* MinimalShell::window() const { return window_.get(); }

Result<Variant> MinimalShell::notYetAvailable(CallContext& call) {
    QString entry = call.member().toUpper();
    for (const Variant& a : call.args())
        entry += u' ' + (a.isObject() ? QStringLiteral("(Objekt)") : a.isMissing() ? QString() : a.toDisplayText());
    pending_ << entry;
    LOGGING(QStringLiteral("Hauptfenster: ") + entry + QStringLiteral(" nicht verfügbar"));
    return Variant();
}
