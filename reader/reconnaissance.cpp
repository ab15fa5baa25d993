#include "reader/reconnaissance.hpp"

#include "reader/geometrie.hpp"

#include <algorithm>
#include <condition_variable>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <thread>
#include <vector>

namespace tessane::Lecteur {

namespace {

constexpr char const* LANGUES = "fra+eng";

// The models that come with the program, in a folder `modeles` beside it (the bundle) or
// above it (the build tree, for tests and benchmarks); the system's when there is none.
std::string dossierModeles()
{
    std::error_code erreur;
    auto dossier = std::filesystem::read_symlink("/proc/self/exe", erreur).parent_path();
    for (int niveau = 0; niveau < 3 && !erreur && !dossier.empty(); ++niveau, dossier = dossier.parent_path()) {
        auto const modeles = dossier / "modeles";
        if (std::filesystem::exists(modeles / "fra.traineddata", erreur) &&
            std::filesystem::exists(modeles / "eng.traineddata", erreur))
            return modeles.string() + "/";
        if (dossier == dossier.root_path()) break;
    }
    return {};
}

// Pages are recognised one per core already. The recogniser's OpenMP teams would otherwise
// spin on the same cores, which makes each page several times slower. The thread-limit
// variable is read when the OpenMP runtime loads, before any code of ours, so the runtime is
// told instead that no parallel region may become active: each one then runs on the thread
// that enters it. The setting holds for the whole process. Looked up by name, since the
// recogniser may as well be built without OpenMP.
void unSeulFilDansLeMoteur()
{
    using Reglage = void (*)(int);
    static Reglage const reglage = reinterpret_cast<Reglage>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (reglage != nullptr) reglage(0);
}

std::unique_ptr<tesseract::TessBaseAPI> nouveauMoteur()
{
    // Dictionaries steer the recogniser towards known words; off, it reports what is printed.
    static std::vector<std::string> const noms{"load_system_dawg", "load_freq_dawg",    "load_punc_dawg",
                                               "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"};
    static std::vector<std::string> const valeurs(noms.size(), "0");
    // One at a time: the library keeps some of its settings (the log file among them) in globals.
    static std::mutex creation;
    std::lock_guard const garde{creation};
    static std::string const modeles = dossierModeles();
    auto moteur = std::make_unique<tesseract::TessBaseAPI>();
    if (moteur->Init(modeles.empty() ? nullptr : modeles.c_str(), LANGUES, tesseract::OEM_LSTM_ONLY, nullptr, 0, &noms,
                     &valeurs, false) != 0)
        throw ErreurSysteme("Les modèles de reconnaissance du texte en français et en anglais sont introuvables.", 0);
    // Its warnings (estimated resolution and the like) would go to standard error.
    moteur->SetVariable("debug_file", "/dev/null");
    // Invoices are laid out in blocks and columns of mixed sizes: read as one uniform block,
    // a large heading (the supplier's name) is lost.
    moteur->SetPageSegMode(tesseract::PSM_AUTO);
    return moteur;
}

class Reserve {
public:
    std::unique_ptr<tesseract::TessBaseAPI> emprunter()
    {
        {
            std::unique_lock verrou{verrou_};
            libre_.wait(verrou, [this] { return !libres_.empty() || crees_ < plafond_; });
            if (!libres_.empty()) {
                auto moteur = std::move(libres_.back());
                libres_.pop_back();
                return moteur;
            }
            ++crees_;
        }
        try {
            return nouveauMoteur();
        } catch (...) {
            {
                std::lock_guard const garde{verrou_};
                --crees_;
            }
            libre_.notify_one();
            throw;
        }
    }

    void rendre(std::unique_ptr<tesseract::TessBaseAPI> moteur) noexcept
    {
        {
            std::lock_guard const garde{verrou_};
            try {
                libres_.push_back(std::move(moteur));
            } catch (...) {
                --crees_;  // no room to keep it: let a later call make another
            }
        }
        libre_.notify_one();
    }

private:
    std::mutex verrou_;
    std::condition_variable libre_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> libres_;
    std::size_t crees_ = 0;
    std::size_t const plafond_ = std::max(1u, std::thread::hardware_concurrency());
};

Reserve& reserve()
{
    static Reserve r;
    return r;
}

// The recogniser keeps the last page's results until told to forget them.
struct Oubli {
    tesseract::TessBaseAPI& moteur;
    ~Oubli() { moteur.Clear(); }
};

}  // namespace

Reconnaisseur::Reconnaisseur() : moteur_(reserve().emprunter()) {}

Reconnaisseur::~Reconnaisseur()
{
    reserve().rendre(std::move(moteur_));
}

std::vector<Mot> Reconnaisseur::mots(Image const& image)
{
    std::vector<Mot> resultat;
    if (image.largeur < 1 || image.hauteur < 1) return resultat;
    unSeulFilDansLeMoteur();
    Oubli const oubli{*moteur_};
    moteur_->SetImage(image.pixels.get(), image.largeur, image.hauteur, 1, static_cast<int>(image.pas));
    if (moteur_->Recognize(nullptr) != 0)
        throw ErreurSysteme("La reconnaissance du texte a échoué sur cette image.", 0);

    std::unique_ptr<tesseract::ResultIterator> const mot{moteur_->GetIterator()};
    if (!mot || mot->Empty(tesseract::RIL_WORD)) return resultat;
    auto constexpr NIVEAU = tesseract::RIL_WORD;
    do {
        std::unique_ptr<char[]> const texte{mot->GetUTF8Text(NIVEAU)};
        if (!texte || texte[0] == '\0') continue;
        int g = 0, h = 0, d = 0, b = 0;
        if (!mot->BoundingBox(NIVEAU, &g, &h, &d, &b)) continue;
        // The line's baseline, longer than the word's, gives its slope most precisely.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        auto pente = 0.0;
        if (mot->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) && x2 != x1)
            pente = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
        auto const boite = Boite{.gauche = static_cast<double>(g),
                                 .haut = static_cast<double>(h),
                                 .droite = static_cast<double>(d),
                                 .bas = static_cast<double>(b)};
        resultat.push_back(motPose(texte.get(), boite, pente));
    } while (mot->Next(NIVEAU));
    return resultat;
}

}  // namespace tessane::Lecteur
