import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { extraireFacture } from "../../page/logic/extraction.js";

// A word record as the reading operation returns it: centre, top edge as a vector, height.
function mot(t, x, y, largeur, h = 20, pente = 0) {
  return { t, x, y, dx: largeur, dy: largeur * pente, h };
}

// An A4 page rendered at 1785 × 2526 pixels.
const FACTURE = [
  mot("PAPETERIE MARTIN SARL", 400, 120, 600, 48),
  mot("12 rue des Lilas", 300, 190, 300),
  mot("75011 Paris", 250, 220, 200),
  mot("SIRET : 812 345 676 00009", 350, 250, 400),
  mot("Client : Atelier Dupont", 1300, 300, 400),
  mot("FACTURE N° F-2025-118", 400, 500, 500, 30),
  mot("Date :", 200, 560, 80),
  mot("12 mars 2025", 400, 560, 200),
  mot("Échéance : 11/04/2025", 1300, 560, 350),
  mot("Désignation", 300, 700, 200),
  mot("Prix HT", 1400, 700, 150),
  mot("Ramettes A4", 300, 760, 200),
  mot("85,50", 1400, 760, 100),
  mot("Total HT", 1100, 1500, 150),
  mot("85,50 €", 1500, 1500, 120),
  mot("TVA 20 %", 1100, 1550, 150),
  mot("17,10 €", 1500, 1550, 120),
  mot("Net à payer", 1100, 1600, 200),
  mot("102,60 €", 1500, 1600, 120),
  mot("IBAN : FR76 3000 6000 0112 3456 7890 189 BIC : AGRIFRPP", 800, 2300, 1200),
  mot("TVA intracom. FR19812345676", 800, 2350, 500),
];

const ref = (page, m) => ({ page, mot: m });

describe("reading a typical invoice", () => {
  const lu = extraireFacture([{ mots: FACTURE }]);
  const attendus = [
    ["fournisseur", [{ valeur: "PAPETERIE MARTIN SARL", mots: [ref(0, 0)] }]],
    ["numero", { valeur: "F-2025-118", mots: [ref(0, 5)] }],
    ["date", { valeur: "2025-03-12", mots: [ref(0, 6), ref(0, 7)] }],
    ["ht", { valeur: 8550, mots: [ref(0, 13), ref(0, 14)] }],
    ["tva", { valeur: 1710, mots: [ref(0, 15), ref(0, 16)] }],
    ["ttc", { valeur: 10260, mots: [ref(0, 17), ref(0, 18)] }],
    ["iban", { valeur: "FR7630006000011234567890189", mots: [ref(0, 19)] }],
    ["siret", { valeur: "81234567600009", mots: [ref(0, 3)] }],
  ];
  for (const [champ, attendu] of attendus) {
    test(`finds the ${champ} and the words it came from`, () => assert.deepEqual(lu[champ], attendu));
  }
});

describe("where a value stands from its label", () => {
  const cas = [
    [
      "in the label's own word",
      [mot("Facture n° 2025-0042", 300, 300, 300)],
      "numero",
      { valeur: "2025-0042", mots: [ref(0, 0)] },
    ],
    [
      "just below the label",
      [mot("N° de facture", 300, 300, 200), mot("2025-0042", 300, 330, 150)],
      "numero",
      { valeur: "2025-0042", mots: [ref(0, 0), ref(0, 1)] },
    ],
    [
      "further along a slanted line",
      [mot("Total TTC", 200, 1000, 200, 20, 0.1), mot("120,00", 700, 1050, 100)],
      "ttc",
      { valeur: 12000, mots: [ref(0, 0), ref(0, 1)] },
    ],
    [
      "in a word spread over the line",
      [mot("Date de facture :", 200, 400, 250), mot("03/02/25", 500, 402, 120)],
      "date",
      { valeur: "2025-02-03", mots: [ref(0, 0), ref(0, 1)] },
    ],
    [
      "after the invoice number",
      [mot("Facture N° A12 du 5 janvier 2025", 400, 300, 500)],
      "date",
      { valeur: "2025-01-05", mots: [ref(0, 0)] },
    ],
  ];
  for (const [nom, mots, champ, attendu] of cas) {
    test(`reads a value ${nom}`, () => assert.deepEqual(extraireFacture([{ mots }])[champ], attendu));
  }

  test("a word far below a label or on another line is not its value", () => {
    const lu = extraireFacture([{ mots: [mot("Total TTC", 200, 1000, 200), mot("120,00", 700, 1100, 100)] }]);
    assert.equal(lu.ttc, null);
  });
  test("a due date is not taken for the invoice date", () => {
    const lu = extraireFacture([
      { mots: [mot("Date d’échéance : 30/04/2025", 300, 300, 400), mot("Émise le 31/03/2025", 300, 400, 300)] },
    ]);
    assert.equal(lu.date.valeur, "2025-03-31");
  });
  test("a rate is not taken for an amount", () => {
    const lu = extraireFacture([{ mots: [mot("TVA 5,50 %", 200, 1000, 200), mot("6,88", 700, 1000, 100)] }]);
    assert.equal(lu.tva.valeur, 688);
  });
});

describe("the totals", () => {
  test("the largest amount to pay wins over sub-totals", () => {
    const lu = extraireFacture([
      { mots: [mot("Total TTC lot 1 : 50,00", 800, 900, 400), mot("Total TTC 150,00", 800, 1000, 400)] },
    ]);
    assert.deepEqual(lu.ttc, { valeur: 15000, mots: [ref(0, 1)] });
  });
  test("the missing one is computed from the two others and marked so", () => {
    const lu = extraireFacture([
      { mots: [mot("Total HT 100,00", 800, 900, 300), mot("Total TTC 120,00", 800, 1000, 300)] },
    ]);
    assert.deepEqual(lu.tva, { valeur: 2000, mots: [], calcule: true });
  });
  test("are found on a later page with that page's number", () => {
    const lu = extraireFacture([
      { mots: [mot("Ramettes 85,50", 300, 700, 300)] },
      { mots: [mot("Net à payer : 102,60 €", 800, 300, 400)] },
    ]);
    assert.deepEqual(lu.ttc, { valeur: 10260, mots: [ref(1, 0)] });
  });
});

test("a page without words gives no field and no supplier", () => {
  assert.deepEqual(extraireFacture([{ mots: [] }]), {
    fournisseur: [],
    numero: null,
    date: null,
    ht: null,
    tva: null,
    ttc: null,
    iban: null,
    siret: null,
  });
});

test("an IBAN or SIRET whose key is wrong is not offered", () => {
  const lu = extraireFacture([
    {
      mots: [
        mot("IBAN FR76 3000 6000 0112 3456 7890 188", 800, 2300, 900),
        mot("SIRET 812 345 676 00008", 800, 2350, 400),
      ],
    },
  ]);
  assert.equal(lu.iban, null);
  assert.equal(lu.siret, null);
});
