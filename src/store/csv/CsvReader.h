#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>

class QIODevice;

namespace Quorvane {

// Records of RFC 4180 CSV in UTF-8, read from a device a line at a time, so that a file of any
// size costs the memory of one record. A byte-order mark at the start of the input is not text.
// Broken quoting, text that is not UTF-8, a NUL byte and lines, records or rows beyond the
// bounds below raise QvError naming the line and saying what is wrong in the user's terms.
class CsvReader
{
public:
    struct Record {
        int line = 0; // line of the input the record starts on, from 1
        QStringList values;
    };

    // A line longer than this is not CSV that a person or a spreadsheet wrote (/dev/zero, a
    // binary file); a record longer than this is most likely a quote that is never closed.
    static constexpr qsizetype kMaxLineBytes = qsizetype(16) << 20;
    static constexpr qsizetype kMaxRecordBytes = qsizetype(16) << 20;
    static constexpr qsizetype kMaxFields = 4096;

    explicit CsvReader(QIODevice& input);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The first line that holds text, without its line end; empty when the input has none. It
    // is read again as the first record.
    QByteArray firstLine();

    // The character between fields (a comma unless set); set before the first record is read.
    void setSeparator(char separator);

    // The next record, or none at the end of the input.
    std::optional<Record> next();

    // The fields of one line of text split at separator, or none when the line is not one
    // complete record with that separator.
    static std::optional<QStringList> split(const QByteArray& line, char separator);

private:
    class Lines;
    class Parser;
    std::unique_ptr<Lines> lines_;
    std::unique_ptr<Parser> parser_;
    bool finished_ = false;
};

} // namespace Quorvane
