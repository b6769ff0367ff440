/*
 * A single-selection list whose rows show a status image, an optional mark and elided text, drawn
 * by its own delegate from indices stored in item roles. Pictures are kept as given and scaled for
 * the device ratio last painted; an ink colour known for an image decides whether it is
 * recoloured, or backed, to stay readable. The model's signals keep an index from text to row,
 * which is rebuilt at the next lookup once it has gone stale. Key and mouse events pass through
 * handleAsUser(), so that listClicked() follows the user's moves and not those made by code.
 */
#include "widgets/ColumnListBox.h"

#include "widgets/PixelArt.h"

#include <QAccessible>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// A change of one of these roles reaches rowsChanged() under its own number, so setting lights and
// marks leaves the text index valid.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kMarkRole = Qt::UserRole + 2; // the row's mark; none without the role
// A mark stands 2 pixels right of the 40-pixel status image, centred on the row.
constexpr int kMarkLeft = 2 + 40 + 2;
constexpr int kMarkTop = 2;
constexpr int kRowHeight = 16;

// A picture in one colour drawn in another: every pixel it sets, in the ink.
QPixmap inked(const QPixmap& image, const QColor& ink)
{
    // The copy shares its pixels with the cached picture until the painter opens on it; Qt then
    // detaches it, and the cached one keeps its colours.
    QPixmap copy = image;
    QPainter painter(&copy);
    // SourceIn keeps the copy's alpha and replaces its colour, so soft edges stay soft. It relies
    // on a transparent background: an opaque picture would become a solid block.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(copy.rect(), ink);
    return copy;
}

// Paints a row from back to front: ground, image, mark, text, focus frame. Pictures and colours
// are asked of the list at each paint, so new ones need a repaint and no change to the items.
class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(ColumnListBox* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // With uniform item sizes the view applies one row's size to all of them, so the height
        // must not depend on the row.
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        const QPixmap image = list_->imageFor(index.data(kImageRole).toInt(),
                                              painter->device()->devicePixelRatio());
        if (!image.isNull()) {
            const QPoint at(option.rect.left() + 2, option.rect.top() + 1);
            // A selected row keeps the picture's colours and changes what lies behind it; an
            // unselected row keeps its ground and changes the ink. An invalid colour means that
            // nothing needs changing.
            const QColor backing = selected ? list_->imageBacking(index.data(kImageRole).toInt(),
                                                                  palette.highlight().color())
                                            : QColor();
            // The backing is measured in device-independent pixels: a picture 80 pixels wide with
            // a ratio of 2 covers 40.
            if (backing.isValid())
                painter->fillRect(QRect(at, image.deviceIndependentSize().toSize()), backing);
            const QColor ink = selected
                    ? QColor()
                    : list_->readableInk(index.data(kImageRole).toInt(), palette.base().color());
            painter->drawPixmap(at, ink.isValid() ? inked(image, ink) : image);
        }
        if (const QVariant mark = index.data(kMarkRole); mark.isValid()) {
            const QPixmap picture
                    = list_->markFor(mark.toInt(), painter->device()->devicePixelRatio());
            if (!picture.isNull())
                painter->drawPixmap(option.rect.left() + kMarkLeft, option.rect.top() + kMarkTop,
                                    picture);
        }
        // Two pixels stay free on either side of the text. isElided() takes off the same 4, so
        // both must change together: a row 200 wide with an image column of 44 leaves 152.
        const QRect textRect = option.rect.adjusted(list_->imageColumnWidth() + 2, 0, -2, 0);
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, textRect.width());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.state = option.state;
            focus.backgroundColor = palette.highlight().color();
            list_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list_);
        }
    }

private:
    ColumnListBox* list_;
};

// A row, whose text for a screen reader follows the image it shows.
class Row : public QListWidgetItem
{
public:
    explicit Row(const QString& text)
        : QListWidgetItem(text)
    {
    }

