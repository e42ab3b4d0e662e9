/*
 * Keeps a root's keys and values in an SQLite database and shares one open connection per file
 * across the process. Hive::of() finds or opens the hive under the cache lock; opening sets up WAL
 * mode and the tables if SQLite has write access. Later reads and writes go through transact(),
 * which holds the hive's own mutex for one whole transaction and turns SQLite errors into
 * RegistryError. Keys form a tree by parent id, so a path is resolved one name at a time from the
 * root, whose id is fixed.
 */
#include "RegistryHive.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace platform::registry {
namespace {

using sqlite::Transaction;

// Must match the row that the schema inserts for the root key.
constexpr std::int64_t rootKeyId = 1;
// Serves both as SQLite's busy time-out and as the limit for retrying the set-up.
constexpr int busyTimeoutMs = 10'000;

// Names are kept as given and matched through their folded form. Key ids are never reused
// (AUTOINCREMENT), so a Key whose key was deleted cannot write into a newer key.
constexpr const char* schema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE(parent, folded));
CREATE TABLE key_values(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
INSERT INTO keys(id, parent, name, folded) VALUES(1, NULL, '', '');
PRAGMA user_version = 1;  -- marks the schema as present
)sql";

// Creates the missing folders above file with mode (the user's hive folder is private).
void createFolders(const std::filesystem::path& file, mode_t mode) {
    std::filesystem::path partial;
    // For /var/lib/nemrix/registry/HKLM.db this tries /, /var, /var/lib and so on. EEXIST is
    // accepted for folders already there and for one that another process makes at the same
    // moment.
    for (const auto& part : file.parent_path()) {
        partial /= part;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            throw RegistryError("registry " + file.string() + ": creating folder " +
                                partial.string() + ": " + std::strerror(errno));
        }
    }
}

std::optional<std::int64_t> findChild(sqlite::Database& db, std::int64_t parent, const Name& name) {
    auto query = db.prepare("SELECT id FROM keys WHERE parent = ? AND folded = ?");
    query.bind(1, parent).bind(2, name.folded);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.int64At(0);
}

// An empty path gives the root key. For Software\Zephlor it looks for Software under id 1, then
// for Zephlor under the id found, and stops at the first missing name.
std::optional<std::int64_t> findKeyIn(sqlite::Database& db, const std::vector<Name>& path) {
    std::int64_t id = rootKeyId;
    for (const auto& name : path) {
        const auto child = findChild(db, id, name);
        if (!child) {
            return std::nullopt;
        }
        id = *child;
    }
    return id;
}

bool keyExists(sqlite::Database& db, std::int64_t key) {
    auto query = db.prepare("SELECT 1 FROM keys WHERE id = ?");
    query.bind(1, key);
    return query.step();
}

std::vector<std::string> namesOf(sqlite::Statement& query) {
    std::vector<std::string> names;
    while (query.step()) {
        names.push_back(query.textAt(0));
    }
    return names;
}

std::mutex& cacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// Use only while holding cacheMutex().
std::map<std::filesystem::path, std::shared_ptr<Hive>>& cache() {
    static std::map<std::filesystem::path, std::shared_ptr<Hive>> hives;
    return hives;
}

}  // namespace

std::shared_ptr<Hive> Hive::of(Root root, Access access) {
    const auto file = hivePath(root);
    // Held while the hive is opened as well, so that two threads cannot open the same file twice;
    // a thread asking for another hive waits meanwhile.
    const std::lock_guard lock(cacheMutex());
    auto& slot = cache()[file];
    // A file removed or replaced since it was opened is opened afresh.
    if (slot && slot->isFileOf(file)) {
        return slot;
    }
    // Keys that still hold the old hive keep it alive and go on using the old file. If opening
    // fails below, the slot stays empty and the next call tries again.
    slot.reset();
    if (access == Access::Read && !std::filesystem::exists(file)) {
        return nullptr;
    }
    if (access == Access::Write) {
        createFolders(file, root == Root::CurrentUser ? 0700 : 0755);
    }
    slot = std::make_shared<Hive>(file, access);
    return slot;
}

