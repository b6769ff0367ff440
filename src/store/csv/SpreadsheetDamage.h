#pragma once

#include <QString>
#include <optional>

namespace Quorvane {

// What a spreadsheet opened with its default options makes of a cell it takes for a number or a
// date, and saves so: "030123456" becomes "30123456", "+4930123456" "4930123456",
// "12345678901234567890" "1.23456789012346E+019" (or its digits rounded to 15), "1-2" a date
// such as "01/02/2026". An import that finds such a value where the table holds the original
// keeps the original: the user did not mean the change.
namespace SpreadsheetDamage {

// What the spreadsheet did ("leading zeros dropped", "the number turned to exponent form",
// ...) when read is what a spreadsheet makes of stored; none otherwise, also when they are the
// same.
std::optional<QString> of(const QString& stored, const QString& read);

} // namespace SpreadsheetDamage

} // namespace Quorvane
