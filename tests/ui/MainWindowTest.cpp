/*
 * Drives the main window with simulated mouse and key events and compares what its views then
 * show: list rows, footer, editor boxes, scroll bar and the table's current record. A test first
 * prepares the table in the fixture's folder, by adding partners or by removing, damaging or
 * locking the file, and then calls start(), because the window reads the table as it opens.
 * Message boxes are read from the list named shown, so a test can also prove that nothing was
 * said. Results that must reach the disk are read back through SQL or as raw bytes, not from the
 * window. Two derived fixtures add the geometry of the scroll bar and a set of mouse paths over
 * the list.
 */
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "support/FormFixture.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/HelpWindow.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"
#include "widgets/HtmlLabel.h"
#include "widgets/LinkOpener.h"
#include "widgets/RecordNavigator.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <cstdlib>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Adds nothing to FormFixture, but gives these tests their suite name and is the base of the
// scroll bar and drag fixtures below.
class MainWindow : public FormFixture
{ };

// An empty table is a normal state, not an error: no row is selected (-1), what needs a partner is
// off, and no message box appears. Compare the missing table further down, which does bring one.
TEST_F(MainWindow, EmptyTableGivesAnEmptyListAndKeepsTheInitialFooter)
{
    start();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_TRUE(footer()->text().contains(u"Visit Orbisant Software for additional tools"_s));
    EXPECT_FALSE(child<HtmlButton>(u"HTMLButton2"_s)->isEnabled());
    EXPECT_FALSE(child<RecordNavigator>(u"DBAdvNavigator1"_s)->isEnabled());
    EXPECT_EQ(child<QLabel>(u"Label14"_s)->text(), u"Idle"_s);
    EXPECT_TRUE(shown.isEmpty());
}

// The partners are added out of order, delta first, so the expected order can only come from
// sorting. The selected row, the table's current record and the name box must all agree on alpha.
TEST_F(MainWindow, StartListsPartnersInNameOrderAtStatusZeroWithTheFirstSelected)
{
    addPartner(u"delta"_s);
    addPartner(u"alpha"_s);
    addPartner(u"charlie"_s);
    start();
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"charlie"_s, u"delta"_s}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list()->imageIndex(row), 0);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"alpha"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"alpha"_s);
    EXPECT_TRUE(child<RecordNavigator>(u"DBAdvNavigator1"_s)->isEnabled());
    EXPECT_EQ(form->windowTitle(), u"Quorvane 1.6"_s);
    EXPECT_EQ(form->size(), QSize(737, 473));
}

TEST_F(MainWindow, ClickFindsThePartnerAndShowsItsEscapedLinkInTheFooter)
{
    addPartner(u"alpha"_s);
    addPartner(u"<b>bold</b> & co"_s, u"bold.example/\"x"_s);
    start();
    clickRow(0); // names sort by byte, so the tag comes first
    EXPECT_EQ(currentName(), u"<b>bold</b> & co"_s);
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton2"_s)->isEnabled());
    EXPECT_EQ(
            footer()->text(),
            u"<center><a href=\"http://www.bold.example/&quot;x\">&lt;b&gt;bold&lt;/b&gt; &amp; co</a></center>"_s);
}

// Rows are found again by name, so with twins the selected row and the current record can differ:
// a click on row 1 brings the first twin's record, while the selection lands on row 2.
TEST_F(MainWindow, DuplicateNamesShowTwoRowsAndAMoveSelectsTheLowerOne)
{
    addPartner(u"twin"_s, u"first.example"_s);
    addPartner(u"twin"_s, u"second.example"_s);
    addPartner(u"alpha"_s);
    start();
    EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"twin"_s, u"twin"_s}));
    clickRow(1);
    EXPECT_EQ(form->partnerTable()->fieldByName(u"URL"_s).text(), u"first.example"_s);
    EXPECT_EQ(selectedRow(), 2); // the row lookup gives the last matching row
    clickRow(0);
    // From alpha, one step reaches the first twin and the next the second, so here record and
    // selected row do belong together.
    form->partnerTable()->next();
    form->partnerTable()->next();
    EXPECT_EQ(form->partnerTable()->fieldByName(u"URL"_s).text(), u"second.example"_s);
    EXPECT_EQ(selectedRow(), 2);
}

