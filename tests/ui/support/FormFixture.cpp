/*
 * Drives a real main window for tests and reads its state back through its child widgets. SetUp
 * prepares the folder and the message box responder, start() then builds the window, and the
 * reading and input helpers need that window, since they go through form without a null check.
 */
#include "support/FormFixture.h"

#include "store/table/PartnerTable.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlLabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

void FormFixture::SetUp()
{
    folder.createTable();
    folder.enter();
    // The lambda reads answer when a box comes up, so a test can change it between boxes.
    Dialogs::setResponderForTests([this](const Dialogs::Shown& box) {
        shown.append(box);
        return answer;
    });
}

void FormFixture::TearDown()
{
    // The window goes first, while boxes raised by its destruction are still answered; the
    // responder must then go because it captures this fixture.
    form.reset();
    Dialogs::setResponderForTests({});
}

void FormFixture::addPartner(const QString& name, const QString& url, const QString& shortCheck)
{
    TableSql::addPartner(folder.path(), name, url, shortCheck);
}

void FormFixture::start()
{
    form = std::make_unique<TQuorvaneForm>();
    form->show();
    // Asked once the window is shown: on an X server without a window manager (the tests'
    // accessibility session) the focus can only go to a window already mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QV_TRY_VERIFY(form->isWindowActivated(), 5000);
}

ColumnListBox* FormFixture::list() const
{
    return child<ColumnListBox>(u"ColumnListBox1"_s);
}

HtmlLabel* FormFixture::footer() const
{
    return child<HtmlLabel>(u"HTMLabel2"_s);
}

QStringList FormFixture::rows() const
{
    QStringList texts;
    for (int row = 0; row < list()->count(); ++row)
        texts.append(list()->rowText(row));
    return texts;
}

int FormFixture::selectedRow() const
{
    const QList<QListWidgetItem*> selected = list()->selectedItems();
    // Gives -1 when nothing is selected.
    return selected.isEmpty() ? -1 : list()->row(selected.first());
}

QString FormFixture::currentName() const
{
    return form->partnerTable()->fieldByName(u"Name"_s).text();
}

void FormFixture::clickRow(int row)
{
    // visualItemRect uses viewport coordinates, so the click goes to the viewport, not the list.
    const QRect rect = list()->visualItemRect(list()->item(row));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
}

void FormFixture::typeInto(const QString& editName, const QString& text)
{
    auto* edit = child<QLineEdit>(editName);
    edit->setFocus();
    edit->selectAll();
    // keyClicks sends nothing for an empty text, so Backspace deletes the selected old one.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}
