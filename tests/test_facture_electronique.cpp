/*
 * Tests lireFactureElectronique, which reads the bytes of a document into a structured invoice.
 * The input may be CII or UBL XML given directly, or a CII file attached to a PDF, which is then
 * reported as factur-x. The helper lu converts the result with enValeur and drops its XML copy, so
 * each case can be compared with a JSON literal. The helper phrase captures the Refus sentence
 * given for a damaged document. Bytes that are no structured invoice give null rather than a
 * refusal. A last test sends requests through the bridge worker, where a refusal becomes an
 * "erreur" field.
 */
#include "reader/facture_electronique.hpp"

#include "bridge/valeurs.hpp"
#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/dessin.hpp"
#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace tessane {
namespace {

using namespace test;
using Lecteur::FactureElectronique;
using Lecteur::lireFactureElectronique;

// An invoice with two VAT rates, a document-level allowance on the 20 % one, a due date and
// an IBAN; the seller named by SIRET, the buyer by SIREN.
constexpr std::string_view CII = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
 xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
 xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
 <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>
  <ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
 <rsm:ExchangedDocument><ram:ID>F-2026-0042</ram:ID><ram:TypeCode>380</ram:TypeCode>
  <ram:IssueDateTime><udt:DateTimeString format="102">20260915</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
 <rsm:SupplyChainTradeTransaction>
  <ram:IncludedSupplyChainTradeLineItem>
   <ram:SpecifiedTradeProduct><ram:Name>Papier A4</ram:Name></ram:SpecifiedTradeProduct>
   <ram:SpecifiedLineTradeAgreement><ram:NetPriceProductTradePrice><ram:ChargeAmount>100.0000</ram:ChargeAmount></ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>
   <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="C62">10.000</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
   <ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>20</ram:RateApplicablePercent></ram:ApplicableTradeTax>
    <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>1000.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement>
  </ram:IncludedSupplyChainTradeLineItem>
  <ram:IncludedSupplyChainTradeLineItem>
   <ram:SpecifiedTradeProduct><ram:Name>Livre « Comptabilité »</ram:Name></ram:SpecifiedTradeProduct>
   <ram:SpecifiedLineTradeAgreement><ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount></ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>
   <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="C62">2</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
   <ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>5.50</ram:RateApplicablePercent></ram:ApplicableTradeTax>
    <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>200.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement>
  </ram:IncludedSupplyChainTradeLineItem>
  <ram:ApplicableHeaderTradeAgreement>
   <ram:SellerTradeParty><ram:Name>Papeterie Durand SARL</ram:Name>
    <ram:SpecifiedLegalOrganization><ram:ID schemeID="0009">12345678900017</ram:ID></ram:SpecifiedLegalOrganization>
    <ram:PostalTradeAddress><ram:PostcodeCode>75011</ram:PostcodeCode><ram:LineOne>12 rue des Lilas</ram:LineOne><ram:LineTwo>Bât. B</ram:LineTwo><ram:CityName>Paris</ram:CityName><ram:CountryID>FR</ram:CountryID></ram:PostalTradeAddress>
    <ram:SpecifiedTaxRegistration><ram:ID schemeID="FC">0123456789</ram:ID></ram:SpecifiedTaxRegistration>
    <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">FR32123456789</ram:ID></ram:SpecifiedTaxRegistration>
   </ram:SellerTradeParty>
   <ram:BuyerTradeParty><ram:Name>Atelier Martin</ram:Name>
    <ram:SpecifiedLegalOrganization><ram:ID schemeID="0002">987654321</ram:ID></ram:SpecifiedLegalOrganization>
   </ram:BuyerTradeParty>
  </ram:ApplicableHeaderTradeAgreement>
  <ram:ApplicableHeaderTradeDelivery/>
  <ram:ApplicableHeaderTradeSettlement>
   <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
   <ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>30</ram:TypeCode></ram:SpecifiedTradeSettlementPaymentMeans>
   <ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>
    <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>FR7630006000011234567890189</ram:IBANID></ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>
   <ram:ApplicableTradeTax><ram:CalculatedAmount>190.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>950.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>20</ram:RateApplicablePercent></ram:ApplicableTradeTax>
   <ram:ApplicableTradeTax><ram:CalculatedAmount>11.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>200.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>5.50</ram:RateApplicablePercent></ram:ApplicableTradeTax>
   <ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>50.00</ram:ActualAmount>
    <ram:CategoryTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>20</ram:RateApplicablePercent></ram:CategoryTradeTax></ram:SpecifiedTradeAllowanceCharge>
   <ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString format="102">20261015</udt:DateTimeString></ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>
   <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:LineTotalAmount>1200.00</ram:LineTotalAmount><ram:AllowanceTotalAmount>50.00</ram:AllowanceTotalAmount>
    <ram:TaxBasisTotalAmount>1150.00</ram:TaxBasisTotalAmount><ram:TaxTotalAmount currencyID="EUR">201.00</ram:TaxTotalAmount>
    <ram:GrandTotalAmount>1351.00</ram:GrandTotalAmount><ram:DuePayableAmount>1351.00</ram:DuePayableAmount>
   </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
  </ram:ApplicableHeaderTradeSettlement>
 </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
)";