TEST_F(MainWindow, ClickWithUnpostedChangesPostsThemAndEndsOnTheClickedPartner)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    typeInto(u"DBEdit3"_s, u"Ann"_s);
    // The typing must have put the table into Edit, or the click below would have no unposted
    // change to deal with.
    ASSERT_EQ(form->partnerTable()->state(), PartnerTable::State::Edit);
    clickRow(1);
    EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
    // Asks the stored table instead of the form, which shows that the change was posted and not
    // merely kept in the box.
    EXPECT_EQ(TableSql::column(folder.path(),
                               u"SELECT ContactName FROM Pellora WHERE Name = 'alpha'"_s)
                      .first(),
              u"Ann"_s);
    EXPECT_EQ(currentName(), u"bravo"_s);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_TRUE(footer()->text().contains(u">bravo</a>"_s));
}

// A status is handed over by row number and shows as that row's image: MinimumFound gives image 7
// on row 1, while row 0 keeps image 0.
TEST_F(MainWindow, ShowStatusSetsOneRowsImage)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    form->handOverStatus(1, StatusCode::MinimumFound);
    EXPECT_EQ(list()->imageIndex(0), 0);
    EXPECT_EQ(list()->imageIndex(1), 7);
}

TEST_F(MainWindow, EscClosesTheWindowAndDropsAPendingEdit)
{
    addPartner(u"alpha"_s);
    start();
    typeInto(u"DBEdit3"_s, u"unsaved"_s);
    // The key goes to the box being edited, not to the window, so this also proves that Esc gets
    // through from a box with unsaved text.
    QTest::keyClick(child<QLineEdit>(u"DBEdit3"_s), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->partnerTable()->isActive());
    // toString() turns a NULL column into an empty string, so the check holds whether the
    // untouched field is stored as NULL or as empty text.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT ContactName FROM Pellora"_s)
                      .first()
                      .toString(),
              QString());
}

TEST_F(MainWindow, HelpOpensContext120ForF1And110ForTheButton)
{
    start();
    QTest::keyClick(form.get(), Qt::Key_F1);
    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_EQ(HelpWindow::current()->source().fragment(), u"ctx120"_s);
    QTest::mouseClick(child<HtmlButton>(u"HTMLButton7"_s), Qt::LeftButton);
    EXPECT_EQ(HelpWindow::current()->source().fragment(), u"ctx110"_s);
    EXPECT_TRUE(HelpWindow::current()->toPlainText().contains(u"Quorvane"_s));
    HelpWindow::current()->close();
}

TEST_F(MainWindow, HelpOpensCentredOnTheWindowAndClosesOnEsc)
{
    start();
    // Moves the window towards a corner of the screen, so that help centred on the window can be
    // told from help centred on the screen.
    form->move(form->screen()->availableGeometry().topLeft() + QPoint(30, 20));
    // A window system may carry out a move later, so the test waits until the frame has left (0,
    // 0) before it relies on the position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().topLeft() != QPoint(); }));
    QTest::keyClick(form.get(), Qt::Key_F1);
    // A QPointer turns null when its object is destroyed, which is how the wait after Esc sees
    // that the help window is really gone and not just hidden.
    QPointer<HelpWindow> help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    // Centres are whole pixels, so odd and even window sizes can put them slightly apart; a total
    // of 2 pixels across and down is allowed for that.
    const QPoint offCentre = help->frameGeometry().center() - form->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();

    QApplication::setActiveWindow(help);
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull(); }));
    EXPECT_TRUE(form->isVisible()); // the main window did not take the Esc for itself
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MainWindow, MissingOrDamagedTableShowsTheErrorAndAnEmptyList)
{
    // 19 bytes repeated 100 times make a file of 1900 bytes that does not begin as an SQLite
    // database does.
    const QByteArray damaged = QByteArray("not a table at all\n").repeated(100);
    // Empty content stands for no file at all; the second pass writes the damaged one.
    for (const QByteArray& content : {QByteArray(), damaged}) {
        SCOPED_TRACE(content.isEmpty() ? "missing" : "damaged");
        QFile::remove(folder.filePath(u"Pellora.db"_s));
        if (!content.isEmpty())
            folder.writeFile(u"Pellora.db"_s, content);
        // Messages pile up over the passes, so without this the second pass would count the first
        // one's box too.
        shown.clear();
        start();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(rows().isEmpty());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, u"Quorvane"_s);
        EXPECT_EQ(shown.first().icon, QMessageBox::Critical);
        EXPECT_TRUE(shown.first().text.endsWith(u'.'));
        // The file must be left as it was found: a damaged table is neither replaced nor cleared,
        // and a missing one gets no content.
        EXPECT_EQ(folder.readFile(u"Pellora.db"_s), content);
        // The window goes before the next pass puts another file in its place.
        form.reset();
    }
}

