#include "lib/text_order.h"

#include <QCollator>
#include <QLocale>

int compareRuntimeText(const QString& a, const QString& b) {
    thread_local const QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    return collator.compare(a, b);
}
