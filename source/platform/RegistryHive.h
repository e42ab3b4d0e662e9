#pragma once
// One registry root's database file and the queries on it. One Hive per file and process,
// shared by every Key of that root; its calls are serialised, so any thread may use it.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Registry.h"
#include "SqliteDb.h"

namespace platform::registry {

// A key or value name as given and in its case-folded form, which is what names are matched by.
struct Name {
    std::string text;
    std::string folded;
};

class Hive {
public:
    enum class Access { Read, Write };

    // The hive of root. For Read, nullptr when its file does not exist (nothing is created);
    // for Write, the file and its folder are created when missing.
    static std::shared_ptr<Hive> of(Root root, Access access);

    Hive(const std::filesystem::path& file, Access access);

    // doing: what the caller is at, for error messages ("writing value "X" of key "A\B"").
    std::optional<std::int64_t> findKey(const std::vector<Name>& path, std::string_view doing);
    std::int64_t createKey(const std::vector<Name>& path, std::string_view doing);
    bool deleteKey(const std::vector<Name>& path, std::string_view doing);

    std::optional<Value> readValue(std::int64_t key, const Name& name, std::string_view doing);
    void writeValue(std::int64_t key, const Name& name, const Value& value, std::string_view doing);
    bool deleteValue(std::int64_t key, const Name& name, std::string_view doing);

    std::vector<std::string> subKeyNames(std::int64_t key, std::string_view doing);
    std::vector<std::string> valueNames(std::int64_t key, std::string_view doing);

private:
    bool isFileOf(const std::filesystem::path& file) const;
    void prepareForWritingWhenFree();
    void prepareForWriting();
    template <typename Work>
    auto transact(sqlite::Transaction::Kind kind, std::string_view doing, Work&& work);
    [[noreturn]] void fail(std::string_view doing, std::string_view reason) const;

    std::filesystem::path file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::mutex mutex_;
    std::unique_ptr<sqlite::Database> db_;
};

}  // namespace platform::registry
