#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace Quorvane {

// The declarations of an element's style attribute, read as browsers read them: property names
// in any case, blanks and /* comments */ anywhere, several declarations of which the last of a
// property wins, unless an earlier one is !important and the later one is not. Semicolons inside
// quotes or parentheses do not end a declaration.
class InlineStyle
{
public:
    explicit InlineStyle(QStringView text);

    // The value declared for a property (lower-case name), blanks collapsed, without
    // "!important"; empty when the property is not declared.
    QString value(QStringView property) const;
    bool declares(QStringView property) const;

    // A length in CSS pixels: "-9999px", "-50em" (16 px an em), "2in", or a bare number, which
    // pages in quirks mode use as pixels; nothing for a percentage, a keyword or anything else.
    static std::optional<double> pixels(QStringView length);
    // Whether a length is zero in whatever unit: "0", "0px", "0.0em", "0%".
    static bool isZero(QStringView length);

private:
    struct Declaration {
        QString value;
        bool important = false;
    };

    void add(QStringView declaration);

    QHash<QString, Declaration> declarations_;
};

} // namespace Quorvane
