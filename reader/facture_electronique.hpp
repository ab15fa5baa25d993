#pragma once
// Electronic invoices read exactly: the invoice XML inside a PDF, or a CII or UBL file alone,
// mapped to the few values a received invoice is booked from. Every amount, quantity and rate
// stays the document's own decimal text, so that nothing is rounded on the way to the page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessane::Lecteur {

struct PartieFacture {
    std::string nom;
    std::optional<std::string> siren;  // 9 digits, from a SIREN or the start of a SIRET
    std::optional<std::string> tva;
    std::string adresse;  // lines joined by newlines
};

struct TvaParTaux {
    std::string categorie;
    std::string taux;
    std::string base;
    std::string montant;
};

struct LigneFacture {
    std::string libelle;
    std::string quantite;
    std::string prixUnitaire;  // net
    std::string montantHT;
    std::optional<std::string> taux;
};

struct FactureElectronique {
    std::string format;  // "factur-x", "cii" or "ubl"
    std::string profil;
    std::string nature;  // "facture" or "avoir"
    std::string numero;
    std::optional<std::string> date;  // AAAA-MM-JJ
    std::optional<std::string> echeance;
    std::string devise;
    PartieFacture vendeur;
    PartieFacture acheteur;
    std::string totalHT;
    std::optional<std::string> totalTVA;
    std::string totalTTC;
    std::string aPayer;
    std::vector<TvaParTaux> tvaParTaux;
    std::vector<LigneFacture> lignes;
    std::optional<std::string> iban;
    std::string xml;  // the invoice's XML as the document holds it
};

// Largest invoice XML read, and deepest nesting of its elements.
inline constexpr std::size_t TAILLE_MAX_XML = 16u << 20;
inline constexpr int PROFONDEUR_MAX_XML = 64;
// The common root of UBL's namespaces, which end with the document's or the components' module
// ("Invoice-2", "CommonBasicComponents-2"…).
inline constexpr std::string_view RACINE_UBL =
    "urn:oasis:names:spec"
    "ification:ubl:schema:xsd:";

// The invoice a document carries, or nothing when it carries none (an image, a PDF with no
// invoice attachment). `type` is the page's MIME type, possibly empty: a hint only. Raises
// Refus with a French sentence for an invoice that is damaged.
[[nodiscard]] std::optional<FactureElectronique> lireFactureElectronique(std::string_view octets,
                                                                         std::string_view type);

// The CII or UBL invoice of an XML text alone; `format` is what the answer will say for CII
// ("cii", or "factur-x" for a PDF's attachment). Raises Refus for anything but an invoice.
[[nodiscard]] FactureElectronique lireXmlFacture(std::string_view xml, std::string_view formatCii);

}  // namespace tessane::Lecteur
