// The drawing thumbnail control: shows the preview image a DWG file carries.
//
// Created by the control factory under the ProgID "AutoCAD.DWGThumbnailCTRL.1" (library file
// "dwgthumbnail.ocx"; loading MV_Class announces it, registerDwgThumbnailControl registers it).
// Its automation members are those the system's windows use: the property DwgFileName (a
// Windows path; the empty text blanks the control), the property NoMagnify and the method
// Refresh. With an empty name the control is blank; for a file that has no preview, that is no
// drawing or that cannot be read it draws a neutral placeholder. Setting a name reads the file
// once, and only a regular file (a FIFO of a drawing's name cannot make it wait); it fails with
// the German reason when the file cannot be read, is no drawing or its preview is damaged (a
// sound drawing without a picture is no failure), and so does the automation property
// DwgFileName. A damaged file cannot make it crash or hang (lib/dwg_preview.h).
//
// NoMagnify on (the default) shows a small preview at its own size; off, it is scaled up to
// fill the control. Larger previews are always scaled down, keeping their proportions.
// A press of the left button emits clicked(), a double click doubleClicked().
#pragma once

#include "platform/base/result.h"
#include "platform/com/control_factory.h"

#include <QImage>
#include <QString>
#include <QWidget>

class DwgThumbnailControl : public QWidget {
    Q_OBJECT
public:
    explicit DwgThumbnailControl(QWidget* parent = nullptr);

    QString DwgFileName() const { return fileName_; }
    platform::Status setDwgFileName(const QString& windowsPath);
    bool NoMagnify() const { return noMagnify_; }
    void setNoMagnify(bool on);
    void Refresh() { update(); }

    // What the control shows now: blank (no name), the preview or the placeholder.
    enum class Showing { Blank, Preview, Placeholder };
    Showing showing() const { return showing_; }
    const QImage& previewImage() const { return image_; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString fileName_;
    bool noMagnify_ = true;
    Showing showing_ = Showing::Blank;
    QImage image_;
};

inline constexpr const char* kDwgThumbnailProgId = "AutoCAD.DWGThumbnailCTRL.1";

// Enters the control class into the control factory (again harmlessly).
void announceDwgThumbnailControl();
// Writes the control's registration in the classes root, as registering its library does. The
// library is MV_Class itself, loaded with every program that embeds the control, so no file
// has to be found for it.
platform::Status registerDwgThumbnailControl();
// The warning of a window that cannot embed the control even after registering it: how to
// register it by hand in the program directory `dbkPath`.
void warnDwgThumbnailMissing(QWidget* owner, const QString& dbkPath);
// Embeds the control in `parent` as every window that shows drawings does: made by the control
// factory; when that fails, registered (registerDwgThumbnailControl) and made once more; when
// that fails too, the warning of warnDwgThumbnailMissing(warningOwner, dbkPath) is shown and
// the failure answered. `registered`, when given, tells whether the first attempt failed (some
// windows then end even though the second one worked). The caller places the widget.
platform::Result<platform::com::EmbeddedControl> embedDwgThumbnail(QWidget* parent, QWidget* warningOwner,
                                                                   const QString& dbkPath, bool* registered = nullptr);
