#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QVector>

// The partner list: one row per partner with a status image in the first column (drawn 2 pixels
// right of the column's edge and 1 below the row's top) and the name, cut with an ellipsis, in
// the second. Rows are 16 pixels high. listClicked() is raised when the user selects a row with
// the mouse or the keyboard, never when the program selects one.
class ColumnListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit ColumnListBox(QWidget* parent = nullptr);

    void setImages(const QVector<QPixmap>& images);
    QPixmap image(int index) const;
    void setImageColumnWidth(int width);
    int imageColumnWidth() const { return imageColumnWidth_; }

    void appendRow(int imageIndex, const QString& text);
    int imageIndex(int row) const;
    void setImageIndex(int row, int imageIndex);
    QString rowText(int row) const;
    // The last row whose text equals text exactly (case included), or -1.
    int indexOf(const QString& text) const;

    int itemIndex() const { return currentRow(); }
    void setItemIndex(int row); // -1 leaves no row selected; raises no listClicked()

    void beginUpdate();
    void endUpdate();

Q_SIGNALS:
    void listClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVector<QPixmap> images_;
    int imageColumnWidth_ = 60;
    int updateDepth_ = 0;
    bool keyboardSelecting_ = false;
};
