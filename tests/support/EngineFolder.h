#pragma once

#include "support/TestFolder.h"

#include <QString>

// A test folder whose partner table lives on one of the two engines: Pellora.db in the folder,
// or a fresh database of the tests' PostgreSQL server (PostgresServer) that the folder is bound
// to (TableLocation) until the object goes. The store's code then reaches either through the
// folder alike, which is what the tests that run on both engines rely on.
class EngineFolder
{
public:
    enum class Engine {
        SQLite,
        PostgreSQL
    };

    explicit EngineFolder(Engine engine);
    ~EngineFolder();
    EngineFolder(const EngineFolder&) = delete;
    EngineFolder& operator=(const EngineFolder&) = delete;

    // Empty when the engine can be used here; otherwise why not (for GTEST_SKIP, in SetUp: the
    // folder is then on no engine).
    static QString unavailable(Engine engine);
    static QString nameOf(Engine engine);

    QString path() const { return folder_.path(); }
    TestFolder& folder() { return folder_; }
    // The database's address (empty on SQLite).
    QString address() const { return address_; }
    // Makes the empty tables, as 'quorvane-cli init' does.
    void createTable();

private:
    Engine engine_;
    TestFolder folder_;
    QString address_;
};
