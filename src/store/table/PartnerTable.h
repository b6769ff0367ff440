#pragma once

#include "store/table/EditConflict.h"
#include "store/table/FieldSchema.h"
#include "store/table/PartnerField.h"
#include "store/table/RecordBuffer.h"
#include "store/table/RecordOrder.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace Quorvane {

class SqlConnection;

// The partner table "Pellora" as a data set with a current record: walks in name order,
// browse/edit/insert states, posting through bound values, and the events the main window
// keeps its list in step with. Every move first posts a modified edit or cancels an unmodified
// one. Errors raise QvError with the engine's message.
class PartnerTable : public QObject, private RecordBuffer
{
    Q_OBJECT

public:
    enum class State {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    using FieldInfo = FieldSchema;

    explicit PartnerTable(QString folder = QStringLiteral("."), QObject* parent = nullptr);
    ~PartnerTable() override;

    QString folder() const { return folder_; }

    void open();
    // Before open: the table is opened for reading only, so that nothing can write to it.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    void close();
    bool isActive() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    bool isModified() const { return modified_; }

    void first();
    void next();
    void prior();
    // Moves to the record at that place in name order (clamped to the table), like First or Next.
    void moveToRecord(int number);
    bool eof() const { return eof_; }
    bool isEmpty() const { return order_.isEmpty(); }
    int recordCount() const { return order_.size(); }
    int recordNumber() const { return pos_; } // 0-based place in name order; -1 when none

    PartnerField fieldByName(const QString& name);
    // Reads the current record now, if a move left it unread, so that every field read after it
    // comes from this one read of the record.
    void readCurrent();
    // The current record's identity, from its last read.
    RecordIdentity currentIdentity();
    // The text of one field in each of up to count records after the current one, skipping the
    // first skip of them, in name order, read without moving the current record.
    QStringList textsAhead(const QString& fieldName, int skip, int count);
    // The row ids of the same records, as textsAhead counts them.
    QList<qint64> rowidsAhead(int skip, int count);
    // Every record's Name in name order, as texts.
    QStringList names();
    const QVector<FieldInfo>& fields() const { return fields_; }
    // The open table's connection, for what is stored beside the table in its file (the check
    // history) on the table's own thread.
    SqlConnection& connection();

    // For DateStamps, which writes on the table's connection: finds a record again by its name
    // after another program renumbered or renamed records (an invalid identity when it is gone),
    // and shows a value written into a record's field in the current record when it is that one.
    RecordIdentity findAgain(const RecordIdentity& record);
    void followWrite(const QString& fieldName, const QVariant& value, qint64 rowid);
    // The field's column name, quoted for SQL; empty when the table has no such field.
    QString columnName(const QString& fieldName) const;

    void edit();
    void insert();
    // Writes the record under edit or insert. With a write wait set, a write that another
    // program's hold on the file keeps waiting longer than that raises TableHeld, and the edit
    // stays as it was, to be posted again.
    void post();
    void setWriteWait(std::optional<std::chrono::milliseconds> wait) { writeWait_ = wait; }
    void cancel();
    void deleteRecord();
    void refresh();
    bool findKey(const QString& name);
    // Moves to the record read as given, found again by its name and its place among twins
    // when another program renumbered the table; false, without moving, when it is gone.
    bool goTo(const RecordIdentity& record);

    // Takes in what other programs committed since the table last read it, in any state and
    // without posting: the order read again, the current record kept by its row id (a deleted
    // one gives way to its neighbour) and read again. Under edit, a field the user left alone
    // takes the stored value, and one the user changed keeps the typed text; the post then
    // compares it with the record as first read, so another program's change of that field is
    // still noticed. An insert under way keeps its buffer.
    void followOutsideChanges();
    // Who answers a post that finds the record under edit changed in a field the user changed
    // too, or deleted, by another program meanwhile. Without one such a post raises QvError and
    // writes nothing.
    void setConflictResolver(EditConflict::Resolver resolver) { resolver_ = std::move(resolver); }

