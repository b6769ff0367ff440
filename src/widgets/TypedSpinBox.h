#pragma once

#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <type_traits>
#include <utility>

namespace Quorvane {

// A spin box that never changes what is typed into it behind the user's back. Qt's spin boxes
// drop a key that would make the text no value in their range ("-3" becomes 3, "99" becomes 9
// when at most 8 is allowed) and put the previous value back when the focus leaves; this one
// keeps the text as typed and says so through refusedText(), for the dialog to refuse with a
// message as it does for its other fields. A number box reads either decimal mark, "0,5" and
// "0.5" alike, whatever the locale's.
template <typename Base>
class TypedSpin : public Base
{
public:
    explicit TypedSpin(QWidget* parent = nullptr)
        : Base(parent)
    {
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this,
                         [this](const QString& text) { noteTyped(text); });
    }

    // The text typed, without prefix and suffix, when it is no value the box takes (out of
    // range, not a number); empty when the box holds a value.
    QString refusedText() const { return refused_; }

    QValidator::State validate(QString& input, int& pos) const override
    {
        QString read = withLocaleMark(input);
        const QValidator::State state = Base::validate(read, pos);
        // What cannot become a value is kept as typed, to be refused with a message.
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // Qt would put the previous value back over the refused text.
        if (!refused_.isEmpty()) {
            QWidget::focusOutEvent(event);
            return;
        }
        Base::focusOutEvent(event);
    }

    decltype(std::declval<Base>().value()) valueFromText(const QString& text) const override
    {
        return Base::valueFromText(withLocaleMark(text));
    }

private:
    void noteTyped(const QString& text)
    {
        QString read = withLocaleMark(text);
        int pos = 0;
        // Said without the box's suffix (" s").
        refused_ = Base::validate(read, pos) == QValidator::Acceptable ? QString()
                                                                       : this->cleanText();
    }

    // The other decimal mark read as the locale's, in a number box.
    QString withLocaleMark(const QString& text) const
    {
        if constexpr (!std::is_same_v<Base, QDoubleSpinBox>)
            return text;
        const QString mark = this->locale().decimalPoint();
        QString read = text;
        return mark == u"," ? read.replace(u'.', u',') : read.replace(u',', mark.at(0));
    }

    QString refused_;
};

using TypedSpinBox = TypedSpin<QSpinBox>;
using TypedDoubleSpinBox = TypedSpin<QDoubleSpinBox>;

} // namespace Quorvane
