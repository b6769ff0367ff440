#pragma once

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace Quorvane {

class PictureContainer;
class TextLimit;

namespace Ui {
class TLinkDefForm;
}

// The defaults dialog: shows the default minimum-required text (short.txt) and the default
// preferred HTML code (long.txt) of the working directory, and saves both on OK. It exists only
// while it is shown.
class TLinkDefForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLinkDefForm(QWidget* parent = nullptr);
    ~TLinkDefForm() override;

    // The memo's lines as it shows them: a line it wraps on screen counts as several lines.
    // An empty last line is not counted, so an empty memo has no lines.
    QStringList displayedMemoLines() const;

    static constexpr int HelpContext = 110;
    static constexpr int ShortTextLimit = 64; // characters

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void completeControls();

    std::optional<QStringList> readDefault(const QString& fileName, QWidget* field,
                                           QString& failure);
    void FormShow();
    bool FormKeyPress(int key);
    void HTMLButton18Click();
    void HTMLButton1Click();
    void HTMLButton7Click();
    void Edit1Edited();

    // Members carry the names of the dialog's layout; the dialog's own state is named the same way.
    bool shown = false;
    QStringList loadedLongLines; // long.txt as read when the dialog opened
    QString loadedMemoText;      // the memo's text as filled from it
    QSet<QString> unreadable; // default files that are there but could not be read: never written
    // The controls are the form description's (LinkDefUnit.ui): the gradient behind them all,
    // "Minimum Required" over Edit1 (short.txt), "Preferred HTML Code (Paste--do not use
    // carriage returns)" over Memo1 (long.txt), and the OK, Cancel and help buttons.
    std::unique_ptr<Ui::TLinkDefForm> ui;
    PictureContainer* PictureContainer1 = nullptr; // "QMark", "Cancel", "GCheck"
    TextLimit* Edit1Limit = nullptr;               // at most 64 characters typed in Edit1
};

// The defaults dialog while it exists, else null.
extern TLinkDefForm* LinkDefForm;

} // namespace Quorvane
