import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  formaterTaux,
  lireTaux,
  recapitulerParTaux,
  TAUX_FRANCE,
  ventilerDepuisHT,
  ventilerDepuisTTC,
} from "../../page/logic/tva.js";

describe("splitting an amount by its VAT rate", () => {
  // [taux, HT, TVA, TTC], checked by hand
  const depuisHT = [
    [2000, 10000, 2000, 12000],
    [2000, 1, 0, 1],
    [2000, 3, 1, 4],
    [1000, 1995, 200, 2195],
    [550, 1250, 69, 1319],
    [550, 10, 1, 11],
    [210, 4990, 105, 5095],
    [210, -4990, -105, -5095],
    [0, 4990, 0, 4990],
  ];
  for (const [taux, ht, tva, ttc] of depuisHT) {
    test(`from ${ht} HT at ${taux / 100} %`, () =>
      assert.deepEqual(ventilerDepuisHT(ht, taux), { taux, ht, tva, ttc }));
  }
  const depuisTTC = [
    [2000, 12000, 10000, 2000],
    [2000, 1000, 833, 167],
    [1000, 1100, 1000, 100],
    [550, 1000, 948, 52],
    [210, 102, 100, 2],
    [2000, 1, 1, 0],
  ];
  for (const [taux, ttc, ht, tva] of depuisTTC) {
    test(`from ${ttc} TTC at ${taux / 100} %, HT and VAT add up to the TTC`, () => {
      assert.deepEqual(ventilerDepuisTTC(ttc, taux), { taux, ht, tva, ttc });
    });
  }
  test("refuses a rate that is not a whole number of hundredths of a percent", () => {
    assert.throws(() => ventilerDepuisHT(100, 5.5), RangeError);
    assert.throws(() => ventilerDepuisHT(100, -1), RangeError);
  });
});

describe("the summary per rate", () => {
  test("rounds the VAT of each rate on its total base, highest rate first", () => {
    // three lines of 0,05 € at 10 %: 0,005 each would round to 0,01 each, the total base gives 0,02
    const { parTaux, total } = recapitulerParTaux([
      { taux: 1000, ht: 5 },
      { taux: 550, ht: 1250 },
      { taux: 1000, ht: 5 },
      { taux: 1000, ht: 5 },
      { taux: 2000, ht: 10000 },
    ]);
    assert.deepEqual(parTaux, [
      { taux: 2000, ht: 10000, tva: 2000, ttc: 12000 },
      { taux: 1000, ht: 15, tva: 2, ttc: 17 },
      { taux: 550, ht: 1250, tva: 69, ttc: 1319 },
    ]);
    assert.deepEqual(total, { ht: 11265, tva: 2071, ttc: 13336 });
  });
  test("splits lines given with their taxes included", () => {
    const { parTaux } = recapitulerParTaux([
      { taux: 2000, ttc: 600 },
      { taux: 2000, ttc: 600 },
    ]);
    assert.deepEqual(parTaux, [{ taux: 2000, ht: 1000, tva: 200, ttc: 1200 }]);
  });
  test("refuses a rate whose lines mix amounts with and without taxes", () => {
    assert.throws(
      () =>
        recapitulerParTaux([
          { taux: 2000, ht: 100 },
          { taux: 2000, ttc: 120 },
        ]),
      RangeError,
    );
  });
  test("of no line is empty", () => {
    assert.deepEqual(recapitulerParTaux([]), { parTaux: [], total: { ht: 0, tva: 0, ttc: 0 } });
  });
});

describe("rates as text", () => {
  const cas = [
    ["20", 2000],
    ["20 %", 2000],
    ["5,5 %", 550],
    ["5.5%", 550],
    ["2,10 %", 210],
    ["0", 0],
    ["101 %", null],
    ["vingt", null],
    ["5,555", null],
  ];
  for (const [texte, attendu] of cas)
    test(`reads ${JSON.stringify(texte)}`, () => assert.equal(lireTaux(texte), attendu));
  test("writes the French rates as printed on invoices", () => {
    assert.deepEqual(TAUX_FRANCE.map(formaterTaux), ["20\u00A0%", "10\u00A0%", "5,5\u00A0%", "2,1\u00A0%"]);
  });
});
