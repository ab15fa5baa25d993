#include "common/fichiers.hpp"

#include "common/descripteur.hpp"
#include "common/erreurs.hpp"
#include "common/texte.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessane::fichiers {

namespace {

constexpr std::string_view MARQUE_TEMPORAIRE = ".tmp-";

// A path with a NUL would be cut short by the system and name another file.
char const* cheminSysteme(Chemin const& chemin, Action action)
{
    auto const& texte = chemin.native();
    if (texte.find('\0') != std::string::npos) echecSysteme(action, chemin, EINVAL);
    return texte.c_str();
}

std::string nomTemporaire(Chemin const& cible)
{
    thread_local std::mt19937_64 alea{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    // Keep the name within the system's limit whatever the target's length.
    auto base = cible.filename().native().substr(0, 100);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(alea()));
    return "." + base + std::string(MARQUE_TEMPORAIRE) + std::to_string(::getpid()) + "-" + hex;
}

void synchroniserDossier(Chemin const& dossier) noexcept
{
    Descripteur const d{::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.get() >= 0) ::fsync(d.get());
}

// Puts the finished temporary file in the target's place; with `refuser`, only if the
// target is free at that very moment.
int placer(Chemin const& temporaire, Chemin const& cible, Remplacement mode) noexcept
{
    if (mode == Remplacement::remplacer) return ::rename(temporaire.c_str(), cible.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link(temporaire.c_str(), cible.c_str()) != 0) return errno;
    ::unlink(temporaire.c_str());
    return 0;
}

bool processusVivant(std::string_view pid) noexcept
{
    long valeur = 0;
    auto const [fin, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), valeur);
    if (ec != std::errc{} || fin != pid.data() + pid.size() || valeur <= 0) return true;
    if (valeur == ::getpid()) return true;
    return !(::kill(static_cast<pid_t>(valeur), 0) != 0 && errno == ESRCH);
}

std::string_view pidDuTemporaire(std::string_view nom) noexcept
{
    auto const marque = nom.rfind(MARQUE_TEMPORAIRE);
    auto reste = nom.substr(marque + MARQUE_TEMPORAIRE.size());
    return reste.substr(0, reste.find('-'));
}

// Why an entry that is not a regular file cannot be read as one.
[[noreturn]] void refuserNonOrdinaire(Chemin const& chemin, mode_t mode)
{
    if (S_ISDIR(mode)) echecSysteme(Action::lire, chemin, EISDIR);
    echecContenu(Action::lire, chemin, "ce n’est pas un fichier ordinaire");
}

// The name a temporary file was to be renamed to (cut short when that name was long).
std::string_view cibleDuTemporaire(std::string_view nom) noexcept
{
    return nom.substr(1, nom.rfind(MARQUE_TEMPORAIRE) - 1);
}

// The file open for reading; -1 when no entry is there (a dangling link counts as none).
// A pipe, a device or a socket would block the caller or never end: the open neither waits
// for a writer nor takes a terminal, and anything but a regular file is refused.
int ouvrirEnLecture(Chemin const& chemin)
{
    auto const* const systeme = cheminSysteme(chemin, Action::lire);
    int const fd = ::open(systeme, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) return fd;
    int const erreur = errno;
    if (erreur == ENOENT || erreur == ENOTDIR) return -1;
    struct stat info {};
    // A socket cannot be opened at all (ENXIO): say what it is rather than "not connected".
    if (erreur == ENXIO && ::stat(systeme, &info) == 0 && !S_ISREG(info.st_mode))
        refuserNonOrdinaire(chemin, info.st_mode);
    echecSysteme(Action::lire, chemin, erreur);
}

// The size the system gives for a regular file; anything else is refused. A size over
// `plafond` is refused before anything is read.
std::size_t tailleAnnoncee(int fd, Chemin const& chemin, std::size_t plafond)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) echecSysteme(Action::lire, chemin, errno);
    if (!S_ISREG(info.st_mode)) refuserNonOrdinaire(chemin, info.st_mode);
    auto const taille = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    if (taille > plafond) echecSysteme(Action::lire, chemin, EFBIG);
    return taille;
}

// A regular file that announces no size (those of /proc) is read up to this much at most.
constexpr std::size_t PLAFOND_SANS_TAILLE = std::size_t{1} << 20;

// One read, retried when interrupted; 0 at the end of the file.
std::size_t lireUneFois(int fd, char* octets, std::size_t n, Chemin const& chemin)
{
    auto const lu = lireSansInterruption(fd, octets, n);
    if (lu < 0) echecSysteme(Action::lire, chemin, errno);
    return static_cast<std::size_t>(lu);
}

