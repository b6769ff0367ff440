#include "support/EngineFolder.h"

#include "support/PostgresServer.h"

#include "store/history/TableSetup.h"
#include "store/table/DatabaseAddress.h"
#include "store/table/TableLocation.h"

using namespace Quorvane;
using namespace Qt::StringLiterals;

EngineFolder::EngineFolder(Engine engine)
    : engine_(engine)
{
    if (engine_ == Engine::PostgreSQL) {
        PostgresServer* server = PostgresServer::shared();
        if (!server)
            return; // the test skips, saying unavailable()
        address_ = server->createDatabase();
        TableLocation::useDatabase(folder_.path(), DatabaseAddress::parse(address_));
    }
}

EngineFolder::~EngineFolder()
{
    if (engine_ == Engine::PostgreSQL)
        TableLocation::useDatabase(folder_.path(), {});
}

QString EngineFolder::unavailable(Engine engine)
{
    return engine == Engine::PostgreSQL ? PostgresServer::unavailable() : QString();
}

QString EngineFolder::nameOf(Engine engine)
{
    return engine == Engine::PostgreSQL ? u"PostgreSQL"_s : u"SQLite"_s;
}

void EngineFolder::createTable()
{
    TableSetup::create(folder_.path());
}
