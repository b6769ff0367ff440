#include "store/csv/CsvReader.h"

#include "text/QvError.h"
#include "text/Utf8.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <csv.h>
#include <deque>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype kBlockBytes = 64 * 1024;
constexpr qsizetype kPieceBytes = 256 * 1024;

int keepSpaces(unsigned char)
{
    return 0; // blanks around a field are part of it
}

QString mebibytes(qsizetype bytes)
{
    return u"%1 MiB"_s.arg(bytes >> 20);
}

// Index of the first byte of data that is a NUL or does not belong to a valid UTF-8 sequence,
// or -1.
qsizetype badByteAt(const char* data, qsizetype length)
{
    const auto* begin = reinterpret_cast<const uchar*>(data);
    const uchar* end = begin + length;
    for (const uchar* p = begin; p < end;) {
        const int sequence = *p == 0 ? 0 : Utf8::validLength(p, end);
        if (sequence == 0)
            return p - begin;
        p += sequence;
    }
    return -1;
}
} // namespace

// The input's lines, each with its line end (CR LF, LF or CR), read in blocks. Only the line
// being read is kept, and it may not grow beyond kMaxLineBytes.
class CsvReader::Lines
{
public:
    struct Line {
        QByteArray bytes;       // with its line end
        qsizetype textSize = 0; // without it
    };

    explicit Lines(QIODevice& input)
        : input_(input)
    {
    }

    // The next line, or none at the end of the input. number is the line's number, for errors.
    std::optional<Line> next(int number)
    {
        if (!ahead_.empty()) {
            Line line = std::move(ahead_.front());
            ahead_.pop_front();
            return line;
        }
        return read(number);
    }

    // The first line with text that next() has still to give, read ahead and kept for it.
    std::optional<Line> firstWithText(int number)
    {
        for (const Line& line : ahead_) {
            if (line.textSize > 0)
                return line;
        }
        while (std::optional<Line> line = read(number + int(ahead_.size()))) {
            ahead_.push_back(*line);
            if (line->textSize > 0)
                return line;
        }
        return std::nullopt;
    }

private:
    std::optional<Line> read(int number)
    {
        qsizetype scanned = 0; // bytes of the line looked at, from start_
        for (;;) {
            const qsizetype end = lineEndAt(start_ + scanned);
            if (end >= 0) {
                // A CR at the end of what was read may be followed by the LF of a CR LF.
                if (buffer_.at(end) == '\r' && end + 1 == buffer_.size()) {
                    scanned = end - start_;
                    if (fill())
                        continue;
                    return take(buffer_.size(), buffer_.size() - 1);
                }
                const bool crlf = buffer_.at(end) == '\r' && buffer_.at(end + 1) == '\n';
                return take(end + (crlf ? 2 : 1), end);
            }
            scanned = buffer_.size() - start_;
            if (scanned > kMaxLineBytes)
                throw QvError(u"line %1: longer than %2 without a line break; this is not a CSV "
                              u"file"_s.arg(number)
                                      .arg(mebibytes(kMaxLineBytes)));
            if (!fill()) {
                if (scanned == 0)
                    return std::nullopt;
                return take(buffer_.size(), buffer_.size());
            }
        }
    }

    // A file that begins with a UTF-16 byte-order mark, as Excel saves "Unicode Text".
    static void refuseUtf16(const QByteArray& start)
    {
        const char* order = start.startsWith("\xFF\xFE") ? "little-endian"
                : start.startsWith("\xFE\xFF")           ? "big-endian"
                                                         : nullptr;
        if (order)
            throw QvError(u"line 1: the file is UTF-16 (%1), not UTF-8; save it as \"CSV UTF-8\" "
                          u"(in Calc: Text CSV, character set Unicode (UTF-8))"_s.arg(
                                  QLatin1StringView(order)));
    }

    qsizetype lineEndAt(qsizetype from) const
    {
        for (qsizetype i = from; i < buffer_.size(); ++i) {
            const char c = buffer_.at(i);
            if (c == '\n' || c == '\r')
                return i;
        }
        return -1;
    }

