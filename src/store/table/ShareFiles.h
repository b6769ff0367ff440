#pragma once

#include <QString>

namespace Quorvane {

// Finds the files the program ships (schema, help): beside an installed program, in the
// install prefix it was built for, or, for a build that is not installed, in its build
// folder (the files configured there, such as the help) or the source tree.
class ShareFiles
{
public:
    static QString find(const QString& name);
};

} // namespace Quorvane
