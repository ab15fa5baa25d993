#pragma once
// Sees a file of a folder opened (inotify): how a test or a benchmark learns that a page has
// reached a point, when the page signals it by loading a file of its own folder.

#include <chrono>
#include <filesystem>
#include <string>

namespace tessane::test {

// Set before the page may open the file, it misses nothing.
class Guet {
public:
    Guet(std::filesystem::path const& dossier, std::string nom);
    Guet(Guet const&) = delete;
    Guet& operator=(Guet const&) = delete;
    ~Guet();
    // Whether the file was opened within the delay.
    [[nodiscard]] bool attendre(std::chrono::milliseconds delai);

private:
    int fd_ = -1;
    std::string nom_;
};

}  // namespace tessane::test
