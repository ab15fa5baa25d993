#pragma once
// The updater: the signed manifest and the check, the highest version ever installed,
// the install of a package and the relaunch.

#include "common/horloge.hpp"
#include "update/deballage.hpp"
#include "update/manifeste.hpp"
#include "update/transfert.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessane {

inline constexpr std::chrono::milliseconds DELAI_RELANCE{800};
inline constexpr char const* MANIFESTE_PERIME =
    "Mise à jour refusée : la liste des mises à jour est plus ancienne que la dernière reçue. Rien n’a été changé.";
inline constexpr char const* MAJ_ABANDONNEE = "Mise à jour abandonnée : la fenêtre a été fermée. Rien n’a été changé.";

// What the page shows before any check.
struct EtatMaj {
    std::string installee;
    std::optional<std::string> derniereVerification;  // the day of the last successful check, if any

    [[nodiscard]] bool operator==(EtatMaj const&) const = default;
};

// A version the manifest offers, above the installed one and the highest ever installed.
struct VersionProposee {
    std::string version;
    std::string date;  // AAAA-MM-JJ
    std::string notes;
    std::int64_t taille = 0;  // bytes of the package

    [[nodiscard]] bool operator==(VersionProposee const&) const = default;
};

struct ResultatVerification {
    std::string installee;
    std::optional<VersionProposee> proposee;  // nothing when up to date

    [[nodiscard]] bool aJour() const noexcept { return !proposee.has_value(); }
    [[nodiscard]] bool operator==(ResultatVerification const&) const = default;
};

// An install that has put the new version in place (failures are raised instead).
struct ResultatInstallation {
    std::string version;   // now installed
    std::string ancienne;  // the one it replaced

    [[nodiscard]] bool operator==(ResultatInstallation const&) const = default;
};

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
    Horloge const* horloge = nullptr;  // the day of a successful check; null for the system's
    PlafondsDeballage deballage{};
};

class MiseAJour {
public:
    // Refuses a site that is not an absolute https URL.
    explicit MiseAJour(ConfigMaj config);
    ~MiseAJour();
    MiseAJour(MiseAJour const&) = delete;
    MiseAJour& operator=(MiseAJour const&) = delete;

    [[nodiscard]] std::filesystem::path dossier() const;  // dossierDonnees / "maj"
    // "versionCourte" of the bundle's Info.json, else "0.0.0". Read each time: once an install
    // has put the next version in place, a second one in the same run must not take it for
    // the one to keep aside.
    [[nodiscard]] std::string installee() const;
    [[nodiscard]] std::filesystem::path fichierPlusHaute() const;  // dossier / "plus-haute-version.txt"
    [[nodiscard]] std::string plusHaute() const;
    void retenir(std::string const& version) noexcept;
    [[nodiscard]] bool aInstaller(Manifeste const& m) const;

    // The newest manifest date ever accepted, kept like the highest version: in a file of
    // `dossier` and under a settings key, the later valid one counting; "" for none. A
    // manifest dated before it is a replay of an old one and is refused.
    [[nodiscard]] std::filesystem::path fichierDatePlusRecente() const;  // dossier / "date-plus-recente.txt"
    [[nodiscard]] std::string datePlusRecente() const;
    // The local day (AAAA-MM-JJ) of the last check whose manifest was accepted; nothing
    // before the first one.
    [[nodiscard]] std::filesystem::path fichierDerniereVerification() const;  // dossier / "derniere-verification.txt"
    [[nodiscard]] std::optional<std::string> derniereVerification() const;
    // The installed version and the day of the last successful check.
    [[nodiscard]] EtatMaj etat() const;

    // Fetches and verifies the manifest. Throws Refus.
    [[nodiscard]] Manifeste lireManifeste();
    // The installed version, and the manifest's if it is to be installed. Throws Refus.
    [[nodiscard]] ResultatVerification verifier();
    // Installs `version`, which must still be the manifest's. Throws Refus or ErreurSysteme.
    [[nodiscard]] ResultatInstallation installer(std::string const& version);
    // Starts the watcher that reopens the bundle once this process has ended, then quits.
    // Does nothing once abandoned.
    void relancer() noexcept;
    // The window is gone: transfers under way end at once, and an install not yet replacing
    // the application stops with MAJ_ABANDONNEE, leaving it untouched. One already replacing
    // it finishes, as a half-done replacement would be worse. For good: later calls refuse too.
    void abandonner() noexcept;
    // Removes what an install killed midway left behind: the working folder and the new
    // bundle staged beside the application. For start-up, before any install.
    void nettoyer() const noexcept;

    [[nodiscard]] ConfigMaj const& config() const noexcept { return config_; }

private:
    [[nodiscard]] Session& session();
    [[noreturn]] void refus(std::string const& message) const;
    // Refuses a manifest older than the newest one seen, else remembers its date and today's check.
    void constaterFraicheur(Manifeste const& m);
    void sansAbandon() const;

    ConfigMaj config_;
    Url base_;
    std::atomic<bool> enCours_{false};
    std::atomic<bool> abandon_{false};
    std::mutex memoire_;  // the dates' memory: two checks at once must not move it back
    std::once_flag sessionFaite_;
    std::unique_ptr<Session> session_;
};

}  // namespace tessane
