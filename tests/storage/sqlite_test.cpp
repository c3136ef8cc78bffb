/*
 * Runs the SQLite wrapper against a real file in a temporary directory, first binding and reading
 * typed columns, then leaving transactions open. Each test has its own directory, so no rows carry
 * over. The transaction test opens the same options three times, and each connection leaves its
 * scope before the next is opened.
 */
#include "storage/sqlite.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vantle {
namespace {

using testing::TempDir;

TEST(SqliteTest, StatementsTakeOnlyNamedParametersTheyHoldAndOneStatementAtATime) {
    TempDir dir;
    auto connection = SqliteConnection::Open({dir / "t.db"});
    connection.Execute("CREATE TABLE t(a TEXT, b INTEGER, c REAL);");

    auto insert = connection.Prepare("INSERT INTO t VALUES ($a, $b, $c) -- trailing comment\n;");
    EXPECT_THROW(insert.Bind("$missing", "x"), ArgumentException);
    // The empty optional is stored as NULL, which IsNull reads back below. 1 << 40 is
    // 1099511627776, so a bind or read cut to 32 bits would show.
    insert.Bind("$a", std::optional<std::string>{})
        .Bind("$b", std::int64_t{1} << 40)
        .Bind("$c", 0.5)
        .Execute();

    auto select = connection.Prepare("SELECT a, b, c FROM t");
    ASSERT_TRUE(select.Step());
    EXPECT_TRUE(select.IsNull(0));
    EXPECT_FALSE(select.ColumnOptionalText(0));
    EXPECT_EQ(select.ColumnInt64(1), std::int64_t{1} << 40);
    EXPECT_EQ(select.ColumnDouble(2), 0.5);
    EXPECT_FALSE(select.Step());

    // A second statement would otherwise be silently dropped.
    EXPECT_THROW(connection.Prepare("DELETE FROM t; DROP TABLE t;"), ArgumentException);
    EXPECT_THROW(connection.Prepare("SELECT nope FROM t"), SqliteException);
}

TEST(SqliteTest, AnUncommittedTransactionRollsBackAndAPooledConnectionComesBackClean) {
    TempDir dir;
    SqliteOpenOptions options{dir / "t.db"};
    {
        auto connection = SqliteConnection::Open(options);
        connection.Execute("CREATE TABLE t(x);");
        // Locals are destroyed in reverse order, so the transaction ends while its connection
        // still exists.
        auto transaction = connection.BeginTransaction();
        connection.Execute("INSERT INTO t VALUES (1);");
        EXPECT_TRUE(connection.InTransaction());
    }
    {
        // A transaction left open on a connection returned to the pool is not inherited by the next user.
        auto connection = SqliteConnection::Open(options);
        auto open = connection.BeginTransaction();
        connection.Execute("INSERT INTO t VALUES (2);");
    }
    auto connection = SqliteConnection::Open(options);
    EXPECT_FALSE(connection.InTransaction());
    auto count = connection.Prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.Step());
    // Neither insert was committed; a count above 0 would mean that a rollback was missed.
    EXPECT_EQ(count.ColumnInt(0), 0);
    SqliteConnection::ClearAllPools();
}

}  // namespace
}  // namespace vantle
