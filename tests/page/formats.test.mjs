import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { afficherDate, formaterEntier, formaterHeure, formaterMontant, pluriel } from "../../page/logic/formats.js";
import { nouvelIdentifiant } from "../../page/logic/identifiants.js";
import { MontantInvalide } from "../../page/logic/argent.js";

const FINE = "\u202F";

describe("numbers and amounts share one grouping of thousands", () => {
  const cas = [
    [0, "0", "0,00"],
    [999, "999", "9,99"],
    [1000, `1${FINE}000`, "10,00"],
    [123456, `123${FINE}456`, `1${FINE}234,56`],
    [-123456789, `-123${FINE}456${FINE}789`, `\u22121${FINE}234${FINE}567,89`],
  ];
  for (const [n, entier, montant] of cas) {
    test(`${n}`, () => {
      assert.equal(formaterEntier(n), entier);
      assert.equal(formaterMontant(n, { avecSymbole: false }), montant);
    });
  }
  test("refuses an amount that is not a whole number of cents", () => {
    for (const mauvais of [1.5, NaN, 2 ** 53]) assert.throws(() => formaterMontant(mauvais), MontantInvalide);
  });
});

test("plural from two on, with grouped thousands", () => {
  const cas = [
    [0, "0 écriture"],
    [1, "1 écriture"],
    [2, "2 écritures"],
    [12345, `12${FINE}345 écritures`],
  ];
  for (const [n, attendu] of cas) assert.equal(pluriel(n, "écriture"), attendu);
});

test("dates shown to the user, and what is not a date shown as it is", () => {
  const cas = [
    ["2025-03-12", "12/03/2025"],
    ["2024-02-29", "29/02/2024"],
    ["2025-02-30", "2025-02-30"],
    ["12/03/2025", "12/03/2025"],
    ["", ""],
    [undefined, ""],
    [null, ""],
  ];
  for (const [iso, attendu] of cas) assert.equal(afficherDate(iso), attendu, String(iso));
});

test("times as hours and minutes on two digits", () => {
  const cas = [
    [new Date(2025, 0, 1, 9, 5), "09:05"],
    [new Date(2025, 0, 1, 0, 0), "00:00"],
    [new Date(2025, 0, 1, 23, 59, 59), "23:59"],
  ];
  for (const [moment, attendu] of cas) assert.equal(formaterHeure(moment), attendu);
});

test("identifiers carry their prefix, stay in [a-z0-9-] and do not repeat", () => {
  const vus = new Set();
  for (let i = 0; i < 2000; i += 1) {
    const id = nouvelIdentifiant(i % 2 ? "ecriture" : "doc");
    assert.match(id, /^(ecriture|doc)-[a-z0-9]+-[a-z0-9]+$/);
    vus.add(id);
  }
  assert.equal(vus.size, 2000);
});
