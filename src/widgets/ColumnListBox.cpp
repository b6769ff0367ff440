#include "widgets/ColumnListBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kRowHeight = 16;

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
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        const QPixmap image = list_->image(index.data(kImageRole).toInt());
        if (!image.isNull())
            painter->drawPixmap(option.rect.left() + 2, option.rect.top() + 1, image);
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
} // namespace

ColumnListBox::ColumnListBox(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT listClicked(); });
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (keyboardSelecting_)
            Q_EMIT listClicked();
    });
}

void ColumnListBox::setImages(const QVector<QPixmap>& images)
{
    images_ = images;
    viewport()->update();
}

QPixmap ColumnListBox::image(int index) const
{
    return images_.value(index);
}

void ColumnListBox::setImageColumnWidth(int width)
{
    imageColumnWidth_ = width;
    viewport()->update();
}

void ColumnListBox::appendRow(int imageIndex, const QString& text)
{
    auto* row = new QListWidgetItem(text);
    row->setData(kImageRole, imageIndex);
    addItem(row);
}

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

int ColumnListBox::indexOf(const QString& text) const
{
    for (int row = count() - 1; row >= 0; --row) {
        if (item(row)->text() == text)
            return row;
    }
    return -1;
}

void ColumnListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(row);
}

void ColumnListBox::beginUpdate()
{
    if (updateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void ColumnListBox::endUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        setUpdatesEnabled(true);
}

void ColumnListBox::keyPressEvent(QKeyEvent* event)
{
    keyboardSelecting_ = true;
    QListWidget::keyPressEvent(event);
    keyboardSelecting_ = false;
}
