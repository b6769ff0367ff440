#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test. createTable() makes a fresh Pellora.db there from the
// shipped schema; enter() makes it the current directory until the folder is destroyed.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();

    QString path() const;
    QString filePath(const QString& name) const;
    void createTable();
    void enter();
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
