#include "tools/fabricant/fabrication.hpp"

#include "common/base64.hpp"
#include "common/empreinte.hpp"
#include "common/fichiers.hpp"
#include "product/constantes.hpp"
#include "update/applications.hpp"
#include "update/sceau.hpp"
#include "update/version.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tessane::fabrication {

namespace {

void exiger(bool condition, std::string const& phrase)
{
    if (!condition) throw std::runtime_error(phrase);
}

unsigned char const* octets(std::string_view texte) noexcept
{
    return reinterpret_cast<unsigned char const*>(texte.data());
}

struct FinArchive {
    void operator()(archive* a) const noexcept { archive_write_free(a); }
};
struct FinEntree {
    void operator()(archive_entry* e) const noexcept { archive_entry_free(e); }
};

void ecrireEntree(archive* zip, EntreeZip const& e)
{
    std::unique_ptr<archive_entry, FinEntree> const entree{archive_entry_new()};
    archive_entry_set_pathname(entree.get(), e.nom.c_str());
    archive_entry_set_perm(entree.get(), static_cast<mode_t>(e.mode));
    archive_entry_set_mtime(entree.get(), e.modification != 0 ? e.modification : std::time(nullptr), 0);
    switch (e.type) {
    case EntreeZip::Type::fichier:
        archive_entry_set_filetype(entree.get(), AE_IFREG);
        archive_entry_set_size(entree.get(), static_cast<la_int64_t>(e.contenu.size()));
        break;
    case EntreeZip::Type::dossier: archive_entry_set_filetype(entree.get(), AE_IFDIR); break;
    case EntreeZip::Type::lien:
        archive_entry_set_filetype(entree.get(), AE_IFLNK);
        archive_entry_set_symlink(entree.get(), e.contenu.c_str());
        break;
    }
    exiger(archive_write_header(zip, entree.get()) == ARCHIVE_OK,
           "Écriture de l’archive impossible : " +
               std::string(archive_error_string(zip) ? archive_error_string(zip) : ""));
    if (e.type == EntreeZip::Type::fichier && !e.contenu.empty()) {
        exiger(archive_write_data(zip, e.contenu.data(), e.contenu.size()) == static_cast<la_ssize_t>(e.contenu.size()),
               "Écriture de l’archive impossible.");
    }
}

std::string versionDuPaquet(std::string const& nom)
{
    std::string_view version = nom;
    bool const prefixe = version.starts_with("Tessane-") || version.starts_with("Vemo-");
    if (prefixe) version.remove_prefix(version.find('-') + 1);
    bool const suffixe = version.ends_with("-Mac.zip");
    if (suffixe) version.remove_suffix(std::string_view("-Mac.zip").size());
    exiger(prefixe && suffixe && nombresVersion(version).has_value(),
           "Le paquet doit s’appeler Tessane-<version>-Mac.zip (ou Vemo-<version>-Mac.zip) : « " + nom + " ».");
    return std::string(version);
}

}  // namespace

ClePrivee ClePrivee::nouvelle()
{
    EVP_PKEY* cle = EVP_EC_gen("P-256");
    exiger(cle != nullptr, "Création de la clé impossible.");
    return ClePrivee{cle};
}

ClePrivee ClePrivee::lire(std::filesystem::path const& pem)
{
    std::unique_ptr<FILE, int (*)(FILE*)> const fichier{std::fopen(pem.c_str(), "rb"), &std::fclose};
    exiger(fichier != nullptr, "Impossible de lire la clé « " + pem.string() + " ».");
    EVP_PKEY* cle = PEM_read_PrivateKey(fichier.get(), nullptr, nullptr, nullptr);
    exiger(cle != nullptr, "« " + pem.string() + " » n’est pas une clé privée PEM.");
    ClePrivee resultat{cle};
    char groupe[64] = {};
    std::size_t taille = 0;
    exiger(EVP_PKEY_get_utf8_string_param(cle, OSSL_PKEY_PARAM_GROUP_NAME, groupe, sizeof groupe, &taille) == 1 &&
               std::string_view(groupe) == "prime256v1",
           "« " + pem.string() + " » n’est pas une clé P-256.");
    return resultat;
}

ClePrivee::ClePrivee(ClePrivee&& autre) noexcept : cle_(std::exchange(autre.cle_, nullptr)) {}

ClePrivee::~ClePrivee()
{
    EVP_PKEY_free(cle_);
}

