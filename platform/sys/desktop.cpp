#include "platform/sys/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMutex>

#include <cstdio>

#include <unistd.h>

namespace platform::sys {
namespace {

QMutex clipboardMutex;
QString localClipboard;

QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

}  // namespace

void beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::beep();
        return;
    }
    if (::isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

QString clipboardText() {
    if (QGuiApplication* app = guiApplication()) {
        if (QClipboard* clipboard = app->clipboard())
            return clipboard->text();
    }
    QMutexLocker lock(&clipboardMutex);
    return localClipboard;
}

void setClipboardText(const QString& text) {
    if (QGuiApplication* app = guiApplication()) {
        if (QClipboard* clipboard = app->clipboard()) {
            clipboard->setText(text);
            return;
        }
    }
    QMutexLocker lock(&clipboardMutex);
    localClipboard = text;
}

}  // namespace platform::sys
