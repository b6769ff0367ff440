/*
 * Rewrites SQLite statements into PostgreSQL's words by pattern replacement, not by parsing.
 * translate() hands SQLite its statement unchanged and sends the rest to pgStatement(), which
 * first folds quoted names, then picks a rewrite by the statement's opening words, and last
 * applies the comparison and GLOB rules. Placeholders keep their number and order in the rewritten
 * statements, so the same bound values serve both engines. The three query functions return text
 * already in the engine's own words.
 */
#include "store/table/SqlDialect.h"

#include <QRegularExpression>
#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
using Pattern = QRegularExpression;
constexpr auto kNoCase = QRegularExpression::CaseInsensitiveOption;

// Runs of blanks are collapsed in a copy first, so a statement broken over lines still matches;
// words must therefore hold single spaces.
bool startsWith(const QString& statement, const QString& words)
{
    static const Pattern blanks(u"\\s+"_s);
    return QString(statement)
            .replace(blanks, u" "_s)
            .trimmed()
            .startsWith(words, Qt::CaseInsensitive);
}

// Column types as PostgreSQL needs them, in CREATE TABLE and ALTER TABLE ... ADD COLUMN.
QString pgColumnTypes(QString sql)
{
    static const Pattern integer(u"\\bINTEGER\\b"_s, kNoCase);
    // A size stays with its type: VARCHAR(100) becomes VARCHAR(100) COLLATE "C". A column that
    // names its own collation is passed over, as it can't take a second one.
    static const Pattern text(u"\\b(TEXT|VARCHAR\\s*\\(\\s*\\d+\\s*\\))(?!\\s+COLLATE)"_s, kNoCase);
    static const Pattern withoutRowid(u"\\)\\s*WITHOUT\\s+ROWID\\s*$"_s, kNoCase);
    sql.replace(integer, u"BIGINT"_s);
    sql.replace(text, u"\\1 COLLATE \"C\""_s);
    sql.replace(withoutRowid, u")"_s);
    return sql;
}

// "CREATE TABLE T (a INTEGER)" becomes "CREATE TABLE T (rowid BIGSERIAL PRIMARY KEY, a BIGINT)".
// The words PRIMARY KEY anywhere in the statement, on a column or as a table constraint, keep
// rowid out.
QString pgCreateTable(QString sql)
{
    sql = pgColumnTypes(sql);
    static const Pattern primaryKey(u"\\bPRIMARY\\s+KEY\\b"_s, kNoCase);
    if (!primaryKey.match(sql).hasMatch()) {
        const qsizetype open = sql.indexOf(u'(');
        if (open >= 0)
            sql.insert(open + 1, u"rowid BIGSERIAL PRIMARY KEY, "_s);
    }
    return sql;
}