    // Composes the two accessibility texts when they are asked for, so they cannot lag behind the
    // row's data; other roles go to the base class. The name is the row's text, then the texts of
    // its image and mark where they are not empty, parted by commas.
    QVariant data(int role) const override
    {
        // Null while the row is in no list. The cast holds only as long as rows of this type are
        // added to a ColumnListBox and to no other list widget.
        const auto* list = static_cast<const ColumnListBox*>(listWidget());
        if (role == Qt::AccessibleDescriptionRole && list)
            return list->rowDescription(list->row(this));
        if (role != Qt::AccessibleTextRole)
            return QListWidgetItem::data(role);
        QString said = text();
        if (!list)
            return said;
        if (const QString image = list->imageText(QListWidgetItem::data(kImageRole).toInt());
            !image.isEmpty())
            said += u", "_s + image;
        if (const QVariant mark = QListWidgetItem::data(kMarkRole); mark.isValid())
            if (const QString marked = list->markText(mark.toInt()); !marked.isEmpty())
                said += u", "_s + marked;
        return said;
    }
};
} // namespace

// Tells whether paint() would shorten the row's text, by eliding it to the same width. A row that
// does not exist has an empty text and counts as not elided.
bool ColumnListBox::isElided(int row) const
{
    // The room the delegate draws the text in.
    const int room = viewport()->width() - imageColumnWidth_ - 4;
    const QString text = rowText(row);
    return QFontMetrics(font()).elidedText(text, Qt::ElideRight, room) != text;
}

ColumnListBox::ColumnListBox(QWidget* parent)
    : QListWidget(parent)
{
    // A view does not own its delegate; the parent handed over here deletes it.
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QListWidget::currentRowChanged, this, &ColumnListBox::currentRowMoved);
    watchRows();
}

ColumnListBox::~ColumnListBox()
{
    // The list widget empties its rows after this part of the object has gone.
    disconnect(model(), nullptr, this, nullptr);
    // The current row's signal comes from the list itself, so disconnecting the model does not
    // cover it.
    disconnect(this, nullptr, this, nullptr);
}

// The originals serve ratio 1 unscaled; at() makes the set for another ratio when it is first
// asked for.
void ColumnListBox::Pictures::set(const QVector<QPixmap>& pictures)
{
    originals = pictures;
    scaled = pictures;
    ratio = 1;
}

// Keeps one scaled set, for the last ratio asked for. A different ratio drops it and scales all
// the originals again, so painting in turn at two ratios rescales each time. An index outside the
// set gives a null picture, which paint() skips.
QPixmap ColumnListBox::Pictures::at(int index, qreal forRatio) const
{
    if (!qFuzzyCompare(forRatio, ratio)) {
        scaled.clear();
        for (const QPixmap& picture : originals)
            scaled.append(PixelArt::forRatio(picture, forRatio));
        ratio = forRatio;
    }
    return scaled.value(index);
}

void ColumnListBox::setImages(const QVector<QPixmap>& images)
{
    images_.set(images);
    viewport()->update();
}

QPixmap ColumnListBox::imageFor(int index, qreal ratio) const
{
    return images_.at(index, ratio);
}

QPixmap ColumnListBox::image(int index) const
{
    return images_.originals.value(index);
}

// Marks and texts belong together by index. A mark without a text is drawn but not spoken.
void ColumnListBox::setMarks(const QVector<QPixmap>& marks, const QStringList& texts)
{
    marks_.set(marks);
    markTexts_ = texts;
    viewport()->update();
}

QPixmap ColumnListBox::markFor(int index, qreal ratio) const
{
    return marks_.at(index, ratio);
}

QString ColumnListBox::markText(int index) const
{
    return markTexts_.value(index);
}

// Gives -1 both for a row without a mark and for a row that does not exist.
int ColumnListBox::markIndex(int row) const
{
    const QListWidgetItem* entry = item(row);
    const QVariant mark = entry ? entry->data(kMarkRole) : QVariant();
    return mark.isValid() ? mark.toInt() : -1;
}

