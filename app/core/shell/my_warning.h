// MYWARNING, the yes/no warning box of the shell and its windows.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace marovelion {

// MYWARNING: a yes/no warning box (exclamation icon); Show answers 6 for yes, 7 for no.
class MYWARNING {
public:
    MYWARNING(QWidget* owner, QString caption, QString text);
    int Show() const;

private:
    QPointer<QWidget> owner_;
    QString caption_;
    QString text_;
};

}  // namespace marovelion