// The fewest parts a CII invoice holds: no lines, dates of payment, bank account or VAT total.
constexpr std::string_view CII_MINIMAL =
    R"(<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
 xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
 xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
 <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:factur-x.eu:1p0:minimum</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
 <rsm:ExchangedDocument><ram:ID>7</ram:ID><ram:TypeCode>381</ram:TypeCode></rsm:ExchangedDocument>
 <rsm:SupplyChainTradeTransaction>
  <ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Boulangerie</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>
  <ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
   <ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:TaxBasisTotalAmount>10</ram:TaxBasisTotalAmount>
    <ram:GrandTotalAmount>10.55</ram:GrandTotalAmount><ram:DuePayableAmount>+10.55</ram:DuePayableAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>
  </ram:ApplicableHeaderTradeSettlement>
 </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";

// Writes each "ubl:<module>" namespace of a sample in full.
std::string espacesUbl(std::string_view xml)
{
    // Only a quote followed by "ubl:" is replaced, so attribute values change while the cac: and
    // cbc: element prefixes stay untouched. For example, xmlns="ubl:Invoice-2" gets RACINE_UBL in
    // place of "ubl:".
    std::string texte{xml};
    std::string const court = "\"ubl:";
    std::string const complet = "\"" + std::string(Lecteur::RACINE_UBL);
    // The next search starts after the inserted text, so a replacement is never searched again,
    // even if RACINE_UBL itself contains the pattern.
    for (auto i = texte.find(court); i != std::string::npos; i = texte.find(court, i + complet.size()))
        texte.replace(i, court.size(), complet);
    return texte;
}

// A credit note: the due date and the account under the payment means, the VAT total also
// given in the accounting currency.
std::string const UBL_AVOIR = espacesUbl(R"(<?xml version="1.0"?>
<CreditNote xmlns="ubl:CreditNote-2"
 xmlns:cac="ubl:CommonAggregateComponents-2"
 xmlns:cbc="ubl:CommonBasicComponents-2">
 <cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>
 <cbc:ID>AV-12</cbc:ID><cbc:IssueDate>2026-10-01</cbc:IssueDate><cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>
 <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode>
 <cac:AccountingSupplierParty><cac:Party>
  <cac:PartyName><cbc:Name>Garage du Port</cbc:Name></cac:PartyName>
  <cac:PostalAddress><cbc:StreetName>3 quai Ouest</cbc:StreetName><cbc:CityName>Brest</cbc:CityName><cbc:PostalZone>29200</cbc:PostalZone><cac:Country><cbc:IdentificationCode>FR</cbc:IdentificationCode></cac:Country></cac:PostalAddress>
  <cac:PartyTaxScheme><cbc:CompanyID>FR40552081317</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
  <cac:PartyLegalEntity><cbc:RegistrationName>Garage du Port SAS</cbc:RegistrationName><cbc:CompanyID schemeID="0002">552081317</cbc:CompanyID></cac:PartyLegalEntity>
 </cac:Party></cac:AccountingSupplierParty>
 <cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Atelier Martin</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>
 <cac:PaymentMeans><cbc:PaymentMeansCode>30</cbc:PaymentMeansCode><cbc:PaymentDueDate>2026-10-31</cbc:PaymentDueDate>
  <cac:PayeeFinancialAccount><cbc:ID>FR7611808009101234567890147</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>
 <cac:TaxTotal><cbc:TaxAmount currencyID="USD">26.10</cbc:TaxAmount></cac:TaxTotal>
 <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">24.00</cbc:TaxAmount>
  <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">120.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">24.00</cbc:TaxAmount>
   <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20.00</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>
 </cac:TaxTotal>
 <cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="EUR">120.00</cbc:LineExtensionAmount>
  <cbc:TaxExclusiveAmount currencyID="EUR">120.00</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID="EUR">144.00</cbc:TaxInclusiveAmount>
  <cbc:PayableAmount currencyID="EUR">144.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
 <cac:CreditNoteLine><cbc:ID>1</cbc:ID><cbc:CreditedQuantity unitCode="HUR">1.5</cbc:CreditedQuantity>
  <cbc:LineExtensionAmount currencyID="EUR">120.00</cbc:LineExtensionAmount>
  <cac:Item><cbc:Name>Main d’œuvre</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20.00</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item>
  <cac:Price><cbc:PriceAmount currencyID="EUR">80.00</cbc:PriceAmount></cac:Price></cac:CreditNoteLine>
</CreditNote>)");

