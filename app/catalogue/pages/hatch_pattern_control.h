// The hatch-pattern control: shows a hatch pattern of a *.PAT file filling the control's area
// as the CAD program would hatch an area with it.
//
// Created by the control factory under the ProgID "AutoCAD.HatchpatternCtrl.1" (library file
// "hatchpattern.ocx", which the CAD program's installation registers; registerHatchPatternControl
// does it for tests). Its automation members: Pattern, the file's full Windows path directly
// followed by the pattern name in parentheses ("C:\MUSTER\PLAN.PAT(KREUZ)"), the empty text
// blanks the control; Metric, TRUE when the file's units are millimetres (else inches); Scale
// and Angle, the factor and the degrees the pattern is shown at (1 and 0 unless set).
//
// The pattern SOLID (any case) fills the whole area. A file that cannot be read or that holds
// no pattern of that name shows the "unknown" look: a grey area with a question mark, so that
// it cannot be taken for a pattern. Setting Pattern reads the file once; lines the reader skips
// are logged ("Schraffurmusterdatei <path>: Zeile <n>: <reason>").
#pragma once

#include "app/catalogue/pages/hatch_pattern.h"

#include "platform/base/result.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace marovelion {

class HatchPatternControl : public QWidget {
    Q_OBJECT
public:
    explicit HatchPatternControl(QWidget* parent = nullptr);

    QString Pattern() const { return pattern_; }
    void setPattern(const QString& fileAndName);
    bool Metric() const { return metric_; }
    void setMetric(bool on);
    double Scale() const { return scale_; }
    void setScale(double factor);
    double Angle() const { return angle_; }
    void setAngle(double degrees);

    enum class Showing { Blank, Pattern, Solid, Unknown };
    Showing showing() const { return showing_; }
    // The segments the control draws now (pixels, y upwards from the lower left corner).
    HatchGeometry geometry() const;
    // Pixels per drawing unit at scale 1.
    double unitPixels() const { return metric_ ? 2.0 : 50.8; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString pattern_;
    bool metric_ = false;
    double scale_ = 1;
    double angle_ = 0;
    Showing showing_ = Showing::Blank;
    std::optional<HatchPattern> shown_;
};

inline constexpr const char* kHatchPatternProgId = "AutoCAD.HatchpatternCtrl.1";

// Reads a pattern file named by a Windows path, a regular file of at most `limits.fileBytes`
// (a larger one is refused and logged), and logs the lines left out.
platform::Result<HatchPatternFile> loadHatchPatternFile(const QString& windowsPath, const HatchLimits& limits = {});

void announceHatchPatternControl();
platform::Status registerHatchPatternControl();

}  // namespace marovelion
