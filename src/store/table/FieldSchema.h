#pragma once

#include <QString>
#include <QVector>

namespace Quorvane {

class SqlConnection;

// One field of the partner table as the installed table declares it: its name, its kind and,
// for strings, its size in characters (0 for no limit).
struct FieldSchema {
    enum class Kind {
        String,
        Memo,
        Date
    };

    QString name;
    Kind kind = Kind::String;
    int size = 0;

    static QVector<FieldSchema> read(SqlConnection& connection);
    static FieldSchema fromDeclaration(const QString& name, const QString& declaredType);

    // The text cut to the field's size, never splitting a character in two.
    QString fit(const QString& text) const;
};

} // namespace Quorvane
