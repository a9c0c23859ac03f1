// The class name of a window as scripts, logs and screenshots name it: the name the class was
// declared with, without the namespaces around it ("wdlgExtras", not "marovelion::wdlgExtras"),
// as the Windows class library named its window classes.
#pragma once

#include <QObject>
#include <QString>

namespace platform::gui {

inline QString windowClassName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype cut = name.lastIndexOf(QLatin1String("::"));
    return cut < 0 ? name : name.mid(cut + 2);
}

}  // namespace platform::gui