// An invoice with the due date at the top and the seller named by SIRET among its identifiers.
std::string const UBL_FACTURE = espacesUbl(R"(<Invoice xmlns="ubl:Invoice-2"
 xmlns:cac="ubl:CommonAggregateComponents-2"
 xmlns:cbc="ubl:CommonBasicComponents-2">
 <cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>
 <cbc:ID>2026/118</cbc:ID><cbc:IssueDate>2026-11-02</cbc:IssueDate><cbc:DueDate>2026-12-02</cbc:DueDate>
 <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
 <cac:AccountingSupplierParty><cac:Party>
  <cac:PartyIdentification><cbc:ID schemeID="0009">55208131700030</cbc:ID></cac:PartyIdentification>
  <cac:PartyName><cbc:Name>Imprimerie Nord</cbc:Name></cac:PartyName>
 </cac:Party></cac:AccountingSupplierParty>
 <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">0.21</cbc:TaxAmount>
  <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">1.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">0.21</cbc:TaxAmount>
   <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>21</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>
 </cac:TaxTotal>
 <cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount currencyID="EUR">1.00</cbc:TaxExclusiveAmount>
  <cbc:TaxInclusiveAmount currencyID="EUR">1.21</cbc:TaxInclusiveAmount><cbc:PrepaidAmount currencyID="EUR">1.00</cbc:PrepaidAmount>
  <cbc:PayableAmount currencyID="EUR">0.21</cbc:PayableAmount></cac:LegalMonetaryTotal>
</Invoice>)");

// The answer the page receives, without the XML it carries back.
Valeur lu(std::string_view octets, std::string_view type = "")
{
    // The declared media type is passed through unchanged; several tests below show that the
    // reader goes by the bytes instead.
    auto const facture = lireFactureElectronique(octets, type);
    // No invoice found becomes a JSON null, so a case can expect nullptr directly.
    if (!facture) return nullptr;
    auto valeur = enValeur(*facture);
    // The XML copy is compared once, in its own test, instead of being repeated in every expected
    // literal.
    valeur.erase("xml");
    return valeur;
}

std::string phrase(std::string_view octets, std::string_view type = "")
{
    // Only a Refus is caught; any other exception escapes and fails the test on its own.
    try {
        (void)lireFactureElectronique(octets, type);
    } catch (Refus const& refus) {
        return refus.what();
    }
    // A sentinel sentence makes a missing refusal show up as a readable mismatch against the
    // expected phrase.
    return "(aucun refus)";
}