// A negative index takes the mark away by storing an invalid value, since 0 is a mark like the
// others. A row outside the list is ignored.
void ColumnListBox::setMarkIndex(int row, int markIndex)
{
    if (QListWidgetItem* entry = item(row))
        entry->setData(kMarkRole, markIndex >= 0 ? QVariant(markIndex) : QVariant());
}

namespace {
// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the channels are made
// linear before they are weighted.
double luminance(const QColor& colour)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
            + 0.0722 * channel(colour.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first: 1 for equal colours, 21 for
// black on white, which is 1.05 / 0.05.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Names the colour in which the picture at this index is drawn. A picture without an entry is
// neither recoloured nor backed. The ink counts from the next paint on.
void ColumnListBox::setImageInk(int index, const QColor& ink)
{
    imageInks_.insert(index, ink);
}

QColor ColumnListBox::imageBacking(int index, const QColor& highlight) const
{
    const auto ink = imageInks_.constFind(index);
    // 4.5 is the WCAG minimum for normal text. Black ink on a pure blue highlight reaches only
    // 0.122 / 0.05 = 2.4, so the blue is lightened; white ink on it reaches 8.6 and needs no
    // backing.
    if (ink == imageInks_.cend() || contrast(*ink, highlight) >= 4.5)
        return {};
    // The highlight's own hue, darkened or lightened until the words read.
    const bool darken = luminance(*ink) > 0.18;
    QColor backing = highlight;
    // Each step scales the colour's HSV value by a tenth. Black stays black however often it is
    // lightened, so the steps are bounded and a fallback follows.
    for (int step = 0; step < 64 && contrast(*ink, backing) < 4.5; ++step)
        backing = darken ? backing.darker(110) : backing.lighter(110);
    // Black and white contrast equally with a luminance of about 0.179. Choosing the side at 0.18
    // therefore lets the fallback pass: at 0.18 itself, white gives 1.05 / 0.23 = 4.57.
    return contrast(*ink, backing) >= 4.5 ? backing
                                          : (darken ? QColor(Qt::black) : QColor(Qt::white));
}

// The counterpart of imageBacking() for unselected rows: the ground stays and the ink moves. Pure
// yellow on white has a contrast of 1.05 / 0.978 = 1.07 and is darkened; black on white has 21 and
// gives an invalid colour, so the picture is drawn as it is.
QColor ColumnListBox::readableInk(int index, const QColor& ground) const
{
    const auto ink = imageInks_.constFind(index);
    if (ink == imageInks_.cend() || contrast(*ink, ground) >= 4.5)
        return {};
    // The ink's own hue, darker on a light ground and lighter on a dark one, until it reads.
    const bool darken = luminance(ground) > 0.18;
    QColor readable = *ink;
    // Finer steps than for the backing keep the ink near its own colour; 64 of them still divide
    // its value by about 23.
    for (int step = 0; step < 64 && contrast(readable, ground) < 4.5; ++step)
        readable = darken ? readable.darker(105) : readable.lighter(105);
    return contrast(readable, ground) >= 4.5 ? readable
                                             : (darken ? QColor(Qt::black) : QColor(Qt::white));
}

void ColumnListBox::setImageTexts(const QStringList& texts)
{
    imageTexts_ = texts;
}

QString ColumnListBox::imageText(int index) const
{
    return imageTexts_.value(index);
}

// Reads through Row::data(), so the image and mark texts are included; empty for a row that does
// not exist.
QString ColumnListBox::accessibleRowText(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(Qt::AccessibleTextRole).toString() : QString();
}

// Moves the text alone: image and mark stand at fixed distances from the row's left edge.
void ColumnListBox::setImageColumnWidth(int width)
{
    imageColumnWidth_ = width;
    viewport()->update();
}

// The image is set before the row joins the list, so the insertion is the only change the model
// reports.
void ColumnListBox::appendRow(int imageIndex, const QString& text)
{
    auto* row = new Row(text);
    row->setData(kImageRole, imageIndex);
    addItem(row);
}

void ColumnListBox::setRows(const QStringList& texts)
{
    // Clearing resets the model, which leaves an empty and valid index; the rows added below are
    // then entered one by one.
    clear();
    // A row without an image index of its own shows image 0.
    for (const QString& text : texts)
        addItem(new Row(text));
}

// Qt brings a row outside the list to its nearest end. An insertion before the last row makes the
// index stale.
void ColumnListBox::insertRowAt(int row, const QString& text)
{
    insertItem(row, new Row(text));
}

// takeItem() hands the item over to the caller, who must delete it. For a row outside the list it
// gives null, and deleting that does nothing.
void ColumnListBox::removeRowAt(int row)
{
    delete takeItem(row);
}

void ColumnListBox::resetRows()
{
    // Rows already at image 0 without a tooltip are left alone: a list just filled costs only
    // the look.
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (entry->data(kImageRole).toInt() != 0)
            entry->setData(kImageRole, 0);
        if (entry->data(kMarkRole).isValid())
            entry->setData(kMarkRole, QVariant());
        if (!entry->toolTip().isEmpty())
            entry->setToolTip({});
    }
}

// A row never given an image gives 0, a row that does not exist -1.
int ColumnListBox::imageIndex(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(kImageRole).toInt() : -1;
}

void ColumnListBox::setImageIndex(int row, int imageIndex)
{
    if (QListWidgetItem* entry = item(row))
        entry->setData(kImageRole, imageIndex);
}

QString ColumnListBox::rowText(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->text() : QString();
}

// Finds the row by its exact text, case included. Of equal texts the last one counts: with rows
// "a", "b", "a", looking for "a" gives 2. An unknown text gives -1.
int ColumnListBox::indexOf(const QString& text) const
{
    if (indexStale_)
        rebuildIndex();
    return lastRowOf_.value(text, -1);
}

// Rows added at the end are the one change the index follows in place; other insertions, new
// texts, removals, moves, sorting and resets leave it to be rebuilt.
void ColumnListBox::watchRows()
{
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsAppended(first, last); });
    connect(rows, &QAbstractItemModel::dataChanged, this, &ColumnListBox::rowsChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &ColumnListBox::forgetRows);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &ColumnListBox::forgetRows);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &ColumnListBox::forgetRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &ColumnListBox::forgetRows);
}

