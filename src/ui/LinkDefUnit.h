#pragma once

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Quorvane {

class GradientPanel;
class HtmlButton;
class PictureContainer;
class TextLimit;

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
    void buildControls();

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
    PictureContainer* PictureContainer1 = nullptr; // "QMark", "Cancel", "GCheck"
    GradientPanel* Shader1 = nullptr;              // the gradient behind every control
    QLabel* Label1 = nullptr;                      // "Minimum Required"
    QLineEdit* Edit1 = nullptr;                    // the default minimum text, short.txt
    TextLimit* Edit1Limit = nullptr;               // at most 64 characters typed
    QLabel* Label9 = nullptr;        // "Preferred HTML Code (Paste--do not use carriage returns)"
    QPlainTextEdit* Memo1 = nullptr; // the default preferred code, long.txt
    HtmlButton* HTMLButton18 = nullptr; // "OK"
    HtmlButton* HTMLButton1 = nullptr;  // "Cancel"
    HtmlButton* HTMLButton7 = nullptr;  // help (question mark)
};

// The defaults dialog while it exists, else null.
extern TLinkDefForm* LinkDefForm;

} // namespace Quorvane