    Line take(qsizetype end, qsizetype textEnd)
    {
        Line line{buffer_.mid(start_, end - start_), textEnd - start_};
        start_ = end;
        begun_ = true;
        return line;
    }

    // Reads the next block after the unread bytes; false at the end of the input.
    bool fill()
    {
        if (atEnd_)
            return false;
        buffer_.remove(0, start_);
        start_ = 0;
        const qsizetype had = buffer_.size();
        buffer_.resize(had + kBlockBytes);
        const qint64 got = input_.read(buffer_.data() + had, kBlockBytes);
        if (got < 0)
            throw QvError(u"Cannot read the file: %1"_s.arg(input_.errorString()));
        buffer_.resize(had + qsizetype(got));
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        // A byte-order mark, as spreadsheet programs write before UTF-8, is not text.
        if (!begun_ && buffer_.size() >= 2) {
            begun_ = true;
            refuseUtf16(buffer_);
            if (buffer_.startsWith("\xEF\xBB\xBF"))
                start_ = 3;
        }
        return true;
    }

    QIODevice& input_;
    std::deque<Line> ahead_; // read by firstWithText() and not yet given by next()
    QByteArray buffer_;
    qsizetype start_ = 0; // where the next line begins in buffer_
    bool atEnd_ = false;
    bool begun_ = false; // the start of the input was looked at for a byte-order mark
};

// libcsv's parser, freed however the parse ends. It is fed one line at a time and collects
// records that know the line they start on: a record starts on the first line with text fed
// while no record is open.
class CsvReader::Parser
{
public:
    Parser()
    {
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
            throw QvError(u"Cannot start the CSV parser"_s);
        csv_set_space_func(&parser_, keepSpaces);
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void setSeparator(char separator) { csv_set_delim(&parser_, uchar(separator)); }
    int line() const { return line_; }

    void feedLine(const Lines::Line& line)
    {
        const char* data = line.bytes.constData();
        const qsizetype length = line.bytes.size();
        if (!inRecord_ && line.textSize > 0) {
            inRecord_ = true;
            recordStart_ = line_;
            recordBytes_ = 0;
        }
        if (inRecord_) {
            recordBytes_ += length;
            if (recordBytes_ > kMaxRecordBytes)
                throw QvError(u"line %1: a row longer than %2 begins here; is the closing quote "
                              u"(\") of a field missing?"_s.arg(recordStart_)
                                      .arg(mebibytes(kMaxRecordBytes)));
        }
        // Line ends never fall inside a UTF-8 sequence, so a line is checked on its own.
        if (const qsizetype bad = badByteAt(data, length); bad >= 0)
            failOnByte(uchar(data[bad]), bad + 1);
        // libcsv grows a field's buffer by a fixed block; a block as large as the buffer already
        // is, set between pieces of the line, makes a long field cost linear time.
        for (qsizetype at = 0; at < length; at += kPieceBytes) {
            csv_set_blk_size(&parser_, std::max(size_t(kPieceBytes), parser_.entry_size));
            const size_t piece = size_t(std::min(kPieceBytes, length - at));
            const size_t parsed = csv_parse(&parser_, data + at, piece, field, recordEnd, this);
            if (parsed != piece)
                failWithin(data, size_t(at) + parsed);
        }
        if (tooManyFields_)
            throw QvError(
                    u"line %1: more than %2 fields in one row"_s.arg(recordStart_).arg(kMaxFields));
        ++line_;
    }

    void finish()
    {
        if (csv_fini(&parser_, field, recordEnd, this) != 0) {
            // In strict mode the end of the text fails only inside a quoted field.
            if (csv_error(&parser_) == CSV_EPARSE)
                throw QvError(u"line %1: a quoted field is not closed: its closing quote (\") is "
                              u"missing"_s.arg(recordStart_));
            failWith(recordStart_);
        }
    }

    bool hasRecord() const { return !records_.empty(); }
    qsizetype recordCount() const { return qsizetype(records_.size()); }

    Record take()
    {
        Record record = std::move(records_.front());
        records_.pop_front();
        return record;
    }

private:
    static void field(void* data, size_t size, void* self)
    {
        auto* parser = static_cast<Parser*>(self);
        if (parser->fields_.size() >= kMaxFields) {
            parser->tooManyFields_ = true;
            return;
        }
        // A field's text is kept whole: U+FEFF at its start is a character of the field (only
        // the file's own leading byte-order mark is not), which QString::fromUtf8 would drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless
                                       | QStringDecoder::Flag::ConvertInitialBom);
        parser->fields_.append(
                decoder.decode(QByteArrayView(static_cast<const char*>(data), qsizetype(size))));
    }

