#include "support/TestFolder.h"

#include "store/history/TableSetup.h"
#include "store/table/TableFile.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

using namespace Quorvane;

TestFolder::TestFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

TestFolder::~TestFolder()
{
    // This body runs before dir_ is destroyed, so the folder is no longer current when it is
    // removed.
    if (!previous_.isEmpty())
        QDir::setCurrent(previous_);
}

QString TestFolder::path() const
{
    return dir_.path();
}

QString TestFolder::filePath(const QString& name) const
{
    return dir_.filePath(name);
}

void TestFolder::createTable()
{
    TableSetup::create(dir_.path());
}

void TestFolder::enter()
{
    // A second enter() must not record the temporary folder as the one to return to.
    if (previous_.isEmpty())
        previous_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
}

void TestFolder::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TestFolder::readFile(const QString& name) const
{
    QFile file(filePath(name));
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
