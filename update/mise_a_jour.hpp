#pragma once
// The updater: the signed manifest and the check, the highest version ever installed,
// the install of a package and the relaunch.

#include "bridge/reponse.hpp"
#include "update/manifeste.hpp"
#include "update/transfert.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tessane {

inline constexpr std::chrono::milliseconds DELAI_RELANCE{800};

struct ConfigMaj {
    std::string site;                      // build setting: https and the host, no path
    std::string cle;                       // build setting: standard base64 of the X9.63 key; empty = not ready
    std::filesystem::path autoriteEnPlus;  // build setting, optional
    std::filesystem::path dossierDonnees;  // the updater's folder is "maj" inside it
    std::filesystem::path application;     // the running bundle, "…/Tessane.app"
    std::filesystem::path reglages;        // the user's settings file ("majPlusHaute")
    // Schedules the normal end of the application DELAI_RELANCE from now; the relaunch calls
    // it right after starting its watcher.
    std::function<void()> quitter;
    // Where there is no application to restart (the headless driver): done instead of the
    // watcher and the quit.
    std::function<void()> relance{};
};

class MiseAJour {
public:
    // Refuses a site that is not an absolute https URL.
    explicit MiseAJour(ConfigMaj config);
    ~MiseAJour();
    MiseAJour(MiseAJour const&) = delete;
    MiseAJour& operator=(MiseAJour const&) = delete;

    [[nodiscard]] std::filesystem::path dossier() const;            // dossierDonnees / "maj"
    // "versionCourte" of the bundle's Info.json, else "0.0.0". Read each time: once an install
    // has put the next version in place, a second one in the same run must not take it for
    // the one to keep aside.
    [[nodiscard]] std::string installee() const;
    [[nodiscard]] std::filesystem::path fichierPlusHaute() const;   // dossier / "plus-haute-version.txt"
    [[nodiscard]] std::string plusHaute() const;
    void retenir(std::string const& version) noexcept;
    [[nodiscard]] bool aInstaller(Manifeste const& m) const;

    // Fetches and verifies the manifest. Throws Refus.
    [[nodiscard]] Manifeste lireManifeste();
    // {"aJour", "installee"[, "version", "date", "notes", "taille"]}. Throws Refus.
    [[nodiscard]] Valeur verifier();
    // {"ok", "version", "ancienne"}. Throws Refus or ErreurSysteme.
    [[nodiscard]] Valeur installer(std::string const& version);
    // Starts the watcher that reopens the bundle once this process has ended, then quits.
    void relancer() noexcept;

    [[nodiscard]] ConfigMaj const& config() const noexcept { return config_; }

private:
    [[nodiscard]] Session& session();
    [[noreturn]] void refus(std::string const& message) const;

    ConfigMaj config_;
    Url base_;
    std::atomic<bool> enCours_{false};
    std::once_flag sessionFaite_;
    std::unique_ptr<Session> session_;
};

}  // namespace tessane
