/*
 * Ties a transaction to a scope: committed_ is set only once the connection's commit() has
 * returned, so a throw leads to rollback.
 */
#include "store/table/SqlTransaction.h"

namespace Quorvane {

SqlTransaction::SqlTransaction(SqlConnection& connection, SqlConnection::Begin begin)
    : connection_(connection)
{
    connection_.transaction(begin);
}

SqlTransaction::~SqlTransaction()
{
    if (!committed_)
        connection_.rollback();
}

void SqlTransaction::commit()
{
    connection_.commit();
    committed_ = true;
}

} // namespace Quorvane
