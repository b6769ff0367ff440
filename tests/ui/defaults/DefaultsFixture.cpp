/*
 * Opens the defaults dialog on files in the temporary folder and drives it with simulated keys and
 * clicks, finding its controls by object name. The control lookups search the current dialog, so
 * openDialog has to run before them.
 */
#include "DefaultsFixture.h"

#include "ui/ApplicationShell.h"
#include "widgets/HtmlButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

void DefaultsFixture::SetUp()
{
    FormFixture::SetUp();
    ApplicationShell::setUpApplication();
}

void DefaultsFixture::TearDown()
{
    // Destroys the dialog before the base fixture takes down what it set up.
    dialog.reset();
    FormFixture::TearDown();
}

void DefaultsFixture::writeDefaults(const QByteArray& shortBytes, const QByteArray& longBytes) const
{
    // Null and empty differ here: "" writes an empty file, {} writes none.
    if (!shortBytes.isNull())
        folder.writeFile(u"short.txt"_s, shortBytes);
    if (!longBytes.isNull())
        folder.writeFile(u"long.txt"_s, longBytes);
}

void DefaultsFixture::blockFile(const QString& name) const
{
    QFile::remove(folder.filePath(name));
    ASSERT_TRUE(QDir(folder.path()).mkdir(name));
}

void DefaultsFixture::openDialog()
{
    // On a second call the new dialog is constructed before the assignment destroys the old one.
    dialog = std::make_unique<TLinkDefForm>();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
}

QLineEdit* DefaultsFixture::edit1() const
{
    return dialog->findChild<QLineEdit*>(u"Edit1"_s);
}

QPlainTextEdit* DefaultsFixture::memo1() const
{
    return dialog->findChild<QPlainTextEdit*>(u"Memo1"_s);
}

HtmlButton* DefaultsFixture::button(const QString& name) const
{
    return dialog->findChild<HtmlButton*>(name);
}

void DefaultsFixture::click(const QString& buttonName) const
{
    HtmlButton* target = button(buttonName);
    ASSERT_NE(target, nullptr) << buttonName.toStdString();
    QTest::mouseClick(target, Qt::LeftButton);
}

void DefaultsFixture::replaceEdit1(const QString& text) const
{
    QLineEdit* edit = edit1();
    edit->setFocus();
    edit->selectAll();
    // An empty text types no keys, so Delete is what clears the old one.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QStringList DefaultsFixture::messages() const
{
    QStringList texts;
    for (const Dialogs::Shown& box : shown)
        texts.append(box.text);
    return texts;
}
