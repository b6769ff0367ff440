#pragma once

#include "text/QvError.h"

#include <functional>

namespace Quorvane {

// What a post finds when the record under edit is no longer as the editor read it, because
// another program (another window, the tool, another user of a shared table) changed a field
// the user changed too, or deleted the record; and what the user answers. Changes of fields
// the user left alone are taken in without asking.
struct EditConflict {
    enum class Kind {
        Changed, // the stored record differs in a field the user changed
        Deleted  // the record is gone
    };
    enum class Answer {
        Reload,     // Changed: drop the edit and show the stored record
        KeepMine,   // Changed: write the edit over the stored record
        KeepAsNew,  // Deleted: write the edit as a new record
        Drop,       // Deleted: drop the edit
        KeepEditing // the question closed: the edit stays in the editor, unsaved
    };
    using Resolver = std::function<Answer(Kind)>;
};

// Raised by a post whose conflict the user left open: nothing was written and the edit is
// still under way. The user has already seen why, so handlers pass it over without a box.
class EditKept : public QvError
{
public:
    EditKept()
        : QvError(QStringLiteral(
                "The edit was kept unsaved: another program changed the partner meanwhile."))
    {
    }
};

} // namespace Quorvane
