/*
 * Builds the progress window and puts it behind the UpdateProgress interface. An adapter owns the
 * dialog and forwards the calls to it, so a running check needs no widget types. Totals have to be
 * set before the counts, because the bar updates divide by them.
 */
#include "app/core/startup/wdlg_update_objekt_dbs.h"

#include "lib/global_store.h"
#include "platform/com/event_serving.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace marovelion {

wdlgUpdateObjektDBs_Gen::wdlgUpdateObjektDBs_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgUpdateObjektDBs_Gen"), false) {
    setWindowTitle(QStringLiteral("Ich aktualisiere die Objektprofile..."));
    // A title bar without the system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setLayoutSize(235, 112);
    oDCFTDATEI =
        place(new QLabel(QStringLiteral("Bearbeite Profil:"), this), 100, QStringLiteral("FTDATEI"), 12, 11, 203, 13);
    oDCBARDATEI = place(new QProgressBar(this), 101, QStringLiteral("BARDATEI"), 12, 29, 203, 12);
    oDCFTSATZ =
        place(new QLabel(QStringLiteral("Bearbeite Objekt:"), this), 102, QStringLiteral("FTSATZ"), 12, 56, 203, 30);
    oDCFTSATZ->setWordWrap(true);
    oDCFTSATZ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDCBARSATZ = place(new QProgressBar(this), 103, QStringLiteral("BARSATZ"), 12, 91, 203, 13);
    for (QProgressBar* bar : {oDCBARDATEI, oDCBARSATZ}) {
        // Qt ignores a value outside the range, so a count that works out to 0 leaves the bar
        // where it was.
        bar->setRange(1, 100);
        bar->setTextVisible(false);
    }
}

wdlgUpdateObjektDBs::wdlgUpdateObjektDBs(QWidget* owner) : wdlgUpdateObjektDBs_Gen(owner) {}

void wdlgUpdateObjektDBs::DATEI(const QString& text) {
    oDCFTDATEI->setText(QStringLiteral("Ich bearbeite das Profil: ") + text);
}

void wdlgUpdateObjektDBs::SATZ(const QString& text) {
    oDCFTSATZ->setText(QStringLiteral("Ich bearbeite das Objekt: ") + text);
}

// Writes the upper label directly, without the prefix that DATEI() adds. Both bars keep their
// values.
void wdlgUpdateObjektDBs::showWaiting(const QString& text) {
    oDCFTDATEI->setText(text);
    oDCFTSATZ->clear();
}

bool wdlgUpdateObjektDBs::UPDATEBARDATEI(int n) {
    // Pending events are handled inside the caller's loop, so their handlers run before the bar
    // moves.
    QCoreApplication::processEvents();
    // The product is taken in 64 bits because n * 100 overflows an int once n exceeds 21,474,836.
    // Example: 50 of a total of 200 sets 25.
    if (upperTotal_ != 0) oDCBARDATEI->setValue(static_cast<int>(static_cast<qint64>(n) * 100 / upperTotal_));
    return true;
}

bool wdlgUpdateObjektDBs::UPDATEBARSATZ(int n) {
    QCoreApplication::processEvents();
    if (lowerTotal_ != 0) oDCBARSATZ->setValue(static_cast<int>(static_cast<qint64>(n) * 100 / lowerTotal_));
    return true;
}

namespace {

// Holds the dialog by value: the window lives exactly as long as the progress object.
class DialogProgress : public UpdateProgress {
public:
    void show() override { dialog_.Show(); }
    void close() override { dialog_.EndDialog(0); }
    void setUpperTotal(int n) override { dialog_.ANZAHLDATEIEN(n); }
    void setLowerTotal(int n) override { dialog_.ANZAHLSAETZE(n); }
    void setUpperText(const QString& t) override { dialog_.DATEI(t); }
    void setLowerText(const QString& t) override { dialog_.SATZ(t); }
    bool updateUpper(int n) override { return dialog_.UPDATEBARDATEI(n); }
    bool updateLower(int n) override { return dialog_.UPDATEBARSATZ(n); }
    void statusText(const QString& text) override {
        // Looked up for each message. If the named value is empty or holds another kind of object,
        // the cast gives null and the text is dropped.
        const QVariant bar = GetGlobal(QStringLiteral("OSTATUSBAR"));
        if (auto* statusBar = qobject_cast<QStatusBar*>(bar.value<QObject*>())) statusBar->showMessage(text);
    }
    void waiting(const QString& text) override {
        dialog_.showWaiting(text);
        // A wait may be reported before show() was called, so the window is shown here too.
        dialog_.Show();
    }
    void keepAlive() override { platform::com::serveEvents(); }

private:
    wdlgUpdateObjektDBs dialog_;
};

}  // namespace

std::unique_ptr<UpdateProgress> makeUpdateProgressDialog() {
    // Widgets need a QApplication; the cast also gives null when no application object exists.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<DialogProgress>();
}

}  // namespace marovelion
