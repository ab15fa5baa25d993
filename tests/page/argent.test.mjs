import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { ajouter, appliquerRapport, lireMontant, MontantInvalide, sommer } from "../../page/logic/argent.js";
import { formaterDecimal, formaterMontant } from "../../page/logic/formats.js";

describe("reading an amount", () => {
  const cas = [
    ["1 234,56 €", 123456],
    ["1\u202F234,56\u00A0€", 123456],
    ["1\u00A0234,56", 123456],
    ["1234.56", 123456],
    ["1.234,56", 123456],
    ["1,234.56", 123456],
    ["1 234 567,8", 123456780],
    ["12,5", 1250],
    ["EUR 12", 1200],
    ["12,00 euros", 1200],
    ["0,07", 7],
    ["-12,50", -1250],
    ["\u221212,50 €", -1250],
    ["(12,50)", -1250],
    ["12,50-", -1250],
    ["€ -3,20", -320],
    ["+5", 500],
    ["-0,00", 0],
    // a lone separator before three digits may be thousands or decimals: never guessed
    ["1.234", null],
    ["12,345", null],
    ["12,3456", null],
    ["12 50", null],
    ["1 23,45", null],
    ["", null],
    ["douze", null],
    ["99999999999999999,99", null],
  ];
  for (const [texte, attendu] of cas) {
    test(`reads ${JSON.stringify(texte)} as ${attendu}`, () => assert.equal(lireMontant(texte), attendu));
  }
  test("never gives negative zero", () => assert.ok(Object.is(lireMontant("-0"), 0)));
});

describe("writing an amount", () => {
  const cas = [
    [0, "0,00\u00A0€", "0,00"],
    [5, "0,05\u00A0€", "0,05"],
    [123456, "1\u202F234,56\u00A0€", "1234,56"],
    [100000000, "1\u202F000\u202F000,00\u00A0€", "1000000,00"],
    [-123456, "\u22121\u202F234,56\u00A0€", "-1234,56"],
  ];
  for (const [centimes, francais, decimal] of cas) {
    test(`writes ${centimes} cents in French and in exported files`, () => {
      assert.equal(formaterMontant(centimes), francais);
      assert.equal(formaterDecimal(centimes), decimal);
    });
    test(`reads back what it wrote for ${centimes} cents`, () =>
      assert.equal(lireMontant(formaterMontant(centimes)), centimes));
  }
  test("leaves out the euro sign on request", () =>
    assert.equal(formaterMontant(1250, { avecSymbole: false }), "12,50"));
});

describe("computing with amounts", () => {
  test("sums cents exactly where floating point would drift", () => {
    assert.equal(sommer([10, 20, 30]), 60);
    assert.equal(sommer(Array(1000).fill(1)), 1000);
    assert.equal(sommer([]), 0);
  });
  test("refuses results beyond the safe integers instead of losing cents", () => {
    assert.throws(() => ajouter(Number.MAX_SAFE_INTEGER, 1), MontantInvalide);
    assert.throws(() => ajouter(0.5, 1), MontantInvalide);
  });
  const rapports = [
    [1000, 2000, 10000, 200],
    [1, 2000, 10000, 0],
    [3, 5000, 10000, 2],
    [-3, 5000, 10000, -2],
    [125, 1, 10, 13],
    [-125, 1, 10, -13],
    [1250, 550, 10000, 69],
    [Number.MAX_SAFE_INTEGER, 1, 1, Number.MAX_SAFE_INTEGER],
  ];
  for (const [centimes, num, den, attendu] of rapports) {
    test(`rounds ${centimes} × ${num}/${den} half away from zero to ${attendu}`, () => {
      assert.equal(appliquerRapport(centimes, num, den), attendu);
    });
  }
  test("refuses a ratio whose result leaves the safe integers", () => {
    assert.throws(() => appliquerRapport(Number.MAX_SAFE_INTEGER, 2, 1), MontantInvalide);
  });
});
