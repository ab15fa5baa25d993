/*
 * Finds the invoice XML a document carries, either among a PDF's attachments or as a CII or UBL
 * file on its own, and maps it to a FactureElectronique. The path runs from
 * lireFactureElectronique to lireXmlFacture, then to analyser, which refuses oversize text, type
 * declarations and deep nesting before handing the tree to lireCii or lireUbl. Those walk the tree
 * by namespace URI and local name through est, enfant and chemin, all of which accept a null node,
 * so a missing optional element simply yields empty text. Every required or malformed value ends
 * in refuser, which throws Refus with a French sentence; amounts stay the document's own decimal
 * text.
 */
#include "reader/facture_electronique.hpp"

#include "common/erreurs.hpp"
#include "reader/pieces_jointes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>

namespace tessane::Lecteur {

namespace {

// Compared by est against the node's namespace URI, so whatever prefix the document binds to these
// namespaces makes no difference.
constexpr std::string_view NS_CII = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view NS_RAM =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr std::string_view NS_UDT = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";
std::string const NS_FACTURE_UBL = std::string(RACINE_UBL) + "Invoice-2";
std::string const NS_AVOIR_UBL = std::string(RACINE_UBL) + "CreditNote-2";
std::string const NS_CBC = std::string(RACINE_UBL) + "CommonBasicComponents-2";
std::string const NS_CAC = std::string(RACINE_UBL) + "CommonAggregateComponents-2";

// The names the successive versions of the hybrid PDF invoice give their attachment.
constexpr std::array NOMS_FACTURE{std::string_view{"factur-x.xml"}, std::string_view{"zugferd-invoice.xml"},
                                  std::string_view{"xrechnung.xml"}};

// Document type codes (UNTDID 1001) of credit notes; every other code is an invoice's.
constexpr std::array CODES_AVOIR{std::string_view{"81"},  std::string_view{"83"},  std::string_view{"261"},
                                 std::string_view{"262"}, std::string_view{"296"}, std::string_view{"308"},
                                 std::string_view{"381"}, std::string_view{"396"}, std::string_view{"420"},
                                 std::string_view{"458"}, std::string_view{"502"}, std::string_view{"503"},
                                 std::string_view{"532"}};

// Every rejection goes through here; being noreturn, it lets callers such as obligatoire and
// lireCii carry on as if the value were present.
[[noreturn]] void refuser(std::string const& phrase)
{
    throw Refus(phrase);
}

// Lowers byte by byte so that attachment names match NOMS_FACTURE whatever their case; the cast to
// unsigned char keeps std::tolower defined for bytes above 127.
std::string minuscules(std::string_view texte)
{
    std::string resultat(texte);
    std::ranges::transform(resultat, resultat.begin(), [](unsigned char c) { return std::tolower(c); });
    return resultat;
}

// Trims spaces, tabs, CR and LF at both ends: "  12.50\n" gives "12.50", and an all-blank text
// gives an empty view, which later code treats as an absent value.
std::string_view sansBlancs(std::string_view texte)
{
    auto const debut = texte.find_first_not_of(" \t\r\n");
    if (debut == std::string_view::npos) return {};
    return texte.substr(debut, texte.find_last_not_of(" \t\r\n") - debut + 1);
}

// ---- The XML tree, reached by namespace and local name only.

struct LibererDocument {
    // Deleter for Document, so that the libxml2 tree is freed on every path, refusals included.
    void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
using Document = std::unique_ptr<xmlDoc, LibererDocument>;

// Only element nodes that carry a namespace can match, so an element with no namespace is never
// recognised, whatever its name.
bool est(xmlNode const* n, std::string_view ns, std::string_view nom)
{
    return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
           std::string_view(reinterpret_cast<char const*>(n->ns->href)) == ns &&
           std::string_view(reinterpret_cast<char const*>(n->name)) == nom;
}

// Direct children only, in document order. A null parent gives an empty list, which lets lookups
// chain through elements that are missing.
std::vector<xmlNode const*> enfants(xmlNode const* parent, std::string_view ns, std::string_view nom)
{
    std::vector<xmlNode const*> trouves;
    if (parent == nullptr) return trouves;
    for (auto const* n = parent->children; n != nullptr; n = n->next)
        if (est(n, ns, nom)) trouves.push_back(n);
    return trouves;
}

// The first child with that name; any later ones are ignored.
xmlNode const* enfant(xmlNode const* parent, std::string_view ns, std::string_view nom)
{
    auto const trouves = enfants(parent, ns, nom);
    return trouves.empty() ? nullptr : trouves.front();
}

// A path of local names in one namespace ("A/B/C"), following the first match at each step.
xmlNode const* chemin(xmlNode const* depart, std::string_view ns, std::string_view noms)
{
    // For "A/B", the first step finds '/' at 1 and looks up "A", leaving "B"; the next step finds
    // no '/', looks up "B" and leaves nothing. It returns null as soon as one step misses, and
    // returns the start node when the path is empty.
    auto const* n = depart;
    while (n != nullptr && !noms.empty()) {
        auto const barre = noms.find('/');
        n = enfant(n, ns, noms.substr(0, barre));
        noms = barre == std::string_view::npos ? std::string_view{} : noms.substr(barre + 1);
    }
    return n;
}

std::string texte(xmlNode const* n)
{
    if (n == nullptr) return {};
    // xmlNodeGetContent joins the text of every descendant and hands back a buffer the caller
    // owns, released here with xmlFree.
    std::unique_ptr<xmlChar, decltype(xmlFree)> contenu{xmlNodeGetContent(n), xmlFree};
    return contenu ? std::string(sansBlancs(reinterpret_cast<char const*>(contenu.get()))) : std::string{};
}

// A blank or missing element counts as absent rather than as an empty value.
std::optional<std::string> texteSiPresent(xmlNode const* n)
{
    auto t = texte(n);
    if (t.empty()) return std::nullopt;
    return t;
}

// A missing node or attribute gives an empty string, which every caller compares as "no scheme" or
// "no currency".
std::string attribut(xmlNode const* n, char const* nom)
{
    if (n == nullptr) return {};
    std::unique_ptr<xmlChar, decltype(xmlFree)> valeur{xmlGetProp(n, reinterpret_cast<xmlChar const*>(nom)), xmlFree};
    return valeur ? std::string(sansBlancs(reinterpret_cast<char const*>(valeur.get()))) : std::string{};
}

// Counts element levels only: a leaf counts 1, and a root holding one leaf counts 2. Text, comment
// and other nodes do not add depth.
int profondeur(xmlNode const* n)
{
    int plus = 0;
    for (auto const* e = n->children; e != nullptr; e = e->next)
        if (e->type == XML_ELEMENT_NODE) plus = std::max(plus, profondeur(e));
    return plus + 1;
}

// ---- Values checked as they are copied.

std::string const& obligatoire(std::string const& valeur, std::string_view quoi)
{
    // The reference returned is the caller's own argument; every call here either copies it within
    // the same expression or discards it.
    if (valeur.empty()) refuser("Facture électronique incomplète : " + std::string(quoi) + " manque.");
    return valeur;
}

// Accepts an optional '-', digits, then optionally '.' followed by digits. "12." fails because its
// decimal part is empty while a point is present; ".5", "1e3", "1,5" and "" fail too.
bool estDecimal(std::string_view t)
{
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    auto const point = t.find('.');
    auto const entiere = t.substr(0, point);
    auto const decimales = point == std::string_view::npos ? std::string_view{} : t.substr(point + 1);
    auto chiffres = [](std::string_view s) {
        return std::ranges::all_of(s, [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    return !entiere.empty() && chiffres(entiere) && chiffres(decimales) &&
           (point == std::string_view::npos || !decimales.empty());
}

// The document's decimal text itself; a leading plus sign is the only thing dropped.
std::string nombre(std::string valeur, std::string_view quoi)
{
    // Only a single leading '+' is dropped, so "+3.00" is kept as "3.00".
    if (!valeur.empty() && valeur.front() == '+') valeur.erase(0, 1);
    // The message quotes the offending text so that the refusal can be understood without opening
    // the XML.
    if (!estDecimal(valeur))
        refuser("Facture électronique illisible : " + std::string(quoi) + " « " + valeur + " » n’est pas un nombre.");
    return valeur;
}

// Absent or blank gives nullopt, but text that is present and not a number is refused, not treated
// as absent.
std::optional<std::string> nombreSiPresent(xmlNode const* n, std::string_view quoi)
{
    auto t = texte(n);
    if (t.empty()) return std::nullopt;
    return nombre(std::move(t), quoi);
}

// A missing value is refused as incomplete, and a present but malformed one as unreadable.
std::string nombreObligatoire(xmlNode const* n, std::string_view quoi)
{
    return nombre(obligatoire(texte(n), quoi), quoi);
}

// Exactly n ASCII digits. nature passes the code's own size, which turns this into an all-digits
// test.
bool chiffres(std::string_view t, std::size_t n)
{
    return t.size() == n && std::ranges::all_of(t, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "AAAAMMJJ" (CII's format 102) or "AAAA-MM-JJ" (UBL) as "AAAA-MM-JJ".
std::optional<std::string> date(std::string t, std::string_view quoi)
{
    // A missing date is not an error. Only the shape is checked: "12345678" becomes "1234-56-78"
    // and is accepted.
    if (t.empty()) return std::nullopt;
    if (chiffres(t, 8)) t = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
    // Any text other than ten characters in the AAAA-MM-JJ shape is refused, so a UBL date
    // carrying a time-zone suffix is refused as well.
    auto const valide = t.size() == 10 && t[4] == '-' && t[7] == '-' && chiffres(t.substr(0, 4), 4) &&
                        chiffres(t.substr(5, 2), 2) && chiffres(t.substr(8, 2), 2);
    if (!valide)
        refuser("Facture électronique illisible : " + std::string(quoi) + " « " + t + " » n’est pas une date.");
    return t;
}

// A SIREN, or the SIREN at the start of a SIRET, under the French schemes' identifiers.
std::optional<std::string> siren(std::string const& identifiant, std::string const& schema)
{
    // Only spaces are removed, so an identifier broken by dots or dashes matches no scheme and
    // yields nullopt rather than a refusal.
    std::string sansEspaces;
    for (char c : identifiant)
        if (c != ' ') sansEspaces += c;
    // Scheme "0002" needs 9 digits; scheme "0009" needs 14 digits, of which the first 9 are kept.
    // Any other scheme gives nullopt.
    if (schema == "0002" && chiffres(sansEspaces, 9)) return sansEspaces;
    if (schema == "0009" && chiffres(sansEspaces, 14)) return sansEspaces.substr(0, 9);
    return std::nullopt;
}

// "381" is listed and gives "avoir"; "380" is not listed but is all digits and gives "facture";
// "38A" is refused; an empty code is refused by obligatoire first.
std::string nature(std::string const& code)
{
    obligatoire(code, "le type de document");
    if (std::ranges::find(CODES_AVOIR, code) != CODES_AVOIR.end()) return "avoir";
    if (!chiffres(code, code.size()))
        refuser("Facture électronique illisible : type de document « " + code + " » inconnu.");
    return "facture";
}

// Empty pieces are skipped, so missing address parts leave no blank lines; when every piece is
// empty the result is "".
std::string lignesJointes(std::vector<std::string> const& morceaux)
{
    std::string resultat;
    for (auto const& m : morceaux) {
        if (m.empty()) continue;
        if (!resultat.empty()) resultat += '\n';
        resultat += m;
    }
    return resultat;
}

// Both parts give "code ville"; with either one empty, the other is returned alone, without a
// stray space.
std::string codePostalEtVille(std::string const& code, std::string const& ville)
{
    return code.empty() || ville.empty() ? code + ville : code + " " + ville;
}

// ---- Cross Industry Invoice.

PartieFacture partieCii(xmlNode const* partie)
{
    // A null party, such as a missing buyer, yields a party with every field empty, since each
    // lookup below accepts null.
    PartieFacture p;
    p.nom = texte(enfant(partie, NS_RAM, "Name"));
    // The legal organisation's identifier is tried first, then the party's GlobalIDs in order
    // until one fits a scheme that siren accepts.
    auto const* legal = chemin(partie, NS_RAM, "SpecifiedLegalOrganization/ID");
    p.siren = siren(texte(legal), attribut(legal, "schemeID"));
    // Else the party's own identifiers, under the same schemes.
    for (auto const* id : enfants(partie, NS_RAM, "GlobalID")) {
        if (p.siren) break;
        p.siren = siren(texte(id), attribut(id, "schemeID"));
    }
    // Only the first registration whose scheme is "VA" is read; if its text is blank, tva stays
    // nullopt and no later registration is tried.
    for (auto const* fiscal : enfants(partie, NS_RAM, "SpecifiedTaxRegistration")) {
        auto const* id = enfant(fiscal, NS_RAM, "ID");
        if (attribut(id, "schemeID") == "VA") {
            p.tva = texteSiPresent(id);
            break;
        }
    }
    auto const* adresse = enfant(partie, NS_RAM, "PostalTradeAddress");
    auto champ = [&](std::string_view nom) { return texte(enfant(adresse, NS_RAM, nom)); };
    p.adresse = lignesJointes({champ("LineOne"), champ("LineTwo"), champ("LineThree"),
                               codePostalEtVille(champ("PostcodeCode"), champ("CityName")), champ("CountryID")});
    return p;
}

void lireCii(xmlNode const* racine, FactureElectronique& f)
{
    // The profile is informative and not required: it is empty when the context is missing.
    f.profil = texte(chemin(enfant(racine, NS_CII, "ExchangedDocumentContext"), NS_RAM,
                            "GuidelineSpecifiedDocumentContextParameter/ID"));
    auto const* document = enfant(racine, NS_CII, "ExchangedDocument");
    // refuser does not return, so the document is non-null from here on.
    if (document == nullptr) refuser("Facture électronique incomplète : l’en-tête du document manque.");
    f.numero = obligatoire(texte(enfant(document, NS_RAM, "ID")), "le numéro de facture");
    f.nature = nature(texte(enfant(document, NS_RAM, "TypeCode")));
    // The issue date is optional, but a present one with a bad shape refuses the whole invoice.
    f.date = date(texte(chemin(enfant(document, NS_RAM, "IssueDateTime"), NS_UDT, "DateTimeString")), "la date");

    auto const* transaction = enfant(racine, NS_CII, "SupplyChainTradeTransaction");
    if (transaction == nullptr) refuser("Facture électronique incomplète : la transaction manque.");
    auto const* accord = enfant(transaction, NS_RAM, "ApplicableHeaderTradeAgreement");
    // accord may be null; enfant then returns null and the refusal below reports a missing seller.
    auto const* vendeur = enfant(accord, NS_RAM, "SellerTradeParty");
    if (vendeur == nullptr) refuser("Facture électronique incomplète : le vendeur manque.");
    f.vendeur = partieCii(vendeur);
    obligatoire(f.vendeur.nom, "le nom du vendeur");
    // The buyer is optional, and a missing one leaves an empty party.
    f.acheteur = partieCii(enfant(accord, NS_RAM, "BuyerTradeParty"));

    auto const* reglement = enfant(transaction, NS_RAM, "ApplicableHeaderTradeSettlement");
    if (reglement == nullptr) refuser("Facture électronique incomplète : le règlement manque.");
    f.devise = obligatoire(texte(enfant(reglement, NS_RAM, "InvoiceCurrencyCode")), "la devise");
    // Each payment means overwrites f.iban until one holds an IBAN, so f.iban ends as nullopt when
    // none does.
    for (auto const* moyen : enfants(reglement, NS_RAM, "SpecifiedTradeSettlementPaymentMeans")) {
        f.iban = texteSiPresent(chemin(moyen, NS_RAM, "PayeePartyCreditorFinancialAccount/IBANID"));
        if (f.iban) break;
    }
    // One entry per tax breakdown. A missing rate becomes "0", while the base and the amount are
    // required.
    for (auto const* taxe : enfants(reglement, NS_RAM, "ApplicableTradeTax")) {
        f.tvaParTaux.push_back(
            {.categorie = texte(enfant(taxe, NS_RAM, "CategoryCode")),
             .taux = nombreSiPresent(enfant(taxe, NS_RAM, "RateApplicablePercent"), "le taux").value_or("0"),
             .base = nombreObligatoire(enfant(taxe, NS_RAM, "BasisAmount"), "la base de TVA"),
             .montant = nombreObligatoire(enfant(taxe, NS_RAM, "CalculatedAmount"), "le montant de TVA")});
    }
    // Missing payment terms leave termes null and the due date nullopt.
    auto const* termes = enfant(reglement, NS_RAM, "SpecifiedTradePaymentTerms");
    f.echeance = date(texte(chemin(enfant(termes, NS_RAM, "DueDateDateTime"), NS_UDT, "DateTimeString")), "l’échéance");

    // Missing totals leave totaux null, and the first required total then refuses the invoice as
    // incomplete.
    auto const* totaux = enfant(reglement, NS_RAM, "SpecifiedTradeSettlementHeaderMonetarySummation");
    f.totalHT = nombreObligatoire(enfant(totaux, NS_RAM, "TaxBasisTotalAmount"), "le total hors taxes");
    // The VAT total may be given twice, in the invoice's currency and in the accounting one.
    for (auto const* tva : enfants(totaux, NS_RAM, "TaxTotalAmount")) {
        auto const devise = attribut(tva, "currencyID");
        // The first amount with no currency, or in the invoice's currency, wins; if it is blank,
        // totalTVA stays nullopt and the search stops.
        if (devise.empty() || devise == f.devise) {
            f.totalTVA = nombreSiPresent(tva, "le total de TVA");
            break;
        }
    }
    f.totalTTC = nombreObligatoire(enfant(totaux, NS_RAM, "GrandTotalAmount"), "le total toutes taxes");
    f.aPayer = nombreObligatoire(enfant(totaux, NS_RAM, "DuePayableAmount"), "le montant à payer");

    // For each line the product name is optional, and the quantity, net price and line amount are
    // required; a missing rate is kept as nullopt rather than "0".
    for (auto const* ligne : enfants(transaction, NS_RAM, "IncludedSupplyChainTradeLineItem")) {
        auto const* reglementLigne = enfant(ligne, NS_RAM, "SpecifiedLineTradeSettlement");
        f.lignes.push_back(
            {.libelle = texte(chemin(ligne, NS_RAM, "SpecifiedTradeProduct/Name")),
             .quantite =
                 nombreObligatoire(chemin(ligne, NS_RAM, "SpecifiedLineTradeDelivery/BilledQuantity"), "la quantité"),
             .prixUnitaire = nombreObligatoire(
                 chemin(ligne, NS_RAM, "SpecifiedLineTradeAgreement/NetPriceProductTradePrice/ChargeAmount"),
                 "le prix unitaire"),
             .montantHT = nombreObligatoire(
                 chemin(reglementLigne, NS_RAM, "SpecifiedTradeSettlementLineMonetarySummation/LineTotalAmount"),
                 "le montant de la ligne"),
             .taux = nombreSiPresent(chemin(reglementLigne, NS_RAM, "ApplicableTradeTax/RateApplicablePercent"),
                                     "le taux")});
    }
}

// ---- Universal Business Language.

PartieFacture partieUbl(xmlNode const* partie)
{
    // The registered legal name is preferred, with the trading name as the fallback when it is
    // blank.
    PartieFacture p;
    auto const* legale = enfant(partie, NS_CAC, "PartyLegalEntity");
    p.nom = texte(enfant(legale, NS_CBC, "RegistrationName"));
    if (p.nom.empty()) p.nom = texte(chemin(enfant(partie, NS_CAC, "PartyName"), NS_CBC, "Name"));
    // The legal entity's CompanyID is tried first, then only the first PartyIdentification's ID.
    auto const* legal = enfant(legale, NS_CBC, "CompanyID");
    p.siren = siren(texte(legal), attribut(legal, "schemeID"));
    if (!p.siren) {
        auto const* id = chemin(enfant(partie, NS_CAC, "PartyIdentification"), NS_CBC, "ID");
        p.siren = siren(texte(id), attribut(id, "schemeID"));
    }
    // The first tax scheme whose ID is "VAT" supplies the VAT number, even when that number is
    // blank.
    for (auto const* fiscal : enfants(partie, NS_CAC, "PartyTaxScheme")) {
        if (texte(chemin(enfant(fiscal, NS_CAC, "TaxScheme"), NS_CBC, "ID")) == "VAT") {
            p.tva = texteSiPresent(enfant(fiscal, NS_CBC, "CompanyID"));
            break;
        }
    }
    auto const* adresse = enfant(partie, NS_CAC, "PostalAddress");
    auto champ = [&](std::string_view nom) { return texte(enfant(adresse, NS_CBC, nom)); };
    // Street, additional street, free address line, postcode with city, then country code, each on
    // its own line.
    p.adresse = lignesJointes({champ("StreetName"), champ("AdditionalStreetName"),
                               texte(chemin(enfant(adresse, NS_CAC, "AddressLine"), NS_CBC, "Line")),
                               codePostalEtVille(champ("PostalZone"), champ("CityName")),
                               texte(chemin(enfant(adresse, NS_CAC, "Country"), NS_CBC, "IdentificationCode"))});
    return p;
}

void lireUbl(xmlNode const* racine, bool avoir, FactureElectronique& f)
{
    f.profil = texte(enfant(racine, NS_CBC, "CustomizationID"));
    f.numero = obligatoire(texte(enfant(racine, NS_CBC, "ID")), "le numéro de facture");
    // The element's name depends on the root, but the nature still comes from the code's value, so
    // a CreditNote root holding an invoice code gives "facture".
    f.nature = nature(texte(enfant(racine, NS_CBC, avoir ? "CreditNoteTypeCode" : "InvoiceTypeCode")));
    f.date = date(texte(enfant(racine, NS_CBC, "IssueDate")), "la date");
    // Read before the tax totals, since the loop below picks the total whose currency matches
    // f.devise.
    f.devise = obligatoire(texte(enfant(racine, NS_CBC, "DocumentCurrencyCode")), "la devise");

    auto const* vendeur = chemin(racine, NS_CAC, "AccountingSupplierParty/Party");
    if (vendeur == nullptr) refuser("Facture électronique incomplète : le vendeur manque.");
    f.vendeur = partieUbl(vendeur);
    obligatoire(f.vendeur.nom, "le nom du vendeur");
    f.acheteur = partieUbl(chemin(racine, NS_CAC, "AccountingCustomerParty/Party"));

    auto const moyens = enfants(racine, NS_CAC, "PaymentMeans");
    // The document-level due date comes first; failing that, the first payment means with a due
    // date supplies it, and the IBAN comes from the first means with an account ID.
    f.echeance = date(texte(enfant(racine, NS_CBC, "DueDate")), "l’échéance");
    for (auto const* moyen : moyens) {
        if (!f.echeance) f.echeance = date(texte(enfant(moyen, NS_CBC, "PaymentDueDate")), "l’échéance");
        if (!f.iban) f.iban = texteSiPresent(chemin(enfant(moyen, NS_CAC, "PayeeFinancialAccount"), NS_CBC, "ID"));
    }

    // TaxTotal can repeat, once per currency. The total comes from the first one in the invoice's
    // currency or with none, while the subtotals of every TaxTotal are appended.
    for (auto const* total : enfants(racine, NS_CAC, "TaxTotal")) {
        auto const* montant = enfant(total, NS_CBC, "TaxAmount");
        auto const devise = attribut(montant, "currencyID");
        if (!f.totalTVA && (devise.empty() || devise == f.devise))
            f.totalTVA = nombreSiPresent(montant, "le total de TVA");
        for (auto const* sous : enfants(total, NS_CAC, "TaxSubtotal")) {
            auto const* categorie = enfant(sous, NS_CAC, "TaxCategory");
            f.tvaParTaux.push_back(
                {.categorie = texte(enfant(categorie, NS_CBC, "ID")),
                 .taux = nombreSiPresent(enfant(categorie, NS_CBC, "Percent"), "le taux").value_or("0"),
                 .base = nombreObligatoire(enfant(sous, NS_CBC, "TaxableAmount"), "la base de TVA"),
                 .montant = nombreObligatoire(enfant(sous, NS_CBC, "TaxAmount"), "le montant de TVA")});
        }
    }
    auto const* totaux = enfant(racine, NS_CAC, "LegalMonetaryTotal");
    // Total excluding tax, total including tax and amount payable are all required.
    f.totalHT = nombreObligatoire(enfant(totaux, NS_CBC, "TaxExclusiveAmount"), "le total hors taxes");
    f.totalTTC = nombreObligatoire(enfant(totaux, NS_CBC, "TaxInclusiveAmount"), "le total toutes taxes");
    f.aPayer = nombreObligatoire(enfant(totaux, NS_CBC, "PayableAmount"), "le montant à payer");

    // Credit notes name their lines and quantities differently; the remaining paths are the same
    // for both roots.
    for (auto const* ligne : enfants(racine, NS_CAC, avoir ? "CreditNoteLine" : "InvoiceLine")) {
        auto const* article = enfant(ligne, NS_CAC, "Item");
        f.lignes.push_back(
            {.libelle = texte(enfant(article, NS_CBC, "Name")),
             .quantite = nombreObligatoire(enfant(ligne, NS_CBC, avoir ? "CreditedQuantity" : "InvoicedQuantity"),
                                           "la quantité"),
             .prixUnitaire =
                 nombreObligatoire(chemin(enfant(ligne, NS_CAC, "Price"), NS_CBC, "PriceAmount"), "le prix unitaire"),
             .montantHT = nombreObligatoire(enfant(ligne, NS_CBC, "LineExtensionAmount"), "le montant de la ligne"),
             .taux = nombreSiPresent(chemin(enfant(article, NS_CAC, "ClassifiedTaxCategory"), NS_CBC, "Percent"),
                                     "le taux")});
    }
}

// ---- Reading the XML safely.

// An XML document's start: byte order mark and blanks skipped, then '<'.
bool ressembleAXml(std::string_view octets)
{
    // A UTF-8 byte order mark is skipped first, so that it does not hide the opening '<'.
    if (octets.starts_with("\xEF\xBB\xBF")) octets.remove_prefix(3);
    auto const debut = octets.find_first_not_of(" \t\r\n");
    return debut != std::string_view::npos && octets[debut] == '<';
}

Document analyser(std::string_view xml)
{
    // The parser's tables are set up once, before workers use it side by side.
    static std::once_flag initialise;
    // xmlInitParser runs once for the whole process, however many threads reach this at the same
    // time.
    std::call_once(initialise, [] { xmlInitParser(); });
    // The size check also keeps the cast to int below within range, since 16 MiB is far below
    // INT_MAX.
    if (xml.size() > TAILLE_MAX_XML) refuser("Facture électronique trop volumineuse (16 Mo au plus).");
    // A document type declaration is where entities, external ones included, are declared:
    // an invoice has none, so none is read at all.
    if (xml.find("<!DOCTYPE") != std::string_view::npos || xml.find("<!ENTITY") != std::string_view::npos)
        refuser("Facture électronique refusée : elle contient une déclaration de type de document.");
    // NONET forbids fetching anything over the network, NOERROR and NOWARNING keep libxml2 from
    // printing reports, and NOCDATA merges CDATA sections into text, where texte reads them.
    auto const options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    Document document{xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, options)};
    // A null document or a tree with no root element means the parse failed.
    if (!document || xmlDocGetRootElement(document.get()) == nullptr)
        refuser("Facture électronique illisible : le XML est mal formé.");
    // The parsed tree is checked as well: an internal or external subset means that a declaration
    // was read anyway.
    if (document->intSubset != nullptr || document->extSubset != nullptr)
        refuser("Facture électronique refusée : elle contient une déclaration de type de document.");
    // The whole tree is measured before any reader walks it.
    if (profondeur(xmlDocGetRootElement(document.get())) > PROFONDEUR_MAX_XML)
        refuser("Facture électronique refusée : ses éléments sont imbriqués trop profondément.");
    return document;
}

// The same three roots that lireXmlFacture dispatches on.
bool racineDeFacture(xmlNode const* racine)
{
    return est(racine, NS_CII, "CrossIndustryInvoice") || est(racine, NS_FACTURE_UBL, "Invoice") ||
           est(racine, NS_AVOIR_UBL, "CreditNote");
}

bool estNomDeFacture(std::string const& nom)
{
    // Exact name after lowering, so "Factur-X.XML" matches, while any other name or a name with a
    // path in front does not.
    return std::ranges::find(NOMS_FACTURE, minuscules(nom)) != NOMS_FACTURE.end();
}

// An attachment not named as an invoice is one when its root says so.
bool estXmlDeFacture(std::string_view octets)
{
    // The cheap tests come first. A Refus from analyser (malformed, declared type, too deep) means
    // "not an invoice" here, so a damaged attachment with another name is skipped instead of
    // failing the document.
    if (!ressembleAXml(octets) || octets.size() > TAILLE_MAX_XML) return false;
    try {
        auto const document = analyser(octets);
        return racineDeFacture(xmlDocGetRootElement(document.get()));
    } catch (Refus const&) {
        return false;
    }
}

}  // namespace

FactureElectronique lireXmlFacture(std::string_view xml, std::string_view formatCii)
{
    // Refusals from analyser reach the caller unchanged.
    auto const document = analyser(xml);
    auto const* racine = xmlDocGetRootElement(document.get());
    FactureElectronique f;
    if (est(racine, NS_CII, "CrossIndustryInvoice")) {
        // The caller chooses the label for CII; UBL is always labelled "ubl".
        f.format = formatCii;
        lireCii(racine, f);
    } else if (est(racine, NS_FACTURE_UBL, "Invoice") || est(racine, NS_AVOIR_UBL, "CreditNote")) {
        f.format = "ubl";
        lireUbl(racine, est(racine, NS_AVOIR_UBL, "CreditNote"), f);
    } else {
        refuser("Le XML de ce document n’est pas une facture électronique (CII ou UBL).");
    }
    // The whole XML text is kept alongside the mapped values.
    f.xml = xml;
    return f;
}

std::optional<FactureElectronique> lireFactureElectronique(std::string_view octets, std::string_view type)
{
    // What the bytes are decides; the type only says where to look when they are neither.
    auto const pdf = octets.substr(0, 1024).find("%PDF-") != std::string_view::npos;
    // The "%PDF-" marker anywhere in the first 1024 bytes, or a declared PDF whose bytes do not
    // start like XML. Bytes opening with "<?xml" under type "application/pdf" are therefore read
    // as XML.
    if (pdf || (type == "application/pdf" && !ressembleAXml(octets))) {
        // With no attachments to read, the document is taken to carry no invoice.
        auto const pieces = piecesJointes(octets);
        if (!pieces) return std::nullopt;
        // Attachments bearing an invoice name take precedence, in attachment order; a damaged one
        // raises Refus rather than falling back to the root test below.
        for (auto const& piece : *pieces)
            if (estNomDeFacture(piece.nom)) return lireXmlFacture(piece.octets, "factur-x");
        for (auto const& piece : *pieces)
            if (estXmlDeFacture(piece.octets)) return lireXmlFacture(piece.octets, "factur-x");
        return std::nullopt;
    }
    // A type mentioning "xml" gets the bytes parsed even when they do not look like XML, and
    // analyser then refuses them as malformed.
    auto const xmlAnnonce = type.find("xml") != std::string_view::npos;
    // Neither announced nor shaped as XML, as with an image, means no invoice, without any
    // refusal.
    if (!xmlAnnonce && !ressembleAXml(octets)) return std::nullopt;
    return lireXmlFacture(octets, "cii");
}

}  // namespace tessane::Lecteur
