#include "ui/LinkDefUnit.h"

// uic names setupUi's parameter after the dialog's object, as the global LinkDefForm is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_LinkDefUnit.h"
#pragma GCC diagnostic pop

#include "store/table/LineList.h"
#include "store/table/PartnerRules.h"
#include "ui/FormDescription.h"
#include "ui/HelpWindow.h"
#include "ui/StatusImages.h"
#include "widgets/Dialogs.h"
#include "widgets/FormControls.h"
#include "widgets/FormLook.h"
#include "widgets/GradientPanel.h"
#include "widgets/HtmlButton.h"
#include "widgets/MemoText.h"
#include "widgets/PictureContainer.h"
#include "widgets/TextLimit.h"
#include "widgets/WindowCentring.h"

#include "text/QvError.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>

namespace Quorvane {

using namespace Qt::StringLiterals;

TLinkDefForm* LinkDefForm = nullptr;

TLinkDefForm::TLinkDefForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::TLinkDefForm>())
{
    LinkDefForm = this;
    // The look comes first: the controls are made, and their captions sized, with its face.
    FormLook::keep(this);

    PictureContainer1 = new PictureContainer(this);
    PictureContainer1->setObjectName(u"PictureContainer1"_s);
    for (const QString& name : {u"QMark"_s, u"Cancel"_s, u"GCheck"_s})
        PictureContainer1->add(name, StatusImages::picture(name));

    ui->setupUi(this);
    setFixedSize(size());
    completeControls();
    // Centred on the screen of the main window, where the user is looking, rather than on the
    // first screen; framed like the main window.
    const QWidget* owner = parent ? parent->window() : nullptr;
    WindowCentring::onFirstShow(
            this,
            [this, owner = QPointer<const QWidget>(owner)] {
                const QScreen* where = owner ? owner->screen() : screen();
                return where ? where->availableGeometry() : QRect();
            },
            owner);
    // Key preview: the dialog sees every key of its controls before they do.
    qApp->installEventFilter(this);
}

TLinkDefForm::~TLinkDefForm()
{
    qApp->removeEventFilter(this);
    if (LinkDefForm == this)
        LinkDefForm = nullptr;
}

// What the form description (LinkDefUnit.ui) cannot hold: the limit of the short text, the
// memo's way of wrapping, the buttons' pictures and the clicks.
void TLinkDefForm::completeControls()
{
    Edit1Limit = new TextLimit(ShortTextLimit, ui->Edit1);
    ui->Edit1->setValidator(Edit1Limit);
    // Like a word-wrapping edit box: break between words, and inside a word too long for a line.
    ui->Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FormDescription::givePictures(ui->Shader1, PictureContainer1);
    FormDescription::fitCaptions({ui->Label1, ui->Label9});

    connect(ui->Edit1, &QLineEdit::textEdited, this, [this] { Edit1Edited(); });
    connect(ui->HTMLButton18, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton18Click(); }, this); });
    connect(ui->HTMLButton1, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton1Click(); }, this); });
    connect(ui->HTMLButton7, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton7Click(); }, this); });
}

// ---- window events ----

void TLinkDefForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown)
        return;
    shown = true;
    ui->Edit1->setFocus();
    runGuarded([this] { FormShow(); }, this);
}

bool TLinkDefForm::eventFilter(QObject* watched, QEvent* event)
{
    if (FormControls::isEscapeIn(this, watched, event))
        return FormKeyPress(27);
    return QDialog::eventFilter(watched, event);
}

// Reads one default file. A file that is missing is no fault beyond the message: its field starts
// empty and OK writes it. One that is there but cannot be read keeps its field disabled, and OK
// leaves it alone: the dialog never writes a text it could not show.
std::optional<QStringList> TLinkDefForm::readDefault(const QString& fileName, QWidget* field,
                                                     QString& failure)
{
    try {
        // The memo lays out every line it shows: a line of megabytes would hold the window.
        return LineList::load(fileName,
                              fileName == PartnerRules::kLongFile ? LineList::kMaxShownLine : -1);
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
        if (QFileInfo::exists(fileName)) {
            field->setEnabled(false);
            unreadable.insert(fileName);
        }
        return std::nullopt;
    }
}

// Each field shows what its file gives, whatever the other one gives; the first failure is
// reported once both are filled.
void TLinkDefForm::FormShow()
{
    QString failure;
    const std::optional<QStringList> shortLines
            = readDefault(PartnerRules::kShortFile, ui->Edit1, failure);
    const QStringList longLines
            = readDefault(PartnerRules::kLongFile, ui->Memo1, failure).value_or(QStringList());
    QString text;
    try {
        if (shortLines)
            text = LineList::first(*shortLines);
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
    }
    // The limit holds for typing only: a longer text already in the file is shown whole.
    Edit1Limit->setLimit(qMax(ShortTextLimit, TextLimit::characterCount(text)));
    ui->Edit1->setText(text);
    ui->Memo1->setPlainText(memoTextOf(longLines));
    loadedLongLines = longLines;
    loadedMemoText = ui->Memo1->toPlainText();
    if (!failure.isEmpty())
        throw QvError(failure);
}

bool TLinkDefForm::FormKeyPress(int key)
{
    if (key != 27)
        return false;
    close();
    return true;
}

// ---- buttons ----

void TLinkDefForm::HTMLButton18Click()
{
    const QStringList shortLines{ui->Edit1->text()};
    // A memo left as it was filled gives back the lines of long.txt as they were read, so that
    // OK without a change leaves the file as it is, even where the memo wraps a line.
    const QStringList longLines
            = ui->Memo1->toPlainText() == loadedMemoText ? loadedLongLines : displayedMemoLines();
    if (!unreadable.contains(PartnerRules::kShortFile))
        LineList::save(PartnerRules::kShortFile, shortLines);
    if (!unreadable.contains(PartnerRules::kLongFile))
        LineList::save(PartnerRules::kLongFile, longLines);
    accept();
}

void TLinkDefForm::HTMLButton1Click()
{
    reject();
}

void TLinkDefForm::HTMLButton7Click()
{
    HelpWindow::showContext(HelpContext, this);
}

void TLinkDefForm::Edit1Edited()
{
    // Typing may shorten a text longer than the limit but never lengthen it beyond the limit.
    Edit1Limit->setLimit(qMax(ShortTextLimit, TextLimit::characterCount(ui->Edit1->text())));
}

QStringList TLinkDefForm::displayedMemoLines() const
{
    QStringList lines;
    const auto* layout
            = qobject_cast<QPlainTextDocumentLayout*>(ui->Memo1->document()->documentLayout());
    for (QTextBlock block = ui->Memo1->document()->begin(); block.isValid(); block = block.next()) {
        // Blocks out of view may not be laid out yet.
        if (layout)
            layout->ensureBlockLayout(block);
        const QString text = block.text();
        const QTextLayout* blockLayout = block.layout();
        if (!blockLayout || blockLayout->lineCount() == 0) {
            lines.append(text);
            continue;
        }
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace Quorvane
