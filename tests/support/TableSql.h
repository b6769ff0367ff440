#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// Direct access to a test folder's Pellora.db, for setting up and inspecting tables behind the
// program's back.
namespace TableSql {

void exec(const QString& folder, const QString& sql, const QVariantList& values = {});
QVariantList column(const QString& folder, const QString& sql, const QVariantList& values = {});
// Adds a partner with the three required texts (and optional long check).
void addPartner(const QString& folder, const QString& name,
                const QString& url = QStringLiteral("example.com/links"),
                const QString& shortCheck = QStringLiteral("example"),
                const QString& longCheck = {});
QStringList namesInStoredOrder(const QString& folder);

} // namespace TableSql
