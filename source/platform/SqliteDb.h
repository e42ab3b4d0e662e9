#pragma once
// A thin owner of an SQLite connection and its statements. Failures throw sqlite::Error with
// SQLite's own message; callers add what they were doing and on which file.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::sqlite {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text, int code = SQLITE_ERROR)
        : std::runtime_error(text), code_(code) {}
    // The SQLite result code (extended codes are on).
    int code() const { return code_; }
    // Another connection holds the lock for longer than the busy handler waited, or SQLite
    // refused to wait at all (switching the journal mode, recovering a WAL).
    bool busy() const { return (code_ & 0xFF) == SQLITE_BUSY || (code_ & 0xFF) == SQLITE_LOCKED; }

private:
    int code_;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    // Lends a statement kept by its Database; it is reset and handed back when this one ends.
    Statement(sqlite3* db, sqlite3_stmt* kept, bool& lent);

    Statement& bind(int index, std::int64_t number);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes);
    Statement& bindNull(int index);

    // Advances to the next row; false when there is none (the statement is done).
    bool step();
    void run();  // steps a statement that returns no rows

    std::int64_t int64At(int column) const;
    std::string textAt(int column) const;
    std::vector<std::uint8_t> blobAt(int column) const;

private:
    void check(int result) const;
    // Finalizes an own statement; resets a lent one (ending its read) and marks it free.
    struct Release {
        bool* lent = nullptr;
        void operator()(sqlite3_stmt* statement) const;
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Release> statement_;
};

class Database {
public:
    // flags as for sqlite3_open_v2 (SQLITE_OPEN_READWRITE, SQLITE_OPEN_CREATE, ...).
    Database(const std::filesystem::path& file, int flags);

    void exec(const char* sql);
    // Each text is compiled once per connection and reused; a text whose statement is still
    // in use is compiled afresh for the caller. Like the connection, not for concurrent use.
    Statement prepare(std::string_view sql);
    std::int64_t changes() const { return sqlite3_changes64(db_.get()); }
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_.get()); }
    bool readOnly() const { return sqlite3_db_readonly(db_.get(), "main") == 1; }
    sqlite3* handle() const { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    struct Kept {
        std::unique_ptr<sqlite3_stmt, Finalizer> statement;
        bool lent = false;
    };
    // Declared after db_, so the statements are finalized before the connection closes.
    std::unique_ptr<sqlite3, Closer> db_;
    std::unordered_map<std::string, Kept> kept_;
};

// Rolls back unless committed. Write transactions take the write lock at once (BEGIN IMMEDIATE),
// so they wait in the busy handler instead of failing when they would upgrade a read.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace platform::sqlite
