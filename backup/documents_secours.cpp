// Attached documents in the backup folder, copied incrementally and restored with a check of
// their fingerprint.

#include "backup/documents_secours.hpp"
#include "backup/secours.hpp"
#include "common/empreinte.hpp"
#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "common/motifs.hpp"
#include "store/disque.hpp"

#include <cerrno>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>

namespace tessane {

namespace {

// What the index remembers of a copy: the fingerprint and size of the bytes copied, and the
// source's modification time, so that an unchanged source is recognised by its status alone.
struct Releve {
    std::string empreinte;
    std::uint64_t taille = 0;
    std::int64_t modifie = 0;  // nanoseconds
};

using Index = std::map<std::string, Releve, std::less<>>;

// The size cap handed to lireSiPresent when reading the index: 64 << 20 is 67,108,864 bytes.
constexpr std::size_t PLAFOND_INDEX = std::size_t{64} << 20;

// Only the two facts the index can be compared with: the size in bytes and the modification time
// in the same nanosecond unit as Releve::modifie.
struct Statut {
    std::uint64_t taille = 0;
    std::int64_t modifie = 0;
};

// Nothing when stat fails or the path is not a regular file, so a directory in a document's place
// counts as missing. The time joins seconds and nanoseconds: tv_sec 2 and tv_nsec 5 give
// 2,000,000,005.
std::optional<Statut> statut(Chemin const& chemin) noexcept
{
    struct stat s {};
    if (::stat(chemin.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    return Statut{.taille = static_cast<std::uint64_t>(s.st_size),
                  .modifie = static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec};
}

// Each document has a description file beside it, named by appending ".json" to the whole name:
// "abc" gives "abc.json". The path is taken by value, so the caller's is untouched.
Chemin avecDescription(Chemin chemin)
{
    chemin += ".json";
    return chemin;
}

// Used as the filter for clearing old temporaries: the index's own name passes; otherwise one
// ".json" is dropped and 1 to 80 lower-case letters, digits or hyphens must remain. "ab-12.json"
// passes, "AB" does not.
bool nomDeDocument(std::string_view nom)
{
    if (nom == INDEX_DOCUMENTS_SECOURS) return true;
    if (nom.ends_with(".json")) nom.remove_suffix(5);
    Curseur c{nom};
    return c.minusculesChiffresTirets(1, 80) && c.fin();
}

// An unreadable or malformed index is an empty one: every document is then copied again.
Index lireIndex(Chemin const& chemin)
{
    Index index;
    std::optional<std::string> texte;
    try {
        texte = fichiers::lireSiPresent(chemin, PLAFOND_INDEX);
    } catch (ErreurSysteme const&) {
        return index;
    }
    if (!texte) return index;
    // Parsing without exceptions yields a discarded value on bad text, which is not an object, so
    // it falls to the empty index.
    auto const json = nlohmann::json::parse(*texte, nullptr, false);
    if (!json.is_object()) return index;
    for (auto const& [id, r] : json.items()) {
        // A malformed entry is skipped on its own and the others are kept; a negative "taille" is
        // an integer but not an unsigned one, so it is skipped too.
        if (!r.is_object() || !r.value("sha256", nlohmann::json()).is_string() ||
            !r.value("taille", nlohmann::json()).is_number_unsigned() ||
            !r.value("modifie", nlohmann::json()).is_number_integer())
            continue;
        index[id] = {.empreinte = r["sha256"].get<std::string>(),
                     .taille = r["taille"].get<std::uint64_t>(),
                     .modifie = r["modifie"].get<std::int64_t>()};
    }
    return index;
}

void ecrireIndex(Chemin const& chemin, Index const& index)
{
    auto json = nlohmann::json::object();
    for (auto const& [id, r] : index)
        json[id] = {{"sha256", r.empreinte}, {"taille", r.taille}, {"modifie", r.modifie}};
    fichiers::ecrireAtomique(chemin, json.dump(), fichiers::Remplacement::remplacer, fichiers::Droits::usuels);
}

// A skip needs an index entry with the source's size and modification time, the page's fingerprint
// (when given) equal to the recorded one, and a copy of the recorded size with its description
// present. The copy's bytes are not hashed again, so touching a source without changing it still
// causes a new copy.
bool dejaCopie(Releve const* releve, DocumentSecouru const& d, Statut const& source, Chemin const& copie)
{
    if (releve == nullptr || releve->taille != source.taille || releve->modifie != source.modifie) return false;
    if (!d.empreinte.empty() && d.empreinte != releve->empreinte) return false;
    auto const copiee = statut(copie);
    return copiee && copiee->taille == releve->taille && statut(avecDescription(copie));
}

bool disquePlein(ErreurSysteme const& e)
{
    // No space, an exceeded quota and a file too large are all reported as a full folder.
    return e.code() == ENOSPC || e.code() == EDQUOT || e.code() == EFBIG;
}

std::string phrasePlein(std::size_t copies, std::size_t total)
{
    // Both words take the plural only above one: (1, 5) gives "1 document copié sur 5", (0, 5) "0
    // document copié sur 5".
    return "Le dossier de sauvegarde est plein : " + std::to_string(copies) + " document" + (copies > 1 ? "s" : "") +
           " copié" + (copies > 1 ? "s" : "") + " sur " + std::to_string(total) +
           ". Libérez de la place ou choisissez un autre dossier.";
}

}  // namespace

void verifierIdentifiants(std::vector<DocumentSecouru> const& documents)
{
    // Relies on cheminAttache throwing for an identifier it rejects, with an empty base; the path
    // is discarded. The first bad identifier stops everything before any file is touched.
    for (auto const& d : documents) static_cast<void>(cheminAttache(Chemin{}, d.id));
}

BilanCopie copierDocuments(Chemin const& magasin, Chemin const& dossier, std::vector<DocumentSecouru> const& documents)
{
    verifierIdentifiants(documents);
    auto const cible = dossier / std::string(DOSSIER_DOCUMENTS_SECOURS);
    fichiers::creerDossiers(cible);
    // Clears only old temporaries whose names look like documents or the index before new writes
    // begin.
    fichiers::nettoyerTemporairesAnciens(cible, nomDeDocument, TEMPORAIRE_ABANDONNE);
    auto const cheminIndex = cible / std::string(INDEX_DOCUMENTS_SECOURS);
    auto index = lireIndex(cheminIndex);
    auto const avant = index.size();
    bool change = false;

    BilanCopie bilan;
    try {
        for (auto const& d : documents) {
            auto const source = cheminAttache(magasin, d.id);
            auto const copie = cheminAttache(cible, d.id);
            auto const etat = statut(source);
            // A document counts only with its description: either one absent puts it among the
            // missing.
            if (!etat || !statut(avecDescription(source))) {
                bilan.manquants.push_back(d.id);
                continue;
            }
            auto const trouve = index.find(d.id);
            // The entry is dereferenced on the next lines only when dejaCopie returned true, which
            // needs a non-null record.
            if (dejaCopie(trouve == index.end() ? nullptr : &trouve->second, d, *etat, copie)) {
                ++bilan.deja;
                bilan.empreintes.emplace_back(d.id, trouve->second.empreinte);
                continue;
            }
            std::optional<std::string> octets;
            std::optional<std::string> description;
            try {
                octets = fichiers::lireSiPresent(source);
                description = fichiers::lireSiPresent(avecDescription(source));
            } catch (ErreurSysteme const&) {
                octets.reset();  // unreadable reads as missing, as the store does
            }
            if (!octets || !description) {
                bilan.manquants.push_back(d.id);
                continue;
            }
            auto empreinte = empreinteOctets(*octets);
            // A mismatch writes nothing and leaves the index entry as it was, so an earlier good
            // copy stays in place.
            if (!d.empreinte.empty() && empreinte != d.empreinte) {
                bilan.abimes.push_back(d.id);
                continue;
            }
            // The document is written before its description, and the index entry only after both,
            // so a pair interrupted midway is not recorded and is copied again next run.
            fichiers::ecrireAtomique(copie, *octets, fichiers::Remplacement::remplacer, fichiers::Droits::usuels);
            fichiers::ecrireAtomique(avecDescription(copie), *description, fichiers::Remplacement::remplacer,
                                     fichiers::Droits::usuels);
            index[d.id] = {.empreinte = empreinte, .taille = octets->size(), .modifie = etat->modifie};
            change = true;
            ++bilan.copies;
            bilan.empreintes.emplace_back(d.id, std::move(empreinte));
        }
    } catch (ErreurSysteme const& e) {
        // The failed file's temporary copy is gone: the small index usually fits again.
        if (change) {
            // Saves what was copied before the failure; a second failure here is swallowed so the
            // first error is the one reported.
            try {
                ecrireIndex(cheminIndex, index);
            } catch (ErreurSysteme const&) {
                // Unrecorded copies are only copied again next time.
            }
        }
        // A full disk becomes a refusal with the count reached; any other system error is rethrown
        // unchanged.
        if (disquePlein(e)) throw Refus(phrasePlein(bilan.copies, documents.size()));
        throw;
    }
    // A run that copies nothing leaves the index file untouched.
    if (change || index.size() != avant) ecrireIndex(cheminIndex, index);
    return bilan;
}

BilanRestauration restaurerDocuments(Chemin const& magasin, Chemin const& dossier,
                                     std::vector<DocumentSecouru> const& documents)
{
    verifierIdentifiants(documents);
    auto const source = dossier / std::string(DOSSIER_DOCUMENTS_SECOURS);
    // The index is consulted only for a fingerprint when the page gives none.
    auto const index = lireIndex(source / std::string(INDEX_DOCUMENTS_SECOURS));
    BilanRestauration bilan;
    for (auto const& d : documents) {
        auto const local = cheminAttache(magasin, d.id);
        // A document already present with its description is left alone and counted nowhere in the
        // result.
        if (statut(local) && statut(avecDescription(local))) continue;
        auto const copie = cheminAttache(source, d.id);
        std::optional<std::string> octets;
        std::optional<std::string> description;
        try {
            octets = fichiers::lireSiPresent(copie);
            description = fichiers::lireSiPresent(avecDescription(copie));
        } catch (ErreurSysteme const&) {
            octets.reset();
        }
        if (!octets || !description) {
            bilan.manquants.push_back(d.id);
            continue;
        }
        // The page's fingerprint wins, the index's is the fallback, and with neither the bytes are
        // restored unchecked.
        auto attendue = d.empreinte;
        if (auto const trouve = index.find(d.id); attendue.empty() && trouve != index.end()) {
            attendue = trouve->second.empreinte;
        }
        if (!attendue.empty() && empreinteOctets(*octets) != attendue) {
            bilan.abimes.push_back(d.id);
            continue;
        }
        // The store folder is created with private rights only once there is something to write
        // into it.
        fichiers::creerDossiers(magasin, fichiers::Droits::prives);
        fichiers::ecrireAtomique(local, *octets);
        fichiers::ecrireAtomique(avecDescription(local), *description);
        ++bilan.restaures;
    }
    return bilan;
}

std::vector<std::string> documentsPresents(Chemin const& magasin, std::vector<std::string> const& ids)
{
    std::vector<std::string> presents;
    for (auto const& id : ids) {
        auto const chemin = cheminAttache(magasin, id);
        if (statut(chemin) && statut(avecDescription(chemin))) presents.push_back(id);
    }
    return presents;
}

}  // namespace tessane
