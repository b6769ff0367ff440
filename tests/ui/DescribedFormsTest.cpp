/*
 * Checks that the main window and the defaults dialog match a written description of their Tab
 * order, label captions and, for the dialog, exact positions. Two helpers read the live widgets
 * into plain lists of object names, and the tests compare those lists whole, so a missing, extra
 * or reordered control fails. The fixture's start() has to run first, since it provides the form
 * that the tests inspect and that the dialog takes as its parent.
 */
#include "support/FormFixture.h"
#include "ui/LinkDefUnit.h"
#include "ui/QuorvaneUnit.h"

#include <QLabel>
#include <QTest>
#include <utility>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The controls Tab reaches, in the order it reaches them, from the window itself on.
QStringList tabStops(QWidget* window)
{
    QStringList names;
    // Qt's focus chain is a ring, so the walk ends when it comes back to the window, which is not
    // listed itself.
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        // TabFocus is one bit of the policy, so StrongFocus counts and ClickFocus does not. Hidden
        // and disabled controls are listed too, as only the policy is asked.
        if (widget->focusPolicy() & Qt::TabFocus)
            names.append(widget->objectName());
    }
    return names;
}

// Each label of the window that captions a control, with the name of the control.
QList<std::pair<QString, QString>> buddies(QWidget* window)
{
    QList<std::pair<QString, QString>> found;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy())
            found.append({label->objectName(), label->buddy()->objectName()});
    }
    return found;
}

class DescribedForms : public FormFixture
{ };

} // namespace

TEST_F(DescribedForms, TheMainWindowsTabStopsAndCaptionsAreTheDescribedOnes)
{
    start();
    EXPECT_EQ(tabStops(form.get()),
              QStringList({u"ColumnListBox1"_s, u"HTMLButton18"_s, u"HTMLButton2"_s,
                           u"HTMLButton1"_s, u"OBCheckBox1"_s, u"HTMLButton4"_s, u"HTMLButton7"_s,
                           u"HTMLButton3"_s, u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit7"_s, u"DBEdit3"_s,
                           u"DBEdit4"_s, u"DBEdit5"_s, u"DBEdit6"_s, u"DBMemo1"_s,
                           // the navigator's buttons, which the keyboard reaches too
                           u"InsertButton"_s, u"DeleteButton"_s, u"EditButton"_s, u"PostButton"_s,
                           u"CancelButton"_s, u"RefreshButton"_s}));
    // The order counts here as well: it is the order in which findChildren meets the labels.
    const QList<std::pair<QString, QString>> expected{
            {u"Label13"_s, u"OBCheckBox1"_s}, {u"Label1"_s, u"DBEdit1"_s},
            {u"Label2"_s, u"DBEdit2"_s},      {u"Label8"_s, u"DBEdit7"_s},
            {u"Label4"_s, u"DBEdit3"_s},      {u"Label5"_s, u"DBEdit4"_s},
            {u"Label6"_s, u"DBEdit5"_s},      {u"Label7"_s, u"DBEdit6"_s},
            {u"Label9"_s, u"DBMemo1"_s}};
    EXPECT_EQ(buddies(form.get()), expected);
}

TEST_F(DescribedForms, TheDefaultsDialogHasEveryControlInItsDescribedPlace)
{
    start();
    TLinkDefForm dialog(form.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    struct Placed {
        QString name;
        QRect geometry; // labels: only the position counts
    };
    const Placed layout[] = {
            {u"Shader1"_s, {0, 0, 396, 296}},       {u"Label1"_s, {12, 8, 0, 0}},
            {u"Edit1"_s, {8, 24, 377, 21}},         {u"Label9"_s, {12, 52, 0, 0}},
            {u"Memo1"_s, {8, 72, 377, 185}},        {u"HTMLButton18"_s, {118, 263, 70, 24}},
            {u"HTMLButton1"_s, {202, 263, 70, 24}}, {u"HTMLButton7"_s, {350, 265, 25, 23}},
    };
    for (const Placed& placed : layout) {
        SCOPED_TRACE(placed.name.toStdString());
        const QWidget* widget = dialog.findChild<QWidget*>(placed.name);
        ASSERT_NE(widget, nullptr);
        // A label's entry has no size: {12, 8, 0, 0} is an empty rectangle, so only the position
        // (12, 8) is compared. Edit1's {8, 24, 377, 21} is compared in full.
        if (placed.geometry.isEmpty())
            EXPECT_EQ(widget->pos(), placed.geometry.topLeft());
        else
            EXPECT_EQ(widget->geometry(), placed.geometry);
    }
    EXPECT_EQ(dialog.size(), QSize(396, 296));
    EXPECT_EQ(dialog.windowTitle(), u"Link Check Defaults"_s);
    EXPECT_EQ(tabStops(&dialog),
              QStringList({u"Edit1"_s, u"Memo1"_s, u"HTMLButton18"_s, u"HTMLButton1"_s,
                           u"HTMLButton7"_s}));
    const QList<std::pair<QString, QString>> expected{{u"Label1"_s, u"Edit1"_s},
                                                      {u"Label9"_s, u"Memo1"_s}};
    EXPECT_EQ(buddies(&dialog), expected);
}