// Started where there is no table: the box says where the table is kept and how to make one here,
// and whatever needs the table is off; clicking it does nothing and says nothing more.
TEST_F(MainWindow, MissingTableSaysWhatToDoAndLeavesWhatNeedsTheTableOff)
{
    QFile::remove(folder.filePath(u"Pellora.db"_s));
    start();
    ASSERT_EQ(shown.size(), 1);
    const QString text = shown.first().text;
    EXPECT_TRUE(text.startsWith(u"Table Pellora does not exist: ./Pellora.db is missing.\n"_s))
            << text.toStdString();
    EXPECT_TRUE(text.contains(u"desktop menu"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\"quorvane-cli init\""_s)) << text.toStdString();

    // Each button is tried with the mouse and with Space, since a button that is off must refuse
    // both ways in.
    for (const QString& name : {u"HTMLButton18"_s, u"HTMLButton2"_s, u"HTMLButton3"_s}) {
        HtmlButton* button = child<HtmlButton>(name);
        EXPECT_FALSE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    }
    auto* navigator = child<RecordNavigator>(u"DBAdvNavigator1"_s);
    EXPECT_FALSE(navigator->isEnabled());
    for (const auto which : {RecordNavigator::Insert, RecordNavigator::Refresh})
        QTest::mouseClick(navigator->button(which), Qt::LeftButton);
    EXPECT_FALSE(list()->isEnabled());
    QTest::keyClicks(child<QLineEdit>(u"DBEdit1"_s), u"typed"_s);
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), QString());
    // What works without a table stays on: the defaults, Crunch and the help.
    for (const QString& name : {u"HTMLButton1"_s, u"HTMLButton7"_s})
        EXPECT_TRUE(child<HtmlButton>(name)->isEnabled()) << name.toStdString();

    // None of the clicks above may have started a run or opened the table, and the count of one
    // message shows that they raised no box either.
    EXPECT_FALSE(form->isRunPending());
    EXPECT_FALSE(form->partnerTable()->isActive());
    EXPECT_EQ(shown.size(), 1);
    // SQLite by default creates a missing file when it opens one for writing, so an attempt to
    // open the table could leave an empty file behind. The folder must still have none.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"Pellora.db"_s)));
}

// A table that cannot be written opens and says so once; its editor then takes no typing, the
// navigator offers only Refresh, and moving on writes nothing and shows no error.
TEST_F(MainWindow, ReadOnlyTableOrFolderOpensWithOneWarningAndAReadOnlyEditor)
{
    addPartner(u"bravo"_s);
    addPartner(u"alpha"_s);
    // The two locks fail in different ways: a locked file refuses the write itself, while a locked
    // folder leaves the file alone but stops SQLite from creating its journal beside it.
    for (const QString& locked : {folder.filePath(u"Pellora.db"_s), folder.path()}) {
        SCOPED_TRACE(locked.toStdString());
        // Taken before the lock, to be compared byte for byte once the window is gone.
        const QByteArray before = folder.readFile(u"Pellora.db"_s);
        {
            // The guard lives only in this inner block, so it ends before the file is read again
            // and before the next pass sets its own lock.
            const Immutable guard(locked);
            // Not every file system or user can set the attribute; without it the table would be
            // writable and the checks below would mean nothing.
            if (!guard.works())
                GTEST_SKIP() << "no immutable attribute on this file system";
            shown.clear();
            start();
            EXPECT_EQ(rows(), QStringList({u"alpha"_s, u"bravo"_s}));
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().text.contains(u"cannot be written"_s))
                    << shown.first().text.toStdString();
            for (const QString& box : {u"DBEdit1"_s, u"DBEdit3"_s}) {
                typeInto(box, u"Ann"_s);
                EXPECT_NE(child<QLineEdit>(box)->text(), u"Ann"_s) << box.toStdString();
            }
            auto* memo = child<QPlainTextEdit>(u"DBMemo1"_s);
            memo->setFocus();
            QTest::keyClicks(memo, u"<a>"_s);
            EXPECT_EQ(memo->toPlainText(), QString());
            auto* navigator = child<RecordNavigator>(u"DBAdvNavigator1"_s);
            for (const auto which : {RecordNavigator::Insert, RecordNavigator::Delete,
                                     RecordNavigator::Edit, RecordNavigator::Post})
                EXPECT_FALSE(navigator->button(which)->isEnabled()) << which;
            EXPECT_TRUE(navigator->button(RecordNavigator::Refresh)->isEnabled());
            // Ctrl+N must not begin a new record here; the check for Browse below covers both this
            // key and the Use Default click.
            QTest::keyClick(child<QLineEdit>(u"DBEdit1"_s), Qt::Key_N, Qt::ControlModifier);
            // Use Default says why it cannot fill in the partner.
            QTest::mouseClick(child<HtmlButton>(u"HTMLButton3"_s), Qt::LeftButton);
            EXPECT_EQ(form->partnerTable()->state(), PartnerTable::State::Browse);
            clickRow(1);
            EXPECT_EQ(currentName(), u"bravo"_s);
            EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), u"bravo"_s);
            // One box came at the start and one from Use Default. The typing, Ctrl+N and the move
            // to bravo must therefore have added none.
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown.last().text.contains(u"cannot be written"_s))
                    << shown.last().text.toStdString();
            // Destroyed while the lock is still held, so closing the window falls under the same
            // conditions as the rest.
            form.reset();
        }
        EXPECT_EQ(folder.readFile(u"Pellora.db"_s), before);
    }
}