Hive::Hive(const std::filesystem::path& file, Access access) : file_(file) {
    try {
        // Both kinds of access ask for read-write and differ only in creating the file, so a hive
        // first opened for reading can serve later writes.
        const int flags =
            SQLITE_OPEN_READWRITE | (access == Access::Write ? SQLITE_OPEN_CREATE : 0);
        db_ = std::make_unique<sqlite::Database>(file_, flags);
        sqlite3_busy_timeout(db_->handle(), busyTimeoutMs);
        // Without write rights SQLite opens the file read-only; such a hive can still be read.
        if (!db_->readOnly()) {
            prepareForWritingWhenFree();
        }
    } catch (const sqlite::Error& error) {
        fail("opening", error.what());
    }
    struct stat status {};
    if (::stat(file_.c_str(), &status) != 0) {
        fail("opening", std::strerror(errno));
    }
    // The path stays the same when the file is replaced, so isFileOf() compares device and inode
    // instead.
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

// Switching to WAL and creating the schema can be refused at once, without the busy handler,
// while another process does the same on a new hive; try again until the busy time-out.
void Hive::prepareForWritingWhenFree() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    for (;;) {
        try {
            prepareForWriting();
            return;
        } catch (const sqlite::Error& error) {
            // Errors other than busy go straight to the constructor. An attempt begun just before
            // the deadline may still wait in the busy handler, so the whole can take longer than
            // 10 seconds.
            if (!error.busy() || std::chrono::steady_clock::now() >= deadline) {
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Hive::prepareForWriting() {
    // The WAL and its index stay on disk after the last writer closes, so that a process
    // without write rights to the folder (a user reading the machine hive) can still read.
    int persist = 1;
    sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    db_->exec("PRAGMA journal_mode = WAL");
    db_->exec("PRAGMA synchronous = NORMAL");
    db_->exec("PRAGMA journal_size_limit = 1048576");
    // The version is read inside the write transaction, so two processes cannot both find a new
    // database and create the tables. A new database reports 0; the schema sets 1 in the same
    // transaction as the tables.
    Transaction transaction(*db_, Transaction::Kind::Write);
    auto version = db_->prepare("PRAGMA user_version");
    version.step();
    if (version.int64At(0) == 0) {
        db_->exec(schema);
    }
    transaction.commit();
}

bool Hive::isFileOf(const std::filesystem::path& file) const {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
}

void Hive::fail(std::string_view doing, std::string_view reason) const {
    throw RegistryError("registry " + file_.string() + ": " + std::string(doing) + ": " +
                        std::string(reason));
}

// One connection serves all threads sharing the hive, and a transaction belongs to the connection,
// so the mutex spans all of it. The result is returned only once the commit has succeeded. It is
// kept in a variable, so work must return something, even where the caller ignores it.
template <typename Work>
auto Hive::transact(Transaction::Kind kind, std::string_view doing, Work&& work) {
    const std::lock_guard lock(mutex_);
    try {
        Transaction transaction(*db_, kind);
        auto result = work(*db_);
        transaction.commit();
        return result;
    } catch (const sqlite::Error& error) {
        fail(doing, error.what());
    }
}

std::optional<std::int64_t> Hive::findKey(const std::vector<Name>& path, std::string_view doing) {
    return transact(Transaction::Kind::Read, doing,
                    [&](sqlite::Database& db) { return findKeyIn(db, path); });
}

std::int64_t Hive::createKey(const std::vector<Name>& path, std::string_view doing) {
    return transact(Transaction::Kind::Write, doing, [&](sqlite::Database& db) {
        // All missing names are inserted in one transaction, so a failure leaves no partial path.
        // Names found on the way keep their stored spelling.
        std::int64_t id = rootKeyId;
        for (const auto& name : path) {
            if (const auto child = findChild(db, id, name)) {
                id = *child;
                continue;
            }
            db.prepare("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)")
                .bind(1, id)
                .bind(2, name.text)
                .bind(3, name.folded)
                .run();
            id = db.lastInsertId();
        }
        return id;
    });
}

bool Hive::deleteKey(const std::vector<Name>& path, std::string_view doing) {
    return transact(Transaction::Kind::Write, doing, [&](sqlite::Database& db) {
        const auto id = findKeyIn(db, path);
        if (!id) {
            return false;
        }
        // Starts with the key itself and adds the children of rows found so far until none are
        // left: with 2 above 3 and 3 above 4, deleting 2 collects 2, 3 and 4.
        constexpr std::string_view tree =
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
            "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
        // Values go first: the walk reads the keys table, so after the keys are deleted it could
        // no longer find the tree.
        db.prepare(std::string(tree) + "DELETE FROM key_values WHERE key IN tree")
            .bind(1, *id)
            .run();
        db.prepare(std::string(tree) + "DELETE FROM keys WHERE id IN tree").bind(1, *id).run();
        return true;
    });
}

std::optional<Value> Hive::readValue(std::int64_t key, const Name& name, std::string_view doing) {
    return transact(Transaction::Kind::Read, doing, [&](sqlite::Database& db) {
        auto query = db.prepare("SELECT type, data FROM key_values WHERE key = ? AND folded = ?");
        query.bind(1, key).bind(2, name.folded);
        if (!query.step()) {
            return std::optional<Value>();
        }
        return std::optional<Value>(
            Value{static_cast<ValueType>(query.int64At(0)), query.blobAt(1)});
    });
}

void Hive::writeValue(std::int64_t key, const Name& name, const Value& value,
                      std::string_view doing) {
    transact(Transaction::Kind::Write, doing, [&](sqlite::Database& db) {
        // key_values has no foreign key to keys, so without this check a value could be stored
        // under an id that no longer exists. The check shares the insert's transaction, so the key
        // cannot be deleted in between.
        if (!keyExists(db, key)) {
            throw sqlite::Error("the key has been deleted");
        }
        // An existing value keeps the spelling of its name, as the first writer gave it.
        db.prepare(
              "INSERT INTO key_values(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
              "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data")
            .bind(1, key)
            .bind(2, name.text)
            .bind(3, name.folded)
            .bind(4, static_cast<std::int64_t>(value.type))
            .bindBlob(5, value.data)
            .run();
        return true;
    });
}

bool Hive::deleteValue(std::int64_t key, const Name& name, std::string_view doing) {
    return transact(Transaction::Kind::Write, doing, [&](sqlite::Database& db) {
        db.prepare("DELETE FROM key_values WHERE key = ? AND folded = ?")
            .bind(1, key)
            .bind(2, name.folded)
            .run();
        // No row deleted means there was no such value, or its key is gone.
        return db.changes() > 0;
    });
}

std::vector<std::string> Hive::subKeyNames(std::int64_t key, std::string_view doing) {
    return transact(Transaction::Kind::Read, doing, [&](sqlite::Database& db) {
        auto query = db.prepare("SELECT name FROM keys WHERE parent = ? ORDER BY folded, name");
        query.bind(1, key);
        return namesOf(query);
    });
}

// Writing an existing value again updates its row and keeps its place; deleting and rewriting it
// makes a new row, listed last.
std::vector<std::string> Hive::valueNames(std::int64_t key, std::string_view doing) {
    return transact(Transaction::Kind::Read, doing, [&](sqlite::Database& db) {
        // In the order the values were first written.
        auto query = db.prepare("SELECT name FROM key_values WHERE key = ? ORDER BY id");
        query.bind(1, key);
        return namesOf(query);
    });
}

}  // namespace platform::registry
