#include "CliRun.h"
#include "ToolProcess.h"

#include "store/csv/CsvReader.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// What an import takes from the machine: a file of any size is read as it is added, and what no
// person or spreadsheet writes (a line or a row without end, endless zeroes) ends with an error
// naming the line long before memory runs short.
namespace {
const QByteArray kHeader = "Name,URL,ShortCheck,LongCheck\r\n";
const QString kTableSize = u"SELECT COUNT(*) FROM Pellora"_s;

// A table with one partner, which a refused import must leave as it is.
class ImportLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        TableSql::addPartner(folder.path(), u"Existing"_s);
        before = folder.readFile(TableFile::fileName());
    }

    CliRun import(const QString& file) { return CliRun::in(folder.path(), {u"import"_s, file}); }

    void expectRefused(const CliRun& run, const char* says)
    {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(says)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
    }

    TestFolder folder;
    QByteArray before;
};

// A quoted LongCheck of about size bytes over lines of 100 characters.
QByteArray longCheck(qsizetype size)
{
    QByteArray line(98, 'x');
    line += "\r\n";
    return '"' + line.repeated(size / line.size()) + '"';
}
} // namespace

TEST_F(ImportLimits, ALineWithoutEndIsRefusedNamingItsLine)
{
    folder.writeFile(u"long.csv"_s,
                     kHeader + "a,a.example,a," + QByteArray(CsvReader::kMaxLineBytes + 1, 'x'));
    expectRefused(import(folder.filePath(u"long.csv"_s)),
                  "line 2: longer than 16 MiB without a line break; this is not a CSV file");
}

TEST_F(ImportLimits, EndlessZeroesEndWithAClearError)
{
    if (!QFileInfo(u"/dev/zero"_s).exists())
        GTEST_SKIP() << "this system has no /dev/zero";
    expectRefused(import(u"/dev/zero"_s),
                  "line 1: longer than 16 MiB without a line break; this is not a CSV file");
}

TEST_F(ImportLimits, ARowThatNeverEndsIsRefusedNamingTheLineItBeginsOn)
{
    // A quote that is never closed swallows every line after it.
    folder.writeFile(u"open.csv"_s,
                     kHeader + "a,a.example,a,b\r\nc,c.example,c,"
                             + longCheck(CsvReader::kMaxRecordBytes + 1024).chopped(1));
    expectRefused(import(folder.filePath(u"open.csv"_s)),
                  "line 3: a row longer than 16 MiB begins here; is the closing quote (\") of a "
                  "field missing?");
}

TEST_F(ImportLimits, ARowOfTooManyFieldsIsRefused)
{
    folder.writeFile(u"wide.csv"_s, kHeader + "a,a.example,a," + QByteArray(5000, ',') + "\r\n");
    expectRefused(import(folder.filePath(u"wide.csv"_s)),
                  "line 2: more than 4096 fields in one row");
}

TEST_F(ImportLimits, ALargeValueWithinTheBoundsIsImportedWhole)
{
    const QByteArray value = longCheck(10 << 20);
    folder.writeFile(u"large.csv"_s, kHeader + "big,big.example,b," + value + "\r\n");
    const CliRun run = import(folder.filePath(u"large.csv"_s));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString stored
            = TableSql::column(folder.path(), u"SELECT LongCheck FROM Pellora WHERE Name = 'big'"_s)
                      .value(0)
                      .toString();
    EXPECT_EQ(stored.toUtf8(), value.mid(1).chopped(1));
}

TEST(ImportMemory, APeakThatDoesNotGrowWithTheFile)
{
    if (!ToolProcess::canMeasurePeak())
        GTEST_SKIP() << "GNU time (/usr/bin/time, Debian package time) is not installed";
    // The real tool in a process of its own, once with a small file and once with one of 64 MB;
    // the sanitizer keeps little freed memory aside, so the peak shows what the import holds.
    const QStringList environment{
            u"ASAN_OPTIONS=%1:quarantine_size_mb=4:malloc_context_size=2"_s.arg(
                    qEnvironmentVariable("ASAN_OPTIONS"))};
    TestFolder small;
    small.createTable();
    small.writeFile(u"in.csv"_s, kHeader + "a,a.example,a," + longCheck(64 * 1024) + "\r\n");
    TestFolder large;
    large.createTable();
    {
        QFile file(large.filePath(u"in.csv"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kHeader);
        const QByteArray value = longCheck(64 * 1024);
        for (int row = 0; row < 1100; ++row)
            file.write("p" + QByteArray::number(row) + ",p.example,p," + value + "\r\n");
    }
    const qint64 largeSize = QFileInfo(large.filePath(u"in.csv"_s)).size();
    ASSERT_GT(largeSize, 64 << 20);

    const ToolProcess baseline = ToolProcess::measurePeak(
            {u"--dir"_s, small.path(), u"import"_s, small.filePath(u"in.csv"_s)}, environment);
    ASSERT_EQ(baseline.exitCode, 0) << baseline.err.toStdString();
    const ToolProcess big = ToolProcess::measurePeak(
            {u"--dir"_s, large.path(), u"import"_s, large.filePath(u"in.csv"_s)}, environment);
    ASSERT_EQ(big.exitCode, 0) << big.err.toStdString();
    EXPECT_EQ(big.out, QByteArray("Imported 1100 partners\n"));
    EXPECT_EQ(TableSql::column(large.path(), kTableSize).value(0).toInt(), 1100);

    // Reading the file whole would add at least its size (and three times that as text); read
    // as it is added, a file of 64 MB adds less than a quarter of it.
    const long grownKiB = big.peakKiB - baseline.peakKiB;
    std::cout << "peak: " << baseline.peakKiB / 1024 << " MiB for one row, " << big.peakKiB / 1024
              << " MiB for " << largeSize / (1 << 20) << " MiB of CSV\n";
    EXPECT_LT(grownKiB, largeSize / 1024 / 4);
}
