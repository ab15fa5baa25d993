import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { centimesExacts, luDeFactureElectronique, tauxEnCentiemes } from "../../page/logic/facture-electronique.js";
import { ecritureDeFacture, verifierSaisie } from "../../page/logic/saisie-facture.js";
import { formaterValeur } from "../../page/logic/saisie-facture.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";

describe("decimal texts of an electronic invoice", () => {
  test("amounts into cents, exactly", () => {
    const cas = [
      ["1234.56", 123456],
      ["1234.5", 123450],
      ["1234", 123400],
      ["0.125", 13],
      ["0.1249999", 12],
      ["-15.005", -1501],
      ["12345678901.23", 1234567890123],
      ["  7.10 ", 710],
      ["1 234.56", null],
      ["1,5", null],
      ["", null],
      [null, null],
    ];
    for (const [texte, attendu] of cas) assert.equal(centimesExacts(texte), attendu, String(texte));
  });

  test("rates into hundredths of a percent", () => {
    const cas = [
      ["20", 2000],
      ["20.00", 2000],
      ["5.5", 550],
      ["2.100", 210],
      ["0", 0],
      ["8.125", null],
      ["-20", null],
      ["150", null],
      ["vingt", null],
    ];
    for (const [texte, attendu] of cas) assert.equal(tauxEnCentiemes(texte), attendu, texte);
  });
});

const FACTURE = {
  format: "factur-x",
  profil: "urn:cen.eu:en16931:2017",
  nature: "facture",
  numero: "F-2026-0042",
  date: "2026-11-03",
  echeance: "2026-12-03",
  devise: "EUR",
  vendeur: {
    nom: "Papeterie du Centre SARL",
    siren: "552100554",
    tva: "FR40552100554",
    adresse: "1 rue A\n75001 Paris",
  },
  acheteur: { nom: "Client", siren: null, tva: null, adresse: "" },
  // 100.00 at 20 % less a 10.00 allowance, 200.00 at 5.5 %, 50.00 exempt.
  totaux: { ht: "340.00", tva: "29.00", ttc: "369.00", aPayer: "369.00" },
  tvaParTaux: [
    { categorie: "S", taux: "20.00", base: "90.00", montant: "18.00" },
    { categorie: "S", taux: "5.50", base: "200.00", montant: "11.00" },
    { categorie: "E", taux: "0", base: "50.00", montant: "0.00" },
  ],
  lignes: [{ libelle: "Ramettes", quantite: "3.0000", prixUnitaire: "33.3333", montantHT: "100.00", taux: "20.00" }],
  iban: "fr76 3000 6000 0112 3456 7890 189",
};

// The form's texts as the view fills them from a reading.
function textesDuFormulaire({ lu, avoir }, compte = "6064") {
  return {
    fournisseur: lu.fournisseur[0]?.valeur ?? "",
    numero: lu.numero?.valeur ?? "",
    date: formaterValeur("date", lu.date?.valeur),
    lignes: lu.lignes.map((l) => ({
      taux: String(l.taux),
      ht: formaterValeur("montant", l.ht?.valeur),
      tva: formaterValeur("montant", l.tva?.valeur),
    })),
    ttc: formaterValeur("montant", lu.ttc?.valeur),
    iban: formaterValeur("iban", lu.iban?.valeur),
    compte,
    reglement: "",
    avoir,
  };
}

