import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { anneesDesRegistres, livreDesRecettes, registreDesAchats, trimestreDe } from "../../page/logic/registres.js";
import {
  ecritureAchat,
  ecritureDepense,
  ecritureEncaissement,
  ecritureLibre,
  ecritureVente,
  enregistrerBrouillon,
  validerEcriture,
} from "../../page/logic/ecritures.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";

describe("quarters", () => {
  const bornes = [
    ["2025-01-01", 1],
    ["2025-03-31", 1],
    ["2025-04-01", 2],
    ["2025-06-30", 2],
    ["2025-07-01", 3],
    ["2025-09-30", 3],
    ["2025-10-01", 4],
    ["2025-12-31", 4],
  ];
  for (const [date, trimestre] of bornes)
    test(`${date} is in quarter ${trimestre}`, () => assert.equal(trimestreDe(date), trimestre));
});

// A micro-entrepreneur's year, with entries on both sides of each quarter's edges.
function micro() {
  const e = nouvelleEntreprise(
    { id: "m", nom: "Atelier", siren: "", regime: "micro", tva: "franchise" },
    [],
    "2025-01-05",
  );
  e.exercices.push({ debut: "2024-01-01", cloture: "2024-12-31" });
  const valider = (ecriture) => validerEcriture(e, ecriture, "2026-01-02");
  const commun = { entreprise: e };
  // receipts
  valider(
    ecritureVente({ ...commun, date: "2025-03-31", client: "Dupont", compteProduit: "706", ttc: 50000, piece: "F1" }),
  );
  valider(
    ecritureEncaissement({
      ...commun,
      date: "2025-04-01",
      client: "Dupont",
      montant: 50000,
      reglement: "virement",
      piece: "F1",
      libelle: "Site internet",
    }),
  );
  valider(
    ecritureVente({
      ...commun,
      date: "2025-03-31",
      client: "Mme Roux",
      compteProduit: "707",
      ttc: 2500,
      reglement: "especes",
      piece: "T12",
      libelle: "Bougies",
    }),
  );
  valider(
    ecritureEncaissement({ ...commun, date: "2025-12-31", client: "Leroy", montant: 12000, reglement: "cheque" }),
  );
  valider(
    ecritureEncaissement({ ...commun, date: "2024-12-31", client: "Ancien", montant: 99900, reglement: "cheque" }),
  );
  enregistrerBrouillon(
    e,
    ecritureEncaissement({ ...commun, date: "2025-06-30", client: "Brouillon", montant: 700, reglement: "carte" }),
  );
  // purchases
  valider(
    ecritureAchat({
      ...commun,
      date: "2025-06-30",
      fournisseur: "Papeterie",
      compteCharge: "6064",
      lignesHT: [{ taux: 2000, ht: 10000 }],
      piece: "P-7",
    }),
  );
  valider(
    ecritureDepense({
      ...commun,
      date: "2025-07-01",
      fournisseur: "SNCF",
      compteCharge: "6251",
      ttc: 4550,
      reglement: "carte",
      libelle: "Train salon",
    }),
  );
  valider(
    ecritureLibre({
      ...commun,
      date: "2025-07-02",
      journal: "BQ",
      libelle: "Paiement Papeterie",
      lignes: [
        { compte: "401", debit: 12000 },
        { compte: "512", credit: 12000 },
      ],
    }),
  );
  enregistrerBrouillon(
    e,
    ecritureAchat({ ...commun, date: "2025-08-01", fournisseur: "Brouillon", compteCharge: "6064", ttc: 100 }),
  );
  return e;
}

describe("the receipts book", () => {
  test("lists money received in date order, by quarter and for the year", () => {
    const livre = livreDesRecettes(micro(), "2025");
    assert.deepEqual(
      livre.lignes.map(({ date, piece, tiers, nature, montant, reglement }) => [
        date,
        piece,
        tiers,
        nature,
        montant,
        reglement,
      ]),
      [
        ["2025-03-31", "T12", "Mme Roux", "Bougies", 2500, "Espèces"],
        ["2025-04-01", "F1", "Dupont", "Site internet", 50000, "Virement"],
        ["2025-12-31", "BQ-000005", "Leroy", "Encaissement Leroy", 12000, "Chèque"],
      ],
    );
    assert.deepEqual(livre.trimestres, [2500, 50000, 0, 12000]);
    assert.equal(livre.total, 64500);
    assert.equal(livre.brouillons, 1);
  });
  test("leaves out a sale on credit, which counts once, when it is received", () => {
    const livre = livreDesRecettes(micro(), "2025");
    assert.ok(!livre.lignes.some((l) => l.nature === "Vente Dupont"));
  });
  test("keeps each year to itself", () => {
    assert.equal(livreDesRecettes(micro(), "2024").total, 99900);
    const { lignes, mois, trimestres, total, brouillons, declaration } = livreDesRecettes(micro(), "2023");
    assert.deepEqual(
      { lignes, mois, trimestres, total, brouillons, annee: declaration.annee },
      {
        lignes: [],
        mois: Array(12).fill(0),
        trimestres: [0, 0, 0, 0],
        total: 0,
        brouillons: 0,
        annee: { marchandises: 0, services: 0, liberal: 0, total: 0 },
      },
    );
  });
});

