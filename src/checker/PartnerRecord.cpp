#include "checker/PartnerRecord.h"

#include "store/PartnerTable.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace PartnerRecord {

PartnerToCheck read(PartnerTable& table)
{
    PartnerToCheck partner;
    partner.name = table.fieldByName(u"Name"_s).text();
    partner.url = table.fieldByName(u"URL"_s).text();
    partner.shortCheck = table.fieldByName(u"ShortCheck"_s).text();
    partner.longCheck = table.fieldByName(u"LongCheck"_s).text();
    return partner;
}

void stampLastFound(PartnerTable& table, const QString& savedName)
{
    table.edit();
    try {
        table.fieldByName(u"LastFound"_s).setAsDate(QDate::currentDate());
        table.post();
    } catch (...) {
        // A refused stamp is dropped, so the record is not posted again by the next move.
        table.cancel();
        throw;
    }
    if (table.fieldByName(u"Name"_s).text() != savedName)
        table.findKey(savedName);
}

} // namespace PartnerRecord
