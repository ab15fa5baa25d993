import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  ecritureAchat,
  ecritureReglementFournisseur,
  enregistrerBrouillon,
  SaisieRefusee,
  validerEcriture,
  verifierEcriture,
} from "../../page/logic/ecritures.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { ecritureDeFacture, verifierSaisie } from "../../page/logic/saisie-facture.js";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);

function entreprise(tva = "reel-normal") {
  return nouvelleEntreprise({ id: "e1", nom: "Atelier", siren: "", regime: "reel", tva }, [], "2025-01-10");
}

const sens = (ecriture) => ecriture.lignes.map((l) => [l.compte, l.debit ? "D" : "C", l.debit ?? l.credit]);

const achat = { date: "2025-03-12", piece: "F-118", fournisseur: "Papeterie Martin", compteCharge: "6064" };

describe("purchases and their payment", () => {
  const cas = [
    ["a purchase not paid yet is owed to the supplier", {}, "AC", "401"],
    ["a purchase paid by card leaves the bank", { reglement: "carte" }, "BQ", "512"],
    ["a purchase paid by direct debit leaves the bank", { reglement: "prelevement" }, "BQ", "512"],
    ["a purchase paid in cash leaves the till", { reglement: "especes" }, "CA", "530"],
  ];
  for (const [nom, saisie, journal, compte] of cas) {
    test(nom, () => {
      const e = entreprise();
      const ecriture = ecritureAchat({ ...achat, ...saisie, entreprise: e, lignesHT: [{ taux: 2000, ht: 10000 }] });
      assert.equal(ecriture.nature, "achat");
      assert.equal(ecriture.journal, journal);
      assert.deepEqual(sens(ecriture), [
        ["6064", "D", 10000],
        ["44566", "D", 2000],
        [compte, "C", 12000],
      ]);
      verifierEcriture(e, ecriture);
    });
  }

  test("a supplier payment debits the supplier and credits the means of payment", () => {
    const e = entreprise();
    const paiement = (reglement) =>
      ecritureReglementFournisseur({
        entreprise: e,
        fournisseur: " Papeterie  Martin ",
        date: "2025-04-02",
        piece: "VIR-12",
        montant: 12000,
        reglement,
      });
    const virement = paiement("virement");
    assert.deepEqual(
      { nature: virement.nature, journal: virement.journal, tiers: virement.tiers, libelle: virement.libelle },
      {
        nature: "reglementFournisseur",
        journal: "BQ",
        tiers: "Papeterie Martin",
        libelle: "Règlement fournisseur Papeterie Martin",
      },
    );
    assert.deepEqual(sens(virement), [
      ["401", "D", 12000],
      ["512", "C", 12000],
    ]);
    assert.deepEqual(sens(paiement("especes")).at(-1), ["530", "C", 12000]);
    verifierEcriture(e, virement);
  });

  const refus = [
    ["without a means of payment", { montant: 100 }, /mode de règlement/],
    ["without a supplier", { montant: 100, reglement: "cheque", fournisseur: " " }, /fournisseur/],
    ["of no amount", { montant: 0, reglement: "cheque" }, /montant positif/],
  ];
  for (const [nom, saisie, motif] of refus) {
    test(`refuses a supplier payment ${nom}`, () =>
      assert.throws(
        () =>
          ecritureReglementFournisseur({ entreprise: entreprise(), fournisseur: "X", date: "2025-04-02", ...saisie }),
        refusee(motif),
      ));
  }
});

describe("fixed assets bought", () => {
  test("go to their class 2 account, their VAT to the account of VAT on fixed assets, and are owed on 404", () => {
    const e = entreprise();
    const ecriture = ecritureAchat({
      ...achat,
      entreprise: e,
      compteCharge: "2183",
      lignesHT: [
        { taux: 2000, ht: 90000 },
        { taux: 2000, ht: 5000, compte: "6064" },
      ],
    });
    assert.deepEqual(sens(ecriture), [
      ["2183", "D", 90000],
      ["6064", "D", 5000],
      ["44562", "D", 18000],
      ["44566", "D", 1000],
      ["404", "C", 108000],
      ["401", "C", 6000],
    ]);
    verifierEcriture(e, ecriture);
  });

  test("paying one debits the account of the invoice it settles, and only a supplier's", () => {
    const e = entreprise();
    const reglement = (compteFournisseur) =>
      ecritureReglementFournisseur({
        entreprise: e,
        fournisseur: "Informatique Sud",
        date: "2025-04-30",
        piece: "VIR-12",
        montant: 108000,
        reglement: "virement",
        compteFournisseur,
      });
    assert.deepEqual(sens(reglement("404")), [
      ["404", "D", 108000],
      ["512", "C", 108000],
    ]);
    assert.deepEqual(sens(reglement(undefined))[0], ["401", "D", 108000]);
    for (const compte of ["411", "4049"]) assert.throws(() => reglement(compte), refusee(/compte de fournisseur/));
  });

  test("other classes stay refused", () =>
    assert.throws(
      () => ecritureAchat({ ...achat, entreprise: entreprise(), compteCharge: "512", ttc: 100 }),
      refusee(/classe 6 ou 2/),
    ));
});

describe("a received invoice", () => {
  const formulaire = {
    fournisseur: "Papeterie Martin",
    numero: "F-2025-118",
    date: "12/03/2025",
    lignes: [{ taux: "2000", ht: "1 500,00", tva: "300,00" }],
    ttc: "1 800,00",
    iban: "",
    compte: "2183",
  };

  test("is kept as a draft with its document, then validated unchanged but for its number", () => {
    const e = entreprise();
    const { facture, erreurs } = verifierSaisie(formulaire);
    assert.deepEqual(erreurs, []);
    const brouillon = enregistrerBrouillon(e, ecritureDeFacture(e, facture, "doc-1"));
    assert.equal(brouillon.numero, undefined);
    assert.deepEqual(brouillon.documents, ["doc-1"]);
    assert.deepEqual(sens(brouillon), [
      ["2183", "D", 150000],
      ["44562", "D", 30000],
      ["404", "C", 180000],
    ]);
    const validee = validerEcriture(e, e.ecritures[0], "2025-03-20");
    const { numero, validation, ...contenu } = validee;
    assert.deepEqual(contenu, brouillon);
    assert.equal(validation, "2025-03-20");
    assert.match(numero, /^\d+$/);
    assert.equal(e.ecritures.length, 1);
  });

  test("already paid is recorded against the means of payment", () => {
    const e = entreprise();
    const { facture } = verifierSaisie({ ...formulaire, compte: "6064", reglement: "carte" });
    const ecriture = ecritureDeFacture(e, facture, "doc-1");
    assert.equal(ecriture.journal, "BQ");
    assert.deepEqual(sens(ecriture).at(-1), ["512", "C", 180000]);
  });

  test("refuses an unknown means of payment on its field", () =>
    assert.deepEqual(verifierSaisie({ ...formulaire, reglement: "troc" }).erreurs, [
      { champ: "reglement", message: "Choisissez le mode de règlement." },
    ]));
});
