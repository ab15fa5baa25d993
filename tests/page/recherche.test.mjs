import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  correspond,
  filtrerEcritures,
  normaliserRecherche,
  preparerRecherche,
  termesRecherche,
  texteRecherche,
} from "../../page/logic/recherche.js";
import { sansAccents } from "../../page/logic/accents.js";

describe("texts made comparable", () => {
  const cas = [
    [sansAccents, "Électricité Ça Noël", "Electricite Ca Noel"],
    [sansAccents, "de\u0301ja\u0300", "deja"],
    [sansAccents, "", ""],
    [normaliserRecherche, "ÉLEC Sud", "elec sud"],
    [normaliserRecherche, "1\u00A0234\u202F567\u2009890", "1 234 567 890"],
    [normaliserRecherche, "Œuvre", "œuvre"],
    [normaliserRecherche, "plain ascii", "plain ascii"],
    [termesRecherche, "  ", []],
    [termesRecherche, "Loyer  AVRIL", ["loyer", "avril"]],
    [termesRecherche, "1 234,56", ["1234,56"]],
    [termesRecherche, "1\u202F234\u202F567,00", ["1234567,00"]],
    [termesRecherche, "1234.5", ["1234,5"]],
    [termesRecherche, "F-2025.001", ["f-2025.001"]],
  ];
  for (const [fonction, texte, attendu] of cas) {
    test(`${fonction.name} of ${JSON.stringify(texte)} is ${JSON.stringify(attendu)}`, () =>
      assert.deepEqual(fonction(texte), attendu));
  }
});

describe("finding entries", () => {
  const comptes = {
    512000: "Banque",
    606400: "Fournitures administratives",
    401000: "Fournisseurs",
    445660: "TVA déductible",
  };
  const ecritures = [
    {
      id: "a",
      numero: "000001",
      validation: "2025-03-12",
      date: "2025-03-12",
      journal: "AC",
      nature: "achat",
      libelle: "Papeterie",
      tiers: "Martin",
      lignes: [
        { compte: "606400", debit: 10000 },
        { compte: "445660", debit: 2000 },
        { compte: "401000", credit: 12000 },
      ],
    },
    {
      id: "b",
      numero: "000002",
      ancienNumero: "000047",
      validation: "2025-04-01",
      date: "2025-04-01",
      journal: "OD",
      nature: "libre",
      libelle: "Répartition",
      lignes: [
        { compte: "512000", debit: 30000 },
        { compte: "606400", debit: 20000, libelle: "Part bureau" },
        { compte: "401000", credit: 45000 },
        { compte: "445660", credit: 5000 },
      ],
    },
    {
      id: "c",
      date: "2025-04-02",
      journal: "BQ",
      nature: "encaissement",
      libelle: "Acompte",
      lignes: [
        { compte: "512000", debit: 5 },
        { compte: "401000", credit: 5 },
      ],
    },
  ];
  const cas = [
    ["fournitures", ["a", "b"]],
    ["fournitures papeterie", ["a"]],
    ["deductible", ["a", "b"]],
    ["ecriture libre", ["b"]],
    ["encaissement 0,05", ["c"]],
    ["500,00", ["b"]],
    ["500.00", ["b"]],
    ["120,00", ["a"]],
    ["part bureau", ["b"]],
    ["brouillon", ["c"]],
    ["martin606400", []],
    ["0000012025", []],
    // the number it had before each year was numbered on its own
    ["000047", ["b"]],
    ["fournitures acompte", []],
  ];
  for (const [requete, ids] of cas) {
    test(`${JSON.stringify(requete)} finds ${ids.join(", ") || "nothing"}`, () => {
      assert.deepEqual(
        filtrerEcritures(ecritures, requete, comptes).map((e) => e.id),
        ids,
      );
    });
  }

  test("an account renamed is found by its new title at once, and no longer by the old one", () => {
    const chart = { ...comptes };
    assert.deepEqual(
      filtrerEcritures(ecritures, "banque", chart).map((e) => e.id),
      ["b", "c"],
    );
    chart["512000"] = "Crédit Mutuel";
    assert.deepEqual(
      filtrerEcritures(ecritures, "credit mutuel", chart).map((e) => e.id),
      ["b", "c"],
    );
    assert.deepEqual(filtrerEcritures(ecritures, "banque", chart), []);
  });

  test("an entry changed is found by what it holds now, its former object by what it held", () => {
    const avant = ecritures[2];
    const apres = { ...avant, libelle: "Solde" };
    texteRecherche(avant);
    const recherche = preparerRecherche("solde", comptes);
    assert.ok(correspond(recherche, apres) && !correspond(recherche, avant));
    assert.ok(correspond(preparerRecherche("acompte"), avant) && !correspond(preparerRecherche("acompte"), apres));
  });

  test("a text at hand is the one searched", () => {
    const recherche = preparerRecherche("ailleurs");
    assert.ok(correspond(recherche, ecritures[0], "vu ailleurs") && !correspond(recherche, ecritures[0]));
  });
});
