/*
 * Presents the Pellora table as a cursor over records, whose fields are read and changed through a
 * buffer for one record. open() loads the fields and order_, the row ids sorted by name. Moving
 * sets pos_ and marks the buffer stale, and the row is fetched once a field other than Name is
 * read. edit() or insert() must come before a field is set; post() then writes the buffer and
 * rebuilds the order. A move during an edit posts a changed record and cancels an unchanged one.
 */
#include "store/PartnerTable.h"

#include "store/LineList.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"
#include "text/QvError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}
} // namespace

// ---- PartnerField ----

PartnerField::PartnerField(PartnerTable* table, int index)
    : table_(table)
    , index_(index)
{
}

QString PartnerField::name() const
{
    return table_->fields_.at(index_).name;
}

PartnerField::Kind PartnerField::kind() const
{
    return table_->fields_.at(index_).kind;
}

int PartnerField::size() const
{
    return table_->fields_.at(index_).size;
}

// A null gives empty text. A stored date that cannot be parsed is returned as it is stored, not as
// blank.
QString PartnerField::text() const
{
    const QVariant value = table_->value(index_);
    if (value.isNull())
        return {};
    if (kind() == Kind::Date) {
        const QDate date = asDate();
        return date.isValid() ? date.toString(Qt::ISODate) : value.toString();
    }
    return value.toString();
}

void PartnerField::setText(const QString& text)
{
    if (kind() == Kind::Date) {
        // Blank text leaves the date invalid, which setAsDate stores as null. Other text that does
        // not parse raises before the buffer is touched.
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!text.trimmed().isEmpty() && !date.isValid())
            throw QvError(u"'%1' is not a valid date"_s.arg(text));
        setAsDate(date);
        return;
    }
    table_->setValue(index_, table_->fields_.at(index_).fit(text));
}

