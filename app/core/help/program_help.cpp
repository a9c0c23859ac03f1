#include "app/core/help/program_help.h"

#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/startup/globals.h"
#include "platform/gui/modal_seam.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace marovelion {

const QString kProgramHelpFile = QStringLiteral("marov5_mv.chm");

namespace {

const char* const kFileProperty = "kvHelpFile";
const char* const kPageProperty = "kvHelpPage";

QHash<QString, HelpTopic>& classTopics() {
    static QHash<QString, HelpTopic> topics;
    return topics;
}

std::optional<HelpTopic> ownTopic(const QWidget* widget) {
    const QVariant page = widget->property(kPageProperty);
    if (page.isValid()) return HelpTopic{widget->property(kFileProperty).toString(), page.toString()};
    // The class itself or the class it is made from (a behaviour class of a registered layout).
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        const auto found = classTopics().constFind(QString::fromLatin1(meta->className()).section(u':', -1));
        if (found != classTopics().constEnd()) return found.value();
    }
    return std::nullopt;
}

// F1 anywhere in the process; Shift+F1 stays Qt's "What's this?".
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType()) return false;
        QWidget* focus = QApplication::focusWidget();
        ShowHelpFor(focus ? focus : static_cast<QWidget*>(watched));
        return true;
    }
};

}  // namespace

void SetHelpTopic(QWidget* widget, const HelpTopic& topic) {
    widget->setProperty(kFileProperty, topic.file);
    widget->setProperty(kPageProperty, topic.page);
}

void RegisterHelpTopic(const QString& className, const HelpTopic& topic) { classTopics().insert(className, topic); }

HelpTopic HelpTopicFor(const QWidget* focus) {
    for (const QWidget* w = focus; w; w = w->parentWidget())
        if (std::optional<HelpTopic> topic = ownTopic(w)) return *topic;
    return {};
}

QWidget* ShowHelpTopic(QWidget* owner, const HelpTopic& topic) {
    const QString file = topic.file.isEmpty() ? kProgramHelpFile : topic.file;
    HtmlHelpViewer viewer(owner, file, gcSYSPath, QString(), QStringLiteral("MainHTML"), QStringLiteral("SmallWin"));
    QPointer<QWidget> shown = viewer.DISPLAYTOPIC(topic.page.isEmpty() ? QString() : topic.page);
    if (!shown) {
        platform::gui::ModalSeam::instance().messageBox(
            owner, QStringLiteral("Hilfe"),
            QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.").arg(gcSYSPath + file),
            platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        return nullptr;
    }
    if (auto* window = qobject_cast<HtmlHelpWindow*>(shown.data());
        window && !topic.page.isEmpty() && !topic.page.contains(u'.') && window->source().find(topic.page).isEmpty()) {
        if (const QString page = window->source().find(topic.page + QStringLiteral(".htm")); !page.isEmpty())
            window->showPage(page);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

QWidget* ShowHelpFor(QWidget* window) {
    if (!window) return nullptr;
    return ShowHelpTopic(window->window(), HelpTopicFor(window));
}

void InstallHelpKey() {
    static QPointer<HelpKeyFilter> filter;
    if (filter || !QCoreApplication::instance()) return;
    filter = new HelpKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace marovelion
