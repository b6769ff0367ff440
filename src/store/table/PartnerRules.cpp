#include "store/table/PartnerRules.h"

#include "store/table/FieldNames.h"
#include "store/table/LineList.h"
#include "store/table/PartnerTable.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace Quorvane {

namespace PartnerRules {

QString defaultFile(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || folder == u'.')
        return fileName;
    return QDir(folder).filePath(fileName);
}

void beforeUserPost(PartnerTable& table)
{
    table.fieldByName(FieldName::Added).setAsDate(QDate::currentDate());
    PartnerField name = table.fieldByName(FieldName::Name);
    if (name.text().isEmpty())
        name.setText(QStringLiteral("")); // a literal: empty but not null, stored as NULL
}

void useDefault(PartnerTable& table, const QString& folder)
{
    const QStringList shortLines = LineList::load(defaultFile(folder, kShortFile));
    const QStringList longLines = LineList::load(defaultFile(folder, kLongFile));
    if (!table.isEditing())
        table.edit();
    table.fieldByName(FieldName::ShortCheck).setText(LineList::first(shortLines));
    table.fieldByName(FieldName::LongCheck).setLines(longLines);
}

QString defaultLongCheck(const QString& folder, QString* error)
{
    const QString file = defaultFile(folder, kLongFile);
    try {
        return LineList::join(LineList::load(file));
    } catch (const std::exception& failure) {
        // No defaults set is no fault; a file that is there and cannot be read is one.
        if (error != nullptr && QFileInfo::exists(file))
            *error = QString::fromUtf8(failure.what()).trimmed();
        return {};
    }
}

} // namespace PartnerRules

} // namespace Quorvane
