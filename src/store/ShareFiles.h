#pragma once

#include <QString>

namespace Quorvane {

// Finds the files the program ships (schema, help): beside an installed program, in the
// install prefix it was built for, or in the source tree of a build that is not installed.
class ShareFiles
{
public:
    static QString find(const QString& name);
};

} // namespace Quorvane
