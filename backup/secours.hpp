#pragma once
// Backups: the folder the user chose, its state, and the backup files in it, with a
// folder of set-aside copies inside the data folder when the chosen one is not usable.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessane {

using Chemin = std::filesystem::path;

inline constexpr std::size_t MISES_DE_COTE_GARDEES = 10;
// How long a temporary file of ours in the chosen folder is left to its writer.
inline constexpr std::chrono::hours TEMPORAIRE_ABANDONNE{24};

// The program's own backup names: automatic, before a restore, before an update.
[[nodiscard]] bool aNous(std::string_view nom);
// Ours, or another readable backup ("sauvegarde-vemo-<label>-<date>[ (n)].json").
[[nodiscard]] bool lisible(std::string_view nom);
// A daily copy of the data store.
[[nodiscard]] bool copieMac(std::string_view nom);

struct EtatSecours {
    bool choisi = false;
    bool pret = false;
    bool perdu = false;  // only meaningful when chosen
    std::string nom;     // the chosen folder's own name
};

struct EntreeSecours {
    std::string nom;
    std::string origine;  // "dossier", "copies" or "interne"
};

class Secours {
public:
    // Touches no file.
    Secours(Chemin const& dossierDonnees, Chemin copies);
    Secours(Secours const&) = delete;
    Secours& operator=(Secours const&) = delete;

    // The chosen folder, read from the setting file at every use.
    [[nodiscard]] std::optional<Chemin> dossier() const;
    void retenir(Chemin const& dossier);
    [[nodiscard]] EtatSecours etat() const;

    [[nodiscard]] std::vector<EntreeSecours> lister() const;
    void ecrire(std::string_view nom, std::string_view texte);
    [[nodiscard]] std::string lire(std::string_view nom, std::string_view origine) const;
    void supprimer(std::string_view nom);
    // Writes a copy made before a restore or an update, to the chosen folder when it is
    // ready, else to the set-aside folder; returns where it went, as the end of a sentence.
    [[nodiscard]] std::string mettreDeCote(std::string_view nom, std::string_view texte);

    [[nodiscard]] Chemin const& reglage() const noexcept { return reglage_; }
    [[nodiscard]] Chemin const& interne() const noexcept { return interne_; }

    // The chosen folder when it is ready; refuses with « Dossier de sauvegarde indisponible ».
    [[nodiscard]] Chemin pret() const;

private:
    void garderLesPlusRecentes(std::string_view ecrite) const;

    Chemin reglage_;
    Chemin interne_;
    Chemin copies_;
};

}  // namespace tessane
