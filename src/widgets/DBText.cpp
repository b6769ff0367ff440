#include "widgets/DBText.h"

#include "store/PartnerTable.h"

DBText::DBText(PartnerTable* table, const QString& fieldName, QWidget* parent)
    : QLabel(parent)
    , table_(table)
    , fieldName_(fieldName)
{
    setTextFormat(Qt::PlainText);
    connect(table_, &PartnerTable::recordChanged, this, &DBText::showRecord);
}

void DBText::showRecord()
{
    if (!table_->isActive()) {
        clear();
        return;
    }
    const PartnerField field = table_->fieldByName(fieldName_);
    if (field.kind() == PartnerField::Kind::Date && field.asDate().isValid()) {
        // The user's short date form with a two-digit year, so it fits the narrow label.
        QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
        format.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
        setText(QLocale::system().toString(field.asDate(), format));
    } else {
        setText(field.text());
    }
}
