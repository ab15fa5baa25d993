import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  balance,
  brouillonsDeLExercice,
  compteDeResultat,
  exerciceParDefaut,
  exercicesProposes,
  grandLivre,
  journal,
  nomDuResultat,
  periodesDe,
  syntheseTVA,
} from "../../page/logic/rapports.js";
import { correspond, preparerRecherche, texteRecherche } from "../../page/logic/recherche.js";
import {
  lignesBalance,
  lignesGrandLivre,
  lignesJournal,
  lignesResultat,
  lignesTVA,
} from "../../page/logic/rapports-csv.js";

const EXERCICE = { debut: "2025-01-01", cloture: "2025-12-31" };

function ecriture(numero, date, journal, libelle, lignes, autres = {}) {
  return {
    id: `e${numero ?? date}`,
    nature: "libre",
    journal,
    date,
    libelle,
    lignes,
    ...(numero === null ? {} : { numero, validation: date }),
    ...autres,
  };
}
const d = (compte, debit) => ({ compte, debit });
const c = (compte, credit) => ({ compte, credit });

// A small company checked by hand: a sale and its credit note, purchases, payments, the
// settlement of the first quarter's VAT, interest and bank charges on the same day (numbers 9
// and 10, given in reverse), an allowance, a draft, and an entry of the previous year. The
// entries are listed out of order on purpose.
function entreprise(tva = "reel-simplifie") {
  return {
    id: "atelier",
    nom: "Atelier Brun",
    siren: "812345676",
    regime: "reel",
    tva,
    exercices: [{ debut: "2024-01-01", cloture: "2024-12-31" }, EXERCICE],
    journaux: { VT: "Ventes", AC: "Achats", BQ: "Banque", OD: "Opérations diverses" },
    comptes: {
      281830: "Amortissements du matériel",
      401000: "Fournisseurs",
      411000: "Clients",
      445510: "TVA à décaisser",
      445660: "TVA déductible",
      445710: "TVA collectée",
      512000: "Banque",
      606400: "Fournitures administratives",
      615000: "Entretien et réparations",
      626000: "Frais postaux",
      661600: "Intérêts bancaires",
      681100: "Dotations aux amortissements",
      706000: "Prestations de services",
      768000: "Autres produits financiers",
    },
    ecritures: [
      ecriture("10", "2025-12-31", "BQ", "Intérêts", [d("512000", 500), c("768000", 500)]),
      ecriture("9", "2025-12-31", "BQ", "Frais bancaires", [d("661600", 1200), c("512000", 1200)]),
      ecriture(
        "1",
        "2025-01-15",
        "VT",
        "Prestation janvier Dupont",
        [d("411000", 120000), c("706000", 100000), c("445710", 20000)],
        { piece: { ref: "F2025-001" }, tiers: "Dupont SA" },
      ),
      ecriture("3", "2025-02-20", "BQ", "Règlement Dupont", [d("512000", 120000), c("411000", 120000)]),
      ecriture(
        "2",
        "2025-02-03",
        "AC",
        "Papeterie Martin",
        [d("606400", 10000), d("445660", 2000), c("401000", 12000)],
        { piece: { ref: "FM-118" } },
      ),
      ecriture(
        "4",
        "2025-04-10",
        "AC",
        "Réparation Électricité Sud",
        [d("615000", 50000), d("445660", 10000), c("401000", 60000)],
        { piece: { ref: "ES-77" } },
      ),
      ecriture("5", "2025-04-30", "BQ", "Paiement fournisseurs", [d("401000", 72000), c("512000", 72000)]),
      ecriture("6", "2025-05-31", "OD", "TVA du 1er trimestre", [
        d("445710", 20000),
        c("445660", 2000),
        c("445510", 18000),
      ]),
      ecriture("7", "2025-11-05", "VT", "Prestation novembre", [
        d("411000", 24000),
        c("706000", 20000),
        c("445710", 4000),
      ]),
      ecriture("8", "2025-11-20", "VT", "Avoir novembre", [d("706000", 5000), d("445710", 1000), c("411000", 6000)]),
      ecriture(null, "2025-12-15", "OD", "Timbres", [d("626000", 3000), c("512000", 3000)]),
      ecriture("11", "2025-12-31", "OD", "Amortissement perceuse", [d("681100", 30000), c("281830", 30000)]),
      ecriture("0", "2024-12-30", "AC", "Exercice précédent", [d("606400", 9900), c("401000", 9900)]),
    ],
  };
}