// From the file's current offset: the announced size and no more, so that a file growing
// meanwhile cannot make the read last for ever.
std::string lireJusquALaFin(int fd, std::size_t taille, Chemin const& chemin, std::size_t plafond)
{
    auto const borne = taille > 0 ? taille : std::min(plafond, PLAFOND_SANS_TAILLE);
    std::string contenu(std::min<std::size_t>(taille > 0 ? taille : 4096, borne), '\0');
    std::size_t lu = 0;
    for (;;) {
        if (lu == contenu.size()) {
            if (lu < borne) {
                contenu.resize(std::min(contenu.size() * 2, borne));
            } else {
                // Without an announced size, more than the cap is refused rather than cut.
                char encore = 0;
                if (taille == 0 && lireUneFois(fd, &encore, 1, chemin) > 0) echecSysteme(Action::lire, chemin, EFBIG);
                break;
            }
        }
        auto const n = lireUneFois(fd, contenu.data() + lu, contenu.size() - lu, chemin);
        if (n == 0) break;
        lu += n;
    }
    contenu.resize(lu);
    return contenu;
}

// The bytes [debut, fin) at their place in the file; false when the file ends before.
bool lirePlage(int fd, char* octets, std::size_t debut, std::size_t fin, Chemin const& chemin)
{
    while (debut < fin) {
        auto const n = lireALaPlaceSansInterruption(fd, octets + debut, fin - debut, static_cast<off_t>(debut));
        if (n < 0) echecSysteme(Action::lire, chemin, errno);
        if (n == 0) return false;
        debut += static_cast<std::size_t>(n);
    }
    return true;
}

bool octetDeSuite(char c) noexcept
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Checking the UTF-8 costs about as much as reading, so a large text is read and checked in
// pieces that two threads take in turn, neither waiting for the other when it is slowed.
// Each piece is checked from the start of its first character up to the character that its
// end cuts; those characters, across the seams, are checked once every piece is in.
constexpr std::size_t PIECE = std::size_t{1} << 20;

struct Piece {
    enum class Issue : std::uint8_t { aLire, valable, invalide, raccourcie };
    std::size_t debut = 0;
    std::size_t fin = 0;
    std::size_t premier = 0;    // where its first character starts
    std::size_t finValide = 0;  // where the character cut by `fin` starts, or `fin`
    Issue issue = Issue::aLire;
};

// Nothing when the file turns out shorter than `taille`, the size fstat gave.
std::optional<bool> lireTexteEnPieces(int fd, std::size_t taille, std::string& contenu, Chemin const& chemin)
{
    std::vector<Piece> pieces((taille + PIECE - 1) / PIECE);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].debut = i * PIECE;
        pieces[i].fin = std::min(taille, pieces[i].debut + PIECE);
    }
    char* octets = nullptr;  // the string's buffer, while it is being filled
    std::atomic<std::size_t> suivante{0};
    std::atomic<bool> arret{false};  // a piece has failed: no more are taken
    auto const lireEtVerifier = [&](Piece& piece, bool derniere) {
        if (!lirePlage(fd, octets, piece.debut, piece.fin, chemin)) {
            piece.issue = Piece::Issue::raccourcie;
            return;
        }
        piece.premier = piece.debut;
        if (piece.debut > 0) {
            // A character has at most three bytes after its first.
            auto const borne = std::min(piece.debut + 3, piece.fin);
            while (piece.premier < borne && octetDeSuite(octets[piece.premier])) ++piece.premier;
        }
        std::string_view const texte{octets + piece.premier, piece.fin - piece.premier};
        std::optional<std::size_t> valide;
        if (!derniere)
            valide = prefixeUtf8Valide(texte);
        else if (utf8Valide(texte))
            valide = texte.size();
        piece.issue = valide ? Piece::Issue::valable : Piece::Issue::invalide;
        piece.finValide = piece.premier + valide.value_or(0);
    };
    auto const travailler = [&] {
        for (;;) {
            auto const i = suivante.fetch_add(1);
            if (i >= pieces.size() || arret) return;
            try {
                lireEtVerifier(pieces[i], i + 1 == pieces.size());
            } catch (...) {
                arret = true;
                throw;
            }
            if (pieces[i].issue != Piece::Issue::valable) arret = true;
        }
    };
    std::exception_ptr echecSecond;
    std::exception_ptr echecPremier;
    auto const second = [&]() noexcept {
        try {
            travailler();
        } catch (...) {
            echecSecond = std::current_exception();
        }
    };
    // The reads fill the buffer: no zeros are written into it first, which would cost a third
    // of the whole. The string takes its size once every piece is in.
    contenu.resize_and_overwrite(taille, [&](char* tampon, std::size_t n) noexcept {
        octets = tampon;
        std::thread fil;
        try {
            fil = std::thread(second);
        } catch (...) {
            // No thread to be had: this one takes every piece.
        }
        try {
            travailler();
        } catch (...) {
            arret = true;
            echecPremier = std::current_exception();
        }
        if (fil.joinable()) fil.join();
        return n;
    });
    if (echecPremier) std::rethrow_exception(echecPremier);
    if (echecSecond) std::rethrow_exception(echecSecond);
    auto const avec = [&](Piece::Issue issue) {
        return std::any_of(pieces.begin(), pieces.end(), [&](Piece const& p) { return p.issue == issue; });
    };
    if (avec(Piece::Issue::raccourcie)) return std::nullopt;
    if (avec(Piece::Issue::invalide)) return false;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        auto const debut = pieces[i].finValide;
        if (!utf8Valide({octets + debut, pieces[i + 1].premier - debut})) return false;
    }
    return true;
}

