#include "widgets/TextLimit.h"

#include <QLineEdit>
#include <limits>

namespace Quorvane {

TextLimit::TextLimit(int limit, QLineEdit* edit)
    : QValidator(edit)
    , limit_(limit)
    , accepted_(edit->text())
{
    // This validator, not the UTF-16 maximum length, decides how much the edit holds.
    edit->setMaxLength(std::numeric_limits<int>::max());
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

QValidator::State TextLimit::validate(QString& input, int& pos) const
{
    joinLines(input, pos);
    return cutToLimit(input, pos);
}

void TextLimit::joinLines(QString& input, int& pos)
{
    if (!input.contains(u'\n') && !input.contains(u'\r'))
        return;
    QString joined;
    int joinedPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c != u'\n' && c != u'\r') {
            joined += c;
            continue;
        }
        qsizetype end = i + 1; // CR LF is one break
        if (c == u'\r' && end < input.size() && input.at(end) == u'\n')
            ++end;
        const bool last = end == pos || end == input.size();
        if (!last)
            joined += u' ';
        if (i < pos)
            joinedPos -= int(end - i) - (last ? 0 : 1);
        i = end - 1;
    }
    input = joined;
    pos = joinedPos;
}

QValidator::State TextLimit::cutToLimit(QString& input, int& pos) const
{
    int excess = characterCount(input) - limit_;
    if (excess <= 0)
        return Acceptable;
    // Cut the characters just before the cursor: the end of what was typed or pasted.
    int cut = pos;
    for (; excess > 0 && cut > 0; --excess)
        cut -= (cut >= 2 && input.at(cut - 1).isLowSurrogate()
                && input.at(cut - 2).isHighSurrogate())
                ? 2
                : 1;
    if (excess > 0)
        return Invalid;
    QString shortened = input;
    shortened.remove(cut, pos - cut);
    if (shortened == accepted_)
        return Invalid; // nothing of the change fits: refusing it keeps the undo history
    input = shortened;
    pos = cut;
    return Acceptable;
}

int TextLimit::characterCount(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

} // namespace Quorvane
