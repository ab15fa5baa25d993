// The maker's tool: build/fabricant cle|sceller|emballer|manifeste … (see README.md).

#include "common/base64.hpp"
#include "tools/fabricant/fabrication.hpp"

#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace tessane;
using namespace tessane::fabrication;

constexpr char const* USAGE =
    "Usage :\n"
    "  fabricant cle <fichier-privé>\n"
    "  fabricant sceller <Tessane.app> <fichier-privé>\n"
    "  fabricant emballer <Tessane.app> <dossier-sortie>\n"
    "  fabricant manifeste <paquet.zip> <fichier-privé> <AAAA-MM-JJ> <notes>\n";

Signataire signataire(ClePrivee const& cle)
{
    return [&cle](std::string_view message) { return cle.signer(message); };
}

int executer(std::span<char*> args)
{
    std::string_view const commande = args.empty() ? "" : args[0];
    if (commande == "cle" && args.size() == 2) {
        auto const cle = ClePrivee::nouvelle();
        cle.ecrire(args[1]);
        std::cout << encoderBase64(cle.publique()) << '\n';
        return 0;
    }
    if (commande == "sceller" && args.size() == 3) {
        sceller(args[1], signataire(ClePrivee::lire(args[2])));
        return 0;
    }
    if (commande == "emballer" && args.size() == 3) {
        std::cout << emballer(args[1], args[2]).string() << '\n';
        return 0;
    }
    if (commande == "manifeste" && args.size() == 5) {
        auto const cle = ClePrivee::lire(args[2]);
        std::cout << manifeste(args[1], signataire(cle), args[3], args[4]) << '\n';
        return 0;
    }
    std::cerr << USAGE;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return executer(std::span<char*>(argv, static_cast<std::size_t>(argc)).subspan(1));
    } catch (std::exception const& e) {
        std::cerr << "fabricant : " << e.what() << '\n';
        return 1;
    }
}