QDate PartnerField::asDate() const
{
    const QVariant value = table_->value(index_);
    if (value.isNull())
        return {};
    // Only the day is read, so a stored "2024-03-05 00:00:00" gives the same date as "2024-03-05".
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

void PartnerField::setAsDate(const QDate& date)
{
    table_->setValue(index_, date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
}

QStringList PartnerField::lines() const
{
    return LineList::split(text());
}

void PartnerField::setLines(const QStringList& lines)
{
    setText(LineList::join(lines));
}

bool PartnerField::isNull() const
{
    return table_->value(index_).isNull();
}

// ---- PartnerTable ----

PartnerTable::PartnerTable(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
{
}

PartnerTable::~PartnerTable()
{
    // close() emits signals; blocking them keeps listeners from being called with a table that is
    // being destroyed.
    blockSignals(true);
    close();
}

void PartnerTable::open()
{
    if (isActive())
        return;
    const QString file = TableFile::path(folder_);
    if (!QFileInfo::exists(file))
        throw QvError(u"Table Pellora does not exist: %1 is missing"_s.arg(QDir::toNativeSeparators(file)));
    try {
        connection_ = std::make_unique<SqlConnection>(file);
        // The fields come first because columnList(), used in the SELECT below, is built from
        // them.
        readFields();
        selectCurrent_ = std::make_unique<QSqlQuery>(connection_->database());
        selectCurrent_->setForwardOnly(true);
        if (!selectCurrent_->prepare(u"SELECT %1 FROM Pellora WHERE rowid = ?"_s.arg(columnList())))
            throw QvError(SqlConnection::errorText(*selectCurrent_));
        loadOrder();
    } catch (...) {
        // The query goes before the connection it was prepared on, since a Qt query must not
        // outlive its database. close() keeps the same order.
        selectCurrent_.reset();
        connection_.reset();
        fields_.clear();
        fieldIndexes_.clear();
        throw;
    }
    pos_ = order_.isEmpty() ? -1 : 0;
    eof_ = order_.isEmpty();
    modified_ = false;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    if (pos_ >= 0)
        fire(afterScroll_);
}

// An edit under way is dropped here, not posted.
void PartnerTable::close()
{
    if (!isActive())
        return;
    selectCurrent_.reset();
    connection_.reset();
    order_.clear();
    positions_.clear();
    pos_ = -1;
    eof_ = true;
    modified_ = false;
    clearBuffer();
    setState(State::Inactive);
    announceRecord();
}

void PartnerTable::first()
{
    requireActive();
    checkBrowseMode();
    if (order_.isEmpty()) {
        eof_ = true;
        return;
    }
    moveTo(0);
}

void PartnerTable::next()
{
    requireActive();
    // Comes before pos_ is read: posting a pending edit reloads the order and can move the record.
    checkBrowseMode();
    if (pos_ + 1 < order_.size())
        moveTo(pos_ + 1);
    else
        eof_ = true;
}

void PartnerTable::prior()
{
    requireActive();
    checkBrowseMode();
    if (pos_ > 0)
        moveTo(pos_ - 1);
}

void PartnerTable::moveToRecord(int number)
{
    requireActive();
    checkBrowseMode();
    if (order_.isEmpty()) {
        eof_ = true;
        return;
    }
    // Out-of-range numbers go to the nearest end: with 3 records, 7 becomes 2 and -4 becomes 0.
    // The number counts in the order as it stands after any pending post.
    moveTo(qBound(0, number, int(order_.size()) - 1));
}

PartnerField PartnerTable::fieldByName(const QString& name)
{
    requireActive();
    const int index = fieldIndex(name);
    if (index < 0)
        throw QvError(u"PelloraTable: Field '%1' not found"_s.arg(name));
    return PartnerField(this, index);
}

// Reads the field from the records after the current one without moving or touching the buffer.
// Fewer than count texts come back near the end: at position 8 of 10 records, asking for 5 gives
// 1. A row that has since vanished gives an empty text and still counts.
QStringList PartnerTable::textsAhead(const QString& fieldName, int count)
{
    requireActive();
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw QvError(u"PelloraTable: Field '%1' not found"_s.arg(fieldName));
    QStringList texts;
    const QString sql = u"SELECT %1 FROM Pellora WHERE rowid = ?"_s.arg(quoted(fields_.at(index).name));
    for (int pos = pos_ + 1; pos < order_.size() && texts.size() < count; ++pos) {
        const QVariantList value = connection_->column(sql, {order_.at(pos)});
        texts.append(value.value(0).toString());
    }
    return texts;
}

void PartnerTable::edit()
{
    requireActive();
    if (isEditing())
        return;
    // With no record to edit, editing starts a new one.
    if (order_.isEmpty()) {
        insert();
        return;
    }
    // Loads the row now, so that original_ holds this record's values for the comparison made when
    // it is posted.
    if (stale_)
        loadCurrent();
    modified_ = false;
    setState(State::Edit);
}

void PartnerTable::insert()
{
    requireActive();
    checkBrowseMode();
    // pos_ itself stays put during the insert; the saved value is where cancel() returns to.
    posBeforeInsert_ = pos_;
    // Clearing also resets stale_. Otherwise the first field read would fetch the row at pos_ over
    // the blank record.
    clearBuffer();
    modified_ = false;
    setState(State::Insert);
    announceRecord();
    fire(afterScroll_);
}

void PartnerTable::post()
{
    requireActive();
    if (!isEditing())
        return;
    // Runs before the values are collected, so fields the handler sets are still written. If it
    // raises, nothing has been written and the edit stays open.
    fire(beforePost_);

    QVariantList values;
    for (const QVariant& value : values_)
        values.append(value);
    const bool inserting = state_ == State::Insert;
    qint64 rowid = 0;
    if (inserting) {
        QStringList marks;
        for (int i = 0; i < fields_.size(); ++i)
            marks.append(u"?"_s);
        QSqlQuery query = connection_->exec(
            u"INSERT INTO Pellora (%1) VALUES (%2)"_s.arg(columnList(), marks.join(u", "_s)), values);
        rowid = query.lastInsertId().toLongLong();
    } else {
        QStringList assignments;
        for (const FieldInfo& field : fields_)
            assignments.append(quoted(field.name) + u" = ?"_s);
        rowid = order_.at(pos_);
        // Appends to the same list, after the new values, in the order of the marks: with 3 fields
        // that is 3 new values, the row id and 3 original values, 7 in all.
        const QString where = sameRecordCondition(values);
        const QSqlQuery query =
            connection_->exec(u"UPDATE Pellora SET %1 WHERE %2"_s.arg(assignments.join(u", "_s), where), values);
        // Raises before modified_ or the state changes, so the user's edit stays in the buffer.
        requireOneRow(query);
    }

    modified_ = false;
    loadOrder();
    // The record is looked up again by row id because a new name can move it: changing "Alpha" to
    // "Omega" may take it from the first position to the last. If it is not found, the cursor goes
    // to the first record.
    pos_ = positions_.value(rowid, order_.isEmpty() ? -1 : 0);
    eof_ = pos_ < 0;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    fire(afterPost_);
}

QString PartnerTable::sameRecordCondition(QVariantList& values) const
{
    // The record as it was read: another program (the command-line tool, or a maintenance run
    // that gave the records new row ids) may have changed the table since.
    QStringList conditions = {u"rowid = ?"_s};
    values.append(order_.at(pos_));
    for (int i = 0; i < fields_.size(); ++i) {
        // IS matches null with null, where = would not, so a record with empty fields can still be
        // recognised.
        conditions.append(quoted(fields_.at(i).name) + u" IS ?"_s);
        values.append(original_.value(i));
    }
    return conditions.join(u" AND "_s);
}

void PartnerTable::requireOneRow(const QSqlQuery& query) const
{
    // The condition includes the row id, so at most one row can match; zero means the record
    // changed or is gone.
    if (query.numRowsAffected() != 1)
        throw QvError(u"The partner was changed or removed by another program meanwhile; nothing was "
                      u"written. Cancel and refresh to see the table as it is now."_s);
}

void PartnerTable::cancel()
{
    requireActive();
    if (!isEditing())
        return;
    const bool wasInserting = state_ == State::Insert;
    // An empty table gives 0 - 1 = -1, the position that stands for no record.
    if (wasInserting)
        pos_ = qMin(posBeforeInsert_, int(order_.size()) - 1);
    modified_ = false;
    // Reading the row again is what discards the edited values.
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    if (wasInserting)
        fire(afterScroll_);
}

void PartnerTable::deleteRecord()
{
    requireActive();
    // A record being inserted is not in the table yet, so deleting it only abandons the insert.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (order_.isEmpty() || pos_ < 0)
        throw QvError(u"Cannot perform this operation on an empty dataset"_s);
    // original_ must belong to the current row before the condition is built from it. After a move
    // it still holds the values of an earlier one.
    if (stale_)
        loadCurrent();
    QVariantList values;
    const QString where = sameRecordCondition(values);
    requireOneRow(connection_->exec(u"DELETE FROM Pellora WHERE %1"_s.arg(where), values));
    const int oldPos = pos_;
    modified_ = false;
    loadOrder();
    // The cursor keeps its position and so lands on the following record, or on the new last one:
    // deleting position 4 of 5 records leaves it at 3.
    pos_ = order_.isEmpty() ? -1 : qMin(oldPos, int(order_.size()) - 1);
    eof_ = pos_ < 0;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    fire(afterDelete_);
    fire(afterScroll_);
}

void PartnerTable::refresh()
{
    requireActive();
    checkBrowseMode();
    const qint64 rowid = pos_ >= 0 ? order_.at(pos_) : -1;
    loadOrder();
    // Follows the record by row id. If that is gone, the old position is kept within bounds: 7
    // becomes 4 when 5 records remain, and -1 becomes 0 when an empty table has gained rows.
    pos_ = positions_.value(rowid, order_.isEmpty() ? -1 : qMin(qMax(pos_, 0), int(order_.size()) - 1));
    eof_ = pos_ < 0;
    loadCurrent();
    announceRecord();
}

bool PartnerTable::findKey(const QString& name)
{
    requireActive();
    checkBrowseMode();
    QSqlQuery query = connection_->exec(
        u"SELECT rowid FROM Pellora WHERE Name = ? ORDER BY rowid LIMIT 1"_s, {name});
    if (!query.next())
        return false;
    // The query sees the table as it is now, while positions_ dates from the last loadOrder(). A
    // row added by another program since then counts as not found until refresh().
    const int pos = positions_.value(query.value(0).toLongLong(), -1);
    if (pos < 0)
        return false;
    moveTo(pos);
    return true;
}

void PartnerTable::disableControls()
{
    ++controlsDisabled_;
}

void PartnerTable::enableControls()
{
    // Calls nest, and only the last enable announces the record, once for all the changes made
    // meanwhile. An enable without a matching disable does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        announceRecord();
}

void PartnerTable::requireActive() const
{
    if (!isActive())
        throw QvError(u"Cannot perform this operation on a closed dataset"_s);
}

void PartnerTable::requireEditing() const
{
    requireActive();
    if (!isEditing())
        throw QvError(u"Dataset not in edit or insert mode"_s);
}

void PartnerTable::readFields()
{
    fields_ = FieldSchema::read(*connection_);
    fieldIndexes_.clear();
    // Keys are lower case, as is the name in fieldIndex(), so field names are found whatever their
    // case.
    for (int i = 0; i < fields_.size(); ++i)
        fieldIndexes_.insert(fields_.at(i).name.toLower(), i);
    nameIndex_ = fieldIndex(u"Name"_s);
    if (nameIndex_ < 0)
        throw QvError(u"Table Pellora has no field Name"_s);
}

void PartnerTable::loadOrder()
{
    QSqlQuery query(connection_->database());
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT rowid, Name FROM Pellora ORDER BY Name, rowid"_s))
        throw QvError(SqlConnection::errorText(query));
    // The old lists are cleared only after the query has succeeded. order_ and names_ are filled
    // together and share their index, and positions_ is the reverse of order_.
    order_.clear();
    positions_.clear();
    names_.clear();
    while (query.next()) {
        const qint64 rowid = query.value(0).toLongLong();
        names_.append(query.value(1));
        positions_.insert(rowid, int(order_.size()));
        order_.append(rowid);
    }
}

QVariant PartnerTable::value(int index)
{
    if (stale_) {
        // Name comes from the list loaded with the order, so walking the records for their names
        // costs no query per record.
        if (index == nameIndex_)
            return names_.at(pos_);
        loadCurrent();
    }
    return values_.value(index);
}

void PartnerTable::loadCurrent()
{
    // Reset before the query, so a failed read is not repeated at each field access.
    stale_ = false;
    if (pos_ < 0 || pos_ >= order_.size()) {
        clearBuffer();
        return;
    }
    QSqlQuery& query = *selectCurrent_;
    query.bindValue(0, order_.at(pos_));
    if (!query.exec()) {
        // An unread record reads as blank, never as the record read before it.
        clearBuffer();
        throw QvError(SqlConnection::errorText(query));
    }
    // The row was removed since the order was loaded; it reads as a blank record and raises
    // nothing.
    if (!query.next()) {
        query.finish();
        clearBuffer();
        return;
    }
    values_.resize(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        values_[i] = query.value(i);
    // setValue() changes values_ alone, so this copy stays as read for sameRecordCondition().
    original_ = values_;
    // Ends the read, so the prepared statement does not hold a lock on the file while the record
    // is shown.
    query.finish();
}

void PartnerTable::clearBuffer()
{
    stale_ = false;
    values_ = QVector<QVariant>(fields_.size());
}

void PartnerTable::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (modified_)
        post();
    else
        cancel();
}

void PartnerTable::moveTo(int pos)
{
    pos_ = pos;
    eof_ = false;
    // The row is not fetched here; the first listener or handler that reads a field other than
    // Name triggers it.
    stale_ = true;
    announceRecord();
    fire(afterScroll_);
}

void PartnerTable::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void PartnerTable::announceRecord()
{
    if (controlsDisabled_ == 0)
        Q_EMIT recordChanged();
}

void PartnerTable::fire(const std::function<void()>& handler)
{
    if (handler)
        handler();
}

void PartnerTable::setValue(int index, const QVariant& value)
{
    requireEditing();
    if (stale_)
        loadCurrent();
    values_[index] = value;
    // Set even when the value equals the old one, so such an edit is posted by a move, not
    // cancelled.
    modified_ = true;
    announceRecord();
}

int PartnerTable::fieldIndex(const QString& name) const
{
    return fieldIndexes_.value(name.toLower(), -1);
}

// This order is also that of fields_ and values_, which lets the SELECT and INSERT match values by
// index.
QString PartnerTable::columnList() const
{
    QStringList names;
    for (const FieldInfo& field : fields_)
        names.append(quoted(field.name));
    return names.join(u", "_s);
}
