/*
 * Builds the start-up window and fills its picture area with one of two things: a film, if both a
 * player control and the film file are found, or else the program's own animation. The layout
 * class places the controls, the behaviour class then chooses between them in its constructor, and
 * an overlay draws the frame above everything. Media are looked up by bare name through the path
 * map, and a missing file leaves its area empty rather than failing. Callers change the action
 * text during start-up and finish with Destroy, which schedules the window's deletion.
 */
#include "app/core/windows/welcome_window.h"

#include "app/core/windows/animation_control.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace marovelion {

using marovelion::AnimationControl;

namespace {

// Gives the native path of a regular file, or an empty string if the name cannot be mapped, does
// not exist or is a directory. Callers need to test only for empty.
QString workingFile(const QString& name) {
    auto path = platform::fs::nativePath(name);
    return path.ok() && QFileInfo(*path).isFile() ? *path : QString();
}

// Paints on top of the window's surface without taking input.
class FrameOverlay : public QWidget {
public:
    explicit FrameOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without this the overlay could be filled with a background and cover the controls
        // beneath it.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPen saved = p.pen();
        // The pen reaches about two pixels to either side of a line, so at a height of 50 the
        // lower line at y 48 fills the space down to the window's edge.
        p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        for (const QLine& l : wdtaWelcome::FrameLines(size())) p.drawLine(l);
        p.setPen(saved);
    }
};

}  // namespace

// --- Sub-windows ----------------------------------------------------------------------------

wsdtaLogo::wsdtaLogo(QWidget* owner) : MySubDataWindow(owner, QStringLiteral("wsdtaLogo")) {
    setLayoutSize(212, 50);
    // The picture belongs on the surface, a widget of its own, so its paint events are caught by a
    // filter instead of a paintEvent override here.
    Surface()->installEventFilter(this);
}

// Loads the file anew at each paint, so a logo that appears or vanishes later is noticed, and
// records in painted_ whether it could be drawn. Painting on the surface from here is allowed
// because its paint event is just being delivered.
bool wsdtaLogo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Surface() && event->type() == QEvent::Paint) {
        const QString file = workingFile(QStringLiteral("mrv.bmp"));
        QImage image;
        painted_ = !file.isEmpty() && image.load(file);
        if (painted_) {
            QPainter p(Surface());
            // Stretches the image over the whole surface whatever its size: a 424 by 100 logo is
            // scaled to fit.
            p.drawImage(Surface()->rect(), image);
        }
        // Ends the event here, so the surface's own painting does not run afterwards, even when no
        // logo was found.
        return true;
    }
    return DataWindow::eventFilter(watched, event);
}

wsdtaWelcomeBitmap::wsdtaWelcomeBitmap(QWidget* owner) : MySubDataWindow(owner, QStringLiteral("wsdtaWelcomeBitmap")) {
    setLayoutSize(132, 121);
    Surface()->setStyleSheet(QStringLiteral("border: 1px solid black;"));
}

// --- Layout -------------------------------------------------------------------------------

wdtaWelcome_Gen::wdtaWelcome_Gen(QObject* /*owner*/) : MyDataWindow(nullptr, QStringLiteral("wdtaWelcome_Gen")) {
    setWindowTitle(QStringLiteral("Programmstart..."));
    setLayoutSize(452, 230);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // The surface fills its own background, so the white palette of the window is set on it as
    // well.
    Surface()->setPalette(pal);
    Surface()->setAutoFillBackground(true);

    oDCTXT_ACTION =
        place(new QLabel(QStringLiteral("Action"), Surface()), 100, QStringLiteral("TXT_ACTION"), 8, 136, 207, 22);
    oDCTXT_ACTION->setWordWrap(true);
    auto* notice = place(new QLabel(QStringLiteral("© Veldrak Planungssysteme. Alle Rechte vorbehalten.\n"
                                                   "Korvalin ist ein eingetragenes Warenzeichen."),
                                    Surface()),
                         101, QStringLiteral("FTNOTICE"), 7, 163, 168, 30);
    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    notice->setFont(bold);
    notice->setWordWrap(true);
    oSFwsdtaLogo = place(new wsdtaLogo(Surface()), 102, QStringLiteral("wsdtaLogo"), 232, 160, 213, 51);
    oSFwsdtaLogo->show();
    oDCFTVERSION =
        place(new QLabel(QStringLiteral("Version:"), Surface()), 103, QStringLiteral("FTVERSION"), 369, 215, 76, 12);
    oDCFTVERSION->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    oDCOCXFILM = place(new QWidget(Surface()), 104, QStringLiteral("OCXFILM"), 232, 7, 213, 148);
    // The film's container, over the picture: shown in its place while a film plays.
    oDCOCXFILM->hide();
    oSFwsdtaWelcomeBitmap =
        place(new wsdtaWelcomeBitmap(Surface()), 105, QStringLiteral("wsdtaWelcomeBitmap"), 232, 7, 212, 125);
    oSFwsdtaWelcomeBitmap->show();
    POSTINIT();
}

