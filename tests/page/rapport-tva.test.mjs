import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { periodesDe, syntheseTVA } from "../../page/logic/rapport-tva.js";
import { lignesTVA } from "../../page/logic/rapports-csv.js";
import { ecritureAchatAutoliquidee } from "../../page/logic/autoliquidation.js";
import {
  ecritureAchat,
  ecritureEncaissement,
  ecritureLibre,
  ecritureVente,
  validerEcriture,
} from "../../page/logic/ecritures.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { deuxExercices, entrepriseDe, EXERCICE_2025 } from "./fixtures/deux-exercices.mjs";

const ANNEE = { debut: "2025-01-01", cloture: "2025-12-31" };

// A company with the years 2024 to 2026 and the entries given, built by the guided builders and
// validated: [builder, fields] pairs.
function societe(options, saisies) {
  const e = {
    ...nouvelleEntreprise({ id: "s", nom: "Société", siren: "", regime: "reel", tva: "reel-normal" }, [], "2025-01-05"),
    ...options,
  };
  e.exercices = [{ debut: "2024-01-01", cloture: "2024-12-31" }, ANNEE, { debut: "2026-01-01", cloture: "2026-12-31" }];
  for (const [construire, champs] of saisies)
    validerEcriture(e, construire({ entreprise: e, piece: "F1", ...champs }), "2026-02-01");
  return e;
}

const vente = (date, client, compteProduit, ht, autres = {}) => [
  ecritureVente,
  { date, client, compteProduit, lignesHT: [{ taux: 2000, ht }], ...autres },
];
const encaissement = (date, client, montant) => [
  ecritureEncaissement,
  { date, client, montant, reglement: "virement" },
];
const achat = (date, compteCharge, ht) => [
  ecritureAchat,
  { date, fournisseur: "Fournil", compteCharge, lignesHT: [{ taux: 2000, ht }] },
];

// Collected VAT by month, only the months that have some.
function collecteeParMois(e, exercice = ANNEE) {
  const s = syntheseTVA(e, exercice);
  return Object.fromEntries(s.periodes.filter((p) => p.collectee !== 0).map((p) => [p.id, p.collectee]));
}

describe("the VAT periods", () => {
  const cas = [
    ["reel-normal", {}, ANNEE, "mois", 12, "Janvier 2025"],
    ["reel-normal", { tvaTrimestrielle: true }, ANNEE, "trimestre", 4, "1er trimestre 2025"],
    ["reel-simplifie", {}, ANNEE, "exercice", 1, "Année 2025"],
    [
      "reel-simplifie",
      {},
      { debut: "2024-07-01", cloture: "2025-06-30" },
      "exercice",
      1,
      "Exercice du 01/07/2024 au 30/06/2025",
    ],
  ];
  for (const [tva, options, exercice, par, nombre, premier] of cas) {
    test(`of the ${tva} regime ${JSON.stringify(options)} are ${nombre} by ${par}`, () => {
      const s = syntheseTVA(societe({ tva, ...options }, []), exercice);
      assert.equal(s.par, par);
      assert.equal(s.periodes.length, nombre);
      assert.equal(s.periodes[0].titre, premier);
      assert.deepEqual([s.periodes[0].debut, s.periodes.at(-1).fin], [exercice.debut, exercice.cloture]);
    });
  }

  test("of a company under the franchise do not exist", () => {
    assert.deepEqual(syntheseTVA(societe({ tva: "franchise" }, []), ANNEE), { franchise: true });
  });

  test("of a year cut by quarter keep the whole quarters", () => {
    assert.deepEqual(
      periodesDe({ debut: "2025-02-15", cloture: "2025-04-10" }, "trimestre").map((p) => p.id),
      ["2025-T1", "2025-T2"],
    );
  });

  test("by quarter are allowed only while the year's VAT due stays under 4 000 €", () => {
    const sous = societe({ tvaTrimestrielle: true }, [vente("2025-02-01", "A", "707", 1999900)]);
    const au = societe({ tvaTrimestrielle: true }, [vente("2025-02-01", "A", "707", 2000000)]);
    assert.equal(syntheseTVA(sous, ANNEE).trimestresAdmis, true);
    assert.equal(syntheseTVA(au, ANNEE).trimestresAdmis, false);
  });
});

