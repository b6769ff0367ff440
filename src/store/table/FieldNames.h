/*
 * Holds the partner table's field names as shared string constants. FieldSchema::read matches
 * column names against them regardless of case and returns them in this spelling, so a constant
 * added here must also join the list in FieldSchema.cpp.
 */
#pragma once

#include <QString>

namespace Quorvane {

// The partner table's field names, as the table declares them.
namespace FieldName {
inline const QString Name = QStringLiteral("Name");
inline const QString URL = QStringLiteral("URL");
inline const QString ShortCheck = QStringLiteral("ShortCheck");
inline const QString LongCheck = QStringLiteral("LongCheck");
inline const QString ContactName = QStringLiteral("ContactName");
inline const QString ContactCompany = QStringLiteral("ContactCompany");
inline const QString Contactemail = QStringLiteral("Contactemail");
inline const QString ContactPhone = QStringLiteral("ContactPhone");
inline const QString Added = QStringLiteral("Added");
inline const QString LastFound = QStringLiteral("LastFound");
} // namespace FieldName

} // namespace Quorvane