TEST_F(MainWindow, PressOnTheFooterLinkOpensThePartnersPage)
{
    addPartner(u"alpha"_s, u"www.alpha.example/links"_s);
    start();
    QList<QUrl> opened;
    // Collects the address in place of a browser, so the press has a result that can be checked.
    LinkOpener::setHandlerForTests([&](const QUrl& url) { opened.append(url); });
    clickRow(0);
    QPoint onLink;
    // Where the centred link lies depends on the font, so the label is probed point by point,
    // column after column, until linkAt() names a link. Both loops stop at the first hit.
    for (int x = 0; x < footer()->width() && onLink.isNull(); ++x) {
        for (int y = 0; y < footer()->height() && onLink.isNull(); ++y) {
            if (!footer()->linkAt({x, y}).isEmpty())
                onLink = {x, y};
        }
    }
    ASSERT_FALSE(onLink.isNull());
    // Only a press is sent and no release, so the link has to open on the press itself.
    QTest::mousePress(footer(), Qt::LeftButton, {}, onLink);
    LinkOpener::setHandlerForTests({});
    // The field already holds "www.", so only the scheme is put in front.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), u"http://www.alpha.example/links"_s);
}

// ---- the editor panel ----

TEST_F(MainWindow, EditorPanelIsPaintedInItsSelectedPanelColourOverTheGradient)
{
    addPartner(u"alpha"_s);
    start();
    auto* panel = child<QWidget>(u"DBCtrlGrid1Panel"_s);
    // The spots below are bare panel only at this size, so another size ends the test here instead
    // of giving misleading colours.
    ASSERT_EQ(panel->size(), QSize(379, 449));
    // Grabs the whole form and not the panel alone, so the pixels show the panel as painted over
    // what lies behind it.
    const QImage shot = form->grab().toImage();
    // Spots of the panel that no control covers, from its top to just above the memo.
    const QPoint spots[]
            = {{2, 1}, {376, 1}, {376, 30}, {2, 140}, {376, 130}, {376, 240}, {200, 258}};
    for (const QPoint& spot : spots) {
        // The spots are given in the panel's coordinates, the picture in the form's.
        const QPoint inForm = panel->mapTo(form.get(), spot);
        EXPECT_EQ(shot.pixelColor(inForm).name(), u"#e2e2e2"_s) << spot.x() << "," << spot.y();
    }
}

// ---- the editor's scroll bar ----

class RecordScrollBar : public MainWindow
{
protected:
    QScrollBar* bar() const { return child<QScrollBar>(u"DBCtrlGrid1ScrollBar"_s); }

    // Rebuilds the option a scroll bar hands to its style, because QScrollBar::initStyleOption()
    // is protected. It is read afresh on each call, since the thumb's place changes with the
    // value.
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider option;
        option.initFrom(bar());
        option.orientation = Qt::Vertical;
        option.minimum = bar()->minimum();
        option.maximum = bar()->maximum();
        option.sliderPosition = bar()->sliderPosition();
        option.sliderValue = bar()->value();
        option.singleStep = bar()->singleStep();
        option.pageStep = bar()->pageStep();
        option.subControls = QStyle::SC_All;
        return option;
    }
    // Gives the rectangle of one part in the bar's own coordinates, which the simulated mouse
    // events use as well. Asking the style keeps the tests free of fixed pixel positions.
    QRect part(QStyle::SubControl control) const
    {
        const QStyleOptionSlider slider = option();
        return bar()->style()->subControlRect(QStyle::CC_ScrollBar, &slider, control, bar());
    }
    // Where the thumb's top is when the bar shows value.
    int thumbTop(int value) const
    {
        // The thumb's top can travel the groove's height less its own. With a groove of 200, a
        // thumb of 50 and values 0 to 5, the span is 150 and value 2 lies 60 below the groove's
        // top.
        const QRect groove = part(QStyle::SC_ScrollBarGroove);
        const QRect thumb = part(QStyle::SC_ScrollBarSlider);
        return groove.top()
                + QStyle::sliderPositionFromValue(bar()->minimum(), bar()->maximum(), value,
                                                  groove.height() - thumb.height());
    }
};

