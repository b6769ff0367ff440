#include "store/table/PartnerTable.h"

#include "store/table/FieldNames.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "store/table/TableHeld.h"
#include "text/QvError.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// Equal values, a NULL never equal to an empty text (SQL's IS tells them apart).
bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.isNull() == b.isNull() && a == b;
}

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}
} // namespace

PartnerTable::PartnerTable(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
{
}

PartnerTable::~PartnerTable()
{
    blockSignals(true);
    close();
}

void PartnerTable::open()
{
    if (isActive())
        return;
    const QString file = TableFile::existingPath(folder_);
    try {
        connection_ = std::make_unique<SqlConnection>(
                file,
                readOnly_ ? SqlConnection::Mode::ReadOnly : SqlConnection::Mode::OpenExisting);
        readFields();
        selectCurrent_ = prepared(u"SELECT %1 FROM Pellora WHERE rowid = ?"_s.arg(columnList()));
        dataVersion_ = prepared(SqlDialect::dataVersionQuery(connection_->engine()));
        loadOrder();
    } catch (...) {
        dataVersion_.reset();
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
        Q_EMIT afterScroll();
}

std::unique_ptr<QSqlQuery> PartnerTable::prepared(const QString& sql)
{
    auto query = std::make_unique<QSqlQuery>(connection_->database());
    query->setForwardOnly(true);
    connection_->prepare(*query, sql);
    return query;
}

void PartnerTable::close()
{
    if (!isActive())
        return;
    selectCurrent_.reset();
    dataVersion_.reset();
    connection_.reset();
    order_.clear();
    ahead_.clear();
    lastLoaded_ = -2;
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
    moveTo(qBound(0, number, order_.size() - 1));
}

PartnerField PartnerTable::fieldByName(const QString& name)
{
    requireActive();
    const int index = fieldIndex(name);
    if (index < 0)
        throw QvError(u"PelloraTable: Field '%1' not found"_s.arg(name));
    return PartnerField(this, index);
}

void PartnerTable::readCurrent()
{
    requireActive();
    if (!stale_)
        return;
    syncWithFile();
    loadCurrent();
}

RecordIdentity PartnerTable::currentIdentity()
{
    readCurrent();
    return order_.identityAt(pos_);
}

QStringList PartnerTable::textsAhead(const QString& fieldName, int skip, int count)
{
    requireActive();
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw QvError(u"PelloraTable: Field '%1' not found"_s.arg(fieldName));
    if (!isEditing() && syncWithFile())
        stale_ = true;
    const int from = qMax(pos_, -1) + 1 + qMax(skip, 0);
    const int to = qMin(order_.size(), from + qMax(count, 0));
    if (from >= to)
        return {};
    return textsOf(index, from, to);
}

QList<qint64> PartnerTable::rowidsAhead(int skip, int count)
{
    requireActive();
    if (!isEditing() && syncWithFile())
        stale_ = true;
    const int from = qMax(pos_, -1) + 1 + qMax(skip, 0);
    const int to = qMin(order_.size(), from + qMax(count, 0));
    QList<qint64> rowids;
    for (int pos = from; pos < to; ++pos)
        rowids.append(order_.rowidAt(pos));
    return rowids;
}

// One field's text in each record at positions from up to (not including) to, read with one
// query.
QStringList PartnerTable::textsOf(int index, int from, int to)
{
    // The row ids come back in any order.
    QSqlQuery query = selectAt(quoted(fields_.at(index).name), from, to);
    QHash<qint64, QString> byRowid;
    while (query.next())
        byRowid.insert(query.value(0).toLongLong(), query.value(1).toString());
    SqlConnection::requireNoError(query);
    QStringList texts;
    for (int pos = from; pos < to; ++pos)
        texts.append(byRowid.value(order_.rowidAt(pos)));
    return texts;
}

// The row id and the columns of each record at positions from up to (not including) to, in one
// query.
QSqlQuery PartnerTable::selectAt(const QString& columns, int from, int to)
{
    QStringList marks;
    QVariantList rowids;
    for (int pos = from; pos < to; ++pos) {
        marks.append(u"?"_s);
        rowids.append(order_.rowidAt(pos));
    }
    return connection_->exec(
            u"SELECT rowid, %1 FROM Pellora WHERE rowid IN (%2)"_s.arg(columns, marks.join(u',')),
            rowids);
}

QStringList PartnerTable::names()
{
    requireActive();
    if (!isEditing() && syncWithFile())
        stale_ = true;
    return order_.nameTexts();
}

SqlConnection& PartnerTable::connection()
{
    requireActive();
    return *connection_;
}

RecordIdentity PartnerTable::findAgain(const RecordIdentity& record)
{
    if (!isEditing() && syncWithFile())
        stale_ = true;
    const int pos = order_.locate(record);
    if (!order_.hasNameAt(pos, record.name))
        return {};
    RecordIdentity found = record;
    found.rowid = order_.rowidAt(pos);
    return found;
}

void PartnerTable::followWrite(const QString& fieldName, const QVariant& value, qint64 rowid)
{
    const int index = fieldIndex(fieldName);
    if (const auto ahead = ahead_.find(rowid); index >= 0 && ahead != ahead_.end())
        (*ahead)[index] = value;
    if (index < 0 || pos_ < 0 || pos_ >= order_.size() || order_.rowidAt(pos_) != rowid || stale_)
        return;
    if (!isEditing() || !modified_)
        values_[index] = value;
    original_[index] = value;
    announceRecord();
}

QString PartnerTable::columnName(const QString& fieldName) const
{
    const int index = fieldIndex(fieldName);
    return index < 0 ? QString() : quoted(fields_.at(index).name);
}

void PartnerTable::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (order_.isEmpty()) {
        insert();
        return;
    }
    if (stale_)
        loadCurrent();
    modified_ = false;
    editedRowid_ = order_.rowidAt(pos_);
    editedIdentity_ = order_.identityAt(pos_);
    setState(State::Edit);
}

void PartnerTable::insert()
{
    requireActive();
    checkBrowseMode();
    posBeforeInsert_ = pos_;
    clearBuffer();
    modified_ = false;
    setState(State::Insert);
    announceRecord();
    Q_EMIT afterScroll();
}

void PartnerTable::post()
{
    requireActive();
    if (!isEditing())
        return;
    Q_EMIT beforePost();

    const bool inserting = state_ == State::Insert;
    int oldPos = inserting ? -1 : pos_;
    ahead_.clear();
    bool orderMoved = false;
    const qint64 rowid = writeBuffer(inserting, orderMoved);
    if (rowid < 0)
        return; // the edit was dropped; the stored record is shown
    if (!inserting && rowid != editedRowid_)
        oldPos = -1; // written as a new record
    modified_ = false;
    // Another program's commit in the meantime, or an order SQLite keeps differently, means
    // reading the order again; otherwise only the posted record moves within it.
    if (!orderMoved && order_.updatesInPlace() && fileVersion() == version_)
        order_.placeRecord(oldPos, rowid, values_.at(nameIndex_));
    else
        loadOrder();
    pos_ = order_.positionOf(rowid, order_.isEmpty() ? -1 : 0);
    eof_ = pos_ < 0;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    Q_EMIT afterPost();
}

// The buffer's write, waiting for another program's hold on the file only as long as the write
// wait says, when one is set.
qint64 PartnerTable::writeBuffer(bool inserting, bool& orderMoved)
{
    const auto write = [&] { return inserting ? insertBuffer() : updateResolved(orderMoved); };
    if (!writeWait_)
        return write();
    connection_->setBusyWait(*writeWait_);
    // A question about another user's change may end the write too: the wait is restored then.
    const auto restoreWait
            = qScopeGuard([this] { connection_->setBusyWait(SqlConnection::kBusyWait); });
    try {
        return write();
    } catch (const QvError& error) {
        if (SqlConnection::isBusy(error))
            throw TableHeld(
                    u"Another program holds %1 (%2): the record was not written; it can "
                    u"be written once that program lets the table go"_s.arg(
                            QDir::toNativeSeparators(connection_->filePath()), error.message()));
        throw;
    }
}

// Writes the buffer as a new record and returns its row id.
qint64 PartnerTable::insertBuffer()
{
    QStringList marks;
    for (int i = 0; i < fields_.size(); ++i)
        marks.append(u"?"_s);
    QSqlQuery query = connection_->exec(
            u"INSERT INTO Pellora (%1) VALUES (%2)"_s.arg(columnList(), marks.join(u", "_s)),
            bufferValues());
    return query.lastInsertId().toLongLong();
}

// Writes the buffer over the record, as long as it is still the record that was read; says
// whether it was.
bool PartnerTable::updateBuffer(qint64 rowid)
{
    QVariantList values = bufferValues();
    QStringList assignments;
    for (const FieldInfo& field : fields_)
        assignments.append(quoted(field.name) + u" = ?"_s);
    const QString where = sameRecordCondition(values, rowid);
    const QSqlQuery query = connection_->exec(
            u"UPDATE Pellora SET %1 WHERE %2"_s.arg(assignments.join(u", "_s), where), values);
    return query.numRowsAffected() == 1;
}

// Writes the edit over the record under edit and returns the row id written: the record's own,
// a new record's when the user keeps the edit of a deleted record as new, or -1 when the user
// dropped the edit. The record as stored is compared with the one the editor read; another
// program's change of fields the user left alone is taken in and the write tried again, and
// only a change of a field the user changed too, or a deleted record, is asked about.
// orderMoved says that the order was read again meanwhile.
qint64 PartnerTable::updateResolved(bool& orderMoved)
{
    qint64 rowid = editedRowid();
    constexpr int kQuietTries = 3;
    for (int tries = 0;; ++tries) {
        if (updateBuffer(rowid))
            return rowid;
        if (!resolver_)
            throw QvError(
                    u"The partner was changed or removed by another program meanwhile; nothing "
                    u"was written. Cancel and refresh to see the table as it is now."_s);
        loadOrder();
        orderMoved = true;
        rowid = locateEdited();
        QVector<QVariant> stored;
        if (rowid < 0 || !readStored(rowid, stored)) {
            switch (resolver_(EditConflict::Kind::Deleted)) {
            case EditConflict::Answer::KeepAsNew:
                orderMoved = true;
                return insertBuffer();
            case EditConflict::Answer::Drop:
                dropEdit(rowid);
                return -1;
            default:
                throw EditKept();
            }
        }
        if (mergeStored(stored) && tries < kQuietTries)
            continue;
        switch (resolver_(EditConflict::Kind::Changed)) {
        case EditConflict::Answer::Reload:
            dropEdit(rowid);
            return -1;
        case EditConflict::Answer::KeepMine:
            // The stored record becomes the one the edit is written over.
            original_ = stored;
            orderMoved = true; // the stored name may not be the one the order has
            break;
        default:
            throw EditKept();
        }
    }
}

// Where the record under edit is now, in the order just read: its row id, or -1 when it is gone.
// A maintenance run (another window's start) gives the records new row ids, so a row id that no
// longer holds the record's name may be another partner's: the record is then found again by its
// name and its place among twins. Only where no record of its name is left does the row id's
// record count as the same one, renamed by another program.
qint64 PartnerTable::locateEdited()
{
    QVector<QVariant> stored;
    const bool there = readStored(editedRowid_, stored);
    if (there && sameValue(stored.at(nameIndex_), editedIdentity_.name))
        return editedRowid_;
    const int pos = order_.locate(editedIdentity_);
    if (order_.hasNameAt(pos, editedIdentity_.name)) {
        editedRowid_ = order_.rowidAt(pos);
        return editedRowid_;
    }
    return there ? editedRowid_ : -1;
}

// Ends the edit without writing it and shows the record as stored, or the one after it when it
// is gone.
void PartnerTable::dropEdit(qint64 rowid)
{
    const int oldPos = pos_;
    loadOrder();
    pos_ = order_.positionOf(rowid, order_.isEmpty() ? -1 : qBound(0, oldPos, order_.size() - 1));
    eof_ = pos_ < 0;
    modified_ = false;
    setState(State::Browse);
    loadCurrent();
    announceRecord();
    Q_EMIT afterScroll();
}

// The record of that row id as stored now; false when there is none.
bool PartnerTable::readStored(qint64 rowid, QVector<QVariant>& stored)
{
    QSqlQuery& query = *selectCurrent_;
    query.bindValue(0, rowid);
    if (!query.exec())
        throw QvError(SqlConnection::errorText(query));
    if (!query.next()) {
        SqlConnection::requireNoError(query);
        query.finish();
        return false;
    }
    stored.resize(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        stored[i] = query.value(i);
    query.finish();
    return true;
}

// Takes the stored record's values into the edit where the user left a field alone, and makes
// them the record as read where both wrote the same. False when another program changed a field
// the user changed too: that field keeps the typed value and its value as first read.
bool PartnerTable::mergeStored(const QVector<QVariant>& stored)
{
    bool clean = true;
    for (int i = 0; i < fields_.size(); ++i) {
        const QVariant& theirs = stored.at(i);
        if (sameValue(values_.at(i), original_.at(i))) {
            values_[i] = theirs;
            original_[i] = theirs;
        } else if (sameValue(theirs, values_.at(i))) {
            original_[i] = theirs;
        } else if (!sameValue(theirs, original_.at(i))) {
            clean = false;
        }
    }
    announceRecord();
    return clean;
}

qint64 PartnerTable::editedRowid() const
{
    return editedRowid_ >= 0 ? editedRowid_ : order_.rowidAt(pos_);
}

QVariantList PartnerTable::bufferValues() const
{
    QVariantList values;
    for (const QVariant& value : values_)
        values.append(value);
    return values;
}

QString PartnerTable::sameRecordCondition(QVariantList& values, qint64 rowid) const
{
    // The record as it was read: another program (the command-line tool, or a maintenance run
    // that gave the records new row ids) may have changed the table since.
    QStringList conditions = {u"rowid = ?"_s};
    values.append(rowid);
    for (int i = 0; i < fields_.size(); ++i) {
        conditions.append(quoted(fields_.at(i).name) + u" IS ?"_s);
        values.append(original_.value(i));
    }
    return conditions.join(u" AND "_s);
}

void PartnerTable::requireOneRow(const QSqlQuery& query) const
{
    if (query.numRowsAffected() != 1)
        throw QvError(
                u"The partner was changed or removed by another program meanwhile; nothing was "
                u"written. Cancel and refresh to see the table as it is now."_s);
}

void PartnerTable::cancel()
{
    requireActive();
    if (!isEditing())
        return;
    const bool wasInserting = state_ == State::Insert;
    if (wasInserting)
        pos_ = qMin(posBeforeInsert_, order_.size() - 1);
    modified_ = false;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    if (wasInserting)
        Q_EMIT afterScroll();
}

void PartnerTable::deleteRecord()
{
    requireActive();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (order_.isEmpty() || pos_ < 0)
        throw QvError(u"Cannot perform this operation on an empty dataset"_s);
    if (stale_)
        loadCurrent();
    QVariantList values;
    const QString where = sameRecordCondition(values, order_.rowidAt(pos_));
    ahead_.clear();
    requireOneRow(connection_->exec(u"DELETE FROM Pellora WHERE %1"_s.arg(where), values));
    const int oldPos = pos_;
    modified_ = false;
    if (order_.updatesInPlace() && fileVersion() == version_)
        order_.removeRecord(oldPos);
    else
        loadOrder();
    pos_ = order_.isEmpty() ? -1 : qMin(oldPos, order_.size() - 1);
    eof_ = pos_ < 0;
    loadCurrent();
    setState(State::Browse);
    announceRecord();
    Q_EMIT afterDelete();
    Q_EMIT afterScroll();
}

void PartnerTable::refresh()
{
    requireActive();
    checkBrowseMode();
    const qint64 rowid = pos_ >= 0 ? order_.rowidAt(pos_) : -1;
    loadOrder();
    pos_ = order_.positionOf(rowid, order_.isEmpty() ? -1 : qMin(qMax(pos_, 0), order_.size() - 1));
    eof_ = pos_ < 0;
    loadCurrent();
    announceRecord();
}

bool PartnerTable::findKey(const QString& name)
{
    requireActive();
    checkBrowseMode();
    if (syncWithFile())
        stale_ = true;
    QSqlQuery query = connection_->exec(
            u"SELECT rowid FROM Pellora WHERE Name = ? ORDER BY rowid LIMIT 1"_s, {name});
    if (!query.next()) {
        SqlConnection::requireNoError(query);
        return false;
    }
    const qint64 rowid = query.value(0).toLongLong();
    query.finish();
    int pos = order_.positionOf(rowid);
    if (pos < 0) {
        // Added by another program after the order was read.
        loadOrder();
        pos = order_.positionOf(rowid);
        if (pos < 0)
            return false;
    }
    moveTo(pos);
    return true;
}

bool PartnerTable::goTo(const RecordIdentity& record)
{
    requireActive();
    checkBrowseMode();
    if (syncWithFile())
        stale_ = true;
    const int pos = order_.locate(record);
    if (!order_.hasNameAt(pos, record.name))
        return false;
    if (pos != pos_ || eof_)
        moveTo(pos);
    return true;
}

void PartnerTable::followOutsideChanges()
{
    requireActive();
    // The record the table stands on: the one under edit, or where an insert came from.
    const int anchorPos = state_ == State::Insert ? posBeforeInsert_ : pos_;
    const qint64 anchor
            = anchorPos >= 0 && anchorPos < order_.size() ? order_.rowidAt(anchorPos) : -1;
    const RecordIdentity current = order_.identityAt(anchorPos);
    loadOrder();
    const int fallback = order_.isEmpty() ? -1 : qBound(0, anchorPos, order_.size() - 1);
    switch (state_) {
    case State::Insert:
        posBeforeInsert_ = order_.positionOf(anchor, fallback);
        return;
    case State::Edit: {
        // A record deleted meanwhile keeps its edit until the post asks what to do with it.
        const qint64 edited = locateEdited();
        pos_ = order_.positionOf(edited, fallback);
        eof_ = pos_ < 0;
        QVector<QVariant> stored;
        if (edited >= 0 && readStored(edited, stored))
            mergeStored(stored);
        return;
    }
    case State::Browse: {
        // Found by its name and place among twins (new row ids after a maintenance run), else
        // by its row id (renamed by another program), else its neighbour (deleted).
        const int located = order_.locate(current);
        pos_ = order_.hasNameAt(located, current.name)
                ? located
                : order_.positionOf(anchor,
                                    order_.isEmpty() ? -1 : qBound(0, located, order_.size() - 1));
        eof_ = pos_ < 0;
        loadCurrent();
        announceRecord();
        return;
    }
    case State::Inactive:
        return;
    }
}

void PartnerTable::disableControls()
{
    ++controlsDisabled_;
}

void PartnerTable::enableControls()
{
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
    for (int i = 0; i < fields_.size(); ++i)
        fieldIndexes_.insert(fields_.at(i).name.toLower(), i);
    nameIndex_ = fieldIndex(FieldName::Name);
    if (nameIndex_ < 0)
        throw QvError(u"Table Pellora has no field Name"_s);
}

void PartnerTable::loadOrder()
{
    ahead_.clear();
    // Read before the order, so a commit in between costs at most one more reading later.
    version_ = fileVersion();
    QSqlQuery query(connection_->database());
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT rowid, Name FROM Pellora ORDER BY Name, rowid"_s))
        throw QvError(SqlConnection::errorText(query));
    order_.clear();
    while (query.next())
        order_.append(query.value(0).toLongLong(), query.value(1));
    SqlConnection::requireNoError(query);
}

qint64 PartnerTable::fileVersion()
{
    QSqlQuery& query = *dataVersion_;
    if (!query.exec() || !query.next())
        throw QvError(SqlConnection::errorText(query));
    const qint64 version = query.value(0).toLongLong();
    query.finish();
    return version;
}

// Another program committed since the order was read (the command-line tool, or a maintenance
// run that gave every record a new row id): reads the order again and finds the current record
// in it. The caller re-reads the record. Says whether anything had changed.
bool PartnerTable::syncWithFile()
{
    if (fileVersion() == version_)
        return false;
    const RecordIdentity current = order_.identityAt(pos_);
    loadOrder();
    if (order_.isEmpty()) {
        pos_ = -1;
        eof_ = true;
    } else if (current.isValid()) {
        pos_ = order_.locate(current);
        if (pos_ >= order_.size()) {
            // The record was the last and is gone: a walk has nothing left.
            pos_ = order_.size() - 1;
            eof_ = true;
        }
    } else {
        pos_ = qBound(0, pos_, order_.size() - 1);
    }
    return true;
}

QVariant PartnerTable::value(int index)
{
    if (stale_) {
        syncWithFile();
        loadCurrent();
    }
    return values_.value(index);
}

void PartnerTable::loadCurrent()
{
    stale_ = false;
    if (pos_ < 0 || pos_ >= order_.size()) {
        clearBuffer();
        return;
    }
    const qint64 rowid = order_.rowidAt(pos_);
    if (!isEditing()) {
        // The record after the one read last: the walk goes on, and the next ones come along.
        if (pos_ == lastLoaded_ + 1 && !ahead_.contains(rowid)) {
            try {
                readAhead(pos_);
            } catch (const std::exception&) {
                // Reading ahead only saves time: the record is read alone, and says why it cannot
                // be read, as any other.
                ahead_.clear();
            }
        }
        if (takeAhead(rowid))
            return;
    }
    lastLoaded_ = pos_;
    QSqlQuery& query = *selectCurrent_;
    query.bindValue(0, order_.rowidAt(pos_));
    if (!query.exec()) {
        // An unread record reads as blank, never as the record read before it.
        clearBuffer();
        throw QvError(SqlConnection::errorText(query));
    }
    if (!query.next()) {
        // A damaged file is not a record removed by another program.
        if (query.lastError().isValid()) {
            clearBuffer();
            throw QvError(SqlConnection::errorText(query));
        }
        query.finish();
        // Removed or renumbered by another program since the order was read.
        if (!isEditing() && syncWithFile()) {
            loadCurrent();
            return;
        }
        clearBuffer();
        return;
    }
    values_.resize(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        values_[i] = query.value(i);
    original_ = values_;
    query.finish();
    if (!order_.hasNameAt(pos_, values_.at(nameIndex_)) && !isEditing() && syncWithFile()) {
        // The record under that row id changed between reading the order and reading it.
        loadCurrent();
    }
}

// The record of the row id from the records read ahead, checked as a record read alone is.
bool PartnerTable::takeAhead(qint64 rowid)
{
    const auto found = ahead_.find(rowid);
    if (found == ahead_.end())
        return false;
    values_ = std::move(*found);
    ahead_.erase(found);
    original_ = values_;
    lastLoaded_ = pos_;
    if (!order_.hasNameAt(pos_, values_.at(nameIndex_)) && syncWithFile())
        loadCurrent();
    return true;
}

// Reads the records at positions from on, kReadAhead of them at most, in one query. A record
// missing from the answer (removed by another program) is read alone when its turn comes.
void PartnerTable::readAhead(int from)
{
    ahead_.clear();
    QSqlQuery query = selectAt(columnList(), from, qMin(order_.size(), from + kReadAhead));
    while (query.next()) {
        QVector<QVariant>& values = ahead_[query.value(0).toLongLong()];
        values.resize(fields_.size());
        for (int i = 0; i < fields_.size(); ++i)
            values[i] = query.value(i + 1);
    }
    SqlConnection::requireNoError(query);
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
    stale_ = true;
    announceRecord();
    Q_EMIT afterScroll();
}

void PartnerTable::setState(State state)
{
    if (state != State::Edit)
        editedRowid_ = -1;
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

void PartnerTable::setValue(int index, const QVariant& value)
{
    requireEditing();
    if (stale_)
        loadCurrent();
    values_[index] = value;
    modified_ = true;
    announceRecord();
}

int PartnerTable::fieldIndex(const QString& name) const
{
    return fieldIndexes_.value(name.toLower(), -1);
}

QString PartnerTable::columnList() const
{
    QStringList names;
    for (const FieldInfo& field : fields_)
        names.append(quoted(field.name));
    return names.join(u", "_s);
}

} // namespace Quorvane
