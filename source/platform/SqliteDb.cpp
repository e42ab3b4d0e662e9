/*
 * Runs SQL on one SQLite connection and turns failing result codes into exceptions carrying
 * SQLite's text. A Database compiles each SQL text once and lends the compiled statement to a
 * Statement, which is bound, stepped and read, and on its end hands it back reset. Lent statements
 * point into the Database's cache, so they must end before it does. A Transaction brackets such
 * work on the same connection and undoes it unless commit succeeds.
 */
#include "SqliteDb.h"

#include <cstring>

namespace platform::sqlite {
namespace {

std::string describe(sqlite3* db, int result) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    // The low byte holds the primary code, so extended codes match too: SQLITE_IOERR_READ is 266,
    // and 266 & 0xFF is 10, SQLITE_IOERR.
    const int primary = result & 0xFF;
    const bool fromSystem = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ||
                            primary == SQLITE_READONLY || primary == SQLITE_PERM;
    const int systemError = db && fromSystem ? sqlite3_system_errno(db) : 0;
    if (systemError != 0) {
        message += " (" + std::string(std::strerror(systemError)) + ")";
    }
    return message;
}

}  // namespace

namespace {

sqlite3_stmt* compile(sqlite3* db, std::string_view sql, int& result) {
    sqlite3_stmt* raw = nullptr;
    result = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    return raw;
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), statement_(nullptr, Release{}) {
    int result = SQLITE_OK;
    statement_.reset(compile(db, sql, result));
    check(result);
}

Statement::Statement(sqlite3* db, sqlite3_stmt* kept, bool& lent)
    : db_(db), statement_(kept, Release{&lent}) {
    lent = true;
}

void Statement::Release::operator()(sqlite3_stmt* statement) const {
    if (lent == nullptr) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);
    // A reset keeps the bound values, so they are cleared separately; otherwise the next borrower
    // would inherit any parameter it does not bind.
    sqlite3_clear_bindings(statement);
    *lent = false;
}

void Statement::check(int result) const {
    if (result != SQLITE_OK) {
        throw Error(describe(db_, result), result);
    }
}

Statement& Statement::bind(int index, std::int64_t number) {
    check(sqlite3_bind_int64(statement_.get(), index, number));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before the
    // statement is stepped.
    check(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    // A null pointer would bind NULL, not an empty blob.
    if (bytes.empty()) {
        check(sqlite3_bind_zeroblob(statement_.get(), index, 0));
    } else {
        check(sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT));
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(statement_.get(), index));
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throw Error(describe(db_, result), result);
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int64At(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::textAt(int column) const {
    const auto* text = sqlite3_column_text(statement_.get(), column);
    // The size is asked for after the text, because fetching the text may convert the value and
    // change its length. Building the string with a size also keeps embedded NULs.
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column));
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

std::vector<std::uint8_t> Statement::blobAt(int column) const {
    const auto* bytes =
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_.get(), column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

Database::Database(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // The handle is owned before the result is checked, since SQLite usually supplies one even for
    // a failed open; it carries the message and still has to be closed.
    db_.reset(raw);
    if (result != SQLITE_OK) {
        throw Error(describe(raw, result), result);
    }
    sqlite3_extended_result_codes(raw, 1);
}

Statement Database::prepare(std::string_view sql) {
    auto [entry, added] = kept_.try_emplace(std::string(sql));
    Kept& kept = entry->second;
    if (added) {
        int result = SQLITE_OK;
        kept.statement.reset(compile(db_.get(), sql, result));
        if (result != SQLITE_OK) {
            // A text that does not compile leaves no entry, otherwise the next call would find it
            // and lend a null statement.
            kept_.erase(entry);
            throw Error(describe(db_.get(), result), result);
        }
    }
    // A nested use of the same text gets its own statement, as sharing one would reset the outer
    // caller's rows.
    if (kept.lent) {
        return Statement(db_.get(), sql);
    }
    return Statement(db_.get(), kept.statement.get(), kept.lent);
}

void Database::exec(const char* sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw Error(text, result);
    }
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    db_.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (open_) {
        // Uses the plain C call and ignores its result, because exec could throw out of the
        // destructor.
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT went through; if it throws, for instance as busy, the destructor
    // still rolls back.
    open_ = false;
}

}  // namespace platform::sqlite
