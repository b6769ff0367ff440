#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "ui/LinkDefUnit.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// What a screen reader is told about a widget, through the accessibility interface that Qt
// hands to AT-SPI.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// A control the user can reach with the keyboard or act on with the mouse. A scroll bar that
// belongs to a list or a text box is a part of that control, named with it.
bool interactive(const QWidget* widget)
{
    if (qobject_cast<const QAbstractSlider*>(widget)) {
        const QWidget* holder
                = widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
        return !qobject_cast<const QAbstractScrollArea*>(holder);
    }
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget)
            || qobject_cast<const HtmlLabel*>(widget);
}

class AccessibleNames : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        folder.writeFile(u"short.txt"_s, "Acme widgets\r\n");
        folder.writeFile(u"long.txt"_s, "");
        addPartner(u"alpha"_s);
        addPartner(u"bravo"_s);
        start();
        dialog = std::make_unique<TLinkDefForm>(form.get());
        dialog->show();
    }

    void TearDown() override
    {
        dialog.reset();
        FormFixture::TearDown();
    }

    // Every interactive widget of the window with the name a screen reader reads for it.
    static QList<std::pair<QString, QString>> namesOf(QWidget* window)
    {
        QList<std::pair<QString, QString>> names;
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* widget : std::as_const(widgets)) {
            // The dialog is a child of the main window, but a window of its own.
            if (widget->window() != window)
                continue;
            if (widget == window || interactive(widget))
                names.append({widget->objectName(), accessibleName(widget)});
        }
        return names;
    }

    std::unique_ptr<TLinkDefForm> dialog;
};

} // namespace

TEST_F(AccessibleNames, EveryControlOfBothWindowsHasAName)
{
    // The words a screen reader must say for the controls a person looks for first: the caption,
    // or the label beside a box.
    const QHash<QString, QString> mainWindow = {
            {u"QuorvaneForm"_s, u"Quorvane 1.6"_s},
            {u"ColumnListBox1"_s, u"Partners"_s},
            {u"HTMLabel2"_s, u"Visit Orbisant Software for additional tools"_s},
            {u"HTMLButton18"_s, u"Check All"_s},
            {u"HTMLButton2"_s, u"Chk Selected"_s},
            {u"OBCheckBox1"_s, u"Crunch"_s},
            {u"HTMLButton1"_s, u"Set Defaults..."_s},
            {u"HTMLButton4"_s, u"Abort"_s},
            {u"HTMLButton7"_s, u"Help"_s},
            {u"HTMLButton3"_s, u"Use Default"_s},
            {u"DBEdit1"_s, u"Site Name"_s},
            {u"DBEdit2"_s, u"Find your Link at"_s},
            {u"DBEdit7"_s, u"Minimum Required"_s},
            {u"DBEdit3"_s, u"Name"_s},
            {u"DBEdit4"_s, u"Company"_s},
            {u"DBEdit5"_s, u"EMail"_s},
            {u"DBEdit6"_s, u"Phone"_s},
            {u"DBMemo1"_s, u"Preferred HTML Code"_s},
            {u"DBCtrlGrid1ScrollBar"_s, u"Partner records"_s},
            {u"InsertButton"_s, u"Insert record"_s},
            {u"DeleteButton"_s, u"Delete record"_s},
            {u"EditButton"_s, u"Edit record"_s},
            {u"PostButton"_s, u"Post edit"_s},
            {u"CancelButton"_s, u"Cancel edit"_s},
            {u"RefreshButton"_s, u"Refresh data"_s},
    };
    const QHash<QString, QString> defaultsDialog = {
            {u"LinkDefForm"_s, u"Link Check Defaults"_s},
            {u"Edit1"_s, u"Minimum Required"_s},
            {u"Memo1"_s, u"Preferred HTML Code (Paste--do not use carriage returns)"_s},
            {u"HTMLButton18"_s, u"OK"_s},
            {u"HTMLButton1"_s, u"Cancel"_s},
            {u"HTMLButton7"_s, u"Help"_s},
    };
    const std::pair<QWidget*, QHash<QString, QString>> windows[]
            = {{form.get(), mainWindow}, {dialog.get(), defaultsDialog}};
    for (const auto& [window, expected] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        QSet<QString> named;
        for (const auto& [object, name] : namesOf(window)) {
            SCOPED_TRACE(object.toStdString());
            EXPECT_FALSE(name.trimmed().isEmpty());
            EXPECT_FALSE(name.contains(u'<')) << name.toStdString(); // words, not markup
            if (expected.contains(object)) {
                EXPECT_EQ(name, expected.value(object));
            }
            named.insert(object);
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_TRUE(named.contains(it.key())) << it.key().toStdString();
    }
}

TEST_F(AccessibleNames, TheFooterIsReadAsThePartnerItLinksTo)
{
    clickRow(1);
    auto* link = child<HtmlLabel>(u"HTMLabel2"_s);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), u"bravo"_s);
    EXPECT_EQ(face->text(QAccessible::Description), u"http://www.example.com/links"_s);
}

// Each row is read as the partner's name and what its two lights say, in the status table's words.
class AccessibleRows : public AccessibleNames, public ::testing::WithParamInterface<StatusCode>
{ };

TEST_P(AccessibleRows, ReadTheNameAndTheWordsOfTheLights)
{
    const StatusCode code = GetParam();
    form->handOverStatus(1, code);
    QAccessibleInterface* partners = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(partners, nullptr);
    QStringList rows;
    for (int i = 0; i < partners->childCount(); ++i) {
        if (QAccessibleInterface* cell = partners->child(i); cell->role() == QAccessible::ListItem)
            rows.append(cell->text(QAccessible::Name));
    }
    const QString meaning(Status::info(code).meaning);
    EXPECT_EQ(rows, QStringList({u"alpha, not checked"_s, u"bravo, "_s + meaning}));
}

std::string codeName(const ::testing::TestParamInfo<StatusCode>& row)
{
    static const char* const names[Status::kCount]
            = {"NotChecked",       "NeitherFound", "BothFound",      "OnlyPreferredFound",
               "OnlyMinimumFound", "BadUrl",       "MinimumMissing", "MinimumFound"};
    return names[Status::toInt(row.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryCode, AccessibleRows,
                         ::testing::Values(StatusCode::NotChecked, StatusCode::NeitherFound,
                                           StatusCode::BothFound, StatusCode::OnlyPreferredFound,
                                           StatusCode::OnlyMinimumFound, StatusCode::BadUrl,
                                           StatusCode::MinimumMissing, StatusCode::MinimumFound),
                         codeName);
