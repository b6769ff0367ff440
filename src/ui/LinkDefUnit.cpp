#include "ui/LinkDefUnit.h"

#include "store/table/LineList.h"
#include "store/table/PartnerRules.h"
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
{
    LinkDefForm = this;
    setObjectName(u"LinkDefForm"_s);
    setWindowTitle(u"Link Check Defaults"_s);
    setFixedSize(396, 296);
    FormLook::keep(this);

    PictureContainer1 = new PictureContainer(this);
    PictureContainer1->setObjectName(u"PictureContainer1"_s);
    for (const QString& name : {u"QMark"_s, u"Cancel"_s, u"GCheck"_s})
        PictureContainer1->add(name, StatusImages::picture(name));

    buildControls();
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

void TLinkDefForm::buildControls()
{
    Shader1 = new GradientPanel(this);
    Shader1->setObjectName(u"Shader1"_s);
    Shader1->setGeometry(rect());

    Label1 = FormControls::label(Shader1, u"Label1"_s, u"Minimum Required"_s, 12, 8);
    Edit1 = new QLineEdit(Shader1);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setGeometry(8, 24, 377, 21);
    Edit1Limit = new TextLimit(ShortTextLimit, Edit1);
    Edit1->setValidator(Edit1Limit);

    Label9 = FormControls::label(Shader1, u"Label9"_s,
                                 u"Preferred HTML Code (Paste--do not use carriage returns)"_s, 12,
                                 52);
    Memo1 = new QPlainTextEdit(Shader1);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setGeometry(8, 72, 377, 185);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Like a word-wrapping edit box: break between words, and inside a word too long for a line.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setTabChangesFocus(true);

    const auto makeButton = [&](const QString& name, const QString& caption,
                                const QRect& geometry) {
        return FormControls::htmlButton(Shader1, name, caption, geometry, PictureContainer1);
    };
    HTMLButton18 = makeButton(u"HTMLButton18"_s, u"<IMG src=\"GCheck\">OK"_s, {118, 263, 70, 24});
    HTMLButton1 = makeButton(u"HTMLButton1"_s, u"<IMG src=\"Cancel\">Cancel"_s, {202, 263, 70, 24});
    HTMLButton7 = makeButton(u"HTMLButton7"_s, u"<IMG src=\"QMark\">"_s, {350, 265, 25, 23});
    HTMLButton7->setCaptionAlignment(Qt::AlignLeft);
    HTMLButton7->setAccessibleName(u"Help"_s);
    FormControls::setBuddies(Shader1, {{u"Label1"_s, Edit1}, {u"Label9"_s, Memo1}});

    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, HTMLButton18);
    setTabOrder(HTMLButton18, HTMLButton1);
    setTabOrder(HTMLButton1, HTMLButton7);

    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Edited(); });
    connect(HTMLButton18, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton18Click(); }, this); });
    connect(HTMLButton1, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton1Click(); }, this); });
    connect(HTMLButton7, &HtmlButton::clicked, this,
            [this] { runGuarded([this] { HTMLButton7Click(); }, this); });
}

// ---- window events ----

void TLinkDefForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown)
        return;
    shown = true;
    Edit1->setFocus();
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
        return LineList::load(fileName);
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
            = readDefault(PartnerRules::kShortFile, Edit1, failure);
    const QStringList longLines
            = readDefault(PartnerRules::kLongFile, Memo1, failure).value_or(QStringList());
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
    Edit1->setText(text);
    Memo1->setPlainText(memoTextOf(longLines));
    loadedLongLines = longLines;
    loadedMemoText = Memo1->toPlainText();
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
    const QStringList shortLines{Edit1->text()};
    // A memo left as it was filled gives back the lines of long.txt as they were read, so that
    // OK without a change leaves the file as it is, even where the memo wraps a line.
    const QStringList longLines
            = Memo1->toPlainText() == loadedMemoText ? loadedLongLines : displayedMemoLines();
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
    Edit1Limit->setLimit(qMax(ShortTextLimit, TextLimit::characterCount(Edit1->text())));
}

QStringList TLinkDefForm::displayedMemoLines() const
{
    QStringList lines;
    const auto* layout
            = qobject_cast<QPlainTextDocumentLayout*>(Memo1->document()->documentLayout());
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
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
