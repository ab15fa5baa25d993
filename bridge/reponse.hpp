#pragma once
// Replies to the page: a value or an error text, sent exactly once.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tessane {

// Text, truth value, map, list of maps, or nothing (null).
using Valeur = nlohmann::json;

struct Reponse {
    Valeur valeur;                      // null when there is nothing, or on failure
    std::optional<std::string> erreur;  // present only on failure
};

[[nodiscard]] inline Reponse reponseErreur(std::string texte)
{
    return {.valeur = nullptr, .erreur = std::move(texte)};
}

using Calcul = std::function<Valeur()>;

// Runs the work and turns its failure into the error reply carrying its sentence: the one
// place where errors become replies.
[[nodiscard]] Reponse calculer(Calcul const& calcul) noexcept;

// Holds the platform's reply function and calls it exactly once: a message whose
// Repondeur is dropped unanswered still gets an error reply.
class Repondeur {
public:
    using Envoi = std::function<void(Reponse)>;
    explicit Repondeur(Envoi envoi) : envoi_(std::move(envoi)) {}
    Repondeur(Repondeur&& autre) noexcept : envoi_(std::exchange(autre.envoi_, nullptr)) {}
    Repondeur& operator=(Repondeur&&) = delete;
    Repondeur(Repondeur const&) = delete;
    Repondeur& operator=(Repondeur const&) = delete;
    ~Repondeur();

    void envoyer(Reponse reponse) noexcept;
    void avec(Calcul const& calcul) noexcept { envoyer(calculer(calcul)); }
    [[nodiscard]] bool attend() const noexcept { return static_cast<bool>(envoi_); }

private:
    Envoi envoi_;
};

// Sent when a message could not be carried to its end (the work was dropped).
inline constexpr char const* DEMANDE_INTERROMPUE = "La demande a été interrompue avant sa fin.";

}  // namespace tessane