describe("the purchases register", () => {
  test("lists purchases and paid expenses with their taxes included, but not the payment of a purchase", () => {
    const registre = registreDesAchats(micro(), "2025");
    assert.deepEqual(
      registre.lignes.map(({ date, piece, tiers, nature, montant, reglement }) => [
        date,
        piece,
        tiers,
        nature,
        montant,
        reglement,
      ]),
      [
        ["2025-06-30", "P-7", "Papeterie", "Achat Papeterie", 12000, ""],
        ["2025-07-01", "BQ-000007", "SNCF", "Train salon", 4550, "Carte bancaire"],
      ],
    );
    assert.deepEqual(registre.trimestres, [0, 12000, 4550, 0]);
    assert.equal(registre.total, 16550);
    assert.equal(registre.brouillons, 1);
  });
});

test("the years offered are those with entries, and the current one, most recent first", () => {
  assert.deepEqual(anneesDesRegistres(micro(), 2027), ["2027", "2025", "2024"]);
});

describe("the receipts declared by a micro-entrepreneur", () => {
  // Sales of goods and services paid at once, later, in part, and a receipt paying no known sale.
  function declarant(tva, activite) {
    const e = nouvelleEntreprise({ id: "d", nom: "Déclarant", siren: "", regime: "micro", tva }, [], "2025-01-05");
    if (activite) e.activite = activite;
    const taux = tva === "franchise" ? 0 : 2000;
    const saisies = [
      [
        ecritureVente,
        {
          date: "2025-01-31",
          client: "Roux",
          compteProduit: "707",
          lignesHT: [{ taux, ht: 100000 }],
          reglement: "carte",
        },
      ],
      [ecritureVente, { date: "2025-01-15", client: "Dupont", compteProduit: "706", lignesHT: [{ taux, ht: 50000 }] }],
      [
        ecritureEncaissement,
        { date: "2025-02-01", client: "Dupont", montant: taux ? 60000 : 50000, reglement: "virement" },
      ],
      [
        ecritureVente,
        {
          date: "2025-03-01",
          client: "Leroy",
          compteProduit: "706",
          lignesHT: [
            { taux, ht: 20000, compte: "707" },
            { taux, ht: 30000 },
          ],
        },
      ],
      [
        ecritureEncaissement,
        { date: "2025-03-31", client: "Leroy", montant: taux ? 30000 : 25000, reglement: "cheque" },
      ],
      [ecritureEncaissement, { date: "2025-04-01", client: "Inconnu", montant: 10000, reglement: "especes" }],
    ];
    for (const [construire, champs] of saisies)
      validerEcriture(e, construire({ entreprise: e, piece: "R", ...champs }), "2025-05-01");
    return e;
  }
  const mois = (livre, m) => livre.declaration.mois[m - 1];
  const cas = [
    ["liable to VAT, declares without VAT", "reel-simplifie", undefined, "services"],
    ["under the franchise, declares what was cashed", "franchise", undefined, "services"],
    ["of a liberal profession, declares its services as liberal income", "reel-simplifie", "liberal", "liberal"],
  ];
  for (const [titre, tva, activite, services] of cas) {
    test(titre, () => {
      const livre = livreDesRecettes(declarant(tva, activite), "2025");
      const parts = (marchandises, deServices) => ({
        marchandises,
        services: 0,
        liberal: 0,
        [services]: deServices,
        total: marchandises + deServices,
      });
      assert.deepEqual(mois(livre, 1), parts(100000, 0));
      assert.deepEqual(mois(livre, 2), parts(0, 50000));
      assert.deepEqual(mois(livre, 3), parts(10000, 15000));
      assert.deepEqual(mois(livre, 4), parts(0, 10000));
      assert.deepEqual(livre.declaration.trimestres[0], parts(110000, 65000));
      assert.deepEqual(livre.declaration.annee, parts(110000, 75000));
      assert.equal(livre.nonRapproche, 10000);
      assert.equal(livre.avecTVA, tva !== "franchise");
      assert.equal(livre.mois[0], tva === "franchise" ? 100000 : 120000);
    });
  }
});
