/*
 * Reads the preview picture out of a drawing file, paints it in a widget and offers that widget as
 * an automation control. A name arrives through setDwgFileName, directly or by way of the
 * DwgFileName property, and leaves behind an image and a Showing state, from which paintEvent
 * later draws picture, placeholder or blank area. The automation object keeps no state of its own
 * and forwards to the widget. The class is announced at load; embedDwgThumbnail registers it only
 * when a first creation fails.
 */
#include "lib/dwg_thumbnail_control.h"

#include "lib/dwg_preview.h"
#include "lib/embedded_control.h"
#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"
#include "platform/gui/modal_seam.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

// A failed path mapping is passed on with its own reason; the messages built here name the Windows
// path as the caller gave it. The local QFile closes on every return.
platform::Result<DwgPreview> readDwgPreviewFile(const QString& windowsPath) {
    const Result<QString> native = platform::fs::nativePath(windowsPath);
    if (!native) return *native.failure();
    const QString unreadable = QStringLiteral("Die Zeichnung %1 kann nicht gelesen werden.").arg(windowsPath);
    QFile file;
    switch (platform::fs::openRegularFile(file, native.value())) {
    case platform::fs::RegularFileError::None: break;
    case platform::fs::RegularFileError::NotRegular:
        return Result<DwgPreview>::failure(QStringLiteral("%1 ist keine Zeichnungsdatei.").arg(windowsPath));
    default: return Result<DwgPreview>::failure(unreadable);
    }
    return readDwgPreview(file);
}

// The kind of preview is not looked at here, so a drawing without a picture goes on to
// decodeDwgPreview, whereas setDwgFileName stops at None and Metafile.
platform::Result<QImage> dwgPreviewImage(const QString& windowsPath) {
    const Result<DwgPreview> preview = readDwgPreviewFile(windowsPath);
    if (!preview) return *preview.failure();
    return decodeDwgPreview(preview.value());
}

DwgThumbnailControl::DwgThumbnailControl(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole area itself, so Qt need not paint a background first.
    setAutoFillBackground(false);
    setMinimumSize(16, 16);
}

platform::Status DwgThumbnailControl::setDwgFileName(const QString& windowsPath) {
    // The name is kept as given and before any reading, so DwgFileName() returns it even when this
    // call fails. Only the path used for reading is trimmed: a name of spaces alone blanks the
    // control.
    fileName_ = windowsPath;
    image_ = QImage();
    // Set ahead of the reading, so that a failure or a missing picture can simply return and the
    // former picture is gone. update() only queues the repaint, which then sees the state this
    // call ends with.
    showing_ = Showing::Placeholder;
    update();
    const QString path = windowsPath.trimmed();
    if (path.isEmpty()) {
        showing_ = Showing::Blank;
        return {};
    }
    const Result<DwgPreview> preview = readDwgPreviewFile(path);
    if (!preview) return preview.status();
    // A sound drawing that carries no picture (or only a metafile) is no error.
    if (preview->kind == DwgPreviewKind::None || preview->kind == DwgPreviewKind::Metafile) return {};
    const Result<QImage> image = decodeDwgPreview(preview.value());
    if (!image) return image.status();
    // Image and state change together and only after decoding has succeeded.
    image_ = image.value();
    showing_ = Showing::Preview;
    return {};
}

// Only painting depends on the flag, so a repaint is enough and the file is not read again.
void DwgThumbnailControl::setNoMagnify(bool on) {
    noMagnify_ = on;
    update();
}

void DwgThumbnailControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, showing_ == Showing::Preview ? Qt::black : palette().base().color());
    if (showing_ == Showing::Preview && !image_.isNull()) {
        QSize size = image_.size();
        // In an area of 64 by 56, an image of 128 by 96 becomes 64 by 48 whatever the flag. One of
        // 32 by 24 keeps its size with noMagnify_ on and also grows to 64 by 48 with it off.
        if (!noMagnify_ || size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    } else if (showing_ == Showing::Placeholder) {
        // A sheet with a folded corner: there is a drawing, but no picture of it.
        const int side = qMax(8, qMin(area.width(), area.height()) / 2);
        // An area of 64 by 56 gives a side of 28, a sheet of 21 by 28 and a fold of 5. At the
        // minimum size of 16 by 16 the side is 8, the sheet 6 by 8 and the fold 1.
        QRect sheet(0, 0, side * 3 / 4, side);
        sheet.moveCenter(area.center());
        const int fold = sheet.width() / 4;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().mid().color(), 1));
        painter.setBrush(palette().window().color());
        const QPolygon outline({sheet.topLeft(), QPoint(sheet.right() - fold, sheet.top()),
                                QPoint(sheet.right(), sheet.top() + fold), sheet.bottomRight(), sheet.bottomLeft()});
        painter.drawPolygon(outline);
        // The outline only cuts the top right corner off; these two lines, down from the cut and
        // then right to the edge, make it look folded.
        painter.drawPolyline(
            QPolygon({QPoint(sheet.right() - fold, sheet.top()), QPoint(sheet.right() - fold, sheet.top() + fold),
                      QPoint(sheet.right(), sheet.top() + fold)}));
    }
    // Drawn last and in every state, so that neither background nor picture covers the frame.
    drawControlFrame(painter, area, palette().mid().color());
}

