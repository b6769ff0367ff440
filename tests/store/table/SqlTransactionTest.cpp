#include "store/table/SqlTransaction.h"
#include "store/table/SqlConnection.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
// A file of its own with one table of words, and a second connection to look at it from outside
// the transactions of the first.
class SqlTransactionTest : public ::testing::Test
{
protected:
    static QString wordsFile(const TestFolder& folder)
    {
        const QString file = folder.filePath(u"words.db"_s);
        SqlConnection(file, SqlConnection::Mode::Create).exec(u"CREATE TABLE words (word TEXT)"_s);
        return file;
    }

    static void add(SqlConnection& connection, const QString& word)
    {
        connection.exec(u"INSERT INTO words VALUES (?)"_s, {word});
    }

    // The words stored, as another connection reads them.
    QStringList stored() const
    {
        SqlConnection other(file_);
        QStringList words;
        for (const QVariant& word : other.column(u"SELECT word FROM words ORDER BY word"_s))
            words.append(word.toString());
        return words;
    }

    // Another connection can write, so the first holds no lock any more: were a transaction left
    // open, the write would wait for it and then fail.
    void expectUnlocked() const
    {
        SqlConnection other(file_);
        EXPECT_NO_THROW(SqlTransaction(other).commit());
    }

    TestFolder folder_;
    QString file_ = wordsFile(folder_);
    SqlConnection connection_{file_};
};
} // namespace

TEST_F(SqlTransactionTest, ACommitKeepsWhatWasWritten)
{
    SqlTransaction transaction(connection_);
    add(connection_, u"kept"_s);
    transaction.commit();
    EXPECT_EQ(stored(), QStringList{u"kept"_s});
    expectUnlocked();
}

TEST_F(SqlTransactionTest, AnExceptionRollsBackWhatWasWritten)
{
    add(connection_, u"before"_s);
    EXPECT_THROW(
            {
                SqlTransaction transaction(connection_);
                add(connection_, u"undone"_s);
                throw std::runtime_error("refused");
            },
            std::runtime_error);
    EXPECT_EQ(stored(), QStringList{u"before"_s});
    expectUnlocked();
    // The connection is outside any transaction again: the next one is a transaction of its
    // own, not a savepoint of the one undone.
    SqlTransaction next(connection_);
    add(connection_, u"after"_s);
    next.commit();
    EXPECT_EQ(stored(), (QStringList{u"after"_s, u"before"_s}));
}

TEST_F(SqlTransactionTest, AFailedCommitRollsBack)
{
    // A deferred foreign key is checked only by the commit, which then fails and leaves the
    // transaction open.
    connection_.exec(u"PRAGMA foreign_keys = ON"_s);
    connection_.exec(u"CREATE TABLE uses (word TEXT REFERENCES words (word) "
                     u"DEFERRABLE INITIALLY DEFERRED)"_s);
    connection_.exec(u"CREATE UNIQUE INDEX wordidx ON words (word)"_s);
    {
        SqlTransaction transaction(connection_);
        add(connection_, u"orphaned"_s);
        connection_.exec(u"INSERT INTO uses VALUES ('missing')"_s);
        EXPECT_THROW(transaction.commit(), QvError);
    }
    EXPECT_TRUE(stored().isEmpty());
    expectUnlocked();
}

TEST_F(SqlTransactionTest, AnInnerTransactionIsASavepointUndoneAlone)
{
    SqlTransaction outer(connection_);
    add(connection_, u"outer"_s);
    try {
        SqlTransaction inner(connection_);
        add(connection_, u"inner"_s);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    SqlTransaction second(connection_);
    add(connection_, u"second"_s);
    second.commit();
    // Nothing is stored before the outer commit.
    EXPECT_TRUE(stored().isEmpty());
    outer.commit();
    EXPECT_EQ(stored(), (QStringList{u"outer"_s, u"second"_s}));
}

TEST_F(SqlTransactionTest, AnInnerCommitGoesWithTheOuterRollback)
{
    {
        SqlTransaction outer(connection_);
        SqlTransaction inner(connection_);
        add(connection_, u"inner"_s);
        inner.commit();
    }
    EXPECT_TRUE(stored().isEmpty());
    expectUnlocked();
}

TEST_F(SqlTransactionTest, ADeferredTransactionTakesNoLockBeforeItsFirstWrite)
{
    SqlTransaction reading(connection_, SqlConnection::Begin::Deferred);
    {
        SqlConnection other(file_);
        SqlTransaction writing(other);
        add(other, u"meanwhile"_s);
        EXPECT_NO_THROW(writing.commit());
    }
    EXPECT_EQ(connection_.column(u"SELECT word FROM words"_s), QVariantList{u"meanwhile"_s});
}
