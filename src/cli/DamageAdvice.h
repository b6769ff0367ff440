#pragma once

#include <QString>

namespace Quorvane {

// An error that says the table file is damaged, naming the file and what to do about it; any
// other error is returned as it is. The words are TableFile::withDamageAdvice's, which the
// window's run uses too.
QString withDamageAdvice(const QString& folder, const QString& message);

// An error that says there is no table file, with the command that makes one (naming the
// folder when it was given with --dir); any other error is returned as it is.
QString withSetupAdvice(const QString& folder, const QString& message);

// What a command says on standard error of a table that holds no partner yet.
QString noPartnersYet(const QString& folder);

} // namespace Quorvane
