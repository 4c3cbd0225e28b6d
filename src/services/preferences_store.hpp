#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace th {

/// The game's key-value preferences (a handful of keys that survive between runs).
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual std::optional<bool> getBool(const std::string& key) const = 0;
    virtual bool containsKey(const std::string& key) const = 0;
    /// Setters and remove return false when the value could not be stored (the in-memory value stays).
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    virtual bool setBool(const std::string& key, bool value) = 0;
    virtual bool remove(const std::string& key) = 0;

    /// The store the running program uses; created on first use at defaultPreferencesPath().
    static std::shared_ptr<PreferencesStore> obtain();
    /// Replaces the store that obtain() hands out (the entry installs the file store; tests a temporary one).
    static void install(std::shared_ptr<PreferencesStore> store);
};

/// Preferences kept as one JSON object in a file; every write replaces the file atomically.
/// A corrupt, unreadable or too deeply nested file, or anything but a regular file in its place (a FIFO
/// is never waited on), is logged and read as empty, and is only replaced when a value is written. The
/// temporary file of a write that was killed half-way is removed when the store opens.
class JsonFilePreferencesStore : public PreferencesStore {
public:
    /// Files nested deeper than this are refused (the store keeps flat values).
    static constexpr int kMaxDepth = 32;

    /// An empty path keeps the values for this run only: every write reports false.
    explicit JsonFilePreferencesStore(std::filesystem::path file);

    std::optional<std::string> getString(const std::string& key) const override;
    std::optional<bool> getBool(const std::string& key) const override;
    bool containsKey(const std::string& key) const override;
    bool setString(const std::string& key, const std::string& value) override;
    bool setBool(const std::string& key, bool value) override;
    bool remove(const std::string& key) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    bool persist();
    std::filesystem::path m_file;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
};

/// The preferences file in the user's settings folder (an absolute $XDG_CONFIG_HOME or ~/.config, %APPDATA%
/// on Windows, then company/product); none when the environment names no such folder.
std::optional<std::filesystem::path> defaultPreferencesPath();

/// The company and product folder names that defaultPreferencesPath() uses; the host passes the names of
/// its version block. Both default to "Tarnhollow"; an empty name keeps the current one.
void setPreferencesFolderNames(const std::string& company, const std::string& product);

}  // namespace th