TEST_F(RecordScrollBar, DraggingTheThumbMovesTheTableToThatRecord)
{
    const QStringList names
            = {u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s, u"echo"_s, u"foxtrot"_s};
    for (const QString& name : names)
        addPartner(name);
    start();
    // Bar values are record numbers counted from 0, so six partners give 0 to 5.
    ASSERT_EQ(bar()->maximum(), names.size() - 1);
    ASSERT_EQ(bar()->pageStep(), 1); // the thumb stands for the one record shown
    // Goes to the last record, back, one step on and back to the first, so both directions, both
    // ends and a short drag are covered. Each pass starts where the one before ended.
    for (const int target : {5, 2, 3, 0}) {
        SCOPED_TRACE(target);
        const QPoint grip = part(QStyle::SC_ScrollBarSlider).center();
        // The drop is the grip moved by the distance between two thumb tops, so it does not matter
        // where on the thumb the mouse took hold.
        const QPoint drop = grip + QPoint(0, thumbTop(target) - thumbTop(bar()->value()));
        QTest::mousePress(bar(), Qt::LeftButton, {}, grip);
        // A stop halfway makes this a real drag; the record met there must not be the one that
        // stays.
        QTest::mouseMove(bar(), (grip + drop) / 2);
        QTest::mouseMove(bar(), drop);
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, drop);
        // Bar, table, name box and list are four separate views of the position, and a drag has to
        // bring all of them to the target.
        EXPECT_EQ(bar()->value(), target);
        EXPECT_EQ(form->partnerTable()->recordNumber(), target);
        EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), names.at(target));
        EXPECT_EQ(selectedRow(), target);
    }
    EXPECT_TRUE(shown.isEmpty());
}

