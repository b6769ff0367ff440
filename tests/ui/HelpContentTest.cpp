/*
 * Checks the help text against the program it describes: the topics, the version in the footer,
 * the links, the markup and the keys of the main window. Most tests open the help by pressing F1
 * on the running window and read the document as it is displayed, while the well-formedness test
 * reads the help file from disk. Two helpers walk the displayed document's blocks and fragments to
 * collect anchors and link targets, which the link test then matches.
 */
#include "store/table/ShareFiles.h"
#include "support/FormFixture.h"
#include "ui/HelpWindow.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/RecordNavigator.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMap>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
class HelpContent : public FormFixture
{
protected:
    // The help as F1 on the main window opens it.
    HelpWindow* pressF1()
    {
        start();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // May be null if F1 opened nothing, so callers assert on it before use.
        return HelpWindow::current();
    }
};

// Each anchor of the document with the text of the block (heading) it stands in.
QMap<QString, QString> anchors(const QTextDocument& document)
{
    QMap<QString, QString> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            // One fragment can carry several anchor names, each of which gets its own entry. A
            // name used twice keeps the later block's text.
            for (const QString& name : fragment.fragment().charFormat().anchorNames())
                found.insert(name, block.text().trimmed());
        }
    }
    return found;
}

// The targets of the links that lead within the document.
QStringList internalLinks(const QTextDocument& document)
{
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            // Text that is no link gives an empty href and is passed over. For "#ctx120" the
            // target kept is "ctx120", the form in which anchors() has its keys. A link split over
            // several fragments is listed once for each.
            const QString href = fragment.fragment().charFormat().anchorHref();
            if (href.startsWith(u'#'))
                links.append(href.mid(1));
        }
    }
    return links;
}
} // namespace

TEST_F(HelpContent, CoversEveryFeatureAUserMeets)
{
    HelpWindow* help = pressF1();
    ASSERT_NE(help, nullptr);
    const QString text = help->toPlainText();
    // What a user meets, and a phrase the help must explain it with.
    const QList<std::pair<const char*, QString>> topics = {
            {"the lights", u"left light for the minimum required text"_s},
            {"Bad URL", u"shorter than\nten characters"_s},
            {"failure reasons", u"see, in a tooltip, why its\npage could not be checked"_s},
            {"a reason", u"HTTP 404 Not Found"_s},
            {"progress bar", u"progress bar"_s},
            {"run state", u"\"Running\""_s},
            {"Crunch", u"blanks and HTML tags are removed"_s},
            {"defaults dialog", u"Link Check Defaults"_s},
            {"default files", u"short.txt"_s},
            {"single instance", u"Only one copy of Quorvane runs"_s},
            {"the tool", u"quorvane-cli check [--no-crunch]"_s},
            {"where the tool finds the table", u"--dir DIR"_s},
            {"exit codes", u"Exit codes: 0 success"_s},
            {"the history line", u"Found on 12 of the last 14 checks that could read the page"_s},
            {"the report", u"quorvane-cli report FILE.html"_s},
            {"daily checks", u"systemctl --user enable --now quorvane-check.timer"_s},
    };
    // Line breaks become blanks in the text and in the phrase alike, so "shorter than\nten
    // characters" is found wherever the help breaks its lines.
    const QString flat = QString(text).replace(u'\n', u' ');
    for (const auto& [topic, phrase] : topics)
        EXPECT_TRUE(flat.contains(QString(phrase).replace(u'\n', u' ')))
                << topic << ": \"" << phrase.toStdString() << "\" not found";
    help->close();
}

TEST_F(HelpContent, TheFooterShowsTheProjectVersion)
{
    HelpWindow* help = pressF1();
    ASSERT_NE(help, nullptr);
    // QV_EXPECTED_VERSION has to be defined as a string literal, because it is joined to "Quorvane
    // " at compile time. The text is trimmed first so that blank lines after the footer do not
    // matter.
    EXPECT_TRUE(
            help->toPlainText().trimmed().endsWith(QStringLiteral("Quorvane " QV_EXPECTED_VERSION)))
            << help->toPlainText().right(60).toStdString();
    help->close();
}

TEST_F(HelpContent, ContextAnchorsStayOnTheirTopicsAndEveryLinkLeadsToAnAnchor)
{
    HelpWindow* help = pressF1();
    ASSERT_NE(help, nullptr);
    const QMap<QString, QString> found = anchors(*help->document());
    // A missing anchor gives an empty string here, so this fails both when the anchor is gone and
    // when it has moved under another heading.
    EXPECT_EQ(found.value(u"ctx120"_s), u"The main window"_s);
    EXPECT_EQ(found.value(u"ctx110"_s), u"Editing partners and defaults"_s);
    const QStringList links = internalLinks(*help->document());
    // Without a least number of links, the loop below would pass on a document in which none were
    // found.
    EXPECT_GE(links.size(), 6);
    for (const QString& link : links)
        EXPECT_TRUE(found.contains(link)) << "#" << link.toStdString() << " leads nowhere";
    help->close();
}

TEST(HelpFile, IsWellFormedWithNothingLeftToConfigure)
{
    QFile file(ShareFiles::find(u"QV.html"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    // Well-formed XML: every tag closed and every & and < in the text escaped.
    QXmlStreamReader reader(bytes);
    // atEnd() also becomes true at the first error, so the loop ends on malformed input and the
    // reader keeps the error and its line for the check below.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError())
            << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    // No @ may stand anywhere in the file, even in ordinary text, since the check looks for the
    // bare character.
    EXPECT_FALSE(bytes.contains('@')) << "an unconfigured @VARIABLE@";
}

// Every key the main window answers, as its shortcuts, actions and navigator define them, is
// named in the help, with the keys that Qt itself gives the controls.
TEST_F(HelpContent, NamesEveryKeyOfTheWindow)
{
    HelpWindow* help = pressF1();
    ASSERT_NE(help, nullptr);
    // These keys are listed by hand; the others are gathered from the live window, so a shortcut
    // added there must also be named in the help.
    QStringList keys{u"Tab"_s, u"Space"_s, u"Return"_s, u"Menu key"_s, u"Esc"_s};
    for (const QShortcut* shortcut : form->findChildren<QShortcut*>())
        keys.append(shortcut->key().toString(QKeySequence::NativeText));
    // An action without a shortcut adds an empty string, which every text contains, so it passes
    // the loop below.
    for (const QAction* action : form->actions())
        keys.append(action->shortcut().toString(QKeySequence::NativeText));
    for (const auto which :
         {RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post})
        keys.append(RecordNavigator::keyOf(which).toString(QKeySequence::NativeText));
    // These two show that the gathering worked; with no shortcuts collected, the loop below would
    // test little more than the fixed names.
    EXPECT_TRUE(keys.contains(u"Shift+F10"_s));
    EXPECT_TRUE(keys.contains(u"Ctrl+F"_s));
    const QString text = help->toPlainText();
    for (const QString& key : keys)
        EXPECT_TRUE(text.contains(key)) << key.toStdString() << " is not in the help";
    help->close();
}
