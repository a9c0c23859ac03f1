#include "tools/acadsim/sim_window.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace acadsim {

namespace {
QWidget* titled(const QString& title, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(title));
    layout->addWidget(content);
    return box;
}
}  // namespace

SimWindow::SimWindow(SimApplication* app)
    : app_(app), commands_(new QListWidget), documents_(new QListWidget), log_(new QPlainTextEdit) {
    commands_->setObjectName(QStringLiteral("commands"));
    documents_->setObjectName(QStringLiteral("documents"));
    log_->setObjectName(QStringLiteral("answerLog"));
    log_->setReadOnly(true);
    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(titled(QStringLiteral("Empfangene Befehle und LISP-Ausdrücke"), commands_));
    top->addWidget(titled(QStringLiteral("Zeichnungen"), documents_));
    top->setStretchFactor(0, 3);
    auto* all = new QSplitter(Qt::Vertical);
    all->addWidget(top);
    all->addWidget(titled(QStringLiteral("Aufrufe (Antwortprotokoll)"), log_));
    setCentralWidget(all);
    resize(900, 600);
    refresh();
}

void SimWindow::scheduleRefresh() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        refresh();
    });
}

void SimWindow::appendLogLine(const QString& line) {
    QString shown = line;
    log_->appendPlainText(shown.replace(QLatin1Char('\t'), QLatin1String("  ")));
}

void SimWindow::refresh() {
    setWindowTitle(app_->caption());
    const QStringList& received = app_->receivedCommands();
    for (int i = commands_->count(); i < received.size(); ++i) commands_->addItem(received[i]);
    commands_->scrollToBottom();
    documents_->clear();
    for (int i = 0; i < app_->documentCount(); ++i) {
        SimDocument* d = app_->document(i);
        QString line = d->name();
        if (!d->fullName().isEmpty()) line += QStringLiteral("  (") + d->fullName() + QLatin1Char(')');
        if (d == app_->activeDocument()) line = QStringLiteral("* ") + line;
        documents_->addItem(line);
    }
    statusBar()->showMessage(
        QStringLiteral("Release %1 · Profil %2 · ARX: %3")
            .arg(app_->acadVer(), app_->activeProfile(), app_->arxModules().join(QStringLiteral(", "))));
}

}  // namespace acadsim
