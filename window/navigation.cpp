#include "window/navigation.hpp"

#include "product/pages_chemins.hpp"
#include "window/systeme.hpp"

namespace tessane {

namespace {

std::string_view schema(std::string_view adresse) noexcept
{
    auto const deuxPoints = adresse.find(':');
    if (deuxPoints == std::string_view::npos || deuxPoints == 0) return {};
    auto const candidat = adresse.substr(0, deuxPoints);
    bool const valable = candidat.find_first_not_of(
                             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             "0123456789+-.") == std::string_view::npos;
    return valable ? candidat : std::string_view{};
}

void confierSiPermis(char const* uri, Cible cible) noexcept
{
    if (uri == nullptr) return;
    if (decider(uri, cible) == Decision::confierAuSysteme) static_cast<void>(ouvrirAvecLeSysteme(uri));
}

gboolean deciderPolitique(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) noexcept
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the view cannot show is not shown; it never becomes a download either.
        auto* const reponse = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(reponse) != FALSE) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    try {
        auto* const action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto* const requete = webkit_navigation_action_get_request(action);
        char const* uri = requete != nullptr ? webkit_uri_request_get_uri(requete) : nullptr;
        auto const cible =
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? Cible::nouvelleFenetre : Cible::cadre;
        if (uri != nullptr && decider(uri, cible) == Decision::autoriser) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
            confierSiPermis(uri, cible);
        }
    } catch (...) {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// A script's window.open comes here without a policy decision first. Never a second view.
GtkWidget* creerVue(WebKitWebView*, WebKitNavigationAction* action, gpointer) noexcept
{
    auto* const requete = webkit_navigation_action_get_request(action);
    if (requete != nullptr) confierSiPermis(webkit_uri_request_get_uri(requete), Cible::nouvelleFenetre);
    return nullptr;
}

}  // namespace

Decision decider(std::string_view adresse, Cible cible) noexcept
{
    auto const s = schema(adresse);
    if (s == "https" || s == "mailto") return Decision::confierAuSysteme;
    if (cible == Cible::nouvelleFenetre) return Decision::annuler;
    if (s == SCHEMA_PAGES || s == "about" || s == "blob") return Decision::autoriser;
    return Decision::annuler;
}

void brancherNavigation(WebKitWebView* vue)
{
    g_signal_connect(vue, "decide-policy", G_CALLBACK(deciderPolitique), nullptr);
    g_signal_connect(vue, "create", G_CALLBACK(creerVue), nullptr);
}

}  // namespace tessane
