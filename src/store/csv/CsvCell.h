#pragma once

#include <QString>
#include <optional>

namespace Quorvane {

// What a spreadsheet does to the text of a cell, and what the import says about it.
namespace CsvCell {

// The text as a cell of a CSV file that the tool writes. A text that a spreadsheet would run as
// a formula (one that begins with =, +, -, @, a tab or a carriage return) gets an apostrophe in
// front, which spreadsheets take as "this is text"; so does a text that begins with an
// apostrophe followed by one of those or by another apostrophe, so that restored() can tell the
// apostrophe put in front from one of the text's own. Digits with the signs of a phone number
// (+, -, blanks, parentheses, dots, slashes) run nothing anywhere and are written as typed.
QString protect(const QString& text);

// The text a cell of such a file stands for: the apostrophe protect() puts in front dropped.
// restored(protect(text)) == text for every text.
QString restored(const QString& cell);

// A stretch of text that reads as UTF-8 bytes taken for Windows-1252 characters ("Ã©" for "é",
// "â€™" for "’"), as a spreadsheet leaves it after opening a UTF-8 file as Windows-1252.
struct Mojibake {
    QString garbled; // as the text has it
    QString meant;   // the character the bytes stand for in UTF-8
};

// The first such stretch of text, if any.
std::optional<Mojibake> mojibake(const QString& text);

// Whether text is the error value a spreadsheet shows in place of a formula it could not
// compute (Err:509, #VALUE!, #NAME? ...).
bool isSpreadsheetError(const QString& text);

// text cut to about length characters with an ellipsis, for quoting a cell in a message.
QString excerpt(const QString& text, qsizetype length = 40);

} // namespace CsvCell

} // namespace Quorvane