// INSERT OR REPLACE INTO T (a, b) VALUES (...): an upsert on T's primary key that sets every
// column named.
QString pgInsertOrReplace(const QString& sql)
{
    static const Pattern insert(
            u"^\\s*INSERT\\s+OR\\s+REPLACE\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)(.*)$"_s,
            kNoCase | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = insert.match(sql);
    if (!match.hasMatch())
        return sql;
    const QString table = match.captured(1);
    QStringList assignments;
    for (const QString& column : match.captured(2).split(u',')) {
        const QString name = column.trimmed();
        assignments.append(u"%1 = EXCLUDED.%1"_s.arg(name));
    }
    // For T (a, b) the end reads "ON CONFLICT ON CONSTRAINT t_pkey DO UPDATE SET a = EXCLUDED.a, b
    // = EXCLUDED.b". This relies on the name PostgreSQL gives an unnamed primary key, so a key
    // declared under another name would not be found.
    return u"INSERT INTO %1 (%2)%3 ON CONFLICT ON CONSTRAINT %4_pkey DO UPDATE SET %5"_s.arg(
            table, match.captured(2), match.captured(3), table.toLower(),
            assignments.join(u", "_s));
}

// GLOB's '*' and '?' as SIMILAR TO's '%' and '_'; bracket classes read alike.
QString pgGlob(QString sql)
{
    static const Pattern glob(u"(\"[^\"]+\"|\\w+)\\s+GLOB\\s+'([^']*)'"_s, kNoCase);
    QRegularExpressionMatch match;
    qsizetype from = 0;
    // "Id GLOB 'a*'" becomes "CAST(Id AS TEXT) SIMILAR TO 'a%'"; the cast lets columns of other
    // types be matched too. Only patterns written as literals are found, and each search goes on
    // behind the last replacement.
    while ((match = glob.match(sql, from)).hasMatch()) {
        QString pattern = match.captured(2);
        pattern.replace(u'*', u'%').replace(u'?', u'_');
        const QString replacement
                = u"CAST(%1 AS TEXT) SIMILAR TO '%2'"_s.arg(match.captured(1), pattern);
        sql.replace(match.capturedStart(), match.capturedLength(), replacement);
        from = match.capturedStart() + replacement.size();
    }
    return sql;
}

// Identifiers in double quotes folded to lower case, as PostgreSQL folds unquoted ones; text in
// single quotes is left as it is.
QString pgQuotedNames(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    // The quote the loop is inside of, null outside any. A doubled quote closes and reopens at
    // once, so 'it''s' stays one text, and a double quote within single quotes opens nothing.
    QChar open;
    for (const QChar c : sql) {
        if (open.isNull() && (c == u'"' || c == u'\''))
            open = c;
        else if (c == open)
            open = QChar();
        out.append(open == u'"' ? c.toLower() : c);
    }
    return out;
}

QString pgStatement(const QString& sql)
{
    if (startsWith(sql, u"CREATE TRIGGER"_s) || startsWith(sql, u"DROP TRIGGER"_s))
        return {};
    // First, before the collation below brings a quoted name of its own.
    QString out = pgQuotedNames(sql);
    if (startsWith(out, u"BEGIN IMMEDIATE"_s))
        return u"BEGIN"_s;
    if (startsWith(out, u"CREATE TABLE"_s))
        out = pgCreateTable(out);
    else if (startsWith(out, u"ALTER TABLE"_s))
        out = pgColumnTypes(out);
    else if (startsWith(out, u"INSERT OR REPLACE"_s))
        out = pgInsertOrReplace(out);
    static const Pattern isNotValue(u"\\bIS\\s+NOT\\s+\\?"_s, kNoCase);
    static const Pattern isValue(u"\\bIS\\s+\\?"_s, kNoCase);
    // PostgreSQL's WHERE takes only a boolean. "WHERE 10" and "WHERE 1 = 1" do not match and stay
    // as they are.
    static const Pattern whereOne(u"\\bWHERE\\s+1\\b(?!\\s*[=<>])"_s, kNoCase);
    static const Pattern columnOf(u"\\bpragma_table_info\\(\\?\\)\\s+WHERE\\s+name\\s*=\\s*\\?"_s,
                                  kNoCase);
    // The bound values stay the table's name, then the column's; both are lowered because the
    // catalog holds unquoted names folded.
    out.replace(columnOf,
                u"information_schema.columns WHERE table_schema = current_schema() "
                u"AND table_name = lower(?) AND column_name = lower(?)"_s);
    out.replace(isNotValue, u"IS DISTINCT FROM ?"_s);
    out.replace(isValue, u"IS NOT DISTINCT FROM ?"_s);
    out.replace(whereOne, u"WHERE TRUE"_s);
    return pgGlob(out);
}
} // namespace

QString SqlDialect::translate(Engine engine, const QString& sqliteStatement)
{
    return engine == Engine::SQLite ? sqliteStatement : pgStatement(sqliteStatement);
}

QString SqlDialect::hasTableQuery(Engine engine)
{
    if (engine == Engine::SQLite)
        return u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"_s;
    return u"SELECT table_name FROM information_schema.tables "
           u"WHERE table_schema = current_schema() AND table_name = lower(?)"_s;
}

// Only sized text has a maximum length, so it is put together as VARCHAR(100), while other columns
// give their data_type.
QString SqlDialect::columnsQuery(Engine engine)
{
    if (engine == Engine::SQLite)
        return u"SELECT name, type FROM pragma_table_info(?) ORDER BY cid"_s;
    return u"SELECT column_name, CASE WHEN character_maximum_length IS NULL THEN data_type "
           u"ELSE 'VARCHAR(' || character_maximum_length || ')' END "
           u"FROM information_schema.columns WHERE table_schema = current_schema() "
           u"AND table_name = lower(?) AND column_name <> 'rowid' ORDER BY ordinal_position"_s;
}

// With the sequence at 12 and 5 changes of this session's own, the result is 7; one more own
// change makes it 13 - 6, still 7. A session without the setting counts 0 of its own.
QString SqlDialect::dataVersionQuery(Engine engine)
{
    if (engine == Engine::SQLite)
        return u"PRAGMA data_version"_s;
    // The changes of every session but this one, as SQLite's data_version counts them.
    // A sequence never moved on reads its start value, 1: that is no change yet.
    return u"SELECT CASE WHEN is_called THEN last_value ELSE 0 END - "
           u"COALESCE(NULLIF(current_setting('quorvane.own_changes', true), '')::bigint, 0) "
           u"FROM PelloraChanges"_s;
}

} // namespace Quorvane