// A one-page digital PDF carrying the given files as attachments.
std::string pdfAvecPiecesJointes(std::vector<std::pair<std::string, std::string_view>> const& pieces)
{
    // With no pieces, the loop does nothing and the bare one-page PDF is returned.
    DossierTemporaire dossier;
    auto const page = dossier.chemin() / "page.pdf";
    poser(page, pdf({{.largeur = 595, .hauteur = 842, .dessin = {}}}));
    auto courant = page;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Each attachment goes in its own numbered folder, so two pieces may share a name while
        // each keeps its bare file name.
        auto const sousDossier = dossier.chemin() / std::to_string(i);
        std::filesystem::create_directories(sousDossier);
        poser(sousDossier / pieces[i].first, pieces[i].second);
        // qpdf writes each step to a new file from the previous one, so the attachments accumulate
        // in order.
        auto const suivant = dossier.chemin() / ("avec" + std::to_string(i) + ".pdf");
        Lancement ajout;
        ajout.arguments = {"qpdf",
                           courant.string(),
                           "--add-attachment",
                           (sousDossier / pieces[i].first).string(),
                           "--mimetype=text/xml",
                           "--",
                           suivant.string()};
        auto const r = lancer(ajout);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_EQ(r.code, 0) << r.erreurs;
        courant = suivant;
    }
    // The last PDF is read while the temporary folder is still in scope.
    return contenu(courant);
}

// Worked totals: the lines sum to 1000 + 200 = 1200, and the 50 allowance gives 1150 before tax.
// At 20 %, the base 1000 − 50 = 950 gives 190; at 5.50 %, 200 gives 11; so tax is 201 and the
// total 1351. The amounts stay as written ("10.000", "100.0000", "20", "5.50"). The seller's SIREN
// is the first nine digits of its SIRET, and its VAT number comes from the VA registration, not
// the FC one. The address joins line one, line two, postcode with city, and country by newlines.
constexpr std::string_view ATTENDU_CII = R"({"format": "cii", "profil": "urn:cen.eu:en16931:2017", "nature": "facture",
 "numero": "F-2026-0042", "date": "2026-09-15", "echeance": "2026-10-15", "devise": "EUR",
 "vendeur": {"nom": "Papeterie Durand SARL", "siren": "123456789", "tva": "FR32123456789",
             "adresse": "12 rue des Lilas\nBât. B\n75011 Paris\nFR"},
 "acheteur": {"nom": "Atelier Martin", "siren": "987654321", "tva": null, "adresse": ""},
 "totaux": {"ht": "1150.00", "tva": "201.00", "ttc": "1351.00", "aPayer": "1351.00"},
 "tvaParTaux": [{"categorie": "S", "taux": "20", "base": "950.00", "montant": "190.00"},
                {"categorie": "S", "taux": "5.50", "base": "200.00", "montant": "11.00"}],
 "lignes": [{"libelle": "Papier A4", "quantite": "10.000", "prixUnitaire": "100.0000", "montantHT": "1000.00", "taux": "20"},
            {"libelle": "Livre « Comptabilité »", "quantite": "2", "prixUnitaire": "100.00", "montantHT": "200.00",
             "taux": "5.50"}],
 "iban": "FR7630006000011234567890189"})";

// A CII attached to a PDF reads exactly like the same XML given alone, except for the format name.
Valeur attenduFacturX()
{
    auto attendu = Valeur::parse(ATTENDU_CII);
    attendu["format"] = "factur-x";
    return attendu;
}

// If the fragment is missing, the expectation fails and replace then throws std::out_of_range,
// because npos lies past the string's end.
std::string remplace(std::string_view texte, std::string_view avant, std::string_view apres)
{
    std::string resultat(texte);
    auto const position = resultat.find(avant);
    EXPECT_NE(position, std::string::npos) << avant;
    return resultat.replace(position, avant.size(), apres);
}

// One XML case: a test name, the input, the declared media type (possibly empty) and the expected
// answer as JSON text.
struct CasXml {
    std::string nom;
    std::string_view xml;
    std::string type;
    std::string_view attendu;
};

class XmlSeul : public testing::TestWithParam<CasXml> {};

TEST_P(XmlSeul, givesTheDocumentsValuesExactly)
{
    auto const& cas = GetParam();
    // Whole-value equality, so any extra, missing or reformatted field fails the case.
    EXPECT_EQ(lu(cas.xml, cas.type), Valeur::parse(cas.attendu));
}

