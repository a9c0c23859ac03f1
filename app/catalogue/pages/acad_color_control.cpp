#include "app/catalogue/pages/acad_color_control.h"

#include "platform/com/control_factory.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <array>

namespace marovelion {

QColor acadColorRgb(int index) {
    static const std::array<QColor, 10> basic = {
        QColor(),          QColor(255, 0, 0),   QColor(255, 255, 0),   QColor(0, 255, 0),     QColor(0, 255, 255),
        QColor(0, 0, 255), QColor(255, 0, 255), QColor(255, 255, 255), QColor(128, 128, 128), QColor(192, 192, 192)};
    if (index >= 1 && index <= 9) return basic[static_cast<std::size_t>(index)];
    if (index >= 10 && index <= 249) {
        const int hue = (index / 10 - 1) * 15;
        const int step = (index % 10) / 2;
        static const std::array<double, 5> brightness = {1.0, 0.65, 0.5, 0.3, 0.15};
        const double saturation = index % 2 == 0 ? 1.0 : 0.5;
        return QColor(QColor::fromHsvF(hue / 360.0, saturation, brightness[static_cast<std::size_t>(step)]).rgb());
    }
    if (index >= 250 && index <= 255) {
        static const std::array<int, 6> grey = {51, 91, 132, 173, 214, 255};
        const int g = grey[static_cast<std::size_t>(index - 250)];
        return QColor(g, g, g);
    }
    return QColor();
}

AcadColorControl::AcadColorControl(QWidget* parent) : QWidget(parent), swatches_(257, nullptr) {
    setObjectName(QStringLiteral("AcadColorCtrl"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);

    auto* hues = new QGridLayout;
    hues->setSpacing(1);
    // The hue colours as the CAD program's dialog lays them out: a column per hue, the
    // brightness steps downwards, full saturation above half saturation.
    for (int index = 10; index <= 249; ++index) {
        const int column = index / 10 - 1;
        const int step = (index % 10) / 2;
        const int row = (index % 2 == 0) ? step : 5 + step;
        hues->addWidget(makeSwatch(index), row, column);
    }
    outer->addLayout(hues);

    auto* basics = new QHBoxLayout;
    basics->setSpacing(1);
    for (int index = 1; index <= 9; ++index) basics->addWidget(makeSwatch(index));
    basics->addSpacing(12);
    for (int index = 250; index <= 255; ++index) basics->addWidget(makeSwatch(index));
    basics->addStretch();
    outer->addLayout(basics);

    auto* meta = new QHBoxLayout;
    meta->addWidget(makeSwatch(kByLayer, QStringLiteral("VonLayer")));
    meta->addWidget(makeSwatch(kByBlock, QStringLiteral("VonBlock")));
    meta->addStretch();
    outer->addLayout(meta);

    choice_ = new QLabel(this);
    choice_->setObjectName(QStringLiteral("FARBWAHL"));
    outer->addWidget(choice_);
    outer->addStretch();
    setAllowMetaColor(false);
    showChoice();
}

QPushButton* AcadColorControl::makeSwatch(int index, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("ACI%1").arg(index));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    if (text.isEmpty()) {
        b->setFixedSize(12, 12);
        const QColor c = acadColorRgb(index);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid #808080;}"
                                        "QPushButton:checked{border:2px solid #000000;}")
                             .arg(c.name()));
        b->setToolTip(QString::number(index));
    }
    connect(b, &QPushButton::clicked, this, [this, index] {
        SetSelColorIndex(index);
        emit SelChange();
    });
    swatches_[static_cast<std::size_t>(index)] = b;
    return b;
}

void AcadColorControl::setAllowMetaColor(bool allow) {
    allowMeta_ = allow;
    swatches_[kByLayer]->setVisible(allow);
    swatches_[kByBlock]->setVisible(allow);
}

void AcadColorControl::AddColorIndex(int /*index*/) {}

void AcadColorControl::SetSelColorIndex(int index) {
    selected_ = (index >= 0 && index <= 256) ? index : -1;
    for (std::size_t i = 0; i < swatches_.size(); ++i) swatches_[i]->setChecked(static_cast<int>(i) == selected_);
    showChoice();
}

QPushButton* AcadColorControl::swatch(int index) const {
    return (index >= 0 && index <= 256) ? swatches_[static_cast<std::size_t>(index)] : nullptr;
}

void AcadColorControl::showChoice() {
    if (selected_ == kByLayer)
        choice_->setText(QStringLiteral("VonLayer (256)"));
    else if (selected_ == kByBlock)
        choice_->setText(QStringLiteral("VonBlock (0)"));
    else if (selected_ > 0) {
        const QColor c = acadColorRgb(selected_);
        choice_->setText(
            QStringLiteral("Index %1, RGB %2, %3, %4").arg(selected_).arg(c.red()).arg(c.green()).arg(c.blue()));
    } else
        choice_->clear();
}

void announceAcadColorControl() {
    platform::com::addControlClass(
        {QStringLiteral("AutoCAD.AcadColorCtrl.1"), QStringLiteral("{6D3C1A52-8E0F-4B7A-9C21-4F5E2B7A1C03}"),
         QStringLiteral("AcadColorCtrl"), QStringLiteral("ACADCOLOR.OCX"), [](QWidget* parent) {
             return platform::com::EmbeddedControl{new AcadColorControl(parent), nullptr};
         }});
}

namespace {
const bool announced = (announceAcadColorControl(), true);
}

}  // namespace marovelion
