/*
 * Carries out the actions a user can take on the list's selected partner, from the context menu or
 * by key. Those that use the table call readCurrent before they read its fields. A search has two
 * halves: findLink keeps the partner's identity, name and URL, locks the window and starts a
 * worker thread; that thread posts its progress and outcome back to this object, where searchEnded
 * unlocks the window and may change the URL. The worker reads no member but stop_, which is why
 * that one is atomic.
 */
#include "ui/PartnerRowActions.h"

#include "store/history/PartnerRenderModes.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/find/LinkReminder.h"
#include "checker/page/PageLinks.h"
#include "store/settings/Settings.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "widgets/ColumnListBox.h"
#include "widgets/Dialogs.h"
#include "widgets/FormLook.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QThread>

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerRowActions::PartnerRowActions(QWidget* window, ColumnListBox* list, PartnerTable* table,
                                     QProgressBar* progress, std::function<void(bool)> lock)
    : QObject(window)
    , window_(window)
    , list_(list)
    , table_(table)
    , progress_(progress)
    , lock_(std::move(lock))
    , menu_(new QMenu(list))
{
    menu_->setObjectName(u"PartnerRowMenu"_s);
    // A menu is a window of its own, which the window's face and colours do not reach.
    FormLook::keep(menu_);
    QAction* find = menu_->addAction(u"Find My Link on Their Site"_s);
    find->setObjectName(u"FindLinkAction"_s);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* ask = menu_->addAction(u"Ask for the Link Back"_s);
    ask->setObjectName(u"AskLinkBackAction"_s);
    ask->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // The tooltip's words for whoever cannot rest the mouse on the row.
    QAction* details = menu_->addAction(u"What the Check Said"_s);
    details->setObjectName(u"CheckDetailsAction"_s);
    connect(details, &QAction::triggered, this,
            [this] { runGuarded([this] { showDetails(); }, window_); });
    addRenderModes();
    // The same actions answer their keys anywhere in the window.
    for (QAction* action : {find, ask}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // The context menu is hidden until it is opened, so the window must own the action too for
        // its shortcut to be live.
        window->addAction(action);
    }
    connect(find, &QAction::triggered, this,
            [this] { runGuarded([this] { findLink(); }, window_); });
    connect(ask, &QAction::triggered, this,
            [this] { runGuarded([this] { askForLinkBack(); }, window_); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &PartnerRowActions::showMenu);
    // The Menu key reaches the list as a context menu event; Shift+F10 is the other key that
    // desktops give the menu of what has the focus.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), list);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, &PartnerRowActions::showMenuAtSelectedRow);
}

PartnerRowActions::~PartnerRowActions()
{
    // The flag has to be set before the wait, or the wait would last until the search ended by
    // itself. A QThread must not be deleted while it runs. Calls it has posted but not yet
    // delivered are dropped with this object.
    stop_ = true;
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

// A partner's own way of reading its page, which stands for the settings' (kept beside the
// table's fields): the choices checked as the partner has them when the menu opens.
void PartnerRowActions::addRenderModes()
{
    QMenu* modes = menu_->addMenu(u"Read Its Page"_s);
    modes->setObjectName(u"RenderModeMenu"_s);
    FormLook::keep(modes); // a window of its own too
    // An action group is exclusive by default, so checking one choice unchecks the others.
    auto* group = new QActionGroup(modes);
    const std::pair<QString, QString> choices[]
            = {{u"As the Settings Say"_s, QString()},
               {u"Never in a Browser"_s, u"never"_s},
               {u"In a Browser Where the Page Cannot Tell"_s, u"auto"_s},
               {u"Always in a Browser"_s, u"always"_s}};
    for (const auto& [caption, word] : choices) {
        QAction* choice = modes->addAction(caption);
        choice->setCheckable(true);
        choice->setData(word);
        choice->setObjectName(u"RenderMode_"_s + (word.isEmpty() ? u"settings"_s : word));
        group->addAction(choice);
        // A structured binding cannot be captured by every compiler of C++20: a copy is.
        const QString mode = word;
        connect(choice, &QAction::triggered, this,
                [this, mode] { runGuarded([this, mode] { setRenderMode(mode); }, window_); });
    }
    // The selection can change between two openings, so the check marks are set afresh each time.
    connect(modes, &QMenu::aboutToShow, this, [this, group] {
        runGuarded(
                [this, group] {
                    const QString mode = renderModeOfCurrent();
                    // A partner without a mode of its own gives an empty string, which equals the
                    // first choice's null string, so "As the Settings Say" is checked. With "auto"
                    // only the third choice is.
                    for (QAction* choice : group->actions())
                        choice->setChecked(choice->data().toString() == mode);
                },
                window_);
    });
}

QString PartnerRowActions::renderModeOfCurrent()
{
    if (list_->itemIndex() < 0)
        return {};
    table_->readCurrent();
    const QString name = table_->fieldByName(FieldName::Name).text();
    // Partners can share a name, so the key is the name together with the twin number.
    return PartnerRenderModes(table_->connection())
            .all()
            .value({name, table_->currentIdentity().twin});
}

void PartnerRowActions::setRenderMode(const QString& mode)
{
    // With no row selected or a read-only table the choice is dropped without a message.
    if (list_->itemIndex() < 0 || table_->isReadOnly())
        return;
    table_->readCurrent();
    const QString name = table_->fieldByName(FieldName::Name).text();
    PartnerRenderModes(table_->connection()).set({name, table_->currentIdentity().twin}, mode);
}

void PartnerRowActions::showMenu(const QPoint& at)
{
    // The position is in the viewport's coordinates, not the list's own. A point below the last
    // row has no item and opens nothing.
    if (list_->itemAt(at) && list_->isEnabled())
        menu_->popup(list_->viewport()->mapToGlobal(at));
}

void PartnerRowActions::showMenuAtSelectedRow()
{
    QListWidgetItem* row = list_->item(list_->itemIndex());
    if (!row)
        return;
    // The menu opens at the centre of the row, so a row scrolled out of sight is brought into view
    // first.
    list_->scrollToItem(row);
    showMenu(list_->visualItemRect(row).center());
}

void PartnerRowActions::showDetails()
{
    const int row = list_->itemIndex();
    if (row < 0)
        return;
    QString said = list_->rowDescription(row);
    if (said.isEmpty())
        said = u"Not checked yet."_s;
    Dialogs::ask(window_, u"Quorvane"_s, list_->rowText(row) + u"\n\n"_s + said, QMessageBox::Ok,
                 QMessageBox::Information);
}

void PartnerRowActions::findLink()
{
    // The shortcut gets here without showMenu and its checks, so they are made here as well.
    if (searching_ || list_->itemIndex() < 0 || !list_->isEnabled())
        return;
    table_->readCurrent();
    // The user may answer long after the start, so the partner is remembered here rather than read
    // from the current record at the end.
    record_ = table_->currentIdentity();
    name_ = table_->fieldByName(FieldName::Name).text();
    oldUrl_ = table_->fieldByName(FieldName::URL).text();
    SiteSearch::Target target{partnerAddress(oldUrl_),
                              table_->fieldByName(FieldName::ShortCheck).text(),
                              PageLinks::sitesIn(table_->fieldByName(FieldName::LongCheck).text())};
    // The sites are taken from the LongCheck text, which may also name the partner's own site;
    // that one must not count as mine.
    target.mySites.removeAll(PageLinks::site(QString::fromUtf8(target.address)));
    // Read before anything is locked: an exception up to this point leaves the window usable and
    // searching_ false.
    const Settings::Read settings = Settings::read(table_->folder());
    SiteSearch::Options options;
    options.maxRequests = settings.find.pages;
    options.pause = settings.find.pause;
    options.limits.client = settings.client;

    searching_ = true;
    // abort also sets the flag when no search runs, and nothing else clears it. Left set, it would
    // stop the new search as soon as it was asked for.
    stop_ = false;
    lock_(true);
    progress_->setRange(0, options.maxRequests);
    progress_->setValue(0);
    progress_->show();
    // The thread only posts to this object, which waits for it before it goes.
    thread_ = QThread::create([this, target, options] {
        // The target and options are captured by value, because findLink returns while the thread
        // is still using them.
        const SiteSearch::Outcome outcome
                = SiteSearch(target, options)
                          .run(
                                  [this](int done, int most, const QByteArray&) {
                                      // Widgets may be touched only on their own thread, so the
                                      // call is queued to this object's. Queued calls arrive in
                                      // the order posted, so the last progress comes before the
                                      // outcome.
                                      QMetaObject::invokeMethod(
                                              this,
                                              [this, done, most] { showProgress(done, most); },
                                              Qt::QueuedConnection);
                                  },
                                  [this] { return stop_.load(); });
        QMetaObject::invokeMethod(
                this, [this, outcome] { runGuarded([&] { searchEnded(outcome); }, window_); },
                Qt::QueuedConnection);
    });
    thread_->start();
}

void PartnerRowActions::showProgress(int done, int most)
{
    // The range is set again with each report, in case most differs from the starting maximum.
    // With done 3 and most 12 the bar stands at a quarter.
    progress_->setRange(0, most);
    progress_->setValue(done);
}

void PartnerRowActions::abort()
{
    // This only asks. The window stays locked until the worker has noticed the flag and its
    // outcome reaches searchEnded.
    stop_ = true;
}

void PartnerRowActions::searchEnded(const SiteSearch::Outcome& outcome)
{
    // The outcome is posted from inside the thread's function, which may not have returned yet;
    // deleting the thread before it has would be fatal.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    searching_ = false;
    progress_->hide();
    // Unlocked before either box opens, so no early return or exception below can leave the window
    // locked.
    lock_(false);
    if (outcome.found.isEmpty()) {
        // Both texts go into a single arg call, which fills the markers in one pass: a partner
        // name that contains "%2" stays as it is.
        Dialogs::ask(
                window_, u"Quorvane"_s,
                u"No page on the site of %1 carries your link: %2."_s.arg(name_, outcome.reason),
                QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    // Only the first page found is offered. This form of its address is for the question; moveUrl
    // gets the address as the search returned it.
    const QString found = QString::fromUtf8(shownAddress(outcome.found.first().address));
    const QMessageBox::StandardButton answer = Dialogs::ask(
            window_, u"Quorvane"_s,
            u"Your link is on %1.\n\nPut this address into the URL of %2, instead of %3?"_s.arg(
                    found, name_, oldUrl_),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
    if (answer != QMessageBox::Yes)
        return;
    // The table may stand on another record by now, or the partner may be gone, so the remembered
    // record is looked up before its URL is changed.
    if (!table_->goTo(record_))
        throw std::runtime_error(
                u"%1 was removed while its site was searched"_s.arg(name_).toStdString());
    SiteSearch::moveUrl(*table_, record_.twin, oldUrl_, outcome.found.first().address);
}

void PartnerRowActions::askForLinkBack()
{
    if (searching_ || list_->itemIndex() < 0 || !list_->isEnabled())
        return;
    table_->readCurrent();
    const RecordIdentity record = table_->currentIdentity();
    // A link the last check found is not asked for unless the user wants it so.
    const QString found = LinkReminder::foundAtLastCheck(*table_, record.twin);
    // Only Yes goes on; No and a closed box both end here, before any mail is composed.
    if (!found.isEmpty()
        && Dialogs::ask(window_, u"Quorvane"_s,
                        found + u".\n\nAsk for the link back all the same?"_s,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
                != QMessageBox::Yes)
        return;
    // Refuse is passed when the last check found no link, Ask when the user has just agreed to
    // write in spite of one.
    const ReminderMail mail = LinkReminder::compose(
            *table_, record.twin, Settings::loadFind(table_->folder()),
            found.isEmpty() ? LinkReminder::WhenFound::Refuse : LinkReminder::WhenFound::Ask);
    LinkReminder::open(*table_, record.twin, mail);
}

} // namespace Quorvane
