#pragma once

#include <QHash>
#include <QListWidget>
#include <QPixmap>
#include <QVector>
#include <functional>

namespace Quorvane {

// The partner list: one row per partner with a status image in the first column (drawn 2 pixels
// right of the column's edge and 1 below the row's top), optionally a small mark beside it (see
// setMarks), and the name, cut with an ellipsis, in the second. Rows are 16 pixels high. listClicked() is raised when the user selects a row with
// the mouse or the keyboard, never when the program selects one. Typing letters does not search
// the rows. A screen reader reads a row as its text and the words its image stands for, with the
// describer's text as its description, and hears when a row's lights or tooltip change.
class ColumnListBox : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(int imageColumnWidth READ imageColumnWidth WRITE setImageColumnWidth)

public:
    explicit ColumnListBox(QWidget* parent = nullptr);
    ~ColumnListBox() override;

    void setImages(const QVector<QPixmap>& images);
    QPixmap image(int index) const;
    // The image as drawn on a device with that pixel ratio: pixels repeated, never blended.
    QPixmap imageFor(int index, qreal ratio) const;
    // What each image says, by index, for those who cannot see it.
    void setImageTexts(const QStringList& texts);
    // An image that shows words in one colour (ink): on a selected row it is drawn on a backing
    // dark enough for the words to read at 4.5:1, as the highlight alone may not let them; on
    // another row its words are drawn in the ink made darker (on a light list) or lighter (on a
    // dark one) until they read at 4.5:1 on the list's ground (readableInk; invalid when the
    // ink reads as it is).
    void setImageInk(int index, const QColor& ink);
    QColor imageBacking(int index, const QColor& highlight) const;
    QColor readableInk(int index, const QColor& ground) const;
    QString imageText(int index) const;
    // A row as a screen reader reads it: "name, what its image says".
    QString accessibleRowText(int row) const;
    // What a screen reader is told about a row beyond its name and lights (why its page could
    // not be checked, ...): asked for when it is read, so a list of any size costs nothing.
    void setRowDescriber(std::function<QString(int row)> describe);
    QString rowDescription(int row) const;
    // Small pictures a row may show right of its image, 2 pixels from the image's right edge, with
    // what each says; a row shows none until it is given one.
    void setMarks(const QVector<QPixmap>& marks, const QStringList& texts);
    QPixmap markFor(int index, qreal ratio) const;
    QString markText(int index) const;
    int markIndex(int row) const; // -1 for none
    void setMarkIndex(int row, int markIndex);
    void setImageColumnWidth(int width);
    int imageColumnWidth() const { return imageColumnWidth_; }

    void appendRow(int imageIndex, const QString& text);
    // Replaces every row by one per text, in one insertion, each showing image 0.
    void setRows(const QStringList& texts);
    // Puts a row showing image 0 before the row at that place (at the end for count()), or
    // takes the row at that place away; the rows after it move by one.
    void insertRowAt(int row, const QString& text);
    void removeRowAt(int row);
    // Every row back to image 0 without a mark or a tooltip.
    void resetRows();
    int imageIndex(int row) const;
    void setImageIndex(int row, int imageIndex);
    QString rowText(int row) const;
    // Whether the row's text is too long for the list and drawn cut, ending in "…".
    bool isElided(int row) const;
    // The last row whose text equals text exactly (case included), or -1. Answered from an index
    // of names kept beside the rows, so it costs the same for any number of rows.
    int indexOf(const QString& text) const;

    int itemIndex() const { return currentRow(); }
    void setItemIndex(int row); // -1 leaves no row selected; raises no listClicked()

    void beginUpdate();
    void endUpdate();

    void keyboardSearch(const QString& search) override;

Q_SIGNALS:
    void listClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void watchRows();
    void rowsAppended(int first, int last);
    void rowsChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);
    void forgetRows();
    void rebuildIndex() const;
    void currentRowMoved();
    template <typename Handle>
    void handleAsUser(Handle&& handle);

    // Pictures kept with their copies for the latest pixel ratio drawn at.
    struct Pictures {
        QVector<QPixmap> originals;
        mutable QVector<QPixmap> scaled;
        mutable qreal ratio = 1;
        void set(const QVector<QPixmap>& pictures);
        QPixmap at(int index, qreal forRatio) const;
    };
    Pictures images_;
    Pictures marks_;
    QStringList imageTexts_;
    QHash<int, QColor> imageInks_;
    QStringList markTexts_;
    std::function<QString(int)> describe_;
    int imageColumnWidth_ = 60;
    int updateDepth_ = 0;
    bool userSelecting_ = false;  // inside a key or mouse event of the user
    bool rowMoved_ = false;       // that event moved the current row
    bool movedByGesture_ = false; // the current press, drag and release moved the current row
    mutable QHash<QString, int> lastRowOf_;
    mutable bool indexStale_
            = false; // rows were inserted, removed or renamed other than at the end
};

} // namespace Quorvane
