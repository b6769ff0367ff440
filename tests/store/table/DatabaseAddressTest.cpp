#include "store/table/DatabaseAddress.h"
#include "store/table/SqlDialect.h"
#include "store/table/TableLocation.h"
#include "support/QtPrinters.h"
#include "text/QvError.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
struct AddressCase {
    const char* label;
    const char* text;
    const char* host;
    int port;
    const char* database;
    const char* user;
    const char* password;
    const char* options; // joined with ';'
    const char* shown;
    const char* withoutPassword;
};

class DatabaseAddresses : public ::testing::TestWithParam<AddressCase>
{ };
} // namespace

TEST_P(DatabaseAddresses, ReadTheirPartsAndNeverShowAPassword)
{
    const AddressCase& c = GetParam();
    const DatabaseAddress address = DatabaseAddress::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(address.host(), QString::fromUtf8(c.host));
    EXPECT_EQ(address.port(), c.port);
    EXPECT_EQ(address.databaseName(), QString::fromUtf8(c.database));
    EXPECT_EQ(address.userName(), QString::fromUtf8(c.user));
    EXPECT_EQ(address.password(), QString::fromUtf8(c.password));
    EXPECT_EQ(address.options().join(u';'), QString::fromUtf8(c.options));
    EXPECT_EQ(address.shown(), QString::fromUtf8(c.shown));
    EXPECT_EQ(address.withoutPassword(), QString::fromUtf8(c.withoutPassword));
    EXPECT_EQ(address.hasPassword(), *c.password != '\0');
    if (address.hasPassword()) {
        EXPECT_FALSE(address.shown().contains(address.password()));
        EXPECT_FALSE(address.withoutPassword().contains(address.password()));
    }
}

INSTANTIATE_TEST_SUITE_P(
        Cases, DatabaseAddresses,
        ::testing::Values(
                AddressCase{"UserHostPortName", "postgresql://ann@db.localhost:5433/links",
                            "db.localhost", 5433, "links", "ann", "", "",
                            "postgresql://ann@db.localhost:5433/links",
                            "postgresql://ann@db.localhost:5433/links"},
                AddressCase{"PasswordInTheUserPart", "postgres://ann:s3cr%40t@127.0.0.1/links",
                            "127.0.0.1", -1, "links", "ann", "s3cr@t", "",
                            "postgres://ann:***@127.0.0.1/links", "postgres://ann@127.0.0.1/links"},
                AddressCase{"PasswordAsAParameter",
                            "postgresql://ann@127.0.0.1/links?sslmode=require&password=pw1",
                            "127.0.0.1", -1, "links", "ann", "pw1", "sslmode=require",
                            "postgresql://ann@127.0.0.1/links?sslmode=require&password=***",
                            "postgresql://ann@127.0.0.1/links?sslmode=require"},
                AddressCase{"SocketFolderAndService",
                            "postgresql:///links?host=/run/postgresql&service=team",
                            "/run/postgresql", -1, "links", "", "", "service=team",
                            "postgresql:///links?host=/run/postgresql&service=team",
                            "postgresql:///links?host=/run/postgresql&service=team"},
                AddressCase{"NothingButTheScheme", "postgresql://", "", -1, "", "", "", "",
                            "postgresql://", "postgresql://"}),
        [](const ::testing::TestParamInfo<AddressCase>& c) { return std::string(c.param.label); });

TEST(DatabaseAddress, RefusesWhatIsNoAddressWithoutShowingItsPassword)
{
    for (const QString& text :
         {u"/home/ann/Pellora.db"_s, u"mysql://ann:pw9@host/db"_s,
          u"postgresql://ann:pw9@host/a/b"_s, u"postgresql://ann:pw9@host/db?bad-key=1"_s}) {
        try {
            DatabaseAddress::parse(text);
            ADD_FAILURE() << "read " << text.toStdString();
        } catch (const QvError& error) {
            EXPECT_FALSE(error.message().contains(u"pw9"_s)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(u"cannot be used"_s));
        }
    }
}

TEST(DatabaseAddress, RedactsEveryPasswordInAText)
{
    EXPECT_EQ(DatabaseAddress::redact(u"Cannot open postgresql://a:b@h/d or host=h password=x y"_s),
              u"Cannot open postgresql://a:***@h/d or host=h password=*** y"_s);
    EXPECT_EQ(DatabaseAddress::redact(u"no address here"_s), u"no address here"_s);
}

TEST(TableLocation, TheToolsAddressGoesBeforeTheEnvironmentsAndTheSettings)
{
    const QString folder = u"/nonexistent/folder-for-location"_s;
    qputenv("QUORVANE_DATABASE", "postgresql://env@127.0.0.1/fromenv");
    EXPECT_EQ(TableLocation::choose(folder, u"postgresql://opt@127.0.0.1/given"_s,
                                    u"postgresql://ini@127.0.0.1/file"_s)
                      .databaseName(),
              u"given"_s);
    EXPECT_EQ(
            TableLocation::choose(folder, {}, u"postgresql://ini@127.0.0.1/file"_s).databaseName(),
            u"fromenv"_s);
    qunsetenv("QUORVANE_DATABASE");
    EXPECT_EQ(
            TableLocation::choose(folder, {}, u"postgresql://ini@127.0.0.1/file"_s).databaseName(),
            u"file"_s);
    EXPECT_EQ(TableLocation::databaseOf(folder)->databaseName(), u"file"_s);
    EXPECT_FALSE(TableLocation::choose(folder, {}, {}).isValid());
    EXPECT_FALSE(TableLocation::databaseOf(folder).has_value());
    // The shown address leads back to the full one, which only the connection sees.
    const DatabaseAddress secret
            = TableLocation::choose(folder, u"postgresql://opt:pw2@127.0.0.1/given"_s, {});
    EXPECT_EQ(TableLocation::addressShownAs(secret.shown()).password(), u"pw2"_s);
    TableLocation::useDatabase(folder, {});
}