describe("the years offered", () => {
  test("are the company's own, latest first", () => {
    const { exercices, calendaires } = exercicesProposes(entreprise());
    assert.deepEqual(
      exercices.map((x) => x.debut),
      ["2025-01-01", "2024-01-01"],
    );
    assert.equal(calendaires, false);
  });

  test("are the calendar years of the entries when the company has none", () => {
    const { exercices, calendaires } = exercicesProposes({ ...entreprise(), exercices: [] });
    assert.deepEqual(exercices, [EXERCICE, { debut: "2024-01-01", cloture: "2024-12-31" }]);
    assert.equal(calendaires, true);
  });

  const annees = [
    ["2025-06-01", "2025-01-01"],
    ["2024-12-31", "2024-01-01"],
    ["2027-01-10", "2025-01-01"],
  ];
  for (const [aujourdhui, attendu] of annees) {
    test(`open on the year of ${aujourdhui} when it has entries, or else the latest`, () => {
      const e = entreprise();
      assert.equal(exerciceParDefaut(exercicesProposes(e).exercices, aujourdhui, e.ecritures).debut, attendu);
    });
  }
  test("open on the latest year with entries while the new one is still empty", () => {
    const e = {
      ...entreprise(),
      exercices: [...entreprise().exercices, { debut: "2026-01-01", cloture: "2026-12-31" }],
    };
    const { exercices } = exercicesProposes(e);
    assert.equal(exerciceParDefaut(exercices, "2026-01-15", e.ecritures).debut, "2025-01-01");
    assert.equal(exerciceParDefaut(exercices, "2026-01-15", []).debut, "2026-01-01");
  });
  test("open on nothing when there is no year", () => assert.equal(exerciceParDefaut([], "2025-01-01"), null));
});

describe("the journal", () => {
  const j = journal(entreprise(), EXERCICE);

  test("lists the year's entries by date then number, counting 10 after 9, drafts included", () => {
    assert.deepEqual(
      j.entrees.map((x) => x.ecriture.numero ?? "brouillon"),
      ["1", "2", "3", "4", "5", "6", "7", "8", "brouillon", "9", "10", "11"],
    );
    assert.deepEqual(
      j.entrees.filter((x) => x.brouillon).map((x) => x.ecriture.libelle),
      ["Timbres"],
    );
  });

  test("puts a draft after the numbered entries of its day and keeps the given order among equals", () => {
    const e = {
      ...entreprise(),
      ecritures: [
        ecriture(null, "2025-03-01", "OD", "brouillon A", [d("512000", 1), c("411000", 1)]),
        ecriture("12", "2025-03-01", "OD", "numérotée", [d("512000", 1), c("411000", 1)]),
        ecriture(null, "2025-03-01", "OD", "brouillon B", [d("512000", 1), c("411000", 1)]),
      ],
    };
    assert.deepEqual(
      journal(e, EXERCICE).entrees.map((x) => x.ecriture.libelle),
      ["numérotée", "brouillon A", "brouillon B"],
    );
  });

  test("totals each entry and the whole journal, the draft included", () => {
    assert.deepEqual([j.entrees[0].debit, j.entrees[0].credit], [120000, 120000]);
    assert.deepEqual([j.entrees[5].debit, j.entrees[5].credit], [20000, 20000]);
    assert.deepEqual([j.debit, j.credit], [468700, 468700]);
  });

  test("counts the drafts of the year", () => assert.equal(brouillonsDeLExercice(entreprise(), EXERCICE), 1));
});

