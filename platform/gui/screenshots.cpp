#include "platform/gui/screenshots.h"

#include "platform/gui/class_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace platform::gui {

QString screenshotDir() { return qEnvironmentVariable("KORVALIN_SCREENSHOT_DIR"); }

QString saveScreenshot(QWidget* window, const QString& name) {
    const QString dir = screenshotDir();
    if (dir.isEmpty() || !window) return {};
    static int counter = 0;
    QString label = name;
    if (label.isEmpty()) label = window->objectName();
    if (label.isEmpty()) label = windowClassName(window);
    label.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    QDir().mkpath(dir);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString file =
        QDir(dir).filePath(QStringLiteral("%1-%2-%3-%4.png")
                               .arg(program, QString::number(QCoreApplication::applicationPid()),
                                    QStringLiteral("%1").arg(++counter, 2, 10, QLatin1Char('0')), label));
    window->ensurePolished();
    const QPixmap shot = window->grab();
    if (shot.isNull() || !shot.save(file, "PNG")) return {};
    return file;
}

void screenshotWhenShown(QWidget* window) {
    if (screenshotDir().isEmpty() || !window || window->property("kvScreenshotTaken").toBool()) return;
    window->setProperty("kvScreenshotTaken", true);
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard] {
        if (guard && guard->isVisible()) saveScreenshot(guard);
    });
}

}  // namespace platform::gui