// In ciiMinimal, type code 381 reads as an avoir. The leading "+" of "+10.55" is dropped, while
// "10" stays without decimals. Absent names become empty strings, but absent identifiers, dates
// and totals become null. In ublAvoir, the legal registration name is preferred to the trading
// name, and the EUR tax total is chosen over the USD one. In ublFacture, the amount due is the
// stated 0.21, which already deducts the 1.00 prepaid, and the due date comes from the top level.
INSTANTIATE_TEST_SUITE_P(
    Factures, XmlSeul,
    testing::Values(
        CasXml{"cii", CII, "application/xml", ATTENDU_CII}, CasXml{"ciiSansType", CII, "", ATTENDU_CII},
        CasXml{"ciiMinimal", CII_MINIMAL, "text/xml", R"({"format": "cii", "profil": "urn:factur-x.eu:1p0:minimum",
 "nature": "avoir", "numero": "7", "date": null, "echeance": null, "devise": "EUR",
 "vendeur": {"nom": "Boulangerie", "siren": null, "tva": null, "adresse": ""},
 "acheteur": {"nom": "", "siren": null, "tva": null, "adresse": ""},
 "totaux": {"ht": "10", "tva": null, "ttc": "10.55", "aPayer": "10.55"},
 "tvaParTaux": [], "lignes": [], "iban": null})"},
        CasXml{"ublAvoir", UBL_AVOIR, "", R"({"format": "ubl", "profil": "urn:cen.eu:en16931:2017", "nature": "avoir",
 "numero": "AV-12", "date": "2026-10-01", "echeance": "2026-10-31", "devise": "EUR",
 "vendeur": {"nom": "Garage du Port SAS", "siren": "552081317", "tva": "FR40552081317",
             "adresse": "3 quai Ouest\n29200 Brest\nFR"},
 "acheteur": {"nom": "Atelier Martin", "siren": null, "tva": null, "adresse": ""},
 "totaux": {"ht": "120.00", "tva": "24.00", "ttc": "144.00", "aPayer": "144.00"},
 "tvaParTaux": [{"categorie": "S", "taux": "20.00", "base": "120.00", "montant": "24.00"}],
 "lignes": [{"libelle": "Main d’œuvre", "quantite": "1.5", "prixUnitaire": "80.00", "montantHT": "120.00", "taux": "20.00"}],
 "iban": "FR7611808009101234567890147"})"},
        CasXml{"ublFacture", UBL_FACTURE, "application/xml", R"({"format": "ubl", "profil": "urn:cen.eu:en16931:2017",
 "nature": "facture", "numero": "2026/118", "date": "2026-11-02", "echeance": "2026-12-02", "devise": "EUR",
 "vendeur": {"nom": "Imprimerie Nord", "siren": "552081317", "tva": null, "adresse": ""},
 "acheteur": {"nom": "", "siren": null, "tva": null, "adresse": ""},
 "totaux": {"ht": "1.00", "tva": "0.21", "ttc": "1.21", "aPayer": "0.21"},
 "tvaParTaux": [{"categorie": "S", "taux": "21", "base": "1.00", "montant": "0.21"}], "lignes": [], "iban": null})"}),
    [](auto const& cas) { return cas.param.nom; });

TEST(FactureElectronique, keepsTheXmlItWasReadFrom)
{
    // An empty type still finds the CII, as the ciiSansType case also shows.
    auto const facture = lireFactureElectronique(CII, "");
    ASSERT_TRUE(facture);
    // The XML is kept byte for byte, including its declaration line.
    EXPECT_EQ(facture->xml, CII);
}

