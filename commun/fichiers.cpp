/*
 * Reads whole files, writes them through a temporary file placed by rename, and manages folders,
 * reporting failures through echecSysteme with the action and path. Large texts are read by
 * lireEntier while VerificationParallele checks their UTF-8 on its own thread, sharing only a view
 * of the growing buffer under a mutex. Temporary names carry the writer's pid and a random suffix;
 * nomTemporaire builds them, estTemporaire and pidDuTemporaire parse them, and nettoyerTemporaires
 * deletes those whose process has ended.
 */
#include "commun/fichiers.hpp"

#include "commun/erreurs.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessane::fichiers {

namespace {

// Searched for from the end of the name, so a target whose own name contains it still parses.
constexpr std::string_view MARQUE_TEMPORAIRE = ".tmp-";

// A path with a NUL would be cut short by the system and name another file.
char const* cheminSysteme(Chemin const& chemin, Action action)
{
    auto const& texte = chemin.native();
    if (texte.find('\0') != std::string::npos) echecSysteme(action, chemin, EINVAL);
    // The pointer lives only as long as `chemin`.
    return texte.c_str();
}

// Owns one descriptor; fermer sets it to -1, so a second close, from the destructor after an
// explicit one, does nothing and returns 0.
class Descripteur {
public:
    explicit Descripteur(int fd) noexcept : fd_(fd) {}
    Descripteur(Descripteur const&) = delete;
    Descripteur& operator=(Descripteur const&) = delete;
    ~Descripteur() { fermer(); }
    [[nodiscard]] int get() const noexcept { return fd_; }
    int fermer() noexcept
    {
        if (fd_ < 0) return 0;
        int const r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

std::string nomTemporaire(Chemin const& cible)
{
    // One generator per thread needs no lock; the pid mixed into the seed keeps processes apart.
    thread_local std::mt19937_64 alea{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    // Keep the name within the system's limit whatever the target's length.
    auto base = cible.filename().native().substr(0, 100);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(alea()));
    // For target notes.txt and pid 4242 this gives .notes.txt.tmp-4242- and 16 lowercase hex
    // digits, the exact shape estTemporaire accepts.
    return "." + base + std::string(MARQUE_TEMPORAIRE) + std::to_string(::getpid()) + "-" + hex;
}

void toutEcrire(int fd, std::string_view octets, Chemin const& cible)
{
    // write may take fewer bytes than offered; the loop resends the rest and retries on EINTR.
    while (!octets.empty()) {
        auto const n = ::write(fd, octets.data(), octets.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            echecSysteme(Action::enregistrer, cible, errno);
        }
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Best effort: makes the rename durable where it can, and ignores any failure.
void synchroniserDossier(Chemin const& dossier) noexcept
{
    int const fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Puts the finished temporary file in the target's place; with `refuser`, only if the
// target is free at that very moment.
int placer(Chemin const& temporaire, Chemin const& cible, Remplacement mode) noexcept
{
    if (mode == Remplacement::remplacer) return ::rename(temporaire.c_str(), cible.c_str()) == 0 ? 0 : errno;
    // RENAME_NOREPLACE fails with EEXIST when the target exists, atomically.
    if (::renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL and ENOSYS mean the kernel or file system lacks the flag; other errors are real.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link(temporaire.c_str(), cible.c_str()) != 0) return errno;
    ::unlink(temporaire.c_str());
    return 0;
}

// In doubt the process counts as alive: an unparsable or nonpositive pid, our own, or EPERM from
// kill. Only ESRCH means gone; "4242x" stops parsing early and counts as alive.
bool processusVivant(std::string_view pid) noexcept
{
    long valeur = 0;
    auto const [fin, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), valeur);
    if (ec != std::errc{} || fin != pid.data() + pid.size() || valeur <= 0) return true;
    if (valeur == ::getpid()) return true;
    return !(::kill(static_cast<pid_t>(valeur), 0) != 0 && errno == ESRCH);
}

// Expects a name accepted by estTemporaire, so the marker is present: .notes.tmp-4242- followed by
// 16 hex digits gives 4242.
std::string_view pidDuTemporaire(std::string_view nom) noexcept
{
    auto const marque = nom.rfind(MARQUE_TEMPORAIRE);
    auto reste = nom.substr(marque + MARQUE_TEMPORAIRE.size());
    return reste.substr(0, reste.find('-'));
}

// Called as the file arrives, with everything read so far.
using Avancee = std::function<void(std::string_view)>;

// Large files are read in pieces, so that a check can run on what has arrived while the
// rest is read.
constexpr std::size_t MORCEAU = std::size_t{1} << 20;

// Reads the whole file into `contenu`; false when no entry is there. `avancee` sees the
// buffer only while it cannot move: when the size is known, it is allocated once.
bool lireEntier(Chemin const& chemin, std::string& contenu, Avancee const& avancee)
{
    int const fd = ::open(cheminSysteme(chemin, Action::lire), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means a component of the path is a file, so nothing can be there either.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        echecSysteme(Action::lire, chemin, errno);
    }
    Descripteur const d{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) echecSysteme(Action::lire, chemin, errno);
    if (S_ISDIR(info.st_mode)) echecSysteme(Action::lire, chemin, EISDIR);
    // Special files report size 0; their buffer starts at 4096 and doubles as it fills.
    auto taille = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    contenu.resize(taille > 0 ? taille : 4096);
    std::size_t lu = 0;
    for (;;) {
        // A file of unknown size holding 10000 bytes grows the buffer 4096 to 8192 to 16384, then
        // is cut to 10000.
        if (lu == contenu.size()) contenu.resize(contenu.size() * 2);
        // Reading at most a mebibyte at a time gives avancee a call per mebibyte.
        auto const n = ::read(fd, contenu.data() + lu, std::min(contenu.size() - lu, MORCEAU));
        if (n < 0) {
            if (errno == EINTR) continue;
            echecSysteme(Action::lire, chemin, errno);
        }
        if (n == 0) break;
        lu += static_cast<std::size_t>(n);
        // With a known size, the loop stops at lu == taille before the resize above can run, so
        // the data the callback sees never moves.
        if (avancee && taille > 0) avancee({contenu.data(), lu});
        // A file that has not grown since fstat is complete: spare the extra read.
        if (lu == taille && taille > 0) break;
    }
    contenu.resize(lu);
    return true;
}

// Checks the UTF-8 of a large text on a second thread while it is being read, so that
// loading the data costs little more than reading it.
class VerificationParallele {
public:
    // fil_ is declared last, so the mutex, condition and flags exist before the thread starts.
    VerificationParallele() : fil_([this] { verifier(); }) {}
    VerificationParallele(VerificationParallele const&) = delete;
    VerificationParallele& operator=(VerificationParallele const&) = delete;
    // Joins the thread on every path, an exception included; terminer may run twice.
    ~VerificationParallele() { (void)terminer(); }

    // Only the view is stored: the thread reads the caller's buffer without the lock, so it must
    // stay in place until terminer returns.
    void avancer(std::string_view deja)
    {
        {
            std::lock_guard const garde{verrou_};
            deja_ = deja;
        }
        reveil_.notify_one();
    }

    // Whether everything given so far is whole, valid UTF-8.
    [[nodiscard]] bool terminer()
    {
        {
            std::lock_guard const garde{verrou_};
            fini_ = true;
        }
        reveil_.notify_one();
        if (fil_.joinable()) fil_.join();
        // Read after join, so no lock is needed.
        return valable_;
    }

private:
    void verifier()
    {
        std::size_t verifie = 0;  // whole valid sequences
        std::size_t vu = 0;       // what has been looked at, a cut sequence included
        std::unique_lock verrou{verrou_};
        for (;;) {
            // Wakes for more data or for the end.
            reveil_.wait(verrou, [&] { return fini_ || deja_.size() > vu; });
            auto const deja = deja_;
            bool const dernier = fini_;
            verrou.unlock();
            // Checked outside the lock, from the last whole sequence; a sequence cut at the end of
            // `deja` is looked at again from its lead byte once more has arrived.
            auto const prefixe = prefixeUtf8Valide(deja.substr(verifie));
            verrou.lock();
            // An invalid byte ends the check with valable_ still false.
            if (!prefixe) return;
            verifie += *prefixe;
            vu = deja.size();
            // An avancer that came after the snapshot means another round; otherwise a cut
            // sequence at the very end leaves valable_ false.
            if (dernier && deja.size() == deja_.size()) {
                valable_ = verifie == deja.size();
                return;
            }
        }
    }

    std::mutex verrou_;
    std::condition_variable reveil_;
    std::string_view deja_;
    bool fini_ = false;
    bool valable_ = false;
    std::thread fil_;
};

// Below 4 MiB the text is checked after reading, on the calling thread.
constexpr std::size_t SEUIL_PARALLELE = 4 * MORCEAU;

}  // namespace

std::optional<std::string> lireSiPresent(Chemin const& chemin)
{
    std::string contenu;
    if (!lireEntier(chemin, contenu, nullptr)) return std::nullopt;
    return contenu;
}

std::string lire(Chemin const& chemin)
{
    auto contenu = lireSiPresent(chemin);
    if (!contenu) echecSysteme(Action::lire, chemin, ENOENT);
    return std::move(*contenu);
}

std::optional<std::string> lireTexteSiPresent(Chemin const& chemin)
{
    struct stat info {};
    // A failed stat takes the plain path, which reports the absence or the failure.
    bool const grand = ::stat(chemin.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) >= SEUIL_PARALLELE;
    std::optional<std::string> contenu;
    bool valable = false;
    if (grand) {
        std::string tampon;  // outlives the check, which reads it
        // Declared after tampon, so it is destroyed first and its thread is joined before the
        // buffer is freed.
        VerificationParallele verification;
        if (lireEntier(chemin, tampon, [&](std::string_view deja) { verification.avancer(deja); })) {
            // Gives the final, cut-to-size buffer, and is the only call when fstat reported no
            // size.
            verification.avancer(tampon);
            valable = verification.terminer();
            // Moved only after terminer, once the thread no longer reads it.
            contenu = std::move(tampon);
        }
    } else {
        contenu = lireSiPresent(chemin);
        valable = contenu && utf8Valide(*contenu);
    }
    // An absent file returns nothing; a present one must be valid.
    if (contenu && !valable) {
        echecContenu(Action::lire, chemin, "le contenu n’est pas du texte UTF-8 valable");
    }
    return contenu;
}

std::string lireTexte(Chemin const& chemin)
{
    auto contenu = lireTexteSiPresent(chemin);
    if (!contenu) echecSysteme(Action::lire, chemin, ENOENT);
    return std::move(*contenu);
}

void ecrireAtomique(Chemin const& cible, std::string_view octets, Remplacement mode)
{
    // Only rejects a NUL early, before any file is made.
    cheminSysteme(cible, Action::enregistrer);
    // A bare name is written in the current folder.
    auto const dossier = cible.has_parent_path() ? cible.parent_path() : Chemin{"."};
    Chemin temporaire;
    int fd = -1;
    // O_EXCL never opens an existing file; a name already taken draws a new suffix, and the tenth
    // taken name is a failure.
    for (int essai = 0; fd < 0; ++essai) {
        temporaire = dossier / nomTemporaire(cible);
        fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || essai > 8)) echecSysteme(Action::enregistrer, cible, errno);
    }
    Descripteur d{fd};
    try {
        toutEcrire(fd, octets, cible);
        // Data is flushed before the rename, so the target never names unwritten content.
        if (::fdatasync(fd) != 0) echecSysteme(Action::enregistrer, cible, errno);
        // Some file systems report write errors only at close.
        if (d.fermer() != 0) echecSysteme(Action::enregistrer, cible, errno);
        if (int const e = placer(temporaire, cible, mode); e != 0) echecSysteme(Action::enregistrer, cible, e);
    } catch (...) {
        d.fermer();
        ::unlink(temporaire.c_str());
        throw;
    }
    // Flushes the folder so the new name itself survives a crash.
    synchroniserDossier(dossier);
}

Nature nature(Chemin const& chemin) noexcept
{
    struct stat info {};
    // A NUL or any stat failure, a dangling link among them, counts as nothing there.
    if (chemin.native().find('\0') != std::string::npos || ::stat(chemin.c_str(), &info) != 0) return {};
    return {.existe = true, .dossier = S_ISDIR(info.st_mode)};
}

bool inscriptible(Chemin const& chemin) noexcept
{
    // access checks the real user and group, not the effective ones.
    return ::access(chemin.c_str(), W_OK) == 0;
}

void creerDossiers(Chemin const& dossier)
{
    cheminSysteme(dossier, Action::creerDossier);
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    if (ec) echecSysteme(Action::creerDossier, dossier, ec.value());
    // Confirms that what stands at the path is a folder, ENOTDIR otherwise.
    if (!nature(dossier).dossier) echecSysteme(Action::creerDossier, dossier, ENOTDIR);
}

std::vector<std::string> noms(Chemin const& dossier) noexcept
{
    std::vector<std::string> resultat;
    DIR* const flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return resultat;
    try {
        // The end of the folder and a read error both end the loop.
        while (auto const* entree = ::readdir(flux)) {
            std::string_view const nom{entree->d_name};
            if (nom != "." && nom != "..") resultat.emplace_back(nom);
        }
    } catch (...) {
        // An allocation failure yields an empty list rather than an exception.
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
    // The pid must be non-empty and the suffix exactly 16 characters.
    if (tiret == 0 || tiret == std::string_view::npos || reste.size() - tiret - 1 != 16) return false;
    auto const chiffre = [](char c) { return c >= '0' && c <= '9'; };
    auto const hexa = [&](char c) { return chiffre(c) || (c >= 'a' && c <= 'f'); };
    auto const pid = reste.substr(0, tiret);
    auto const suffixe = reste.substr(tiret + 1);
    // Lowercase hex only, as nomTemporaire writes it; a name starting with the marker itself was
    // refused above.
    return std::all_of(pid.begin(), pid.end(), chiffre) && std::all_of(suffixe.begin(), suffixe.end(), hexa);
}

void nettoyerTemporaires(Chemin const& dossier) noexcept
{
    for (auto const& nom : noms(dossier)) {
        // A living or uncertain process keeps its temporaries: it may still be writing them.
        if (estTemporaire(nom) && !processusVivant(pidDuTemporaire(nom))) supprimerSansErreur(dossier / nom);
    }
}

}  // namespace tessane::fichiers
