#include "store/csv/PartnerImport.h"

#include "store/csv/CsvCell.h"
#include "store/csv/CsvColumns.h"
#include "store/csv/CsvDate.h"
#include "store/csv/CsvReader.h"
#include "store/csv/PartnerCsv.h"
#include "store/csv/SpreadsheetDamage.h"
#include "store/history/PartnerAgreements.h"
#include "store/history/PartnerMyPages.h"
#include "store/settings/Settings.h"
#include "store/table/FieldNames.h"
#include "store/table/FieldSchema.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QString& kName = FieldName::Name;
const QStringList kRequired = {FieldName::Name, FieldName::URL, FieldName::ShortCheck};

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QString listed(const QStringList& names)
{
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames.append(u'\'' + name + u'\'');
    return quotedNames.join(u", "_s);
}

// Characters, as a string field's size counts them: a pair of surrogates is one.
qsizetype characterCount(const QString& text)
{
    return text.size()
            - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

QString ordinal(int n)
{
    const int lastTwo = n % 100;
    const int last = n % 10;
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
            : last == 1                                   ? "st"
            : last == 2                                   ? "nd"
            : last == 3                                   ? "rd"
                                                          : "th";
    return QString::number(n) + QLatin1StringView(suffix);
}

// The partner of a name as a person finds it: by its name, and a twin by its place among the
// partners of that name.
QString partnerNamed(const QString& name, int twin)
{
    return twin == 0 ? name : u"%1 (the %2 of that name)"_s.arg(name, ordinal(twin + 1));
}

// A name as a person means it: without regard to case, to blanks around it or doubled within
// it (a no-break space among them), nor to how its accents are encoded.
QString nameKey(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
}

// A page address as a person means it: "http://www.acme.example/links/" is "acme.example/links".
QString addressKey(const QString& url)
{
    QString key = url.trimmed().toLower();
    for (const QString& start : {u"https://"_s, u"http://"_s}) {
        if (key.startsWith(start)) {
            key = key.mid(start.size());
            break;
        }
    }
    if (key.startsWith(u"www."_s))
        key = key.mid(4);
    while (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

// A value quoted in a dry run's line: on one line, cut when long.
QString shownValue(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    return u'\'' + CsvCell::excerpt(text) + u'\'';
}

// The separator that makes the most names of the header row name fields of the table; a comma
// when no other makes more.
char separatorOf(const QByteArray& header, const QVector<FieldSchema>& schema)
{
    char best = ',';
    int bestCount = -1;
    for (const char separator : {',', ';', '\t'}) {
        const std::optional<QStringList> names = CsvReader::split(header, separator);
        const int count = names ? CsvColumns::knownCount(*names, schema) : -1;
        if (count > bestCount) {
            best = separator;
            bestCount = count;
        }
    }
    return best;
}

// The separator a first line "sep=;" names, as Excel writes it before the header row.
std::optional<char> declaredSeparator(const QByteArray& line)
{
    if (line.size() != 5 || !line.toLower().startsWith("sep="))
        return std::nullopt;
    const char separator = line.at(4);
    if (separator != ',' && separator != ';' && separator != '\t' && separator != '|')
        return std::nullopt;
    return separator;
}

bool isBlank(const QStringList& values)
{
    return std::all_of(values.begin(), values.end(),
                       [](const QString& value) { return value.trimmed().isEmpty(); });
}

QVariant nullable(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A memo's text with one kind of line end: the program reads CR LF, CR and LF alike, and
// spreadsheets save the line breaks of a cell as they please.
QString withLineFeeds(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
}

// A stored value and one read, as the program shows them: an empty text is no text, a date is
// its day, and a memo its lines.
bool sameValue(const FieldSchema& field, const QVariant& stored, const QVariant& read)
{
    QString before = stored.isNull() ? QString() : stored.toString();
    QString after = read.isNull() ? QString() : read.toString();
    if (field.kind == FieldSchema::Kind::Date)
        before = before.left(10);
    if (field.kind == FieldSchema::Kind::Memo)
        return withLineFeeds(before) == withLineFeeds(after);
    return before == after;
}

// One row of the file: the values of the table's fields its header names, in that order, and
// the partner's page of the user's own, when the header names that column.
struct Row {
    int line = 0;
    QVariantList values;
    QString name;
    std::optional<QString> myPage;
    QString url;                      // the URL column's text, when the header names it
    std::optional<QDate> agreedUntil; // an empty cell: the agreement has no end
};

// A partner of the table, as an update matches rows to it.
struct Partner {
    qint64 rowid = 0;
    QString name;
    QString url;
    int twin = 0; // its place among the partners of its exact name
};

bool isMyPage(const FieldSchema& field)
{
    return field.name == PartnerCsv::kMyPageColumn;
}

bool isAgreedUntil(const FieldSchema& field)
{
    return field.name == PartnerCsv::kAgreedUntilColumn;
}

// The import of one file into an open table, row by row.
class ImportRun
{
public:
    ImportRun(SqlConnection& connection, const CsvColumns& columns,
              const PartnerImport::Options& options, const PartnerImport::Step& step,
              const PartnerImport::Warning& warning, PartnerImport::Result& result)
        : connection_(connection)
        , columns_(columns)
        , options_(options)
        , step_(step)
        , warning_(warning)
        , result_(result)
        , myPages_(connection)
        , agreements_(connection)
    {
        QStringList names;
        QStringList marks;
        for (const FieldSchema& field : columns_.fields()) {
            if (isMyPage(field) || isAgreedUntil(field))
                continue;
            if (field.name == kName)
                nameField_ = int(tableFields_.size());
            tableFields_.append(field);
            names.append(quoted(field.name));
            marks.append(u"?"_s);
        }
        insert_ = prepared(u"INSERT INTO Pellora (%1) VALUES (%2)"_s.arg(names.join(u", "_s),
                                                                         marks.join(u", "_s)));
        if (options_.update) {
            select_ = prepared(
                    u"SELECT %1 FROM Pellora WHERE rowid = ?"_s.arg(names.join(u", "_s)));
            readPartners();
        }
    }

    void take(const CsvReader::Record& record)
    {
        const std::optional<Row> row = rowOf(record);
        if (!row)
            return;
        ++rows_;
        if (!options_.update) {
            add(*row, 0);
            return;
        }
        const QList<int> group = groups_.value(nameKey(row->name));
        const QList<int> free = unmatchedOf(group);
        if (free.isEmpty()) {
            addNew(*row);
            return;
        }
        if (const std::optional<int> same = withAddress(free, *row)) {
            changeTo(*same, *row);
            return;
        }
        // Among twins, a later row may name one of them by its page address: this row takes
        // its partner by order once every row was read.
        if (group.size() > 1 && hasUrlColumn()) {
            pending_.append({*row, holdPlace()});
            return;
        }
        changeTo(byOrder(free, *row), *row);
    }

    // Matches the rows held back, then removes, with prune, every partner that no row stood for.
    void finish()
    {
        if (options_.prune && rows_ == 0)
            throw QvError(u"the file has no partner rows: --prune would remove every partner; "
                          u"nothing was changed"_s);
        for (const Pending& pending : std::as_const(pending_)) {
            place_ = pending.place;
            const QList<int> free = unmatchedOf(groups_.value(nameKey(pending.row.name)));
            if (free.isEmpty())
                addNew(pending.row);
            else
                changeTo(byOrder(free, pending.row), pending.row);
        }
        place_.reset();
        if (options_.prune)
            prune();
        for (const std::optional<QString>& step : std::as_const(held_)) {
            if (step && step_)
                step_(*step);
        }
    }

    void warn(const QString& warning)
    {
        if (warning_)
            warning_(warning);
    }

    // Garbled cells come in hundreds when a whole file was opened wrongly: the first ones show
    // what happened, the rest are counted.
    void warnGarbled(const QString& warning)
    {
        if (garbled_++ < PartnerImport::kMaxGarbled)
            warn(warning);
        else
            ++result_.moreGarbled;
    }

private:
    // A row held back until every row was read, and where its line goes among the steps told.
    struct Pending {
        Row row;
        qsizetype place = 0;
    };

    void prune()
    {
        QList<qint64> unmatched;
        for (const Partner& partner : std::as_const(partners_)) {
            if (matched_.contains(partner.rowid))
                continue;
            unmatched.append(partner.rowid);
            tell(u"remove: "_s + partnerNamed(partner.name, partner.twin));
        }
        for (const qint64 rowid : std::as_const(unmatched)) {
            if (!options_.dryRun)
                connection_.exec(u"DELETE FROM Pellora WHERE rowid = ?"_s, {rowid});
            ++result_.removed;
        }
    }

    bool hasUrlColumn() const { return columns_.names(FieldName::URL); }

    QList<int> unmatchedOf(const QList<int>& group) const
    {
        QList<int> free;
        for (const int index : group) {
            if (!matched_.contains(partners_.at(index).rowid))
                free.append(index);
        }
        return free;
    }

    // The partner among these whose page address the row names, one of the row's exact name
    // first.
    std::optional<int> withAddress(const QList<int>& free, const Row& row) const
    {
        if (!hasUrlColumn() || row.url.trimmed().isEmpty())
            return std::nullopt;
        const QString address = addressKey(row.url);
        std::optional<int> found;
        for (const int index : free) {
            const Partner& partner = partners_.at(index);
            if (addressKey(partner.url) != address)
                continue;
            if (partner.name == row.name)
                return index;
            if (!found)
                found = index;
        }
        return found;
    }

    // The first of these in name order, one of the row's exact name first.
    int byOrder(const QList<int>& free, const Row& row) const
    {
        for (const int index : free) {
            if (partners_.at(index).name == row.name)
                return index;
        }
        return free.first();
    }

    // Keeps the steps told from here on, so that a row matched later is told in its place.
    qsizetype holdPlace()
    {
        held_.append(std::nullopt);
        return held_.size() - 1;
    }

    // The row stands for this partner; a name that differs only in case or blanks is the
    // partner's, and its name stays as stored, so that its history stays with it.
    void changeTo(int index, Row row)
    {
        const Partner& partner = partners_.at(index);
        matched_.insert(partner.rowid);
        if (partner.name != row.name) {
            warn(u"line %1: '%2' taken for the partner '%3', whose name differs only in case or "
                 u"blanks; the name stays '%3'"_s.arg(row.line)
                         .arg(row.name, partner.name));
            row.name = partner.name;
            if (nameField_ >= 0)
                row.values[nameField_] = partner.name;
        }
        change(partner.rowid, row, partner.twin);
    }

    // A row for which the table has no partner: a new partner, placed after those of its name.
    void addNew(const Row& row)
    {
        const int twin = twinsOf_.value(row.name) + addedOf_[row.name]++;
        add(row, twin);
    }

    // "renamed?" when a partner of another name has the row's page address.
    QString renamedHint(const Row& row) const
    {
        if (!hasUrlColumn() || row.url.trimmed().isEmpty())
            return {};
        const auto found = nameOfAddress_.constFind(addressKey(row.url));
        if (found == nameOfAddress_.cend() || nameKey(*found) == nameKey(row.name))
            return {};
        return u" (renamed? the partner '%1' has this page address)"_s.arg(*found);
    }

    std::unique_ptr<QSqlQuery> prepared(const QString& sql)
    {
        auto query = std::make_unique<QSqlQuery>(connection_.database());
        connection_.prepare(*query, sql);
        return query;
    }

    // Every partner's row in name order, twins in the order of their rows.
    void readPartners()
    {
        QSqlQuery walk
                = connection_.exec(u"SELECT rowid, Name, URL FROM Pellora ORDER BY Name, rowid"_s);
        while (walk.next()) {
            Partner partner{walk.value(0).toLongLong(), walk.value(1).toString(),
                            walk.value(2).toString()};
            partner.twin = twinsOf_[partner.name]++;
            groups_[nameKey(partner.name)].append(int(partners_.size()));
            if (!partner.url.trimmed().isEmpty())
                nameOfAddress_.insert(addressKey(partner.url), partner.name);
            partners_.append(std::move(partner));
        }
    }

    // Tells a step now, or keeps it in its place among the steps held.
    void tell(const QString& text)
    {
        if (place_)
            held_[*place_] = text;
        else if (!held_.isEmpty())
            held_.append(text);
        else if (step_)
            step_(text);
    }

    void add(const Row& row, int twin)
    {
        // A partner the table does not have yet needs what every partner needs.
        for (const QString& required : kRequired) {
            if (!columns_.names(required))
                throw QvError(u"line %1: the table has no partner '%2' to change, and a new "
                              u"partner needs the column %3"_s.arg(row.line)
                                      .arg(partnerNamed(row.name, twin), required));
        }
        tell(u"add: "_s + partnerNamed(row.name, twin) + renamedHint(row));
        ++result_.added;
        if (options_.dryRun)
            return;
        for (const QVariant& value : row.values)
            insert_->addBindValue(value);
        if (!insert_->exec())
            throw QvError(SqlConnection::errorText(*insert_));
        const qint64 rowid = insert_->lastInsertId().toLongLong();
        matched_.insert(rowid);
        const bool withPage = row.myPage && !row.myPage->isEmpty();
        const bool withEnd = row.agreedUntil && row.agreedUntil->isValid();
        if (!withPage && !withEnd)
            return;
        // The new partner's place among the partners of its name, which walk in row order.
        const int place = connection_
                                  .column(u"SELECT COUNT(*) FROM Pellora WHERE Name = ? AND "
                                          u"rowid < ?"_s,
                                          {row.name, rowid})
                                  .value(0)
                                  .toInt();
        if (withPage)
            myPages_.set({row.name, place}, *row.myPage);
        if (withEnd)
            agreements_.set({row.name, place}, {{}, *row.agreedUntil});
    }

    void change(qint64 rowid, const Row& row, int twin)
    {
        select_->addBindValue(rowid);
        if (!select_->exec() || !select_->next())
            throw QvError(SqlConnection::errorText(*select_));
        QStringList changed;
        QStringList assignments;
        QVariantList values;
        const QVector<FieldSchema>& fields = tableFields_;
        for (int f = 0; f < fields.size(); ++f) {
            if (sameValue(fields.at(f), select_->value(f), row.values.at(f))
                || keptFromSpreadsheet(fields.at(f), select_->value(f), row, f, twin))
                continue;
            changed.append(options_.dryRun
                                   ? fields.at(f).name + u' ' + shownValue(select_->value(f))
                                           + u" → "_s + shownValue(row.values.at(f))
                                   : fields.at(f).name);
            assignments.append(quoted(fields.at(f).name) + u" = ?"_s);
            values.append(row.values.at(f));
        }
        select_->finish();
        const PartnerKey partner{row.name, twin};
        const bool pageChanged = row.myPage && *row.myPage != myPages_.of(partner);
        if (pageChanged)
            changed.append(options_.dryRun ? PartnerCsv::kMyPageColumn.toString() + u' '
                                           + shownValue(myPages_.of(partner)) + u" → "_s
                                           + shownValue(*row.myPage)
                                           : PartnerCsv::kMyPageColumn.toString());
        const AgreementDates dates = agreements_.of(partner);
        const bool endChanged = row.agreedUntil && *row.agreedUntil != dates.ends;
        if (endChanged)
            changed.append(PartnerCsv::kAgreedUntilColumn.toString());
        if (changed.isEmpty()) {
            ++result_.unchanged;
            return;
        }
        tell(u"change: "_s + partnerNamed(row.name, twin) + u": "_s + changed.join(u", "_s));
        ++result_.changed;
        if (options_.dryRun)
            return;
        if (pageChanged)
            myPages_.set(partner, *row.myPage);
        if (endChanged)
            agreements_.set(partner, {dates.starts, *row.agreedUntil});
        if (assignments.isEmpty())
            return;
        values.append(rowid);
        connection_.exec(u"UPDATE Pellora SET %1 WHERE rowid = ?"_s.arg(assignments.join(u", "_s)),
                         values);
    }

    // A value read that is what a spreadsheet makes of the stored one: the stored one stays,
    // with a warning. Names and dates are not such values.
    bool keptFromSpreadsheet(const FieldSchema& field, const QVariant& stored, const Row& row,
                             int f, int twin)
    {
        if (field.name == kName || field.kind == FieldSchema::Kind::Date || stored.isNull()
            || row.values.at(f).isNull())
            return false;
        const QString before = stored.toString();
        const QString read = row.values.at(f).toString();
        const std::optional<QString> damage = SpreadsheetDamage::of(before, read);
        if (!damage)
            return false;
        warn(u"line %1: %2: %3 is '%4' in the file, what a spreadsheet makes of '%5' (%6); kept "
             u"'%5'"_s.arg(row.line)
                     .arg(partnerNamed(row.name, twin), field.name, read, before, *damage));
        return true;
    }

    // The values of a record's fields, or none for a row that is entirely empty.
    std::optional<Row> rowOf(const CsvReader::Record& record)
    {
        if (isBlank(record.values))
            return std::nullopt;
        checkFieldCount(record);
        Row row{record.line, {}, {}};
        for (qsizetype c = 0; c < columns_.count() && c < record.values.size(); ++c) {
            // Cells the tool's own export protected come back as the text it wrote.
            const QString text = CsvCell::restored(record.values.at(c));
            const FieldSchema* field = columns_.field(c);
            if (!field) {
                ignore(record.line, c, text);
                continue;
            }
            if (isMyPage(*field)) {
                row.myPage = myPageOf(text.trimmed(), record.line, c);
                continue;
            }
            if (isAgreedUntil(*field)) {
                row.agreedUntil = CsvDate::parse(text.trimmed(), record.line, field->name);
                continue;
            }
            row.values.append(valueOf(*field, text, record.line, c));
            if (field->name == kName)
                row.name = text;
            else if (field->name == FieldName::URL)
                row.url = text;
        }
        return row;
    }

    // A row has the header's number of fields; it may leave out the columns without a name at
    // the header's end, and add empty ones after them.
    void checkFieldCount(const CsvReader::Record& record)
    {
        const qsizetype count = record.values.size();
        const qsizetype header = columns_.count();
        const bool extraEmpty
                = count > header && isBlank(record.values.mid(header, count - header));
        if (count >= columns_.fewestFields() && (count <= header || extraEmpty))
            return;
        throw QvError(
                u"line %1: too %2 fields: %3 fields where the header has %4"_s.arg(record.line)
                        .arg(count < header ? u"few"_s : u"many"_s)
                        .arg(count)
                        .arg(header));
    }

    // Text in a column the table has no field for: the columns the header names were warned of
    // (or refused) with the header; text under no name is said once per column.
    void ignore(int line, qsizetype column, const QString& text)
    {
        if (columns_.hasName(column) || text.trimmed().isEmpty()
            || unnamedWithText_.contains(column))
            return;
        if (options_.strict)
            throw QvError(
                    u"line %1: text in column %2, which has no name in the header row"_s.arg(line)
                            .arg(column + 1));
        unnamedWithText_.insert(column);
        warn(u"line %1: ignored the text in column %2 and below, which has no name in the header "
             u"row"_s.arg(line)
                     .arg(column + 1));
    }

    // An empty cell says the partner has no page of the user's own.
    static QString myPageOf(const QString& page, int line, qsizetype column)
    {
        if (const QString fault = page.isEmpty() ? QString() : Settings::myPageFault(page);
            !fault.isEmpty())
            throw QvError(u"line %1: column %2 (%3): %4"_s.arg(line)
                                  .arg(column + 1)
                                  .arg(PartnerCsv::kMyPageColumn, fault));
        return page;
    }

    QVariant valueOf(const FieldSchema& field, const QString& text, int line, qsizetype column)
    {
        const QString where
                = u"line %1: column %2 (%3)"_s.arg(line).arg(column + 1).arg(field.name);
        if (kRequired.contains(field.name) && text.isEmpty())
            throw QvError(u"line %1: %2 is empty"_s.arg(line).arg(field.name));
        // The engine drops U+FEFF at the start of a text it is given, so the value would not be
        // kept as written; such a cell comes from two files joined into one, the second one's
        // byte-order mark now in the middle.
        if (text.startsWith(QChar(0xFEFF)))
            throw QvError(
                    u"%1 begins with a byte-order mark (U+FEFF), as when two files are "
                    u"joined into one; remove it, or import the files one by one"_s.arg(where));
        if (field.kind == FieldSchema::Kind::Date) {
            const QDate date = CsvDate::parse(text, line, field.name);
            return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
        }
        lookAt(where, text);
        const qsizetype length = characterCount(text);
        if (field.kind != FieldSchema::Kind::String || field.size <= 0 || length <= field.size)
            return nullable(text);
        if (!options_.cutLong)
            throw QvError(u"%1 holds %2 characters, more than the %3 of its field; shorten the "
                          u"text, or import with --cut-long to cut such values"_s.arg(where)
                                  .arg(length)
                                  .arg(field.size));
        warn(u"%1 cut from %2 to %3 characters"_s.arg(where).arg(length).arg(field.size));
        return field.fit(text);
    }

    // Warns of text that a spreadsheet garbled: UTF-8 read as Windows-1252, or an error value
    // where a formula could not be computed.
    void lookAt(const QString& where, const QString& text)
    {
        if (const std::optional<CsvCell::Mojibake> garbled = CsvCell::mojibake(text))
            warnGarbled(
                    u"%1: '%2' looks like UTF-8 text read as Windows-1252 ('%3' for '%4'); open "
                    u"the file as UTF-8 in the spreadsheet"_s.arg(where)
                            .arg(CsvCell::excerpt(text), garbled->garbled, garbled->meant));
        else if (CsvCell::isSpreadsheetError(text))
            warnGarbled(
                    u"%1: '%2' is a spreadsheet's error value, not the text; the spreadsheet took "
                    u"the cell for a formula"_s.arg(where)
                            .arg(text.trimmed()));
    }

    SqlConnection& connection_;
    const CsvColumns& columns_;
    const PartnerImport::Options& options_;
    const PartnerImport::Step& step_;
    const PartnerImport::Warning& warning_;
    PartnerImport::Result& result_;
    int garbled_ = 0;                  // cells warned of as garbled
    QVector<FieldSchema> tableFields_; // the fields of the table the header names, in its order
    PartnerMyPages myPages_;
    PartnerAgreements agreements_;
    std::unique_ptr<QSqlQuery> insert_;
    std::unique_ptr<QSqlQuery> select_;
    int nameField_ = -1; // Name's place among tableFields_
    // With update: every partner in name order, those of one name as a person means it
    // (nameKey) together, the partners of each exact name, a name of each page address.
    QList<Partner> partners_;
    QHash<QString, QList<int>> groups_;
    QHash<QString, int> twinsOf_;
    QHash<QString, QString> nameOfAddress_;
    QHash<QString, int> addedOf_;        // partners added of each name
    QList<Pending> pending_;             // rows held back until every row was read
    QList<std::optional<QString>> held_; // steps held from the first row held back on
    std::optional<qsizetype> place_;     // where the step of the row matched now goes
    int rows_ = 0;                       // rows read that were not empty
    QSet<qint64> matched_;               // the partners rows stood for or added
    QSet<qsizetype> unnamedWithText_;    // columns without a name whose text was ignored
};
} // namespace

PartnerImport::PartnerImport(const QString& folder, const Options& options, Step step,
                             Warning warning)
    : folder_(folder)
    , options_(options)
    , step_(std::move(step))
    , warning_(std::move(warning))
{
}

PartnerImport::Result PartnerImport::read(QIODevice& input)
{
    SqlConnection connection(TableFile::existingPath(folder_));
    // The table's fields and, beside them, the partner's page of the user's own.
    QVector<FieldSchema> schema = FieldSchema::read(connection);
    schema.append({PartnerCsv::kMyPageColumn.toString(), FieldSchema::Kind::String, 0});
    schema.append({PartnerCsv::kAgreedUntilColumn.toString(), FieldSchema::Kind::Date, 0});
    CsvReader reader(input);
    Result result;
    const QByteArray first = reader.firstLine();
    if (const std::optional<char> declared = declaredSeparator(first)) {
        result.separator = *declared;
        reader.setSeparator(result.separator);
        reader.next(); // the line that names it, not the header
    } else {
        result.separator = separatorOf(first, schema);
        reader.setSeparator(result.separator);
    }
    const std::optional<CsvReader::Record> header = reader.next();
    if (!header)
        throw QvError(u"line 1: the header row of field names is missing"_s);
    const CsvColumns columns(header->values, schema,
                             options_.update ? QStringList{kName} : kRequired, header->line);
    if (const QStringList unknown = columns.unknown(); !unknown.isEmpty()) {
        if (options_.strict)
            throw QvError(
                    u"line %1: the table has no columns %2; its columns are %3"_s.arg(header->line)
                            .arg(listed(unknown), CsvColumns::listOf(schema)));
        if (warning_)
            warning_(u"line %1: ignored the columns %2, which the table does not have "
                     u"(its columns are %3)"_s.arg(header->line)
                             .arg(listed(unknown), CsvColumns::listOf(schema)));
    }

    // A dry run reads the table in one transaction too, so that it sees one state of it; it
    // writes nothing, and the transaction ends uncommitted.
    SqlTransaction transaction(connection,
                               options_.dryRun ? SqlConnection::Begin::Deferred
                                               : SqlConnection::Begin::Immediate);
    ImportRun run(connection, columns, options_, step_, warning_, result);
    while (const std::optional<CsvReader::Record> record = reader.next())
        run.take(*record);
    run.finish();
    if (!options_.dryRun)
        transaction.commit();
    return result;
}

} // namespace Quorvane