namespace {
struct DialectCase {
    const char* label;
    const char* sqlite;
    const char* postgres;
};

class PostgresWords : public ::testing::TestWithParam<DialectCase>
{ };
} // namespace

TEST_P(PostgresWords, SayWhatTheSqliteStatementSays)
{
    const DialectCase& c = GetParam();
    EXPECT_EQ(SqlDialect::translate(SqlDialect::Engine::PostgreSQL, QString::fromUtf8(c.sqlite)),
              QString::fromUtf8(c.postgres));
    EXPECT_EQ(SqlDialect::translate(SqlDialect::Engine::SQLite, QString::fromUtf8(c.sqlite)),
              QString::fromUtf8(c.sqlite));
}

INSTANTIATE_TEST_SUITE_P(
        Cases, PostgresWords,
        ::testing::Values(
                DialectCase{"TableWithoutKeyGetsARowid",
                            "CREATE TABLE IF NOT EXISTS H (Name TEXT, Checked INTEGER)",
                            "CREATE TABLE IF NOT EXISTS H (rowid BIGSERIAL PRIMARY KEY, Name TEXT "
                            "COLLATE \"C\", Checked BIGINT)"},
                DialectCase{"KeyedTableLosesWithoutRowid",
                            "CREATE TABLE S (Name TEXT, Twin INTEGER, PRIMARY KEY (Name, Twin)) "
                            "WITHOUT ROWID",
                            "CREATE TABLE S (Name TEXT COLLATE \"C\", Twin BIGINT, PRIMARY KEY "
                            "(Name, Twin))"},
                DialectCase{"SizedTextComparesBytewise", "CREATE TABLE P (Name VARCHAR(100))",
                            "CREATE TABLE P (rowid BIGSERIAL PRIMARY KEY, Name VARCHAR(100) "
                            "COLLATE \"C\")"},
                DialectCase{"AddedColumn",
                            "ALTER TABLE H ADD COLUMN Twin INTEGER NOT NULL DEFAULT 0",
                            "ALTER TABLE H ADD COLUMN Twin BIGINT NOT NULL DEFAULT 0"},
                DialectCase{"TriggerLeftOut",
                            "CREATE TRIGGER IF NOT EXISTS t AFTER DELETE ON P "
                            "BEGIN DELETE FROM X; END",
                            ""},
                DialectCase{
                        "InsertOrReplaceIsAnUpsert",
                        "INSERT OR REPLACE INTO PartnerMyPage (Name, Twin, Page) VALUES (?, ?, ?)",
                        "INSERT INTO PartnerMyPage (Name, Twin, Page) VALUES (?, ?, ?) ON "
                        "CONFLICT ON CONSTRAINT partnermypage_pkey DO UPDATE SET Name = "
                        "EXCLUDED.Name, Twin = EXCLUDED.Twin, Page = EXCLUDED.Page"},
                DialectCase{
                        "IsAValue",
                        "UPDATE P SET A = 1 WHERE rowid = ? AND Name IS ? AND B IS NOT ? "
                        "AND C IS NULL",
                        "UPDATE P SET A = 1 WHERE rowid = ? AND Name IS NOT DISTINCT FROM ? AND "
                        "B IS DISTINCT FROM ? AND C IS NULL"},
                DialectCase{"WhereOne", "SELECT a FROM H WHERE 1 AND Name = ?",
                            "SELECT a FROM H WHERE TRUE AND Name = ?"},
                DialectCase{"QuotedNamesFoldButTextStays",
                            "SELECT \"Name\", \"URL\" FROM Pellora WHERE Name = 'Ann \"X\"'",
                            "SELECT \"name\", \"url\" FROM Pellora WHERE Name = 'Ann \"X\"'"},
                DialectCase{"Glob", "SELECT 1 WHERE Added GLOB '[0-9]*-?'",
                            "SELECT 1 WHERE CAST(Added AS TEXT) SIMILAR TO '[0-9]%-_'"},
                DialectCase{"GlobOnAQuotedName",
                            "UPDATE P SET \"LastFound\" = CASE WHEN \"LastFound\" GLOB '[0-9]' "
                            "THEN 1 END",
                            "UPDATE P SET \"lastfound\" = CASE WHEN CAST(\"lastfound\" AS TEXT) "
                            "SIMILAR TO '[0-9]' THEN 1 END"},
                DialectCase{
                        "ColumnOfATable", "SELECT 1 FROM pragma_table_info(?) WHERE name = ?",
                        "SELECT 1 FROM information_schema.columns WHERE table_schema = "
                        "current_schema() AND table_name = lower(?) AND column_name = lower(?)"}),
        [](const ::testing::TestParamInfo<DialectCase>& c) { return std::string(c.param.label); });
