import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { celluleCSV, ecrireCSV, nomFichierCSV } from "../../page/logic/csv.js";

describe("a CSV cell", () => {
  const cas = [
    ["Papeterie Martin", "Papeterie Martin"],
    ["", ""],
    [null, ""],
    [undefined, ""],
    // amounts in cents: decimal comma, no grouping, a plain minus
    [123456789, "1234567,89"],
    [5, "0,05"],
    [0, "0,00"],
    [-1250, "-12,50"],
    // a comma is no separator here, so a text holding one stays bare
    ["12,50", "12,50"],
    ["Dupont; fils", '"Dupont; fils"'],
    ['Le "Petit" café', '"Le ""Petit"" café"'],
    ['"', '""""'],
    ["ligne\nsuite", '"ligne\nsuite"'],
    ["retour\rchariot", '"retour\rchariot"'],
    ["  espaces gardés ", "  espaces gardés "],
  ];
  for (const [valeur, attendu] of cas) {
    test(`writes ${JSON.stringify(valeur)} as ${JSON.stringify(attendu)}`, () =>
      assert.equal(celluleCSV(valeur), attendu));
  }
  test("refuses an amount that is not a whole number of cents", () => assert.throws(() => celluleCSV(12.5)));
});

describe("a CSV text", () => {
  const texte = ecrireCSV([
    ["Compte", "Libellé", "Débit"],
    ["606400", 'Achat "urgent";\r\nlivré', 8550],
    ["512000", null, -3],
  ]);

  test("starts with the UTF-8 byte-order mark so that the spreadsheet reads the accents", () => {
    assert.equal(texte.charCodeAt(0), 0xfeff);
    assert.equal(Buffer.from(texte, "utf8").subarray(0, 3).toString("hex"), "efbbbf");
  });

  test("separates cells with semicolons and ends every line, the last included, with CR LF", () => {
    assert.equal(texte, '\uFEFFCompte;Libellé;Débit\r\n606400;"Achat ""urgent"";\r\nlivré";85,50\r\n512000;;-0,03\r\n');
  });

  test("of no rows is only the mark", () => assert.equal(ecrireCSV([]), "\uFEFF"));
});

describe("the name of a report file", () => {
  const cas = [
    ["Journal", { debut: "2025-01-01", cloture: "2025-12-31" }, "Journal-2025.csv"],
    ["Balance", { debut: "2024-07-01", cloture: "2025-06-30" }, "Balance-2024-2025.csv"],
    ["Grand-livre", { debut: "2025-03-01", cloture: "2025-12-31" }, "Grand-livre-2025.csv"],
  ];
  for (const [nom, exercice, attendu] of cas) {
    test(`for ${exercice.debut} to ${exercice.cloture} is ${attendu}`, () =>
      assert.equal(nomFichierCSV(nom, exercice), attendu));
  }
});
