import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  ajouterCompte,
  COMPTES_USUELS,
  JOURNAUX,
  lireNumeroCompte,
  listerComptes,
  PLAN_COMPTABLE,
  planInitial,
  renommerCompte,
  supprimerCompte,
  trouverCompte,
} from "../../page/logic/pcg.js";
import { SaisieRefusee } from "../../page/logic/refus.js";

function entreprise() {
  return {
    comptes: planInitial(),
    ecritures: [
      {
        id: "a",
        lignes: [
          { compte: "6064", debit: 100 },
          { compte: "401", credit: 100 },
        ],
      },
      {
        id: "b",
        validation: "2025-02-01",
        numero: "000001",
        lignes: [
          { compte: "6064", debit: 5 },
          { compte: "512", credit: 5 },
        ],
      },
    ],
  };
}

describe("the built-in chart", () => {
  test("holds only well-formed numbers, with the accounts the guided forms write to", () => {
    for (const numero of Object.keys(PLAN_COMPTABLE)) assert.equal(lireNumeroCompte(numero), numero);
    for (const racine of Object.values(COMPTES_USUELS)) assert.ok(Object.hasOwn(PLAN_COMPTABLE, racine), racine);
  });
  test("has the standard journals", () => {
    assert.deepEqual(Object.keys(JOURNAUX).sort(), ["AC", "BQ", "CA", "OD", "VE"]);
  });
  test("gives each company its own copy", () => {
    const a = planInitial();
    a["6064"] = "changé";
    assert.equal(planInitial()["6064"], PLAN_COMPTABLE["6064"]);
  });
  test("lists accounts in the chart's order, which is the order of the texts", () => {
    const numeros = listerComptes({ 108: "x", 1061: "x", 101: "x", 6064: "x", 606: "x" }).map(([n]) => n);
    assert.deepEqual(numeros, ["101", "1061", "108", "606", "6064"]);
    assert.deepEqual(
      listerComptes(planInitial(), ["44"]).map(([n]) => n),
      ["444", "4452", "44551", "44562", "44566", "44567", "44571", "447"],
    );
  });
  test("finds the account of a root, or its first sub-account in a chart with longer numbers", () => {
    assert.equal(trouverCompte(planInitial(), "401"), "401");
    assert.equal(trouverCompte({ 401100: "b", 401000: "a", 4011: "c" }, "401"), "401000");
    assert.equal(trouverCompte({ 411000: "Clients" }, "401"), null);
  });
});

describe("account numbers typed by the user", () => {
  const acceptes = [
    ["6064", "6064"],
    [" 606 4 ", "6064"],
    ["401000", "401000"],
    ["8010000001", "8010000001"],
  ];
  for (const [saisi, lu] of acceptes)
    test(`reads ${JSON.stringify(saisi)} as ${lu}`, () => assert.equal(lireNumeroCompte(saisi), lu));
  for (const saisi of ["", "60", "0601", "9010", "606A", "60-64", "60640000001", "6,064"]) {
    test(`refuses ${JSON.stringify(saisi)} with a sentence`, () => {
      assert.throws(
        () => lireNumeroCompte(saisi),
        (e) => e instanceof SaisieRefusee && /numéro de compte/.test(e.message),
      );
    });
  }
});

describe("editing the chart", () => {
  test("adds an account with its title", () => {
    const e = entreprise();
    assert.equal(ajouterCompte(e, "6068 ", "  Autres   matières et fournitures "), "6068");
    assert.equal(e.comptes["6068"], "Autres matières et fournitures");
  });
  const refus = [
    ["an existing number", "6064", "Papeterie", /existe déjà/],
    ["a malformed number", "6O64", "Papeterie", /numéro de compte/],
    ["an empty title", "6068", "   ", /intitulé/],
  ];
  for (const [cas, numero, titre, motif] of refus) {
    test(`refuses ${cas} and changes nothing`, () => {
      const e = entreprise();
      const avant = structuredClone(e.comptes);
      assert.throws(
        () => ajouterCompte(e, numero, titre),
        (err) => err instanceof SaisieRefusee && motif.test(err.message),
      );
      assert.deepEqual(e.comptes, avant);
    });
  }
  test("renames an account, and refuses an unknown one or an empty title", () => {
    const e = entreprise();
    renommerCompte(e, "512", "Banque Populaire");
    assert.equal(e.comptes["512"], "Banque Populaire");
    assert.throws(() => renommerCompte(e, "5129", "x"), /n’existe pas/);
    assert.throws(() => renommerCompte(e, "512", ""), /intitulé/);
    assert.equal(e.comptes["512"], "Banque Populaire");
  });
  test("deletes an account that no entry uses", () => {
    const e = entreprise();
    supprimerCompte(e, "6063");
    assert.ok(!Object.hasOwn(e.comptes, "6063"));
  });
  const utilises = [
    ["6064", /2 écritures/],
    ["401", /une écriture/],
    ["512", /une écriture/],
  ];
  for (const [numero, motif] of utilises) {
    test(`keeps account ${numero}, used by a draft or a validated entry`, () => {
      const e = entreprise();
      assert.throws(
        () => supprimerCompte(e, numero),
        (err) => err instanceof SaisieRefusee && motif.test(err.message),
      );
      assert.ok(Object.hasOwn(e.comptes, numero));
    });
  }
});
