#pragma once

#include <filesystem>
#include <memory>

namespace th {

/// The user's documents folder, where the saves live. The program uses the platform's folder;
/// tests install a temporary one.
class DocumentsFolder {
public:
    virtual ~DocumentsFolder() = default;
    /// The folder; throws std::runtime_error when the platform has none to offer.
    virtual std::filesystem::path path() const = 0;

    /// The folder the program uses: the installed one, else the platform's.
    static std::shared_ptr<DocumentsFolder> obtain();
    /// Replaces the folder that obtain() hands out (null puts the platform's back).
    static void install(std::shared_ptr<DocumentsFolder> folder);
};

/// The platform's documents folder: $XDG_DOCUMENTS_DIR when it is an absolute path, else
/// "Documents" in the home folder (%USERPROFILE% on Windows).
class PlatformDocumentsFolder : public DocumentsFolder {
public:
    std::filesystem::path path() const override;
};

/// A documents folder at a fixed path (tests, portable set-ups).
class FixedDocumentsFolder : public DocumentsFolder {
public:
    explicit FixedDocumentsFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path path() const override { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace th