describe("searching the journal", () => {
  const e = entreprise();
  const entrees = journal(e, EXERCICE).entrees;
  const textes = entrees.map((x) => texteRecherche(x.ecriture));
  const trouver = (requete) =>
    entrees
      .filter((x, i) => correspond(preparerRecherche(requete, e.comptes), x.ecriture, textes[i]))
      .map((x) => x.ecriture.numero ?? "brouillon");
  const cas = [
    ["F2025-001", ["1"]],
    ["15/01/2025", ["1"]],
    ["2025-04", ["4", "5"]],
    ["dupont", ["1", "3"]],
    ["electricite", ["4"]],
    ["615000", ["4"]],
    ["fournitures", ["2"]],
    ["1 200,00", ["1", "3"]],
    ["1\u202F200,00", ["1", "3"]],
    ["1200,00", ["1", "3"]],
    ["1200.00", ["1", "3"]],
    ["720", ["5"]],
    ["brouillon", ["brouillon"]],
    ["paiement 720,00", ["5"]],
    ["paiement 120,00", []],
    ["   ", ["1", "2", "3", "4", "5", "6", "7", "8", "brouillon", "9", "10", "11"]],
  ];
  for (const [requete, attendu] of cas) {
    test(`for ${JSON.stringify(requete)} finds ${attendu.join(", ") || "nothing"}`, () =>
      assert.deepEqual(trouver(requete), attendu));
  }

  test("keeps each text with its entry when a label holds control characters", () => {
    const autre = {
      ...entreprise(),
      ecritures: [
        ecriture("1", "2025-03-01", "OD", "avant\u0001\u0002après", [d("512000", 100), c("411000", 100)]),
        ecriture("2", "2025-03-02", "OD", "Loyer", [d("613200", 100), c("512000", 100)]),
      ],
    };
    const [premiere, seconde] = journal(autre, EXERCICE).entrees.map((x) => x.ecriture);
    const trouve = (requete, x) => correspond(preparerRecherche(requete, autre.comptes), x);
    assert.ok(trouve("apres", premiere) && !trouve("loyer", premiere));
    assert.ok(trouve("613200 loyer", seconde) && !trouve("apres", seconde));
  });
});

describe("the general ledger", () => {
  const livre = grandLivre(entreprise(), EXERCICE);
  const compte = (numero) => livre.comptes.find((x) => x.compte === numero);

  test("lists the used accounts in order, validated entries only", () => {
    assert.deepEqual(
      livre.comptes.map((x) => x.compte),
      [
        "281830",
        "401000",
        "411000",
        "445510",
        "445660",
        "445710",
        "512000",
        "606400",
        "615000",
        "661600",
        "681100",
        "706000",
        "768000",
      ],
    );
  });

  const cas = [
    ["512000", [120000, 48000, 46800, 47300], 120500, 73200],
    ["411000", [120000, 0, 24000, 18000], 144000, 126000],
    ["401000", [-12000, -72000, 0], 72000, 72000],
    ["706000", [-100000, -120000, -115000], 5000, 120000],
  ];
  for (const [numero, soldes, debit, credit] of cas) {
    test(`runs the balance of ${numero} line by line and totals it`, () => {
      assert.deepEqual(
        compte(numero).lignes.map((l) => l.solde),
        soldes,
      );
      assert.deepEqual(
        [compte(numero).debit, compte(numero).credit, compte(numero).solde],
        [debit, credit, soldes.at(-1)],
      );
    });
  }

  test("takes a line's own label, else its entry's", () => {
    const e = {
      ...entreprise(),
      ecritures: [
        ecriture("1", "2025-05-05", "BQ", "Virement", [
          { compte: "512000", debit: 100, libelle: "Virement reçu" },
          c("411000", 100),
        ]),
      ],
    };
    assert.deepEqual(
      grandLivre(e, EXERCICE).comptes.map((x) => x.lignes[0].libelle),
      ["Virement", "Virement reçu"],
    );
  });

  test("includes the drafts when asked", () => {
    const avec = grandLivre(entreprise(), EXERCICE, { avecBrouillons: true });
    assert.deepEqual(
      avec.comptes.find((x) => x.compte === "512000").lignes.map((l) => l.solde),
      [120000, 48000, 45000, 43800, 44300],
    );
    assert.deepEqual([avec.debit, avec.credit], [468700, 468700]);
  });
});

