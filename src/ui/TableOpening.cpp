#include "ui/TableOpening.h"

#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QDir>
#include <QFileInfo>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace TableOpening {

bool open(PartnerTable& table, const QString& file, QString& damage)
{
    try {
        const bool readOnly = QFileInfo::exists(file)
                && (!QFileInfo(file).isWritable()
                    || !QFileInfo(QFileInfo(file).absolutePath()).isWritable());
        if (!readOnly) {
            const QString failure = TableSetup::maintain(table.folder());
            if (TableFile::isDamage(failure))
                damage = TableFile::withDamageAdvice(table.folder(), failure);
        }
        table.setReadOnly(readOnly);
        table.open();
        return readOnly;
    } catch (const QvError& error) {
        // A database that cannot be reached or holds no table says so itself, with its address.
        if (TableFile::inDatabase(table.folder()))
            throw QvError(QString::fromUtf8(error.what())
                          + u".\n\nThe address comes from QUORVANE_DATABASE or from [database] "
                            u"url in quorvane.ini (the settings); \"quorvane-cli init --database "
                            u"ADDRESS\" makes the tables there."_s);
        // A damaged file is named, with what to do about it.
        if (QFileInfo::exists(file))
            throw QvError(
                    TableFile::withDamageAdvice(table.folder(), QString::fromUtf8(error.what())));
        // Started in a folder without a table (from a terminal, most often): say where the
        // table is kept and how to make one here.
        throw QvError(QString::fromUtf8(error.what())
                      + u".\n\nStart Quorvane from the desktop menu, which keeps the table in "
                        u"your data folder, or create an empty table in this folder with "
                        u"\"quorvane-cli init\" and start Quorvane again."_s);
    }
}

QString readOnlyNotice(const QString& file)
{
    return u"%1 cannot be written: checks show their verdicts without stamping LastFound or "
           u"keeping a history, and changes cannot be saved."_s.arg(QDir::toNativeSeparators(file));
}

} // namespace TableOpening

} // namespace Quorvane
