#pragma once
// The updater of this build, made from its build settings.

#include "update/mise_a_jour.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace tessane {

// Nothing when the build's site is not a usable https address: the update rows then say
// that automatic updates are not ready. Removes what a killed install left behind.
[[nodiscard]] std::unique_ptr<MiseAJour> creerMiseAJour(std::filesystem::path const& dossierDonnees,
                                                        std::filesystem::path const& application,
                                                        std::function<void()> quitter,
                                                        std::function<void()> relance = {});

}  // namespace tessane
