#pragma once
// What the benchmarks with a database share: a scratch schema file without synchronous
// writes, filled in one transaction, and the run of the benchmarks around one fixture made
// after the application object and gone before it, as the program's data module is.
#include "common/schema_db.h"
#include "common/test_env.h"
#include "db/fb/fbapi.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

namespace benchdb {

// A new schema database in the scratch folder; commits cost no disk flush.
inline QString newDatabase()
{
    const QString path = createSchemaDatabase();
    disableForcedWrites(path);
    return path;
}

// One transaction on a database being filled; commit() ends it.
class Filler {
public:
    explicit Filler(const QString& path)
    {
        conn.setDatabaseName(path);
        conn.open();
        tra.start();
    }
    void run(const QString& sql)
    {
        fb::Statement st(&conn, &tra);
        st.prepare(sql);
        st.execute();
    }
    void commit()
    {
        tra.commit();
        conn.close();
    }

    fb::Connection conn;
    fb::Transaction tra{&conn};
};

// main() of a benchmark program: an isolated home, the application object, then the fixture.
template <class Application, class Fixture>
int runBenchmarks(int argc, char** argv, std::unique_ptr<Fixture>& fixture)
{
    testenv::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture = std::make_unique<Fixture>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}

} // namespace benchdb
