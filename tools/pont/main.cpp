// Headless driver of the page's channel, for tests and scripting: one JSON request per
// line on standard input, one JSON reply per line on standard output, in reply order.
//
//   {"id": 1, "corps": {"op": "charger"}, "principal": true, "protocole": "compta"}
//   {"id": 1, "valeur": null}
//
// After a successful update install, where the window would restart, it writes {"relance": true}.

#include "bridge/dispatcher.hpp"
#include "common/horloge.hpp"
#include "product/emplacements.hpp"
#include "store/disque.hpp"
#include "update/creation.hpp"

#include <csignal>
#include <filesystem>
#include <glib.h>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace tessane;

struct Pilote {
    GMainLoop* boucle = nullptr;
    std::size_t enAttente = 0;
    bool finEntree = false;

    void peutFinir()
    {
        if (finEntree && enAttente == 0) g_main_loop_quit(boucle);
    }

    void ecrire(nlohmann::json const& ligne)
    {
        std::cout << ligne.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    }

    void traiter(Services& services, std::string const& texte)
    {
        auto const requete = nlohmann::json::parse(texte, nullptr, false);
        if (requete.is_discarded() || !requete.is_object()) {
            ecrire({{"id", nullptr}, {"erreur", "Ligne illisible : un objet JSON est attendu."}});
            return;
        }
        // The id is echoed in the reply, so it is kept only when it is flat: any other value
        // could be nested deep enough for its copy or its dump to run past the stack.
        auto const champId = requete.find("id");
        if (champId != requete.end() && !champId->is_number() && !champId->is_string() && !champId->is_null()) {
            ecrire({{"id", nullptr}, {"erreur", "Ligne illisible : l’id doit être un nombre, un texte ou null."}});
            return;
        }
        auto const id = champId != requete.end() ? *champId : nlohmann::json();
        auto const principal = requete.find("principal");
        auto const protocole = requete.find("protocole");
        Expediteur expediteur{
            .principal = principal == requete.end() || (principal->is_boolean() && principal->get<bool>()),
            .protocole = protocole == requete.end() ? std::string(SCHEMA_PAGES)
                         : protocole->is_string()   ? protocole->get<std::string>()
                                                    : std::string()};
        ++enAttente;
        Repondeur repondeur{[this, id](Reponse reponse) {
            if (reponse.erreur) {
                ecrire({{"id", id}, {"erreur", *reponse.erreur}});
            } else {
                ecrire({{"id", id}, {"valeur", std::move(reponse.valeur)}});
            }
            --enAttente;
            peutFinir();
        }};
        // Handed on as it is: the dispatcher refuses a body too deep before anything walks it.
        static nlohmann::json const sansCorps;
        auto const corps = requete.find("corps");
        recevoir(services, corps != requete.end() ? *corps : sansCorps, expediteur, std::move(repondeur));
    }
};

}  // namespace

int main()
{
    // A file-size limit must give a write error, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    // Input is read on its own thread while replies are written on the main one: reading
    // must not flush the output.
    std::cin.tie(nullptr);

    HorlogeSysteme const horloge;
    Disque disque{emplacementsDuSysteme(), horloge};
    BoucleGlib boucle;
    Travaux arrierePlan{std::max(2u, std::thread::hardware_concurrency())};
    Travaux taches{4};
    // The bundle is the folder holding this program; there is no window to quit, so a relaunch
    // after an update is only reported.
    Pilote pilote;
    auto const maj = creerMiseAJour(
        disque.emplacements().dossierDonnees, std::filesystem::read_symlink("/proc/self/exe").parent_path(), [] {},
        [&pilote] {
            pilote.ecrire({{"relance", true}});
        });
    Services services{disque, nullptr, {.boucle = boucle, .arrierePlan = arrierePlan, .taches = taches}, maj.get()};

    pilote.boucle = g_main_loop_new(nullptr, FALSE);
    std::thread lecteur{[&] {
        std::string ligne;
        while (std::getline(std::cin, ligne)) {
            if (ligne.empty()) continue;
            boucle.poster([&, ligne = std::move(ligne)] { pilote.traiter(services, ligne); });
            ligne.clear();
        }
        boucle.poster([&] {
            pilote.finEntree = true;
            pilote.peutFinir();
        });
    }};
    g_main_loop_run(pilote.boucle);
    lecteur.join();
    g_main_loop_unref(pilote.boucle);
    return 0;
}