describe("the trial balance", () => {
  const b = balance(entreprise(), EXERCICE);
  const ligne = (numero) => b.comptes.find((x) => x.compte === numero);
  const cas = [
    ["281830", 0, 30000, 0, 30000],
    ["401000", 72000, 72000, 0, 0],
    ["411000", 144000, 126000, 18000, 0],
    ["445660", 12000, 2000, 10000, 0],
    ["445710", 21000, 24000, 0, 3000],
    ["512000", 120500, 73200, 47300, 0],
    ["706000", 5000, 120000, 0, 115000],
  ];
  for (const [numero, debit, credit, soldeDebiteur, soldeCrediteur] of cas) {
    test(`puts ${numero}'s totals and its balance on the right side`, () => {
      const l = ligne(numero);
      assert.deepEqual(
        [l.debit, l.credit, l.soldeDebiteur, l.soldeCrediteur],
        [debit, credit, soldeDebiteur, soldeCrediteur],
      );
    });
  }

  test("has equal totals on both sides", () => {
    assert.deepEqual(b.totaux, { debit: 465700, credit: 465700, soldeDebiteur: 166500, soldeCrediteur: 166500 });
  });

  test("names each account", () => assert.equal(ligne("445510").intitule, "TVA à décaisser"));
});

describe("the income statement", () => {
  const r = compteDeResultat(entreprise(), EXERCICE);
  const section = (id) => r.sections.find((s) => s.id === id);

  test("groups charges and products under their headings, with allowances in operations", () => {
    const exploitation = section("exploitation");
    assert.deepEqual(
      exploitation.charges.map((x) => [x.code, x.total]),
      [
        ["60", 10000],
        ["61", 50000],
        ["68", 30000],
      ],
    );
    assert.deepEqual(
      exploitation.produits.map((x) => [x.code, x.total]),
      [["70", 115000]],
    );
    assert.deepEqual(exploitation.produits[0].comptes, [
      { compte: "706000", intitule: "Prestations de services", montant: 115000 },
    ]);
    assert.equal(exploitation.resultat, 25000);
  });

  test("gives a financial result that may be negative", () => {
    const f = section("financier");
    assert.deepEqual([f.totalCharges, f.totalProduits, f.resultat], [1200, 500, -700]);
  });

  test("leaves out the sections without accounts", () => {
    assert.deepEqual(
      r.sections.map((s) => s.id),
      ["exploitation", "financier"],
    );
  });

  test("takes products minus charges as the year's result", () => {
    assert.deepEqual([r.totalCharges, r.totalProduits, r.resultat], [91200, 115500, 24300]);
  });

  test("equals the balance of classes 6 and 7 read from the credit side", () => {
    const b = balance(entreprise(), EXERCICE);
    const gestion = b.comptes.filter((x) => /^[67]/.test(x.compte));
    const parLeCredit = gestion.reduce((t, x) => t + x.credit - x.debit, 0);
    assert.equal(r.resultat, parLeCredit);
  });

  test("turns into a loss when charges exceed products, drafts counted when asked", () => {
    const e = entreprise();
    e.ecritures.push(ecriture("12", "2025-12-31", "OD", "Impôt", [d("695000", 40000), c("444000", 40000)]));
    const avec = compteDeResultat(e, EXERCICE, { avecBrouillons: true });
    assert.equal(avec.resultat, 24300 - 3000 - 40000);
    assert.deepEqual(
      avec.sections.at(-1).charges.map((x) => [x.code, x.total]),
      [["69", 40000]],
    );
    assert.equal(nomDuResultat(avec.resultat, "reel"), "Perte");
  });

  const noms = [
    [24300, "reel", "Bénéfice"],
    [0, "micro", "Bénéfice"],
    [-1, "reel", "Perte"],
    [24300, "association", "Excédent"],
    [-1, "association", "Déficit"],
  ];
  for (const [resultat, regime, attendu] of noms) {
    test(`calls ${resultat} cents a ${attendu} under the ${regime} regime`, () =>
      assert.equal(nomDuResultat(resultat, regime), attendu));
  }

  const rubriques = [
    ["686500", "financier", "686"],
    ["687100", "exceptionnel", "687"],
    ["786600", "financier", "786"],
    ["791000", "exploitation", "79"],
    ["771800", "exceptionnel", "77"],
  ];
  for (const [compte, attendue, code] of rubriques) {
    test(`puts account ${compte} under ${code} in the ${attendue} section`, () => {
      const e = {
        ...entreprise(),
        ecritures: [ecriture("1", "2025-06-01", "OD", "x", [d(compte, 100), c("512000", 100)])],
      };
      const [s] = compteDeResultat(e, EXERCICE).sections;
      assert.equal(s.id, attendue);
      assert.equal([...s.charges, ...s.produits][0].code, code);
    });
  }
});