describe("when the VAT on a sale is due", () => {
  const cas = [
    ["services paid two months later count when paid", {}, "706", { "2025-05": 20000 }],
    ["services under the option for debits count at the invoice", { tvaSurDebits: true }, "706", { "2025-03": 20000 }],
    ["goods count at the invoice", {}, "707", { "2025-03": 20000 }],
    ["liberal fees count when paid", { activite: "liberal" }, "706", { "2025-05": 20000 }],
  ];
  for (const [titre, options, compte, attendu] of cas) {
    test(titre, () => {
      const e = societe(options, [
        vente("2025-03-10", "Dupont", compte, 100000),
        encaissement("2025-05-05", "Dupont", 120000),
      ]);
      assert.deepEqual(collecteeParMois(e), attendu);
    });
  }

  test("services paid at once count at the sale", () => {
    const e = societe({}, [vente("2025-03-10", "Dupont", "706", 100000, { reglement: "carte" })]);
    assert.deepEqual(collecteeParMois(e), { "2025-03": 20000 });
  });

  test("partial receipts count in proportion, the last one taking what rounding left", () => {
    const e = societe({}, [
      vente("2025-03-10", "Dupont", "706", 100000),
      encaissement("2025-04-02", "Dupont", 40000),
      encaissement("2025-06-30", "Dupont", 80000),
    ]);
    assert.deepEqual(collecteeParMois(e), { "2025-04": 6667, "2025-06": 13333 });
    assert.deepEqual(syntheseTVA(e, ANNEE).totaux.parTaux, [{ taux: 2000, base: 100000, tva: 20000 }]);
  });

  test("a sale of goods and services counts its goods at the invoice and its services when paid", () => {
    const e = societe({}, [
      [
        ecritureVente,
        {
          date: "2025-03-10",
          client: "Dupont",
          compteProduit: "706",
          lignesHT: [
            { taux: 2000, ht: 30000, compte: "707" },
            { taux: 2000, ht: 70000 },
          ],
        },
      ],
      encaissement("2025-05-05", "Dupont", 60000),
    ]);
    assert.deepEqual(collecteeParMois(e), { "2025-03": 6000, "2025-05": 7000 });
  });

  test("a matching code wins over the order of the sales; an unmatched receipt pays the customer's oldest sale", () => {
    const e = societe({}, [
      vente("2025-01-10", "Dupont", "706", 100000),
      vente("2025-02-10", "Dupont", "706", 200000),
      vente("2025-02-11", "Martin", "706", 50000),
      encaissement("2025-03-15", "Dupont", 240000),
      encaissement("2025-04-15", "Martin", 60000),
      encaissement("2025-05-15", "Dupont", 120000),
    ]);
    const client = (date) => e.ecritures.find((x) => x.date === date).lignes.find((l) => l.compte.startsWith("411"));
    client("2025-02-10").lettrage = "A";
    client("2025-03-15").lettrage = "A";
    assert.deepEqual(collecteeParMois(e), { "2025-03": 40000, "2025-04": 10000, "2025-05": 20000 });
  });

  test("a receipt naming no customer pays the oldest unpaid sale, not a refund to a customer", () => {
    const e = societe({}, [
      [
        ecritureLibre,
        {
          journal: "BQ",
          date: "2025-01-05",
          libelle: "Remboursement d’un trop-perçu",
          lignes: [
            { compte: "411", debit: 5000 },
            { compte: "512", credit: 5000 },
          ],
        },
      ],
      vente("2025-01-10", "Dupont", "706", 100000),
      [
        ecritureLibre,
        {
          journal: "BQ",
          date: "2025-02-20",
          libelle: "Virement reçu",
          lignes: [
            { compte: "512", debit: 120000 },
            { compte: "411", credit: 120000 },
          ],
        },
      ],
    ]);
    assert.deepEqual(collecteeParMois(e), { "2025-02": 20000 });
  });

  test("a credit note cancels the unpaid part of a sale of services: neither counts, the rest counts when paid", () => {
    const e = societe({}, [
      vente("2025-03-10", "Dupont", "706", 100000),
      [
        ecritureLibre,
        {
          journal: "VE",
          date: "2025-03-20",
          libelle: "Avoir Dupont",
          tiers: "Dupont",
          lignes: [
            { compte: "706", debit: 25000 },
            { compte: "44571", debit: 5000 },
            { compte: "411", credit: 30000 },
          ],
        },
      ],
      encaissement("2025-04-10", "Dupont", 90000),
    ]);
    assert.deepEqual(collecteeParMois(e), { "2025-04": 15000 });
  });

  const bords = [
    ["on the last day of a month counts in that month", "2025-03-31", { "2025-03": 20000 }],
    ["on the first day of a month counts in that month", "2025-04-01", { "2025-04": 20000 }],
    ["after the year's last day is not in the year", "2026-01-01", {}],
  ];
  for (const [titre, date, attendu] of bords) {
    test(`a receipt ${titre}`, () => {
      const e = societe({}, [vente("2025-03-10", "Dupont", "706", 100000), encaissement(date, "Dupont", 120000)]);
      assert.deepEqual(collecteeParMois(e), attendu);
    });
  }

  test("a sale of the previous year paid in January counts in January, once whatever the opening entry repeats", () => {
    const e = societe({}, [vente("2024-12-31", "Dupont", "706", 100000), encaissement("2025-01-01", "Dupont", 120000)]);
    e.ecritures.push({
      id: "ouverture",
      nature: "aNouveaux",
      journal: "OD",
      date: "2025-01-01",
      libelle: "À nouveaux",
      numero: "000001",
      validation: "2025-01-02",
      lignes: [
        { compte: "411", debit: 120000 },
        { compte: "44566", debit: 5000 },
        { compte: "44571", credit: 20000 },
        { compte: "110", credit: 105000 },
      ],
    });
    assert.deepEqual(collecteeParMois(e), { "2025-01": 20000 });
    assert.equal(syntheseTVA(e, ANNEE).totaux.deductible, 0);
  });

  test("in a two-year company, services count when paid and goods at their invoice", () => {
    const s = syntheseTVA(entrepriseDe(deuxExercices()), EXERCICE_2025);
    const mois = (id) => s.periodes.find((p) => p.id === id).collectee;
    assert.deepEqual([mois("2025-02"), mois("2025-03"), mois("2025-11")], [0, 60000, 24000]);
  });
});