TEST(FactureElectronique, takesTheSirenFromTheSellersIdentifiersWhenNoLegalRegistrationGivesIt)
{
    // A 14-digit scheme 0009 identifier gives its first nine digits, and a 9-digit scheme 0002 one
    // is kept as it is. Another scheme, or a 0009 identifier of the wrong length, gives no SIREN.
    for (auto const& [identifiant, attendu] : std::vector<std::pair<std::string, Valeur>>{
             {R"(<ram:GlobalID schemeID="0009">40483304800022</ram:GlobalID>)", "404833048"},
             {R"(<ram:GlobalID schemeID="0002">404833048</ram:GlobalID>)", "404833048"},
             {R"(<ram:GlobalID schemeID="0088">3012345000003</ram:GlobalID>)", nullptr},
             {R"(<ram:GlobalID schemeID="0009">4048330480002</ram:GlobalID>)", nullptr}}) {
        // The identifier is placed inside the seller, just before its name, in the minimal
        // invoice, which has no legal registration.
        auto const xml =
            remplace(CII_MINIMAL, "<ram:Name>Boulangerie</ram:Name>", identifiant + "<ram:Name>Boulangerie</ram:Name>");
        EXPECT_EQ(lu(xml).at("vendeur").at("siren"), attendu) << identifiant;
    }
}

TEST(FactureElectronique, trustsTheBytesOverTheTypeTheyCameWith)
{
    // XML bytes are read as XML whatever type they came with.
    EXPECT_EQ(lu(CII, "application/pdf").at("format"), "cii");
    EXPECT_EQ(lu(CII, "image/png").at("format"), "cii");
    // PDF bytes labelled as XML are still opened as a PDF and searched for attachments.
    EXPECT_EQ(lu(pdfAvecPiecesJointes({{"factur-x.xml", CII}}), "application/xml"), attenduFacturX());
}

TEST(FactureElectronique, findsTheInvoiceAttachedToAPdfUnderEachUsualName)
{
    // The two spellings differing only in case are both accepted; each name is tried with the PDF
    // type and with no type.
    for (std::string nom : {"factur-x.xml", "zugferd-invoice.xml", "ZUGFeRD-invoice.xml", "xrechnung.xml"}) {
        auto const document = pdfAvecPiecesJointes({{nom, CII}});
        EXPECT_EQ(lu(document, "application/pdf"), attenduFacturX()) << nom;
        EXPECT_EQ(lu(document, ""), attenduFacturX()) << nom;
    }
}

// COMMANDE has a CII-like root that is not an invoice root, so it is skipped rather than refused.
TEST(FactureElectronique, picksTheInvoiceAmongSeveralAttachments)
{
    constexpr std::string_view COMMANDE =
        R"(<rsm:SCRDMCCBDACIOMessageStructure xmlns:rsm="urn:un:unece:uncefact:data:SCRDMCCBDACIOMessageStructure:100"/>)";
    // Named as an invoice, after other files.
    EXPECT_EQ(lu(pdfAvecPiecesJointes({{"notes.txt", "bonjour"}, {"order-x.xml", COMMANDE}, {"factur-x.xml", CII}})),
              attenduFacturX());
    // Under another name, known by its root.
    EXPECT_EQ(lu(pdfAvecPiecesJointes({{"order-x.xml", COMMANDE}, {"facture 118.xml", CII}})), attenduFacturX());
    // No invoice among them, or no attachment at all: an ordinary PDF.
    EXPECT_EQ(lu(pdfAvecPiecesJointes({{"order-x.xml", COMMANDE}, {"notes.txt", "bonjour"}})), nullptr);
    // A PDF with no attachments at all is also null, which leaves it to other readers.
    EXPECT_EQ(lu(pdf({{.largeur = 595, .hauteur = 842, .dessin = {}}}), "application/pdf"), nullptr);
}

TEST(FactureElectronique, answersNothingForWhatIsNoStructuredInvoice)
{
    // A PNG signature and empty input are answered with null, not with a refusal.
    EXPECT_EQ(lu("\x89PNG\r\n\x1a\n", "image/png"), nullptr);
    EXPECT_EQ(lu("", ""), nullptr);
    // Bytes that a PDF would be, but that do not open as one: left to the reader of scans.
    EXPECT_EQ(lu("%PDF-1.7 tronqué", "application/pdf"), nullptr);
}

// One damaged input: a test name, its bytes, the declared type and the exact sentence expected
// from the Refus.
struct CasRefus {
    std::string nom;
    std::string octets;
    std::string type;
    std::string phrase;
};

class FactureAbimee : public testing::TestWithParam<CasRefus> {};

TEST_P(FactureAbimee, isRefusedWithASentence)
{
    auto const& cas = GetParam();
    EXPECT_EQ(phrase(cas.octets, cas.type), cas.phrase);
}