describe("the VAT summary", () => {
  const NOMS = { mois: "month", trimestre: "quarter", exercice: "year" };
  // With the option for debits, every VAT is due at the entry's date, whatever it sells.
  const cas = [
    ["reel-simplifie", {}, "exercice", [["2025-01-01", 23000, 12000, 11000]]],
    [
      "reel-normal",
      { tvaTrimestrielle: true },
      "trimestre",
      [
        ["2025-T1", 20000, 2000, 18000],
        ["2025-T2", 0, 10000, -10000],
        ["2025-T3", 0, 0, 0],
        ["2025-T4", 3000, 0, 3000],
      ],
    ],
    [
      "reel-normal",
      {},
      "mois",
      [
        ["2025-01", 20000, 0, 20000],
        ["2025-02", 0, 2000, -2000],
        ["2025-03", 0, 0, 0],
        ["2025-04", 0, 10000, -10000],
        ["2025-05", 0, 0, 0],
        ["2025-06", 0, 0, 0],
        ["2025-07", 0, 0, 0],
        ["2025-08", 0, 0, 0],
        ["2025-09", 0, 0, 0],
        ["2025-10", 0, 0, 0],
        ["2025-11", 3000, 0, 3000],
        ["2025-12", 0, 0, 0],
      ],
    ],
  ];
  for (const [tva, options, par, attendu] of cas) {
    test(`for the ${tva} regime is by ${NOMS[par]}: VAT due when collected exceeds deductible, a credit otherwise; settlements left out`, () => {
      const s = syntheseTVA({ ...entreprise(tva), tvaSurDebits: true, ...options }, EXERCICE);
      assert.equal(s.par, par);
      assert.deepEqual(
        s.periodes.map((p) => [p.id, p.collectee, p.deductible, p.solde]),
        attendu,
      );
      assert.deepEqual([s.totaux.collectee, s.totaux.deductible, s.totaux.solde], [23000, 12000, 11000]);
    });
  }

  test("says that a company under the franchise charges no VAT", () => {
    assert.deepEqual(syntheseTVA(entreprise("franchise"), EXERCICE), { franchise: true });
    assert.match(lignesTVA({ franchise: true })[0][0], /art\. 293 B du CGI/);
  });

  const periodes = [
    [
      { debut: "2024-07-01", cloture: "2025-06-30" },
      "trimestre",
      [
        ["2024-T3", "3e trimestre 2024", "2024-07-01", "2024-09-30"],
        ["2024-T4", "4e trimestre 2024", "2024-10-01", "2024-12-31"],
        ["2025-T1", "1er trimestre 2025", "2025-01-01", "2025-03-31"],
        ["2025-T2", "2e trimestre 2025", "2025-04-01", "2025-06-30"],
      ],
    ],
    [
      { debut: "2024-02-15", cloture: "2024-04-10" },
      "mois",
      [
        ["2024-02", "Février 2024", "2024-02-01", "2024-02-29"],
        ["2024-03", "Mars 2024", "2024-03-01", "2024-03-31"],
        ["2024-04", "Avril 2024", "2024-04-01", "2024-04-30"],
      ],
    ],
    [
      { debut: "2025-02-15", cloture: "2025-03-31" },
      "trimestre",
      [["2025-T1", "1er trimestre 2025", "2025-01-01", "2025-03-31"]],
    ],
  ];
  for (const [exercice, par, attendu] of periodes) {
    test(`cuts ${exercice.debut} to ${exercice.cloture} into ${attendu.length} periods by ${NOMS[par]}`, () => {
      assert.deepEqual(
        periodesDe(exercice, par).map((p) => [p.id, p.titre, p.debut, p.fin]),
        attendu,
      );
    });
  }
});

