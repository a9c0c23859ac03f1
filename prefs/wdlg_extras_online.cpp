#include "prefs/wdlg_extras_online.h"

namespace marovelion {

namespace {
const QString kOnlineUpdate = QStringLiteral("OnlineUpdate");
}

wdlgExtrasOnline_Gen::wdlgExtrasOnline_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasOnline_Gen")) {
    setLayoutSize(192, 110);
    setWindowTitle(QStringLiteral("Dialog Caption"));
    oDCCHKONLINE =
        place(new QCheckBox(QStringLiteral("Onlineverfügbarkeit von Updates beim Programmstart prüfen"), this), 100,
              QStringLiteral("CHKONLINE"), 11, 9, 175, 31);
    connect(oDCCHKONLINE, &QCheckBox::clicked, this, [this] { ButtonClick(); });
}

wdlgExtrasOnline::wdlgExtrasOnline(wdlgExtras* owner, int /*unused*/) : wdlgExtrasOnline_Gen(owner) {
    Class_HKCU* reg = owner->Registry();
    if (reg->GetString(ExtrasKey(), kOnlineUpdate).isEmpty())
        reg->WriteString(ExtrasKey(), kOnlineUpdate, QStringLiteral("1"));
    oDCCHKONLINE->setChecked(reg->GetString(ExtrasKey(), kOnlineUpdate) == u"1");
}

void wdlgExtrasOnline::Save() {
    Dialog()->Registry()->WriteString(ExtrasKey(), kOnlineUpdate,
                                      oDCCHKONLINE->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void wdlgExtrasOnline::ButtonClick() { Dialog()->ChkSave(true); }

}  // namespace marovelion
