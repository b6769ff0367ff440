#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace Quorvane {

// Keeps a line edit to one line of at most limit characters.
// - Characters are counted as a person sees them: one outside the Basic Multilingual Plane (a
//   surrogate pair) counts as one, where QLineEdit's own maximum length counts UTF-16 units.
//   Text that would go over the limit is cut at the end of what was inserted, as the maximum
//   length does; a keystroke of which nothing fits is refused.
// - A line break that ends what was pasted is dropped; one inside it becomes a blank.
class TextLimit : public QValidator
{
    Q_OBJECT

public:
    TextLimit(int limit, QLineEdit* edit);

    void setLimit(int limit) { limit_ = limit; }
    int limit() const { return limit_; }

    State validate(QString& input, int& pos) const override;

    // Characters in text, a surrogate pair counting as one.
    static int characterCount(const QString& text);

private:
    static void joinLines(QString& input, int& pos);
    State cutToLimit(QString& input, int& pos) const;

    int limit_;
    QString accepted_; // the edit's text before the change under validation
};

} // namespace Quorvane