// Runs for insertions anywhere, when count() already includes the new rows. A fourth row added at
// the end comes as first = last = 3 with a count of 4, and is entered alone. A stale index is left
// alone, as its rebuild reads every row.
void ColumnListBox::rowsAppended(int first, int last)
{
    // Rows added at the end are the last of their name; anywhere else they renumber the rows after them.
    if (indexStale_ || last != count() - 1) {
        indexStale_ = true;
        return;
    }
    for (int row = first; row <= last; ++row)
        lastRowOf_.insert(item(row)->text(), row);
}

void ColumnListBox::rowsChanged(const QModelIndex& first, const QModelIndex& last,
                                const QList<int>& roles)
{
    // An empty list of roles means that anything may have changed, the text included.
    if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
        indexStale_ = true;
    // What a screen reader says of a row follows its lights, marks and tooltip: it is told.
    if (!QAccessible::isActive())
        return;
    const bool said = roles.isEmpty() || roles.contains(kImageRole) || roles.contains(kMarkRole)
            || roles.contains(Qt::DisplayRole);
    const bool described = roles.isEmpty() || roles.contains(Qt::ToolTipRole);
    for (int row = first.row(); row <= last.row(); ++row) {
        if (said) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
        // A change of name announces the description too, as the describer may word it from the
        // same things.
        if (said || described) {
            QAccessibleEvent event(this, QAccessible::DescriptionChanged);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// The function is called whenever a row's description is asked for, so whatever it captures must
// stay valid as long as it is set. An empty function leaves rows without a description.
void ColumnListBox::setRowDescriber(std::function<QString(int row)> describe)
{
    describe_ = std::move(describe);
}

QString ColumnListBox::rowDescription(int row) const
{
    return describe_ ? describe_(row) : QString();
}

// An emptied list has a valid empty index, so appended rows can be entered at once; with rows
// remaining, the next indexOf() rebuilds it.
void ColumnListBox::forgetRows()
{
    lastRowOf_.clear();
    indexStale_ = count() > 0;
}

void ColumnListBox::rebuildIndex() const
{
    lastRowOf_.clear();
    // From first to last, so that a later row replaces an earlier one with the same text.
    for (int row = 0; row < count(); ++row)
        lastRowOf_.insert(item(row)->text(), row);
    indexStale_ = false;
}

// A row outside the list, such as -1, or 0 in an empty list, leaves no current row and no
// selection.
void ColumnListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(row);
}

void ColumnListBox::keyboardSearch(const QString&)
{
    // No incremental search: typed letters leave the selection where it is.
}

// Pairs may nest: painting stops at the first begin and resumes at the end that matches it.
void ColumnListBox::beginUpdate()
{
    if (updateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void ColumnListBox::endUpdate()
{
    // An end without a begin is ignored, so the depth cannot fall below 0 and upset the next pair.
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        setUpdatesEnabled(true);
}

// Runs one of the user's key or mouse events. A move of the current row that the event made
// raises listClicked() once the list has finished with the event, so a handler that rebuilds the
// list does not pull the rows from under the event.
template <typename Handle>
void ColumnListBox::handleAsUser(Handle&& handle)
{
    rowMoved_ = false;
    {
        // Rolled back before listClicked() is raised, so a row that the handler moves is not taken
        // for the user's move.
        const QScopedValueRollback selecting(userSelecting_, true);
        handle();
    }
    // The mouse in the empty space below the rows clears the view's selection but not its current
    // row: the current row stays the highlighted one.
    if (QListWidgetItem* current = currentItem(); current && !current->isSelected())
        current->setSelected(true);
    if (rowMoved_) {
        // Kept until the next mouse press, so that the release of the same gesture does not report
        // the click twice.
        movedByGesture_ = true;
        Q_EMIT listClicked();
    }
}

void ColumnListBox::keyPressEvent(QKeyEvent* event)
{
    handleAsUser([&] { QListWidget::keyPressEvent(event); });
}

void ColumnListBox::mousePressEvent(QMouseEvent* event)
{
    movedByGesture_ = false;
    handleAsUser([&] { QListWidget::mousePressEvent(event); });
}

void ColumnListBox::mouseMoveEvent(QMouseEvent* event)
{
    // A drag moves the selection from row to row; each row it reaches counts as selected by the user.
    handleAsUser([&] { QListWidget::mouseMoveEvent(event); });
}

void ColumnListBox::mouseReleaseEvent(QMouseEvent* event)
{
    handleAsUser([&] { QListWidget::mouseReleaseEvent(event); });
    // A click on the row that is already selected moves nothing, but it is still a click.
    const int row = indexAt(event->position().toPoint()).row();
    // With row 2 current, pressing row 5 raises the signal at the press and the release adds
    // nothing; pressing and releasing row 2 raises it here. A release below the rows gives row -1
    // and raises nothing.
    if (event->button() == Qt::LeftButton && !movedByGesture_ && row >= 0 && row == currentRow())
        Q_EMIT listClicked();
}

// Only notes the move, and only during a user's event; handleAsUser() raises the signal
// afterwards.
void ColumnListBox::currentRowMoved()
{
    if (userSelecting_)
        rowMoved_ = true;
}

} // namespace Quorvane