// Shared by every case whose XML does not parse, whether truncated, not XML at all, or using an
// undeclared entity.
std::string const MAL_FORME = "Facture électronique illisible : le XML est mal formé.";
// Shared by every document carrying a DOCTYPE, whatever that declaration would have done.
std::string const DTD = "Facture électronique refusée : elle contient une déclaration de type de document.";

// Each level holds ten of the one below: a few hundred bytes that expand to gigabytes.
std::string bombe()
{
    // Level 0 is the four bytes "rire"; each of the nine levels above holds ten references to the
    // level below. So &e9; stands for 10^9 copies, about 4 GB of text.
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"rire\">\n";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">\n";
    }
    // The expected answer is the DTD refusal, so the document is refused before any expansion
    // could run.
    return xml + "]>\n" + remplace(CII_MINIMAL, "<ram:ID>7</ram:ID>", "<ram:ID>&e9;</ram:ID>");
}

// Builds a chain of niveaux nested ram:Note elements placed just after the document number.
std::string imbrique(int niveaux)
{
    std::string ouverture, fermeture;
    for (int i = 0; i < niveaux; ++i) {
        ouverture += "<ram:Note>";
        fermeture += "</ram:Note>";
    }
    // The chain sits inside ExchangedDocument, two levels below the root, so with
    // PROFONDEUR_MAX_XML notes the deepest element lies beyond that limit.
    return remplace(CII_MINIMAL, "<ram:ID>7</ram:ID>", "<ram:ID>7</ram:ID>" + ouverture + fermeture);
}

// The entiteExterne and dtdExterne cases would reach a file or a network address if resolved; both
// are expected to get the plain DTD refusal instead. The enorme case hides TAILLE_MAX_XML bytes in
// a comment, so the document is larger than the limit. A root with the right local name but no
// namespace is still not an invoice. The montantAvecVirgule and dateImpossible refusals quote the
// raw text and name the field. Only the first "2026-11-02", the issue date, is replaced. An
// attachment named factur-x.xml that is not an invoice is refused, whereas the same content under
// another name is skipped.
INSTANTIATE_TEST_SUITE_P(
    Refus, FactureAbimee,
    testing::Values(
        CasRefus{"tronquee", std::string(CII.substr(0, CII.size() / 2)), "", MAL_FORME},
        CasRefus{"pasDuXml", "bonjour", "application/xml", MAL_FORME}, CasRefus{"bombe", bombe(), "", DTD},
        CasRefus{"entiteExterne",
                 "<!DOCTYPE r [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>" +
                     remplace(CII_MINIMAL, "<ram:ID>7</ram:ID>", "<ram:ID>&secret;</ram:ID>"),
                 "", DTD},
        CasRefus{"dtdExterne", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/facture.dtd\">" + std::string(CII_MINIMAL), "",
                 DTD},
        CasRefus{"entiteNonDeclaree", remplace(CII_MINIMAL, "<ram:ID>7</ram:ID>", "<ram:ID>&nbsp;</ram:ID>"), "",
                 MAL_FORME},
        CasRefus{"enorme",
                 remplace(CII_MINIMAL, "<ram:ID>7</ram:ID>",
                          "<ram:ID>7</ram:ID><!--" + std::string(Lecteur::TAILLE_MAX_XML, 'x') + "-->"),
                 "", "Facture électronique trop volumineuse (16 Mo au plus)."},
        CasRefus{"tropProfonde", imbrique(Lecteur::PROFONDEUR_MAX_XML), "",
                 "Facture électronique refusée : ses éléments sont imbriqués trop profondément."},
        CasRefus{"autreRacine", espacesUbl("<Order xmlns=\"ubl:Order-2\"/>"), "",
                 "Le XML de ce document n’est pas une facture électronique (CII ou UBL)."},
        CasRefus{"racineSansEspaceDeNoms", "<CrossIndustryInvoice/>", "text/xml",
                 "Le XML de ce document n’est pas une facture électronique (CII ou UBL)."},
        CasRefus{"sansMontantAPayer", remplace(CII_MINIMAL, "<ram:DuePayableAmount>+10.55</ram:DuePayableAmount>", ""),
                 "", "Facture électronique incomplète : le montant à payer manque."},
        CasRefus{"sansNumero", remplace(UBL_FACTURE, "<cbc:ID>2026/118</cbc:ID>", ""), "",
                 "Facture électronique incomplète : le numéro de facture manque."},
        CasRefus{
            "sansVendeur",
            remplace(CII_MINIMAL, "<ram:SellerTradeParty><ram:Name>Boulangerie</ram:Name></ram:SellerTradeParty>", ""),
            "", "Facture électronique incomplète : le vendeur manque."},
        CasRefus{"montantAvecVirgule",
                 remplace(CII_MINIMAL, "10.55</ram:GrandTotalAmount>", "10,55</ram:GrandTotalAmount>"), "",
                 "Facture électronique illisible : le total toutes taxes « 10,55 » n’est pas un nombre."},
        CasRefus{"dateImpossible", remplace(UBL_FACTURE, "2026-11-02", "02/11/2026"), "",
                 "Facture électronique illisible : la date « 02/11/2026 » n’est pas une date."},
        CasRefus{"pieceJointeQuiNEstPasUneFacture",
                 pdfAvecPiecesJointes({{"factur-x.xml", espacesUbl("<Order xmlns=\"ubl:Order-2\"/>")}}),
                 "application/pdf", "Le XML de ce document n’est pas une facture électronique (CII ou UBL)."},
        CasRefus{"pieceJointeAbimee", pdfAvecPiecesJointes({{"factur-x.xml", CII.substr(0, 300)}}), "application/pdf",
                 MAL_FORME}),
    [](auto const& cas) { return cas.param.nom; });

