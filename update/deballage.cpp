#include "update/deballage.hpp"

#include "common/erreurs.hpp"
#include "product/constantes.hpp"
#include "update/liens.hpp"
#include "update/manuel.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace tessane {

namespace {

// Thrown inside the unpacking only; the caller turns them into the user's sentences.
struct Illisible {};
struct TropGros {};

// What has been unpacked so far, against the caps.
struct Compte {
    PlafondsDeballage plafonds;
    std::int64_t entrees = 0;
    std::int64_t annonces = 0;  // sizes written in the entries' headers
    std::int64_t ecrits = 0;    // bytes really written: a header may understate them

    void entree(archive_entry* e)
    {
        if (++entrees > plafonds.entrees) throw TropGros{};
        if (archive_entry_size_is_set(e) != 0) {
            auto const taille = archive_entry_size(e);
            if (taille > plafonds.octets - annonces) throw TropGros{};
            annonces += std::max<la_int64_t>(taille, 0);
        }
    }
    void octets(std::size_t taille)
    {
        ecrits += static_cast<std::int64_t>(taille);
        if (ecrits > plafonds.octets) throw TropGros{};
    }
};

struct FinLecture {
    void operator()(archive* a) const noexcept { archive_read_free(a); }
};
struct FinEcriture {
    void operator()(archive* a) const noexcept { archive_write_free(a); }
};

void exiger(bool condition)
{
    if (!condition) throw Illisible{};
}

// A warning (a name in another character set, a time that could not be set) is no reason to
// refuse; the secure flags fail an entry outright.
void exigerSucces(la_ssize_t r)
{
    exiger(r == ARCHIVE_OK || r == ARCHIVE_WARN);
}

bool nomSur(std::string_view nom)
{
    if (nom.empty() || nom.front() == '/') return false;
    for (auto const& morceau : std::filesystem::path(nom)) {
        if (morceau == "..") return false;
    }
    return true;
}

void copierDonnees(archive* lecture, archive* disque, Compte& compte)
{
    for (;;) {
        void const* bloc = nullptr;
        std::size_t taille = 0;
        la_int64_t position = 0;
        auto const r = archive_read_data_block(lecture, &bloc, &taille, &position);
        if (r == ARCHIVE_EOF) return;
        exigerSucces(r);
        compte.octets(taille);
        exigerSucces(archive_write_data_block(disque, bloc, taille, position));
    }
}

void extraire(std::filesystem::path const& zip, std::filesystem::path const& racine, PlafondsDeballage plafonds)
{
    Compte compte{.plafonds = plafonds};
    std::unique_ptr<archive, FinLecture> const lecture{archive_read_new()};
    std::unique_ptr<archive, FinEcriture> const disque{archive_write_disk_new()};
    exiger(lecture && disque);
    exiger(archive_read_support_format_zip(lecture.get()) == ARCHIVE_OK);
    // Absolute names are refused by nomSur: the secure flag for them would also refuse the
    // absolute folder we put in front of every name.
    exiger(archive_write_disk_set_options(disque.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                            ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_PERM |
                                                            ARCHIVE_EXTRACT_TIME) == ARCHIVE_OK);
    exiger(archive_read_open_filename(lecture.get(), zip.c_str(), 1 << 16) == ARCHIVE_OK);

    for (;;) {
        archive_entry* entree = nullptr;
        auto const r = archive_read_next_header(lecture.get(), &entree);
        if (r == ARCHIVE_EOF) break;
        exigerSucces(r);
        compte.entree(entree);
        char const* const nom = archive_entry_pathname(entree);
        exiger(nom != nullptr && nomSur(nom));
        exiger(archive_entry_hardlink(entree) == nullptr);
        auto const type = archive_entry_filetype(entree);
        exiger(type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK);
        if (type == AE_IFLNK) {
            char const* const cible = archive_entry_symlink(entree);
            exiger(cible != nullptr && *cible != '\0' && *cible != '/');
            exiger(resteDans(racine, std::filesystem::path(nom).parent_path() / cible));
        }
        archive_entry_set_pathname(entree, (racine / nom).c_str());
        exigerSucces(archive_write_header(disque.get(), entree));
        if (type == AE_IFREG) copierDonnees(lecture.get(), disque.get(), compte);
        exigerSucces(archive_write_finish_entry(disque.get()));
    }
    // Folders get their final modes and times here.
    exigerSucces(archive_write_close(disque.get()));

    // A link may lead out only through another link made after it: look again at all of them.
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it{racine, ec}, fin; !ec && it != fin; it.increment(ec)) {
        if (it->is_symlink(ec)) exiger(resteDans(racine, it->path().lexically_relative(racine)));
    }
    exiger(!ec);
}

}  // namespace

void deballer(std::filesystem::path const& zip, std::filesystem::path const& dossier, PlafondsDeballage plafonds)
{
    auto const refus = [] { return Refus(std::string(PAQUET_ILLISIBLE) + manuel()); };
    if (::mkdir(dossier.c_str(), 0755) != 0) throw refus();
    std::error_code ec;
    // Links in the path up to the folder are ours: resolve them, so that the secure flags
    // only judge what the archive makes.
    auto const racine = std::filesystem::canonical(dossier, ec);
    try {
        if (ec) throw Illisible{};
        extraire(zip, racine, plafonds);
    } catch (TropGros const&) {
        std::filesystem::remove_all(dossier, ec);
        throw Refus(PAQUET_TROP_GROS);
    } catch (...) {
        std::filesystem::remove_all(dossier, ec);
        throw refus();
    }
}

}  // namespace tessane
