#pragma once

#include "support/FormFixture.h"
#include "ui/LinkDefUnit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace Quorvane {
class HtmlButton;
} // namespace Quorvane
class QLineEdit;
class QPlainTextEdit;

// A temporary working folder with a fresh table (see FormFixture), the application's own look,
// and a defaults dialog that the test opens, drives and closes.
class DefaultsFixture : public FormFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes short.txt and long.txt; a null byte array leaves that file out.
    void writeDefaults(const QByteArray& shortBytes, const QByteArray& longBytes) const;
    QByteArray fileBytes(const QString& name) const { return folder.readFile(name); }
    // Puts a folder where the file was, so that the file can be neither read nor written.
    void blockFile(const QString& name) const;

    // Creates and shows the dialog (its show handler runs) and makes it the active window.
    void openDialog();
    QLineEdit* edit1() const;
    QPlainTextEdit* memo1() const;
    Quorvane::HtmlButton* button(const QString& name) const;
    void click(const QString& buttonName) const;
    void replaceEdit1(const QString& text) const;

    QStringList messages() const;

    std::unique_ptr<Quorvane::TLinkDefForm> dialog;
};
