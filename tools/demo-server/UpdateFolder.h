#pragma once
// The update folder as the server offers it: the manifest update.json with the SHA-256 of each
// archive it names filled in, its detached Ed25519 signature (update.json.sig, Base64) made with
// the server's own update key, and the archives; one archive can be broken on purpose.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace demoserver {

class UpdateFolder {
public:
    // keyFolder: where the key pair is made at start (update-key.pem, update-public.pem);
    // brokenArchive: an archive served with one byte changed (empty: none). Throws
    // std::runtime_error when the key cannot be made.
    UpdateFolder(std::filesystem::path folder, const std::filesystem::path& keyFolder,
                 std::string brokenArchive);
    ~UpdateFolder();
    UpdateFolder(const UpdateFolder&) = delete;
    UpdateFolder& operator=(const UpdateFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& publicKeyFile() const { return publicKeyFile_; }

    // The manifest as served; std::nullopt when the folder has none.
    std::optional<std::string> manifest() const;
    std::optional<nlohmann::ordered_json> manifestJson() const;
    std::string signature(const std::string& manifest) const;
    // An archive (or any other file) of the folder; std::nullopt when there is no such file.
    std::optional<std::string> file(const std::string& relative) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path publicKeyFile_;
    std::string brokenArchive_;
    struct Key;
    std::unique_ptr<Key> key_;
};

}  // namespace demoserver