void DwgThumbnailControl::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

// QWidget's handler for a double click calls mousePressEvent, which is overridden here, so a left
// double click emits clicked() once more before doubleClicked(). A slot on clicked() must bear
// being called repeatedly.
void DwgThumbnailControl::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

namespace {

// The control's automation members, owned by the control's widget.
class DwgThumbnailObject : public platform::com::AutomationObject {
public:
    // The lambdas hold the bare widget pointer, so the members may be called only while the widget
    // lives.
    explicit DwgThumbnailObject(DwgThumbnailControl* control) : AutomationObject(control) {
        addProperty(
            QStringLiteral("DwgFileName"),
            [control](CallContext&) -> Result<Variant> { return Variant(control->DwgFileName()); },
            [control](CallContext& c) -> Result<Variant> {
                // A drawing that cannot be read or is damaged fails the call with its reason,
                // so that the caller's error handler sees it; the control shows the placeholder.
                if (auto failed = control->setDwgFileName(textArgument(c.arg(0))).failure()) return *failed;
                return Variant();
            });
        addProperty(
            QStringLiteral("NoMagnify"),
            [control](CallContext&) -> Result<Variant> { return Variant(control->NoMagnify()); },
            [control](CallContext& c) -> Result<Variant> {
                control->setNoMagnify(logicalArgument(c.arg(0)));
                return Variant();
            });
        addMethod(QStringLiteral("Refresh"), [control](CallContext&) -> Result<Variant> {
            control->Refresh();
            return Variant();
        });
    }
};

// Announcing and registering both take their description from here, so ProgID, class id and
// library name cannot differ between the two.
platform::com::ControlClass dwgThumbnailClass() {
    return embeddedControlClass<DwgThumbnailControl, DwgThumbnailObject>(
        kDwgThumbnailProgId, "{6B0C1D52-8F4E-4E55-A7C3-2D1F0B9E4A31}", "DwgThumbnail Control", "dwgthumbnail.ocx");
}

}  // namespace

void announceDwgThumbnailControl() { platform::com::addControlClass(dwgThumbnailClass()); }

platform::Status registerDwgThumbnailControl() { return announceAndRegister(dwgThumbnailClass()); }

void warnDwgThumbnailMissing(QWidget* owner, const QString& dbkPath) {
    platform::gui::WarningBox(
        owner, QStringLiteral("DWG-Voransicht - Systemfehler"),
        QStringLiteral("Die Voransicht für Zeichnungen kann nicht angezeigt werden!\r\n"
                       "Das erforderliche OCX-Control ist nicht in der Windows-Registrierungsdatenbank eingetragen\r\n"
                       "Hinweis zur Fehlerbehebung:\r\n"
                       "Öffnen Sie eine MS-DOS-Eingabeaufforderung, wechseln Sie in das Verzeichnis ") +
            dbkPath +
            QStringLiteral(
                " und geben Sie folgenden Befehl ein:\r\n"
                "'regsvr32 dwgthumbnail.ocx' und drücken Sie dann die Eingabe-Taste\r\n"
                "Wenn Sie die Voransicht dennoch nicht anzeigen können, installieren Sie bitte Korvalin neu"));
}

platform::Result<platform::com::EmbeddedControl> embedDwgThumbnail(QWidget* parent, QWidget* warningOwner,
                                                                   const QString& dbkPath, bool* registered) {
    const QString progId = QString::fromLatin1(kDwgThumbnailProgId);
    platform::Result<platform::com::EmbeddedControl> control = platform::com::createControl(progId, parent);
    // Set before the second attempt, so it is true whenever the first one failed, even if
    // registering does not help either.
    if (registered) *registered = !control.ok();
    if (control.ok()) return control;
    // The control's library is MV_Class, loaded with the program: registering needs no file.
    (void)registerDwgThumbnailControl();
    // The status of the registration is dropped because this second creation decides: its result
    // is what the caller gets.
    control = platform::com::createControl(progId, parent);
    if (!control.ok()) warnDwgThumbnailMissing(warningOwner, dbkPath);
    return control;
}

namespace {
// The library announces its control when it is loaded, as a control library does when the
// system loads it; registration in the classes root stays a separate step.
const bool announcedAtLoad = (announceDwgThumbnailControl(), true);
}  // namespace