void ClePrivee::ecrire(std::filesystem::path const& pem) const
{
    int const fd = ::open(pem.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    exiger(fd >= 0, "Impossible de créer « " + pem.string() + " » (un fichier de ce nom existe-t-il déjà ?).");
    std::unique_ptr<FILE, int (*)(FILE*)> const fichier{::fdopen(fd, "wb"), &std::fclose};
    if (!fichier) ::close(fd);
    exiger(fichier && PEM_write_PrivateKey(fichier.get(), cle_, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
               std::fflush(fichier.get()) == 0 && ::fsync(fd) == 0,
           "Impossible d’écrire la clé dans « " + pem.string() + " ».");
}

std::string ClePrivee::publique() const
{
    unsigned char point[65];
    std::size_t taille = 0;
    exiger(EVP_PKEY_get_octet_string_param(cle_, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &taille) == 1 &&
               taille == sizeof point,
           "Clé publique illisible.");
    return {reinterpret_cast<char const*>(point), taille};
}

std::string ClePrivee::signer(std::string_view message) const
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> const ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    std::size_t taille = 0;
    exiger(ctx && EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, cle_) == 1 &&
               EVP_DigestSign(ctx.get(), nullptr, &taille, octets(message), message.size()) == 1,
           "Signature impossible.");
    std::string der(taille, '\0');
    exiger(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &taille, octets(message),
                          message.size()) == 1,
           "Signature impossible.");
    auto const* p = octets(der);
    std::unique_ptr<ECDSA_SIG, void (*)(ECDSA_SIG*)> const sig{d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(taille)),
                                                               &ECDSA_SIG_free};
    exiger(sig != nullptr, "Signature impossible.");
    std::string brute(64, '\0');
    auto* sortie = reinterpret_cast<unsigned char*>(brute.data());
    exiger(BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), sortie, 32) == 32 &&
               BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), sortie + 32, 32) == 32,
           "Signature impossible.");
    return brute;
}

void sceller(std::filesystem::path const& bundle, Signataire const& signer)
{
    std::error_code ec;
    std::filesystem::remove(bundle / NOM_SCEAU, ec);
    auto const signee = partieSignee(bundle);
    fichiers::ecrireAtomique(bundle / NOM_SCEAU, texteSceau(signee, signer(signee)), fichiers::Remplacement::remplacer,
                             fichiers::Droits::usuels);
    ::chmod((bundle / NOM_SCEAU).c_str(), 0644);
}

void ecrireZip(std::filesystem::path const& zip, std::vector<EntreeZip> const& entrees)
{
    std::unique_ptr<archive, FinArchive> const sortie{archive_write_new()};
    exiger(sortie && archive_write_set_format_zip(sortie.get()) == ARCHIVE_OK &&
               archive_write_zip_set_compression_deflate(sortie.get()) == ARCHIVE_OK &&
               archive_write_open_filename(sortie.get(), zip.c_str()) == ARCHIVE_OK,
           "Impossible de créer « " + zip.string() + " ».");
    for (auto const& e : entrees) ecrireEntree(sortie.get(), e);
    exiger(archive_write_close(sortie.get()) == ARCHIVE_OK, "Impossible de terminer « " + zip.string() + " ».");
}

std::vector<EntreeZip> entreesDe(std::filesystem::path const& dossier, std::string const& nom)
{
    std::vector<std::pair<std::filesystem::path, std::string>> chemins{{dossier, nom}};
    for (std::filesystem::recursive_directory_iterator it{dossier}, fin; it != fin; ++it) {
        chemins.emplace_back(it->path(), nom + "/" + it->path().lexically_relative(dossier).generic_string());
    }
    std::sort(chemins.begin() + 1, chemins.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
    std::vector<EntreeZip> entrees;
    for (auto const& [chemin, nomEntree] : chemins) {
        struct stat info {};
        exiger(::lstat(chemin.c_str(), &info) == 0, "Impossible de lire « " + chemin.string() + " ».");
        EntreeZip e{.nom = nomEntree,
                    .mode = static_cast<unsigned>(info.st_mode) & 07777U,
                    .contenu = {},
                    .modification = info.st_mtime};
        if (S_ISDIR(info.st_mode)) {
            e.type = EntreeZip::Type::dossier;
            e.nom += "/";
        } else if (S_ISLNK(info.st_mode)) {
            e.type = EntreeZip::Type::lien;
            e.contenu = std::filesystem::read_symlink(chemin).string();
        } else {
            exiger(S_ISREG(info.st_mode),
                   "« " + chemin.string() + " » n’est ni un fichier, ni un dossier, ni un lien.");
            e.contenu = fichiers::lire(chemin);
        }
        entrees.push_back(std::move(e));
    }
    return entrees;
}

std::filesystem::path emballer(std::filesystem::path const& bundle, std::filesystem::path const& sortie)
{
    auto const info = lireInfoApplication(bundle);
    exiger(info && info->versionCourte, "« " + bundle.string() + " » n’a pas d’Info.json avec sa « versionCourte ».");
    auto const zip = sortie / (std::string(NOM_OUTIL) + "-" + *info->versionCourte + "-Mac.zip");
    ecrireZip(zip, entreesDe(bundle, std::string(NOM_OUTIL) + ".app"));
    return zip;
}

std::string manifeste(std::filesystem::path const& paquet, Signataire const& signer, std::string const& date,
                      std::string const& notes)
{
    auto const nom = paquet.filename().string();
    auto const charge = nlohmann::json{
        {"p", "vemo"},
        {"s", "mac"},
        {"v", versionDuPaquet(nom)},
        {"d", date},
        {"fichier", nom},
        {"sha256", empreinteFichier(paquet)},
        {"taille", std::filesystem::file_size(paquet)},
        {"notes", notes},
    };
    auto const signee = "VEMOMAJ1." + versB64url(charge.dump());
    return signee + "." + versB64url(signer(signee));
}

}  // namespace tessane::fabrication