    // While disabled, recordChanged is held back; enabling announces the current record once.
    // Calls nest.
    void disableControls();
    void enableControls();

    // Listeners are told of every change through these signals, in the order given here for one
    // operation. A slot must not raise: whatever it wants to refuse it shows itself.
Q_SIGNALS:
    // The current record's values changed: another record, a re-read, or a field write.
    void recordChanged();
    void stateChanged();
    // A record under edit or insert is about to be written; a slot may still set its fields.
    void beforePost();
    // The record was written and is the current one.
    void afterPost();
    // The current record was deleted; the one after it (or before, at the end) is current.
    void afterDelete();
    // Another record became current (also a new, empty one on insert).
    void afterScroll();

private:
    void requireActive() const;
    void requireEditing() const;
    void readFields();
    void loadOrder();
    qint64 fileVersion();
    bool syncWithFile();
    QStringList textsOf(int index, int from, int to);
    std::unique_ptr<QSqlQuery> prepared(const QString& sql);
    qint64 writeBuffer(bool inserting, bool& orderMoved);
    qint64 insertBuffer();
    bool updateBuffer(qint64 rowid);
    qint64 updateResolved(bool& orderMoved);
    void dropEdit(qint64 rowid);
    bool readStored(qint64 rowid, QVector<QVariant>& stored);
    bool mergeStored(const QVector<QVariant>& stored);
    qint64 editedRowid() const;
    qint64 locateEdited();
    QVariantList bufferValues() const;
    void loadCurrent();
    QSqlQuery selectAt(const QString& columns, int from, int to);
    bool takeAhead(qint64 rowid);
    void readAhead(int from);
    void clearBuffer();
    void checkBrowseMode();
    void moveTo(int pos);
    void setState(State state);
    void announceRecord();
    // The record buffer, as the field handles reach it.
    const FieldSchema& field(int index) const override { return fields_.at(index); }
    QVariant value(int index) override;
    void setValue(int index, const QVariant& value) override;
    int fieldIndex(const QString& name) const;
    QString columnList() const;
    QString sameRecordCondition(QVariantList& values, qint64 rowid) const;
    void requireOneRow(const QSqlQuery& query) const;

    QString folder_;
    std::unique_ptr<SqlConnection> connection_;
    std::unique_ptr<QSqlQuery> selectCurrent_; // prepared once per open
    std::unique_ptr<QSqlQuery> dataVersion_;   // prepared once per open
    QVector<FieldInfo> fields_;
    QHash<QString, int> fieldIndexes_;
    RecordOrder order_;          // the records in name order, as last read
    QVector<QVariant> values_;   // the current record's buffer
    QVector<QVariant> original_; // the current record as it was read
    // A walk record after record (a check run's) reads the records ahead in one query: their
    // values by row id, as the file has them at the order's version. Forgotten whenever the order
    // is read again or this table writes; a stamp written beside it is followed into it.
    static constexpr int kReadAhead = 64;
    QHash<qint64, QVector<QVariant>> ahead_;
    int lastLoaded_ = -2;   // the position whose record was read last
    qint64 version_ = -1;   // the file's data version when the order was read
    bool stale_ = false;    // values_ not yet read for the record at pos_
    bool readOnly_ = false; // opened for reading only
    int nameIndex_ = -1;
    int pos_ = -1;
    int posBeforeInsert_ = -1;
    qint64 editedRowid_ = -1;       // the record under edit, wherever the order has it now
    RecordIdentity editedIdentity_; // and how to find it again after a maintenance run
    EditConflict::Resolver resolver_;
    bool eof_ = true;
    bool modified_ = false;
    std::optional<std::chrono::milliseconds> writeWait_;
    int controlsDisabled_ = 0;
    State state_ = State::Inactive;
};

} // namespace Quorvane
