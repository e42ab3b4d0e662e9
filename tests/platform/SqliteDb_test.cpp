/*
 * Checks how Database prepares one SQL text several times: while the first statement is still in
 * use, after one was dropped halfway through its rows, and after the text failed to compile. The
 * fixture fills a three-row table through a connection of its own, and each test then opens that
 * file anew.
 */
#include "SqliteDb.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "RegistryTestSupport.h"

namespace {

using platform::sqlite::Database;

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

class SqliteDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        Database db(file(), openFlags);
        db.exec("CREATE TABLE t(n INTEGER); INSERT INTO t VALUES(1), (2), (3);");
    }
    std::filesystem::path file() const { return hives_.folder() / "t.db"; }
    TempHives hives_;
};

TEST_F(SqliteDbTest, TheSameTextInUseTwiceGivesTwoIndependentStatements) {
    Database db(file(), openFlags);
    constexpr const char* sql = "SELECT n FROM t WHERE n >= ? ORDER BY n";
    // The second round prepares the text again after both earlier statements are gone, so no old
    // binding or row position may show through.
    for (int round = 0; round < 2; ++round) {
        auto outer = db.prepare(sql);
        outer.bind(1, 2);
        ASSERT_TRUE(outer.step());
        auto inner = db.prepare(sql);
        inner.bind(1, 1);
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(inner.int64At(0), 1);
        EXPECT_EQ(outer.int64At(0), 2);
        ASSERT_TRUE(outer.step());
        EXPECT_EQ(outer.int64At(0), 3);
    }
}

TEST_F(SqliteDbTest, AReusedStatementLeftMidReadNeitherBlocksWritersNorReadsStaleData) {
    Database reader(file(), openFlags);
    Database writer(file(), openFlags);
    // The table starts with three rows, so once n is inserted the count equals n: 4, then 5.
    for (int n = 4; n <= 5; ++n) {
        {
            auto partial = reader.prepare("SELECT n FROM t ORDER BY n");
            ASSERT_TRUE(partial.step());  // more rows are left unread
        }
        // A read still open would hold the file's shared lock: the write would be busy.
        writer.prepare("INSERT INTO t VALUES(?)").bind(1, n).run();
        auto count = reader.prepare("SELECT count(*) FROM t");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.int64At(0), n);
    }
}

TEST_F(SqliteDbTest, AStatementThatDoesNotCompileFailsEachTime) {
    Database db(file(), openFlags);
    // The second attempt shows that a failed compile leaves nothing behind that a later prepare
    // would accept.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(db.prepare("SELECT nothing FROM nowhere"), platform::sqlite::Error);
    }
}

}  // namespace