// Below this, starting a thread costs more than it saves.
constexpr std::size_t SEUIL_EN_PIECES = 4 * PIECE;

}  // namespace

std::optional<std::string> lireSiPresent(Chemin const& chemin, std::size_t plafond)
{
    int const fd = ouvrirEnLecture(chemin);
    if (fd < 0) return std::nullopt;
    Descripteur const d{fd};
    return lireJusquALaFin(fd, tailleAnnoncee(fd, chemin, plafond), chemin, plafond);
}

std::string lire(Chemin const& chemin, std::size_t plafond)
{
    auto contenu = lireSiPresent(chemin, plafond);
    if (!contenu) echecSysteme(Action::lire, chemin, ENOENT);
    return std::move(*contenu);
}

std::optional<std::string> lireTexteSiPresent(Chemin const& chemin, std::size_t plafond)
{
    int const fd = ouvrirEnLecture(chemin);
    if (fd < 0) return std::nullopt;
    Descripteur const d{fd};
    auto taille = tailleAnnoncee(fd, chemin, plafond);
    std::string contenu;
    std::optional<bool> valable;
    if (taille >= SEUIL_EN_PIECES) {
        valable = lireTexteEnPieces(fd, taille, contenu, chemin);
        // pread leaves the offset at the start, so a file that shrank meanwhile is read again.
        if (!valable) taille = tailleAnnoncee(fd, chemin, plafond);
    }
    if (!valable) {
        contenu = lireJusquALaFin(fd, taille, chemin, plafond);
        valable = utf8Valide(contenu);
    }
    if (!*valable) echecContenu(Action::lire, chemin, "le contenu n’est pas du texte UTF-8 valable");
    return contenu;
}

std::string lireTexte(Chemin const& chemin, std::size_t plafond)
{
    auto contenu = lireTexteSiPresent(chemin, plafond);
    if (!contenu) echecSysteme(Action::lire, chemin, ENOENT);
    return std::move(*contenu);
}

void ecrireAtomique(Chemin const& cible, std::string_view octets, Remplacement mode, Droits droits)
{
    cheminSysteme(cible, Action::enregistrer);
    // Renaming over a pipe, a device or a socket would replace it without a word; what a link
    // leads to counts, as it does for reading.
    struct stat info {};
    if (::stat(cible.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) echecSysteme(Action::enregistrer, cible, EISDIR);
        echecContenu(Action::enregistrer, cible, "ce n’est pas un fichier ordinaire");
    }
    auto const dossier = cible.has_parent_path() ? cible.parent_path() : Chemin{"."};
    Chemin temporaire;
    int fd = -1;
    mode_t const acces = droits == Droits::prives ? 0600 : 0666;
    for (int essai = 0; fd < 0; ++essai) {
        temporaire = dossier / nomTemporaire(cible);
        fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, acces);
        if (fd < 0 && (errno != EEXIST || essai > 8)) echecSysteme(Action::enregistrer, cible, errno);
    }
    Descripteur d{fd};
    try {
        if (int const e = ecrireTout(fd, octets); e != 0) echecSysteme(Action::enregistrer, cible, e);
        if (::fdatasync(fd) != 0) echecSysteme(Action::enregistrer, cible, errno);
        if (int const e = d.fermer(); e != 0) echecSysteme(Action::enregistrer, cible, e);
        if (int const e = placer(temporaire, cible, mode); e != 0) echecSysteme(Action::enregistrer, cible, e);
    } catch (...) {
        d.fermer();
        ::unlink(temporaire.c_str());
        throw;
    }
    synchroniserDossier(dossier);
}