// The way is alpha, bravo, charlie and back to bravo. The second click hits the groove below the
// thumb, which moves by a page, and a page is one record.
TEST_F(RecordScrollBar, ArrowsMoveOneRecordAtATime)
{
    for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
        addPartner(name);
    start();
    QTest::mouseClick(bar(), Qt::LeftButton, {}, part(QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(currentName(), u"bravo"_s);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, part(QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(currentName(), u"charlie"_s);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, part(QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(currentName(), u"bravo"_s);
    EXPECT_EQ(bar()->value(), 1);
    EXPECT_EQ(selectedRow(), 1);
}

// ---- the partner list under the mouse and the keys ----

struct DragCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Row under the mouse when the button goes down.
    int pressed;
    QList<int> passed; // rows the mouse is dragged over, in order
    int released;      // row under the mouse at the release; -1 below the last row
    int selected;      // the row that ends selected and current
};

// GoogleTest finds this by its name and argument type and uses it in failure messages; without it
// a case would be printed as raw bytes.
void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListDrag : public MainWindow, public ::testing::WithParamInterface<DragCase>
{ };

// Presses, drags and releases along one path, then checks that list, table, name box and footer
// all name the same partner. A view that followed the press or a row on the way would stand out.
TEST_P(ListDrag, RowRecordAndFooterEndTogether)
{
    const DragCase& c = GetParam();
    const QStringList names = {u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s};
    for (const QString& name : names)
        addPartner(name, name + u".example"_s);
    start();
    // Item rectangles are in viewport coordinates, so the events go to the viewport and not to the
    // list itself.
    const auto centre = [&](int row) { return list()->visualItemRect(list()->item(row)).center(); };
    QWidget* viewport = list()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(c.pressed));
    for (int row : c.passed)
        QTest::mouseMove(viewport, centre(row));
    // For -1 the point lies 2 pixels above the viewport's lower edge, in the empty space under the
    // four rows.
    const QPoint release
            = c.released >= 0 ? centre(c.released) : QPoint(centre(0).x(), viewport->height() - 2);
    // A real mouse reaches the release point by moving there, so a move comes before the release.
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);

    // The selected row and the current row are kept separately by an item view, so both are
    // checked.
    EXPECT_EQ(selectedRow(), c.selected);
    EXPECT_EQ(list()->itemIndex(), c.selected);
    EXPECT_EQ(currentName(), names.at(c.selected));
    EXPECT_EQ(child<QLineEdit>(u"DBEdit1"_s)->text(), names.at(c.selected));
    EXPECT_TRUE(footer()->text().contains(u">%1</a>"_s.arg(names.at(c.selected))))
            << footer()->text().toStdString();
    EXPECT_TRUE(footer()->text().contains(u"http://www.%1.example"_s.arg(names.at(c.selected))));
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton2"_s)->isEnabled());
}

// The paths cover a drag one way, one that turns back past its start, one that ends on its pressed
// row after visiting others, and one that leaves the rows. In the last, 0, 1, 2 and then empty
// space, row 2 stays selected because it was the last one passed.
INSTANTIATE_TEST_SUITE_P(Paths, ListDrag,
                         ::testing::Values(DragCase{"Down", 0, {1}, 2, 2},
                                           DragCase{"DownAndBack", 1, {3, 2}, 0, 0},
                                           DragCase{"ReleasedOnThePressedRow", 2, {0, 3}, 2, 2},
                                           DragCase{"ReleasedBelowTheRows", 0, {1, 2}, -1, 2}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Item views by default jump to a row that starts with the typed letters, so "c" alone would
// select charlie. Here that would also change the current partner.
TEST_F(MainWindow, LettersTypedIntoTheListDoNotSearchIt)
{
    for (const QString& name : {u"alpha"_s, u"bravo"_s, u"charlie"_s})
        addPartner(name);
    start();
    clickRow(0);
    QTest::keyClicks(list(), u"cb"_s);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(currentName(), u"alpha"_s);
    QTest::keyClick(list(),
                    Qt::Key_End); // keys that move the selection still do, and bring the partner
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(currentName(), u"charlie"_s);
    EXPECT_TRUE(footer()->text().contains(u">charlie</a>"_s));
}

// ---- what a run leaves on the rows ----

TEST_F(MainWindow, ARunClearsEveryRowsReasonOfTheRunBefore)
{
    // Nothing listens on port 1, so each fetch fails at once with a reason.
    addPartner(u"a refused"_s, u"localhost:1/a"_s);
    addPartner(u"b refused"_s, u"localhost:1/b"_s);
    start();
    // The click returns while the run is still going, so this waits for its end before looking at
    // the label. The row checks that follow depend on that.
    const auto runWith = [&](const QString& button) {
        QTest::mouseClick(child<HtmlButton>(button), Qt::LeftButton);
        QV_TRY_VERIFY(!form->isRunPending(), 60000);
        EXPECT_EQ(child<QLabel>(u"Label14"_s)->text(), u"Done"_s);
    };
    runWith(u"HTMLButton18"_s); // Check All
    ASSERT_EQ(list()->imageIndex(0), 6);
    ASSERT_EQ(list()->imageIndex(1), 6);
    ASSERT_FALSE(list()->item(0)->toolTip().isEmpty());
    ASSERT_FALSE(list()->item(1)->toolTip().isEmpty());

    // The second run covers only row 1. Row 0 is not checked again, so its image and reason can
    // only vanish by being cleared when the run starts.
    clickRow(1);
    runWith(u"HTMLButton2"_s); // Chk Selected
    EXPECT_EQ(list()->imageIndex(0), 0);
    EXPECT_EQ(list()->item(0)->toolTip(), QString()); // grey, and no reason of the run before
    EXPECT_EQ(list()->imageIndex(1), 6);
    EXPECT_FALSE(list()->item(1)->toolTip().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

// A table whose records are damaged is said at start, naming the file and what to do, as the
// tool says it, instead of failing later at a check.
TEST_F(MainWindow, ADamagedTableIsSaidAtStartNamingTheFileAndTheRepair)
{
    // Pads the number to two digits, as in "partner 07".
    for (int n = 0; n < 40; ++n)
        addPartner(u"partner %1"_s.arg(n, 2, 10, QChar(u'0')));
    // SQLite records in sqlite_master the page where a table's tree begins; damage there is sure
    // to be met when the records are read.
    const qint64 root = TableSql::column(folder.path(),
                                         u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s,
                                         {u"Pellora"_s})
                                .value(0)
                                .toLongLong();
    ASSERT_GT(root, 0);
    const qint64 pageSize
            = TableSql::column(folder.path(), u"PRAGMA page_size"_s).value(0).toLongLong();
    QFile file(TableFile::path(folder.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Pages count from 1, so page n starts at (n - 1) * pageSize: root 2 with pages of 4096 gives
    // bytes 4196 to 8191. The page's first 100 bytes, its header among them, and all other pages
    // stay as they were, so the file still opens as a database and the fault lies in the records.
    for (qint64 at = (root - 1) * pageSize + 100; at < root * pageSize; ++at)
        bytes[at] = char(0xA5 ^ (at & 0x0F));
    // readAll() left the position at the end, where the write would add a second copy instead of
    // replacing the bytes.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Closing flushes the bytes to the file before the window opens it.
    file.close();

    start();

    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().text.contains(TableFile::path(folder.path())))
            << shown.first().text.toStdString();
    EXPECT_TRUE(shown.first().text.contains(u"quorvane-cli repair"_s))
            << shown.first().text.toStdString();
}

// Shift+F10 in the list opens the row menu at the selected row, as the Menu key does.
TEST_F(MainWindow, ShiftF10OpensTheRowMenuAtTheSelectedRow)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    // Selects the second row, so a menu that opened at the first row or at the mouse would be
    // noticed.
    clickRow(1);
    auto* menu = form->findChild<QMenu*>(u"PartnerRowMenu"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->isVisible());
    QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    QV_TRY_VERIFY(menu->isVisible(), 5000);
    const QRect row = list()->visualItemRect(list()->item(1));
    // The menu's top left corner belongs at the middle of the row, which is turned from viewport
    // into screen coordinates for the comparison.
    EXPECT_EQ(menu->pos(), list()->viewport()->mapToGlobal(row.center()));
    menu->close();
}

// The row menu sets the partner's own way of reading its page, which the check then uses; the
// menu shows the way the partner has, and "As the Settings Say" forgets it.
TEST_F(MainWindow, TheRowMenuSetsAPartnersOwnWayOfReadingItsPage)
{
    addPartner(u"alpha"_s);
    addPartner(u"bravo"_s);
    start();
    clickRow(1);
    auto* modes = form->findChild<QMenu*>(u"RenderModeMenu"_s);
    ASSERT_NE(modes, nullptr);
    // Finds a choice by object name: "always" looks for RenderMode_always.
    const auto choice = [this](const char* word) {
        return form->findChild<QAction*>(u"RenderMode_"_s + QString::fromLatin1(word));
    };
    ASSERT_NE(choice("always"), nullptr);
    choice("always")->trigger();
    // Reads the table anew at each call and joins both columns into one value, such as
    // "bravo=always", so one comparison covers the partner, the way and the number of entries.
    const auto stored = [this] {
        return TableSql::column(folder.path(), u"SELECT Name || '=' || Mode FROM PartnerRender"_s);
    };
    EXPECT_EQ(stored(), QVariantList({u"bravo=always"_s}));
    // The ticks are set when the menu is about to show; sending the signal by hand brings them up
    // to date without opening a popup.
    Q_EMIT modes->aboutToShow();
    EXPECT_TRUE(choice("always")->isChecked());
    EXPECT_FALSE(choice("settings")->isChecked());

    // alpha has no entry of its own, so the tick must move to "settings" and not stay where bravo
    // left it.
    clickRow(0);
    Q_EMIT modes->aboutToShow();
    EXPECT_TRUE(choice("settings")->isChecked());
    clickRow(1);
    choice("settings")->trigger();
    // Going back to the settings removes bravo's entry altogether instead of storing a word for
    // it.
    EXPECT_TRUE(stored().isEmpty());
}

// A record shown puts each box's cursor at its start: a long name or address shows its
// beginning, the site, not its end.
TEST_F(MainWindow, LongValuesShowTheirStartWhenARecordIsShown)
{
    const QString longUrl = u"links.site.localhost/"_s + QString(100, u'x');
    addPartner(u"alpha"_s, longUrl);
    addPartner(u"bravo"_s, u"bravo.localhost/"_s + QString(100, u'y'));
    start();
    auto* url = child<QLineEdit>(u"DBEdit2"_s);
    ASSERT_EQ(url->text(), longUrl);
    // QLineEdit::setText() leaves the cursor at the end, which scrolls a text of 121 characters to
    // its tail. The cursor therefore has to be put back each time a record is shown, hence the
    // clicks away and back below.
    EXPECT_EQ(url->cursorPosition(), 0);
    clickRow(1);
    EXPECT_EQ(url->cursorPosition(), 0);
    EXPECT_TRUE(url->grab().toImage() != QImage()); // drawn
    clickRow(0);
    EXPECT_EQ(url->text(), longUrl);
    EXPECT_EQ(url->cursorPosition(), 0);
}

// A name too long for the footer stays on its one line, ending in "…", and the footer's tooltip
// and accessible name give it whole; a short one is shown as it is, without a tooltip.
TEST_F(MainWindow, TheFooterShowsALongNameOnOneLineAndWholeInItsTooltip)
{
    const QString longName = u"The Very Long Partner Site Name That Goes On And On Forever"_s;
    addPartner(u"alpha"_s);
    addPartner(longName);
    start();
    struct Case {
        int row;
        QString name;
        bool cut;
    };
    // Capitals sort before small letters, so the long name is row 0 and alpha row 1. Taking the
    // short one first makes the long one's tooltip appear on a footer that had none.
    for (const Case& c : {Case{1, u"alpha"_s, false}, Case{0, longName, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        clickRow(c.row);
        const QString drawn = footer()->text();
        EXPECT_EQ(drawn.contains(u"\u2026"_s), c.cut) << drawn.toStdString();
        // A name wrapped onto a second line would need about twice the line spacing; one pixel is
        // left for rounding.
        EXPECT_LE(footer()->sizeHint().height(), footer()->fontMetrics().lineSpacing() + 1);
        EXPECT_EQ(footer()->toolTip(), c.cut ? c.name : QString());
        EXPECT_EQ(footer()->accessibleName(), c.name);
    }
}

// The mouse resting on a row the list draws cut shows the whole name; a row drawn whole has no
// tooltip until a check gives it one.
TEST_F(MainWindow, ARowDrawnCutHasItsWholeNameAsItsTooltip)
{
    const QString longName = u"A Partner Whose Site Name Is Far Too Long For The List Column"_s;
    addPartner(longName);
    addPartner(u"bravo"_s);
    start();
    const auto hoverTip = [this](int row) {
        // Takes away a tip still showing, so that it cannot be read as the answer for this row.
        QToolTip::hideText();
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        // Sends the event Qt raises once the mouse has rested, so the test need not wait for the
        // tooltip delay.
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The row drawn whole first: a tooltip shown goes only after a while.
    EXPECT_FALSE(list()->isElided(1));
    EXPECT_EQ(hoverTip(1), QString());
    ASSERT_TRUE(list()->isElided(0));
    EXPECT_EQ(hoverTip(0), longName);
}

namespace {
// The columns and rows of the grab that hold text: pixels far from the ground colour at (0, 0).
QRect inkedArea(const QImage& shot)
{
    // Relies on the corner pixel being bare ground; text reaching into it would turn the
    // measurement round.
    const QRgb ground = shot.pixel(0, 0);
    QRect inked;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            // The margin of 96 grey levels leaves out the pale edges of smoothed letters. On a
            // ground of grey 226 a pixel counts from 129 downwards.
            if (std::abs(qGray(p) - qGray(ground)) > 96)
                inked = inked.united(QRect(x, y, 1, 1));
        }
    // Stays an empty rectangle when nothing stands out, which the caller checks for before it
    // compares positions.
    return inked;
}
} // namespace

// The two dates stand on the line of their captions, and "Last Updated:" ends before its date
// begins: measured on what the editor draws.
TEST_F(MainWindow, TheDatesStandOnTheirCaptionsLineAndClearOfThem)
{
    addPartner(u"alpha"_s);
    // Written before start(), so the first record shown already has both dates.
    TableSql::exec(folder.path(),
                   u"UPDATE Pellora SET Added = '2026-12-28', LastFound = '2026-12-30'"_s);
    start();
    const std::pair<QString, QString> pairs[]
            = {{u"Label12"_s, u"DBText1"_s}, {u"Label11"_s, u"DBText2"_s}};
    QWidget* editor = child<QWidget>(u"DBCtrlGrid1"_s);
    // Grabs the editor as a whole, so a label that runs into its neighbour shows up as it would on
    // the screen.
    const QImage shot = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto& [captionName, dateName] : pairs) {
        SCOPED_TRACE(dateName.toStdString());
        auto* caption = child<QLabel>(captionName);
        auto* date = child<QLabel>(dateName);
        ASSERT_FALSE(date->text().isEmpty());
        // Cuts the label's area out of the picture, measures the ink there and moves the result
        // back into the editor's coordinates, where caption and date can be compared.
        const QRect captionInk
                = inkedArea(shot.copy(QRect(caption->mapTo(editor, QPoint()), caption->size())))
                          .translated(caption->mapTo(editor, QPoint()));
        const QRect dateInk
                = inkedArea(shot.copy(QRect(date->mapTo(editor, QPoint()), date->size())))
                          .translated(date->mapTo(editor, QPoint()));
        ASSERT_FALSE(captionInk.isEmpty());
        ASSERT_FALSE(dateInk.isEmpty());
        // Compares the drawn letters and not the labels' frames, since equal frames can still hold
        // text at different heights.
        EXPECT_EQ(dateInk.top(), captionInk.top());
        // Asks for at least two clear columns between them: if the caption's ink ends at column
        // 320, the date may begin at 323 at the earliest.
        EXPECT_LT(captionInk.right() + 2, dateInk.left());
    }
}
