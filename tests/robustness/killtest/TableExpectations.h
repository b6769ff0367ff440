#pragma once

#include "TableSnapshot.h"

#include <QSet>
#include <QStringList>

// What a table must look like after a kill, compared with what it does look like. Each
// function returns the problems it finds (at most a handful, each naming the partner), or none.
namespace TableExpectations {

// The same schema and exactly the same partners with byte-identical fields, except the column
// named by ignoredColumn (if any).
QStringList differences(const TableSnapshot& expected, const TableSnapshot& actual,
                        const QString& ignoredColumn = {});

// After a check run: every partner as before except LastFound, which is either its old value
// or one of todays (and then only for partners whose page carries their text); a partner the
// run reported as found (a stamp committed before the report) must carry one of todays.
QStringList afterCheckRun(const TableSnapshot& before, const TableSnapshot& after,
                          const QSet<QByteArray>& carried, const QSet<QByteArray>& reportedFound,
                          const QList<QByteArray>& todays);

// The partners whose LastFound differs between the two tables.
int changedLastFound(const TableSnapshot& before, const TableSnapshot& after);

} // namespace TableExpectations
