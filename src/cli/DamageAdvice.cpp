#include "cli/DamageAdvice.h"

#include "store/table/TableFile.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Quorvane {

QString withDamageAdvice(const QString& folder, const QString& message)
{
    return TableFile::withDamageAdvice(folder, message);
}

namespace {
// The tool as it was asked for this folder: with --dir unless it is the current one, quoted
// for the shell where the folder holds more than letters, digits and /._-.
QString toolFor(const QString& folder)
{
    if (folder == u"."_s)
        return u"quorvane-cli"_s;
    static const QRegularExpression plain(u"^[A-Za-z0-9/._-]+$"_s);
    const QString shown = plain.match(folder).hasMatch()
            ? folder
            : u"'"_s + QString(folder).replace(u"'"_s, u"'\\''"_s) + u"'"_s;
    return u"quorvane-cli --dir "_s + shown;
}
} // namespace

QString withSetupAdvice(const QString& folder, const QString& message)
{
    // TableFile::missingTable's words for a folder without the file.
    if (!message.startsWith(u"Table Pellora does not exist: "_s)
        || !message.endsWith(u" is missing"_s))
        return message;
    const QString advice = folder == u"."_s
            ? u"%1; make it with: quorvane-cli init (or name the folder that holds it with --dir)"_s
            : u"%1; make it with: %2 init"_s;
    return advice.arg(message, toolFor(folder));
}

QString noPartnersYet(const QString& folder)
{
    return u"the table %1 has no partners yet; add them with: %2 import FILE.csv (with the "
           u"columns that export writes), or in the window"_s.arg(TableFile::path(folder),
                                                                  toolFor(folder));
}

} // namespace Quorvane