    static void recordEnd(int, void* self)
    {
        auto* parser = static_cast<Parser*>(self);
        parser->records_.push_back({parser->recordStart_, parser->fields_});
        parser->fields_.clear();
        parser->inRecord_ = false;
    }

    [[noreturn]] void failOnByte(uint byte, qsizetype column)
    {
        if (byte == 0)
            throw QvError(u"line %1: a NUL byte at column %2; this is not a UTF-8 text file (a "
                          u"UTF-16 file? save it as UTF-8)"_s.arg(line_)
                                  .arg(column));
        throw QvError(u"line %1: the text is not valid UTF-8 (byte 0x%2 at column %3); save the "
                      u"file as UTF-8"_s.arg(line_)
                              .arg(byte, 2, 16, QChar(u'0'))
                              .arg(column));
    }

    // The parser stopped at data[at] of the line being fed. In strict mode a parse error is a
    // quote where RFC 4180 allows none: a quote inside a field that does not begin with one
    // stops the parser on that quote; anything but a separator or a line end after the closing
    // quote of a quoted field stops it on that character.
    [[noreturn]] void failWithin(const char* data, size_t at)
    {
        if (csv_error(&parser_) != CSV_EPARSE)
            failWith(line_);
        const qsizetype column = qsizetype(at) + 1;
        if (data[at] == '"')
            throw QvError(u"line %1: a quote (\") at column %2 inside a field that is not in "
                          u"quotes; put the whole field in quotes and double the quote (\"\")"_s
                                  .arg(line_)
                                  .arg(column));
        throw QvError(u"line %1: text after the closing quote of a quoted field at column %2; a "
                      u"quote inside a quoted field must be doubled (\"\")"_s.arg(line_)
                              .arg(column));
    }

    // The parser ran out of memory or met a field it cannot hold.
    [[noreturn]] void failWith(int line)
    {
        throw QvError(csv_error(&parser_) == CSV_ETOOBIG
                              ? u"line %1: a field is too large to read"_s.arg(line)
                              : u"line %1: out of memory while reading the file"_s.arg(line));
    }

    csv_parser parser_;
    std::deque<Record> records_;
    QStringList fields_;
    int line_ = 1;              // line about to be fed
    int recordStart_ = 1;       // line the open record began on
    qsizetype recordBytes_ = 0; // bytes of the open record fed so far
    bool inRecord_ = false;     // a record has begun and not yet ended
    bool tooManyFields_ = false;
};

CsvReader::CsvReader(QIODevice& input)
    : lines_(std::make_unique<Lines>(input))
    , parser_(std::make_unique<Parser>())
{
}

CsvReader::~CsvReader() = default;

QByteArray CsvReader::firstLine()
{
    const std::optional<Lines::Line> line = lines_->firstWithText(parser_->line());
    return line ? line->bytes.left(line->textSize) : QByteArray();
}

void CsvReader::setSeparator(char separator)
{
    parser_->setSeparator(separator);
}

std::optional<CsvReader::Record> CsvReader::next()
{
    while (!parser_->hasRecord()) {
        if (finished_)
            return std::nullopt;
        const std::optional<Lines::Line> line = lines_->next(parser_->line());
        if (line) {
            parser_->feedLine(*line);
        } else {
            parser_->finish();
            finished_ = true;
        }
    }
    return parser_->take();
}

std::optional<QStringList> CsvReader::split(const QByteArray& line, char separator)
{
    Parser parser;
    parser.setSeparator(separator);
    try {
        parser.feedLine({line + "\n", line.size()});
        parser.finish();
    } catch (const QvError&) {
        return std::nullopt;
    }
    if (parser.recordCount() != 1)
        return std::nullopt;
    return parser.take().values;
}

} // namespace Quorvane