describe("the rows for a spreadsheet", () => {
  test("of the journal give one row per line, empty where a line has no amount, drafts named", () => {
    const lignes = lignesJournal(journal(entreprise(), EXERCICE).entrees, entreprise().comptes);
    assert.deepEqual(lignes[1], [
      "15/01/2025",
      "1",
      "VT",
      "F2025-001",
      "Prestation janvier Dupont",
      "411000",
      "Clients",
      "",
      120000,
      null,
      "Validée",
    ]);
    assert.equal(lignes.find((l) => l[4] === "Timbres")[10], "Brouillon");
    assert.equal(lignes.length, 1 + 30);
  });

  test("of the ledger close each account with its totals and balance side", () => {
    const lignes = lignesGrandLivre(grandLivre(entreprise(), EXERCICE));
    assert.deepEqual(
      lignes.find((l) => l[6] === "Total du compte 706000"),
      ["706000", "Prestations de services", "", "", "", "", "Total du compte 706000", 5000, 120000, 0, 115000],
    );
    assert.deepEqual(lignes.at(-1).slice(6, 9), ["Total général", 465700, 465700]);
  });

  test("of the balance end with equal totals", () => {
    assert.deepEqual(lignesBalance(balance(entreprise(), EXERCICE)).at(-1), [
      "Total",
      "",
      465700,
      465700,
      166500,
      166500,
    ]);
  });

  test("of the income statement end with the result and its name", () => {
    const lignes = lignesResultat(compteDeResultat(entreprise(), EXERCICE), "reel");
    assert.deepEqual(lignes.at(-1), ["Résultat de l’exercice (bénéfice)", "", "", "", 24300]);
    assert.ok(lignes.some((l) => l[0] === "Résultat financier" && l[4] === -700));
  });

  test("of the VAT summary split the balance into VAT due and VAT credit", () => {
    const lignes = lignesTVA(syntheseTVA({ ...entreprise("reel-normal"), tvaSurDebits: true }, EXERCICE));
    assert.deepEqual(lignes[1], ["Janvier 2025", "01/01/2025", "31/01/2025", 20000, 0, 0, 20000, 0]);
    assert.deepEqual(lignes[2], ["Février 2025", "01/02/2025", "28/02/2025", 0, 0, 2000, 0, 2000]);
    assert.deepEqual(
      lignes.find((l) => l[0] === "Total de l’exercice"),
      ["Total de l’exercice", "", "", 23000, 0, 12000, 11000, 0],
    );
    assert.deepEqual(
      lignes.find((l) => l[0] === "TVA collectée 20 %"),
      ["TVA collectée 20 %", "01/01/2025", "31/01/2025", "Base HT", 100000, "TVA", 20000],
    );
    assert.deepEqual(lignes.at(-1), ["TVA collectée 20 %", "", "", "Base HT", 115000, "TVA", 23000]);
  });
});

describe("a report over entries with a broken amount", () => {
  test("stops instead of giving a wrong total", () => {
    const e = {
      ...entreprise(),
      ecritures: [ecriture("1", "2025-05-05", "BQ", "x", [d("512000", 10.5), c("411000", 10.5)])],
    };
    assert.throws(() => balance(e, EXERCICE));
  });
});
