#pragma once
// A fresh folder under the system's temporary folder (TMPDIR picks another file system),
// removed with everything in it at the end: the one scratch folder of tests and benchmarks.

#include <filesystem>
#include <string_view>

namespace tessane::test {

class DossierTemporaire {
public:
    // Named "<prefixe>-XXXXXX", so that a leftover tells whose it was; throws when it cannot be made.
    explicit DossierTemporaire(std::string_view prefixe = "tessane");
    DossierTemporaire(DossierTemporaire const&) = delete;
    DossierTemporaire& operator=(DossierTemporaire const&) = delete;
    ~DossierTemporaire();

    [[nodiscard]] std::filesystem::path const& chemin() const noexcept { return chemin_; }

private:
    std::filesystem::path chemin_;
};

}  // namespace tessane::test