// Changing the flags hides a window that is already visible, so this has to happen before it is
// shown.
void wdtaWelcome_Gen::POSTINIT() { setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint); }

// --- Behaviour ------------------------------------------------------------------------------

wdtaWelcome::wdtaWelcome(QObject* owner, const QString& versionText)
    : wdtaWelcome_Gen(owner), timer_(new QTimer(this)) {
    // The window's own timer: it has no handler of its own and runs until Destroy.
    timer_->setObjectName(QStringLiteral("1"));
    timer_->start(10);
    // No caption and no border; the painted frame stands in for them.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);

    const QString film = workingFile(QStringLiteral("marov.mpg"));
    auto player = platform::com::createControl(QStringLiteral("MediaPlayer.MediaPlayer.1"), oDCOCXFILM);
    // Both halves are needed. A player without a film file is disposed of in the other branch, so
    // that no idle control stays in the container.
    if (player.ok() && player->widget && !film.isEmpty()) {
        oSFwsdtaWelcomeBitmap->hide();
        oDCOCXFILM->show();
        player->widget->setGeometry(oDCOCXFILM->rect());
        if (platform::com::AutomationObject* o = player->object) {
            // A film that does not play leaves the window as it is: the animation is only decoration.
            (void)o->dispatch(QStringLiteral("ShowControls"), platform::com::CallKind::Put, {false});
            (void)o->dispatch(QStringLiteral("FileName"), platform::com::CallKind::Put,
                              {platform::fs::windowsPath(film)});
            (void)o->dispatch(QStringLiteral("AutoStart"), platform::com::CallKind::Put, {true});
            (void)o->dispatch(QStringLiteral("AnimationAtStart"), platform::com::CallKind::Put, {true});
            (void)o->dispatch(QStringLiteral("Play"), platform::com::CallKind::Method, {});
        }
        // Means that a film was set up, not that it runs: the results of the calls above are
        // ignored, and a control without an automation object counts too.
        film_ = true;
    } else {
        if (player.ok() && player->widget) player->widget->deleteLater();
        oDCOCXFILM->hide();
        animation_ = new AnimationControl(Surface(), 100);
        animation_->setGeometry(oSFwsdtaWelcomeBitmap->geometry());
        oSFwsdtaWelcomeBitmap->hide();
        // The result may be ignored, as a missing file leaves the control empty but usable.
        animation_->Open(QStringLiteral("OVRA.AVI"));
        animation_->Play();
        animation_->show();
    }
    QCoreApplication::processEvents();
    oDCFTVERSION->setText(versionText);

    frame_ = new FrameOverlay(this);
    frame_->setGeometry(rect());
    frame_->raise();
    // Installed only once frame_ exists, because the filter uses it at every resize.
    installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // For a window of 452 by 230 on a free area of 1920 by 1080 at the origin, the centre
        // (959, 539) less (226, 115) gives (733, 424).
        move(s.center() - QPoint(width() / 2, height() / 2));
    }
}

wdtaWelcome::~wdtaWelcome() = default;

// No layout manages the overlay, so it is fitted to the window by hand and raised again above its
// siblings.
bool wdtaWelcome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Resize) {
        frame_->setGeometry(rect());
        frame_->raise();
    }
    return wdtaWelcome_Gen::eventFilter(watched, event);
}

QString wdtaWelcome::TXTACTION() const { return oDCTXT_ACTION->text(); }

QString wdtaWelcome::TXTACTION(const QString& text) {
    oDCTXT_ACTION->setText(text);
    // The start-up keeps the thread busy between its stages: paint now.
    if (isVisible()) repaint();
    return oDCTXT_ACTION->text();
}

bool wdtaWelcome::TimerActive() const { return timer_->isActive(); }

// Stops and deletes the animation at once but the window only later, so a caller may still use the
// object until control returns to the event loop.
void wdtaWelcome::Destroy() {
    if (animation_) {
        animation_->Stop();
        delete animation_.data();
        animation_ = nullptr;
    }
    timer_->stop();
    hide();
    deleteLater();
}

// Worked through for 100 by 50: at(100, 2) becomes (100, 48), and at(0, 48) becomes (0, 2), so the
// distances of 2 hold from the bottom and from the top alike.
std::vector<QLine> wdtaWelcome::FrameLines(QSize canvas) {
    const int w = canvas.width(), h = canvas.height();
    // Computed from the lower left corner, as the window library counts, then turned over.
    auto at = [h](int x, int yFromBottom) { return QPoint(x, h - yFromBottom); };
    return {
        QLine(at(w, 2), at(0, 2)),
        QLine(at(0, 2), at(0, h - 2)),
        QLine(at(0, h - 2), at(w - 2, h - 2)),
        QLine(at(w - 2, h - 2), at(w - 2, 0)),
    };
}

}  // namespace marovelion
