#pragma once

#include "store/table/SqlConnection.h"

namespace Quorvane {

// One transaction on a connection, for as long as the object lives: begun when it is made (a
// savepoint when the connection is inside one already, so that it can be undone alone), kept by
// commit(), rolled back when the object goes without a commit, on an exception's way out say. A
// commit that fails leaves its transaction to be rolled back the same way. The rollback never
// throws: a transaction the engine has given up already has nothing left to undo.
class SqlTransaction
{
public:
    explicit SqlTransaction(SqlConnection& connection,
                            SqlConnection::Begin begin = SqlConnection::Begin::Immediate);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void commit();

private:
    SqlConnection& connection_;
    bool committed_ = false;
};

} // namespace Quorvane