// Uses the sandbox for maison(), the home folder handed to the bridge process.
class LireFactureElectronique : public BacASable {};

TEST_F(LireFactureElectronique, answersThroughTheBridgeFromAWorker)
{
    // Four requests in one run: a PDF holding a CII, a PNG header, malformed XML, and text that is
    // not base64.
    auto const resultat = lancer(lancementPont(
        maison(),
        requetes({{{"op", "lireFactureElectronique"},
                   {"b64", encoderBase64(pdfAvecPiecesJointes({{"factur-x.xml", CII}}))},
                   {"type", "application/pdf"}},
                  {{"op", "lireFactureElectronique"}, {"b64", encoderBase64("\x89PNG\r\n")}, {"type", "image/png"}},
                  {{"op", "lireFactureElectronique"}, {"b64", encoderBase64("<a>")}, {"type", "text/xml"}},
                  {{"op", "lireFactureElectronique"}, {"b64", "pas du base64"}, {"type", ""}}})));
    // The worker exits with 0 even though two requests fail, because each error is reported in its
    // own answer.
    ASSERT_EQ(resultat.code, 0) << resultat.erreurs;
    auto const lignes = reponses(resultat);
    ASSERT_EQ(lignes.size(), 4u) << resultat.sortie;
    std::map<int, Valeur> parId;
    // Answers are matched by id rather than by position, so their order does not matter; ids 1 to
    // 4 are expected to follow the order of the requests.
    for (auto const& ligne : lignes) parId[ligne.at("id").get<int>()] = ligne;
    ASSERT_TRUE(parId[1].contains("valeur")) << parId[1];
    auto facture = parId[1].at("valeur");
    // Unlike lu, the bridge answer keeps the XML, so it is checked here and then removed before
    // the comparison.
    EXPECT_EQ(facture.at("xml"), CII);
    facture.erase("xml");
    EXPECT_EQ(facture, attenduFacturX());
    // A document that is no invoice is a success whose value is null, not an error.
    EXPECT_EQ(parId[2], Valeur::parse(R"({"id": 2, "valeur": null})"));
    EXPECT_EQ(parId[3],
              Valeur::parse(R"({"id": 3, "erreur": "Facture électronique illisible : le XML est mal formé."})"));
    // Undecodable base64 fails before any reading, with its own short message instead of a Refus
    // sentence.
    EXPECT_EQ(parId[4], Valeur::parse(R"({"id": 4, "erreur": "Fichier illisible"})"));
}

}  // namespace
}  // namespace tessane
