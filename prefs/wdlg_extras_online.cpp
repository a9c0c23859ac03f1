/*
 * Provides the online page, a single check box stored as the text "1" or "0". Loading replaces an
 * empty value with "1" and writes it back immediately, while a click merely tells the dialog that
 * there is something to save. The check box class draws, measures and hit-tests its wrapped text
 * itself, and these parts must agree on indent and text flags.
 */
#include "prefs/wdlg_extras_online.h"

#include "app/core/startup/settings_keys.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace marovelion {

namespace {
const QString kOnlineUpdate = QStringLiteral("OnlineUpdate");

// A check box whose text runs on several lines, aligned to the top, as the layout asks; Qt's
// own check box keeps its text on one line and would cut it.
class MultiLineCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Draws the indicator and the text separately. The indicator is centred on the first line
    // instead of the whole height: with a line of 16 pixels and an indicator of 13 its top is (16
    // - 13) / 2 = 1, and a taller indicator starts at 0.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        indicator.moveTop(std::max(0, (fontMetrics().height() - indicator.height()) / 2));
        option.rect = indicator;
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
        const int gap = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        // QRect::right() is the last pixel inside, hence the 1: an indicator from 0 to 12 and a
        // gap of 6 put the text at 19.
        const QRect textRect = rect().adjusted(indicator.right() + 1 + gap, 0, 0, 0);
        painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(), text(),
                             QPalette::WindowText);
    }
    // Takes the whole widget as clickable, so that a click on a lower line of the text works too.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

public:
    // The size its wrapped text needs, so that a layout (and a check of it) sees the lines
    // rather than Qt's one line.
    bool hasHeightForWidth() const override { return true; }
    // Measures with the flags paintEvent draws with, in the width left beside the indicator. The
    // large height sets no practical limit, and the result is at least one line even for an empty
    // text.
    int heightForWidth(int width) const override {
        const QRect lines = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - textIndent()), 100000),
                                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
        return std::max(lines.height(), fontMetrics().height());
    }
    // Wrapping happens between words, so the widest word sets the least width.
    QSize minimumSizeHint() const override {
        int word = 0;
        for (const QString& w : text().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(w));
        return {textIndent() + word, fontMetrics().height()};
    }

private:
    // Indicator and gap before the text, as paintEvent places them.
    int textIndent() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        return indicator.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    }
};
}  // namespace

wdlgExtrasOnline_Gen::wdlgExtrasOnline_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasOnline_Gen")) {
    setLayoutSize(192, 110);
    setWindowTitle(QStringLiteral("Dialog Caption"));
    // The height of 31 leaves room for wrapped lines; the one-line boxes of the general page have
    // 11.
    oDCCHKONLINE =
        place(new MultiLineCheckBox(QStringLiteral("Onlineverfügbarkeit von Updates beim Programmstart prüfen"), this),
              100, QStringLiteral("CHKONLINE"), 11, 9, 175, 31);
    connect(oDCCHKONLINE, &QCheckBox::clicked, this, [this] { ButtonClick(); });
}

wdlgExtrasOnline::wdlgExtrasOnline(wdlgExtras* owner, int /*unused*/) : wdlgExtrasOnline_Gen(owner) {
    Class_HKCU* reg = owner->Registry();
    QString online = reg->GetString(kExtrasKey, kOnlineUpdate);
    // Written while loading, so the default remains even if the dialog is cancelled. A refused
    // write is noted in loadFailures_, and the box is still shown checked because the local text
    // is already "1".
    if (online.isEmpty()) {
        online = QStringLiteral("1");
        loadFailures_.check(*reg, reg->WriteString(kExtrasKey, kOnlineUpdate, online), kOnlineUpdate);
    }
    // Only the exact text "1" checks the box.
    oDCCHKONLINE->setChecked(online == u"1");
}

// Stores "0" rather than an empty text, which the next loading would turn into "1".
SaveFailures wdlgExtrasOnline::Save() {
    Class_HKCU* reg = Dialog()->Registry();
    SaveFailures failed;
    failed.check(*reg,
                 reg->WriteString(kExtrasKey, kOnlineUpdate,
                                  oDCCHKONLINE->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
                 kOnlineUpdate);
    return failed;
}

void wdlgExtrasOnline::ButtonClick() { Dialog()->ChkSave(true); }

}  // namespace marovelion