describe("an electronic invoice read into the form", () => {
  test("every field, each rate's base and VAT, marked as read from the invoice", () => {
    const lecture = luDeFactureElectronique(FACTURE);
    assert.deepEqual(lecture.lu.fournisseur, [{ valeur: "Papeterie du Centre SARL", mots: [], electronique: true }]);
    assert.equal(lecture.lu.numero.valeur, "F-2026-0042");
    assert.equal(lecture.lu.date.valeur, "2026-11-03");
    assert.equal(lecture.lu.ttc.valeur, 36900);
    assert.equal(lecture.lu.iban.valeur, "FR7630006000011234567890189");
    assert.deepEqual(
      lecture.lu.lignes.map((l) => [l.taux, l.ht.valeur, l.tva.valeur]),
      [
        [2000, 9000, 1800],
        [550, 20000, 1100],
        [0, 5000, 0],
      ],
    );
    assert.ok(lecture.lu.lignes.every((l) => l.ht.electronique && l.tva.electronique));
    assert.deepEqual(
      { avoir: lecture.avoir, siren: lecture.siren, echeance: lecture.echeance, format: lecture.format },
      { avoir: false, siren: "552100554", echeance: "2026-12-03", format: "factur-x" },
    );
    const { facture, erreurs } = verifierSaisie(textesDuFormulaire(lecture));
    assert.deepEqual(erreurs, []);
    assert.deepEqual([facture.ht, facture.tva, facture.ttc], [34000, 2900, 36900]);
  });

  test("breakdowns of one rate make one line", () => {
    const { lu } = luDeFactureElectronique({
      ...FACTURE,
      totaux: { ht: "80.00", tva: "0.00", ttc: "80.00" },
      tvaParTaux: [
        { categorie: "E", taux: "0", base: "50.00", montant: "0.00" },
        { categorie: "Z", taux: "0.00", base: "30.00", montant: "0.00" },
      ],
    });
    assert.deepEqual(
      lu.lignes.map((l) => [l.taux, l.ht.valeur, l.tva.valeur]),
      [[0, 8000, 0]],
    );
  });

  test("missing optional parts leave their fields empty", () => {
    const { lu, siren, echeance } = luDeFactureElectronique({
      format: "ubl",
      nature: "facture",
      numero: "7",
      date: "2026-01-31",
      echeance: null,
      vendeur: { nom: "Atelier", siren: null, tva: null, adresse: "" },
      totaux: { ht: "10.00", tva: "2.00", ttc: "12.00", aPayer: "12.00" },
      tvaParTaux: [],
      lignes: [],
      iban: null,
    });
    assert.equal(lu.iban, null);
    assert.equal(siren, null);
    assert.equal(echeance, null);
    // No breakdown: the totals make one line at the rate they imply.
    assert.deepEqual(
      lu.lignes.map((l) => [l.taux, l.ht.valeur, l.tva.valeur]),
      [[2000, 1000, 200]],
    );
  });

  test("with no breakdown nor VAT total, the VAT is what separates the totals", () => {
    const { lu } = luDeFactureElectronique({
      format: "cii",
      nature: "avoir",
      numero: "7",
      date: null,
      vendeur: { nom: "Boulangerie" },
      totaux: { ht: "10", tva: null, ttc: "10.55", aPayer: "+10.55" },
      tvaParTaux: [],
    });
    assert.deepEqual(
      lu.lignes.map((l) => [l.taux, l.ht.valeur, l.tva.valeur]),
      [[550, 1000, 55]],
    );
    assert.equal(lu.date, null);
    assert.equal(lu.ttc.valeur, 1055);
  });

  test("a credit note, or an invoice with a negative total, is booked as the purchase reversed", () => {
    const entreprise = nouvelleEntreprise(
      { id: "e1", nom: "Atelier", siren: "", regime: "reel", tva: "reel-normal" },
      [],
      "2026-01-10",
    );
    const credit = {
      ...FACTURE,
      totaux: { ht: "100.00", tva: "20.00", ttc: "120.00" },
      tvaParTaux: [{ categorie: "S", taux: "20", base: "100.00", montant: "20.00" }],
    };
    const negative = {
      ...credit,
      nature: "facture",
      totaux: { ht: "-100.00", tva: "-20.00", ttc: "-120.00" },
      tvaParTaux: [{ categorie: "S", taux: "20", base: "-100.00", montant: "-20.00" }],
    };
    for (const reponse of [{ ...credit, nature: "avoir" }, negative]) {
      const lecture = luDeFactureElectronique(reponse);
      assert.equal(lecture.avoir, true);
      const { facture, erreurs } = verifierSaisie(textesDuFormulaire(lecture));
      assert.deepEqual(erreurs, []);
      const ecriture = ecritureDeFacture(entreprise, facture, "doc-1");
      const sens = Object.fromEntries(
        ecriture.lignes.map((l) => [l.compte, l.debit === undefined ? -l.credit : l.debit]),
      );
      assert.equal(sens["6064"], -10000);
      assert.ok(Object.entries(sens).some(([compte, m]) => compte.startsWith("4456") && m === -2000));
      assert.ok(Object.entries(sens).some(([compte, m]) => compte.startsWith("401") && m === 12000));
      assert.match(ecriture.libelle, /^Avoir /);
    }
  });
});
