#include "widgets/DBText.h"

#include "store/table/PartnerTable.h"
#include "widgets/Dialogs.h"

namespace Quorvane {

DBText::DBText(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // On the line of the caption beside it, which is as high as its text: a label centres its
    // text, which in this taller box would stand 2 pixels lower.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void DBText::bind(PartnerTable* table, const QString& fieldName)
{
    table_ = table;
    fieldName_ = fieldName;
    connect(table_, &PartnerTable::recordChanged, this, &DBText::showRecord);
}

void DBText::showRecord()
{
    // A record that cannot be read shows as empty, never as the record shown before.
    QString shown;
    runGuarded([&] { shown = fieldText(); }, this);
    setText(shown);
}

QString DBText::fieldText()
{
    if (!table_->isActive())
        return {};
    const PartnerField field = table_->fieldByName(fieldName_);
    if (field.kind() != PartnerField::Kind::Date || !field.asDate().isValid())
        return field.text();
    // The user's short date form with a two-digit year, so it fits the narrow label.
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    format.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    return QLocale::system().toString(field.asDate(), format);
}

} // namespace Quorvane