describe("the bases per rate", () => {
  test("give each rate's base and VAT, highest rate first", () => {
    const e = societe({}, [
      [
        ecritureVente,
        {
          date: "2025-02-01",
          client: "Roux",
          compteProduit: "707",
          lignesHT: [
            { taux: 550, ht: 20000 },
            { taux: 2000, ht: 100000 },
          ],
        },
      ],
    ]);
    const [fevrier] = syntheseTVA(e, ANNEE).periodes.filter((p) => p.collectee);
    assert.deepEqual(fevrier.parTaux, [
      { taux: 2000, base: 100000, tva: 20000 },
      { taux: 550, base: 20000, tva: 1100 },
    ]);
  });
});

describe("self-assessed VAT", () => {
  test("counts both due and deductible, with its base per rate", () => {
    const e = societe({}, [
      [
        ecritureAchatAutoliquidee,
        {
          date: "2025-06-30",
          fournisseur: "GmbH",
          compteCharge: "604",
          lignesHT: [{ taux: 2000, ht: 100000 }],
          autoliquidation: "services-ue",
        },
      ],
    ]);
    const s = syntheseTVA(e, ANNEE);
    const juin = s.periodes.find((p) => p.id === "2025-06");
    assert.deepEqual([juin.collectee, juin.autoliquidee, juin.deductible, juin.solde], [0, 20000, 20000, 0]);
    assert.deepEqual(juin.autoliquidation, [{ taux: 2000, base: 100000, tva: 20000 }]);
    assert.deepEqual(lignesTVA(s).at(-1), ["TVA autoliquidée 20 %", "", "", "Base HT", 100000, "TVA", 20000]);
  });
});

describe("the instalments of the simplified regime", () => {
  const immobilisation = [
    ecritureLibre,
    {
      journal: "AC",
      date: "2024-09-01",
      libelle: "Ordinateur",
      lignes: [
        { compte: "2183", debit: 300000 },
        { compte: "44562", debit: 60000 },
        { compte: "401", credit: 360000 },
      ],
    },
  ];
  const cas = [
    [
      "are 55 % and 40 % of the previous year's VAT before deduction on fixed assets, self-assessed VAT left out",
      [
        vente("2024-03-01", "A", "707", 1000000),
        achat("2024-04-01", "607", 200000),
        immobilisation,
        [
          ecritureAchatAutoliquidee,
          {
            date: "2024-05-02",
            fournisseur: "GmbH",
            compteCharge: "607",
            lignesHT: [{ taux: 2000, ht: 50000 }],
            autoliquidation: "biens-ue",
          },
        ],
      ],
      { connue: true, reference: 160000, dispense: false, juillet: 88000, decembre: 64000, total: 152000 },
    ],
    [
      "are not due when that VAT is under 1 000 €",
      [vente("2024-03-01", "A", "707", 499500)],
      { connue: true, reference: 99900, dispense: true, juillet: 0, decembre: 0, total: 0 },
    ],
    ["are unknown without entries of the previous year", [], { connue: false }],
  ];
  for (const [titre, saisies, attendu] of cas) {
    test(titre, () => {
      const e = societe({ tva: "reel-simplifie" }, [...saisies, vente("2025-05-01", "B", "707", 100000)]);
      const { acomptes } = syntheseTVA(e, ANNEE);
      const { solde, ...reste } = acomptes;
      assert.deepEqual(reste, attendu);
      if (attendu.connue) assert.equal(solde, 20000 - attendu.total);
    });
  }
});
