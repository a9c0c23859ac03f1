// Our stand-in for the CAD program's colour control ("AutoCAD.AcadColorCtrl.1"), created by
// ProgID from the control factory like the control it replaces.
//
// It shows the 255 indexed colours of the CAD palette as swatches (1-9 in a row of their own,
// the 240 hue colours 10-249 in a grid, the grey steps 250-255), and, while meta colours are
// allowed, a "VonLayer" (256) and a "VonBlock" (0) button. Below them it names the selected
// index and its RGB. SetSelColorIndex selects without an event; a click of the user selects
// and raises SelChange. An index outside 0-256 selects nothing.
//
// acadColorRgb gives the palette: 1-7 the basic colours (7 drawn white), 8 and 9 two greys,
// 10-249 24 hues of 15 degrees with five brightness steps each in full and in half
// saturation, 250-255 six grey steps up to white. 0 and 256 have no colour of their own.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <vector>

namespace marovelion {

QColor acadColorRgb(int index);

class AcadColorControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kByBlock = 0;
    static constexpr int kByLayer = 256;

    explicit AcadColorControl(QWidget* parent);

    void setAllowMetaColor(bool allow);
    bool AllowMetaColor() const { return allowMeta_; }
    // Makes sure the colour can be chosen; the palette holds every index already.
    void AddColorIndex(int index);
    void SetSelColorIndex(int index);
    int GetSelColorIndex() const { return selected_; }

    // The swatch of an index (0 and 256 the meta buttons); none for another index.
    QPushButton* swatch(int index) const;
    QLabel* choiceText() const { return choice_; }

signals:
    void SelChange();

private:
    void showChoice();
    QPushButton* makeSwatch(int index, const QString& text = {});
    std::vector<QPushButton*> swatches_;  // 0..256
    QLabel* choice_ = nullptr;
    bool allowMeta_ = false;
    int selected_ = -1;
};

// Announces the control class under its ProgID, library file "ACADCOLOR.OCX". Runs once when
// the catalogue library is loaded; the control is usable once its library is registered.
void announceAcadColorControl();

}  // namespace marovelion
