// Helpers of the catalogue window's tests: a data directory with the profile list and a
// catalogue table of given rows, and a page double that records the protocol.
#pragma once

#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/catalogue_record.h"
#include "app/core/testing/data_dir_fixture.h"

#include "app/catalogue/db_obj_verw.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

#include <vector>

namespace marovelion::catalogue_testing {

// The source of a catalogue table named `table` with the record's fields, its two tags and the
// rows given (cells for `columns`, separated by "|").
inline QString catalogueSource(const QString& table, const QString& columns, const QStringList& rows) {
    QString s = QStringLiteral("TABLE ") + table + u'\n';
    for (const catalogue::RecordField& f : catalogue::recordFields()) {
        s += QStringLiteral("FIELD %1 %2").arg(f.name, QChar::fromLatin1(f.type));
        if (f.type != 'L' && f.type != 'M' && f.type != 'D')
            s += QStringLiteral(" %1 %2").arg(f.length).arg(f.decimals);
        s += u'\n';
    }
    s += QStringLiteral("TAG CODE_NR UPPER(CODE_NR)\nTAG alt_code upper(ALT_CODE)\n");
    s += QStringLiteral("COLUMNS ") + columns + QStringLiteral("\nROWS\n");
    for (const QString& r : rows) s += r + u'\n';
    return s;
}

// A page that records what the window sends it. Its check box applies to points only, so that
// its tab turns red for every other designation.
class RecordingPage : public CataloguePage {
public:
    RecordingPage(CataloguePageHost& host, QWidget* parent)
        : CataloguePage(host, parent, QStringLiteral("RecordingPage")) {
        setLayoutSize(200, 40);
        point = place(new QCheckBox(QStringLiteral("punktförmig"), Surface()), 100, QStringLiteral("CHKPUNKT"), 4, 4,
                      100, 12);
        typus = place(new QLineEdit(Surface()), 101, QStringLiteral("TYPUS"), 4, 20, 150, 12);
    }
    std::vector<int> codes;
    std::vector<QString> loadedCodes;  // the code shown by each load from the record
    int checks = 0;
    std::function<void()> duringCheck;
    QCheckBox* point;
    QLineEdit* typus;

    void NOTIFY(int code) override {
        codes.push_back(code);
        CataloguePage::NOTIFY(code);
    }

protected:
    platform::Status LoadFromRecord() override {
        loadedCodes.push_back(BoundTable()->FieldGetTrim("CODE_NR"));
        return {};
    }
    void ControlCheck() override {
        ++checks;
        if (Host().State().NTOPO() == 3)
            ENABLECONTROLS();
        else
            DISABLECONTROLS();
        if (duringCheck) duringCheck();
    }
};

// A page that cannot show one designation: its load from the record fails with a German text.
class FailingPage : public CataloguePage {
public:
    FailingPage(CataloguePageHost& host, QWidget* parent, QString code)
        : CataloguePage(host, parent, QStringLiteral("FailingPage")), code_(std::move(code)) {
        setLayoutSize(200, 40);
    }
    static QString reason(const QString& code) { return QStringLiteral("Die Seite kann %1 nicht laden").arg(code); }

protected:
    platform::Status LoadFromRecord() override {
        const QString code = BoundTable()->FieldGetTrim("CODE_NR").trimmed();
        return code == code_ ? platform::Status::failure(reason(code)) : platform::Status();
    }

private:
    QString code_;
};

}  // namespace marovelion::catalogue_testing