Nature nature(Chemin const& chemin) noexcept
{
    struct stat info {};
    if (chemin.native().find('\0') != std::string::npos || ::stat(chemin.c_str(), &info) != 0) return {};
    return {.existe = true, .dossier = S_ISDIR(info.st_mode)};
}

bool inscriptible(Chemin const& chemin) noexcept
{
    return ::access(chemin.c_str(), W_OK) == 0;
}

void creerDossiers(Chemin const& dossier, Droits droits)
{
    cheminSysteme(dossier, Action::creerDossier);
    std::error_code ec;
    if (droits == Droits::prives && dossier.has_parent_path() && !nature(dossier).existe) {
        // The parents are ordinary folders (the user's data area); the folder itself is born
        // closed, so that nothing is ever readable by others in between.
        std::filesystem::create_directories(dossier.parent_path(), ec);
        if (ec) echecSysteme(Action::creerDossier, dossier, ec.value());
        if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) echecSysteme(Action::creerDossier, dossier, errno);
    }
    std::filesystem::create_directories(dossier, ec);
    if (ec) echecSysteme(Action::creerDossier, dossier, ec.value());
    if (!nature(dossier).dossier) echecSysteme(Action::creerDossier, dossier, ENOTDIR);
    if (droits == Droits::prives) resserrer(dossier);
}

bool ouvertAuxAutres(Chemin const& chemin) noexcept
{
    struct stat info {};
    return ::stat(chemin.c_str(), &info) == 0 && (info.st_mode & 077) != 0;
}

void resserrer(Chemin const& chemin) noexcept
{
    struct stat info {};
    if (::stat(chemin.c_str(), &info) != 0) return;
    if ((info.st_mode & 077) != 0) ::chmod(chemin.c_str(), info.st_mode & 07700);
}

std::vector<std::string> noms(Chemin const& dossier) noexcept
{
    std::vector<std::string> resultat;
    DIR* const flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return resultat;
    try {
        while (auto const* entree = ::readdir(flux)) {
            std::string_view const nom{entree->d_name};
            if (nom != "." && nom != "..") resultat.emplace_back(nom);
        }
    } catch (...) {
        resultat.clear();
    }
    ::closedir(flux);
    return resultat;
}

void supprimer(Chemin const& chemin)
{
    if (::unlink(cheminSysteme(chemin, Action::supprimer)) != 0) echecSysteme(Action::supprimer, chemin, errno);
}

bool supprimerSansErreur(Chemin const& chemin) noexcept
{
    return ::unlink(chemin.c_str()) == 0;
}

bool estTemporaire(std::string_view nom) noexcept
{
    if (nom.size() < 2 || nom.front() != '.') return false;
    auto const marque = nom.rfind(MARQUE_TEMPORAIRE);
    if (marque == std::string_view::npos || marque == 0) return false;
    auto const reste = nom.substr(marque + MARQUE_TEMPORAIRE.size());
    auto const tiret = reste.find('-');
    if (tiret == 0 || tiret == std::string_view::npos || reste.size() - tiret - 1 != 16) return false;
    auto const chiffre = [](char c) { return c >= '0' && c <= '9'; };
    auto const hexa = [&](char c) { return chiffre(c) || (c >= 'a' && c <= 'f'); };
    auto const pid = reste.substr(0, tiret);
    auto const suffixe = reste.substr(tiret + 1);
    return std::all_of(pid.begin(), pid.end(), chiffre) && std::all_of(suffixe.begin(), suffixe.end(), hexa);
}

void nettoyerTemporaires(Chemin const& dossier) noexcept
{
    for (auto const& nom : noms(dossier)) {
        if (estTemporaire(nom) && !processusVivant(pidDuTemporaire(nom))) supprimerSansErreur(dossier / nom);
    }
}

void nettoyerTemporairesAnciens(Chemin const& dossier, bool (*aNous)(std::string_view),
                                std::chrono::seconds age) noexcept
{
    auto const maintenant = ::time(nullptr);
    for (auto const& nom : noms(dossier)) {
        if (!estTemporaire(nom) || !aNous(cibleDuTemporaire(nom))) continue;
        struct stat info {};
        auto const chemin = dossier / nom;
        if (::lstat(chemin.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A writer elsewhere may still be at work on a recent one, whatever its number.
        if (maintenant - info.st_mtime >= age.count()) supprimerSansErreur(chemin);
    }
}

}  // namespace tessane::fichiers
