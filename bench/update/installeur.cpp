// One install, alone in its process, for the memory benchmark: writes to the last argument
// the resident memory at rest (once the updater is made) and the peak, in kB.
// Arguments: data folder, application, authority, key (base64), version, result file.

#include "update/mise_a_jour.hpp"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in kB.
long memoire(std::string const& cle)
{
    std::ifstream status("/proc/self/status");
    std::string ligne;
    while (std::getline(status, ligne)) {
        if (ligne.starts_with(cle)) return std::stol(ligne.substr(cle.size()));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::cerr << "usage : bench_maj_installeur données application autorité clé version relevé\n";
        return 2;
    }
    try {
        tessane::MiseAJour maj{{.site = "https://localhost",
                                .cle = argv[4],
                                .autoriteEnPlus = argv[3],
                                .dossierDonnees = argv[1],
                                .application = argv[2],
                                .reglages = std::filesystem::path(argv[1]) / "reglages.json",
                                .quitter = {},
                                .relance = {}}};
        auto const repos = memoire("VmRSS:");
        auto const reponse = maj.installer(argv[5]);
        auto const pic = memoire("VmHWM:");
        std::ofstream(argv[6]) << repos << ' ' << pic << '\n';
        return 0;
    } catch (std::exception const& e) {
        // The caller discards the output: the reason goes where it reads.
        std::ofstream(argv[6]) << e.what() << '\n';
        return 1;
    }
}
