import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  formaterValeur,
  groupeDe,
  lireValeur,
  memeValeur,
  regrouper,
  tailleDesMots,
  tailleReconnue,
  tauxProbable,
  texteDuGroupe,
  typeDuDocument,
  verifierSaisie,
  versMotsDOrigine,
} from "../../page/logic/saisie-facture.js";
import { extraireFacture } from "../../page/logic/extraction.js";
import { aplatir } from "../../page/logic/mots.js";

describe("the value a field finds in a piece of text", () => {
  const cas = [
    ["montant", "85,50", 8550],
    ["montant", "1 234,56 €", 123456],
    ["montant", "Total HT 1\u202F234,56 €", 123456],
    ["montant", "TVA 20 % 17,10", 1710],
    ["montant", "TVA 5,50 %", null],
    ["montant", "Total", null],
    ["date", "12/03/2025", "2025-03-12"],
    ["date", "Date : 12 mars 2025", "2025-03-12"],
    ["date", "Facture du 31/02/2025", null],
    ["numero", "FACTURE N°F-2025-118", "F-2025-118"],
    ["numero", "N° de facture : 2025/0042", "2025/0042"],
    ["numero", "Réf. A12", "A12"],
    ["numero", "F-2025-118", "F-2025-118"],
    ["numero", "Facture", null],
    ["iban", "IBAN : FR76 3000 6000 0112 3456 7890 189 BIC AGRIFRPP", "FR7630006000011234567890189"],
    ["iban", "FR76 3000 6000 0112 3456 7890 188", null],
    ["texte", "  Papeterie   Martin ", "Papeterie Martin"],
    ["texte", "   ", null],
  ];
  for (const [sorte, texte, attendu] of cas) {
    test(`${sorte} in « ${texte} » is ${attendu}`, () => assert.equal(lireValeur(sorte, texte), attendu));
  }
});

describe("values written back in the form", () => {
  const cas = [
    ["montant", 123456, "1\u202F234,56"],
    ["montant", null, ""],
    ["date", "2025-03-12", "12/03/2025"],
    ["iban", "FR7630006000011234567890189", "FR76 3000 6000 0112 3456 7890 189"],
    ["numero", "F-118", "F-118"],
  ];
  for (const [sorte, valeur, attendu] of cas) {
    test(`${sorte} ${valeur} is written « ${attendu} »`, () => assert.equal(formaterValeur(sorte, valeur), attendu));
  }
  test("and read again as the same value", () => {
    for (const [sorte, valeur] of cas.filter(([, v]) => v !== null))
      assert.equal(lireValeur(sorte, formaterValeur(sorte, valeur)), valeur);
  });
});

test("two texts or numbers are the same value despite case, accents and separators", () => {
  assert.ok(memeValeur("texte", "Électricité  Durand", "ELECTRICITE DURAND"));
  assert.ok(memeValeur("numero", "F-2025/118", "f 2025 118"));
  assert.ok(!memeValeur("numero", "F-2025-118", "F-2025-119"));
  assert.ok(!memeValeur("montant", 100, null));
});

describe("the piece of text of a word", () => {
  const mot = (t, x, largeur, y = 1000) => ({ t, x, y, dx: largeur, dy: 0, h: 20 });
  const mots = aplatir([
    {
      mots: [
        mot("Total", 1000, 80),
        mot("HT", 1060, 30),
        mot("1", 1400, 14),
        mot("234,56", 1450, 70),
        mot("€", 1497, 12),
        mot("Ligne", 1000, 80, 1040),
      ],
    },
  ]);
  const cas = [
    ["joins the words of an amount", 3, "1 234,56 €"],
    ["stops at a column gap", 1, "Total HT"],
    ["keeps to its line", 5, "Ligne"],
  ];
  for (const [nom, indice, attendu] of cas)
    test(nom, () => assert.equal(texteDuGroupe(groupeDe(mots, mots[indice])), attendu));
});

describe("a document read word by word", () => {
  // Each text split into its words, 15 pixels a letter and a space, as some recognisers give them.
  function ligne(texte, gauche, y, h = 20) {
    let x = gauche;
    return texte.split(" ").map((t) => {
      const mot = { t, x: x + (t.length * 15) / 2, y, dx: t.length * 15, dy: 0, h };
      x += (t.length + 1) * 15;
      return mot;
    });
  }
  const mots = [
    ...ligne("PAPETERIE MARTIN SARL", 100, 120, 48),
    ...ligne("Client : Atelier Dupont", 1100, 300),
    ...ligne("FACTURE N°F-2025-118", 100, 500, 30),
    ...ligne("Date : 12/03/2025", 100, 560),
    ...ligne("Total HT", 1000, 1500),
    ...ligne("85,50 €", 1400, 1500),
    ...ligne("Net à payer", 1000, 1600),
    ...ligne("102,60 €", 1400, 1600),
  ];
  const { pages, origines } = regrouper([{ mots }]);
  const lu = versMotsDOrigine(extraireFacture(pages), origines);
  const refs = (...indices) => indices.map((mot) => ({ page: 0, mot }));

  test("is read in pieces of text, each a line's run of words", () => {
    assert.deepEqual(
      pages[0].mots.map((m) => m.t),
      [
        "PAPETERIE MARTIN SARL",
        "Client : Atelier Dupont",
        "FACTURE N°F-2025-118",
        "Date : 12/03/2025",
        "Total HT",
        "85,50 €",
        "Net à payer",
        "102,60 €",
      ],
    );
    assert.deepEqual(pages[0].mots[0], { t: "PAPETERIE MARTIN SARL", x: 257.5, y: 120, dx: 315, dy: 0, h: 48 });
    assert.deepEqual(origines[0][4], [12, 13]);
  });
  const attendus = [
    ["numero", { valeur: "F-2025-118", mots: refs(7, 8) }],
    ["date", { valeur: "2025-03-12", mots: refs(9, 10, 11) }],
    ["ttc", { valeur: 10260, mots: refs(16, 17, 18, 19, 20) }],
  ];
  for (const [champ, attendu] of attendus) {
    test(`gives the ${champ} with the words it came from`, () => assert.deepEqual(lu[champ], attendu));
  }
  test("gives the supplier's whole name", () => {
    assert.deepEqual(lu.fournisseur[0], { valeur: "PAPETERIE MARTIN SARL", mots: refs(0, 1, 2) });
  });
  test("leaves missing values and computed ones as they are", () => {
    assert.equal(lu.iban, null);
    assert.deepEqual(lu.tva, { valeur: 1710, mots: [], calcule: true });
  });
});

describe("the type a document is read with", () => {
  const cas = [
    ["facture.pdf", "application/pdf", "application/pdf"],
    ["FACTURE.PDF", "", "application/pdf"],
    ["photo.heic", "", "image/heic"],
    ["scan.TIF", "application/octet-stream", "image/tiff"],
    ["photo.jpg", "image/jpeg", "image/jpeg"],
    ["x", "image/png; charset=binary", "image/png"],
    ["facture-ubl.xml", "text/xml", "application/xml"],
    ["cii", "application/xml; charset=utf-8", "application/xml"],
    ["FACTURE.XML", "", "application/xml"],
    ["notes.txt", "text/plain", null],
    ["sans-extension", "", null],
  ];
  for (const [nom, type, attendu] of cas)
    test(`${nom} (${type || "no type"}) → ${attendu}`, () => assert.equal(typeDuDocument(nom, type), attendu));
});

describe("the size of the image the recogniser read", () => {
  const cas = [
    ["an A4 page", { largeur: 595, hauteur: 842 }, true, { largeur: 1785, hauteur: 2526 }],
    ["a small page, enlarged three times only", { largeur: 100, hauteur: 50 }, true, { largeur: 300, hauteur: 150 }],
    ["a long page", { largeur: 7000, hauteur: 1000 }, true, { largeur: 3500, hauteur: 500 }],
    ["a large photo", { largeur: 6000, hauteur: 4500 }, false, { largeur: 4000, hauteur: 3000 }],
    ["a small photo, never enlarged", { largeur: 800, hauteur: 600 }, false, { largeur: 800, hauteur: 600 }],
  ];
  for (const [nom, taille, pdf, attendu] of cas)
    test(`of ${nom}`, () => assert.deepEqual(tailleReconnue(taille, pdf), attendu));
});

test("a page that cannot be shown is sized by its farthest words", () => {
  assert.deepEqual(
    tailleDesMots([
      { x: 500, y: 100, dx: 200, dy: 0, h: 20 },
      { x: 100, y: 1000, dx: 100, dy: 0, h: 40 },
    ]),
    { largeur: 630, hauteur: 1071 },
  );
  assert.deepEqual(tailleDesMots([]), { largeur: 1785, hauteur: 2526 });
});

describe("the likely rate", () => {
  const cas = [
    [8550, 1710, 2000],
    [10000, 550, 550],
    [10000, 1000, 1000],
    [10000, 0, 0],
    [123456, 24692, 2000],
    [10000, 1500, null],
    [0, 0, null],
  ];
  for (const [ht, tva, taux] of cas)
    test(`of ${tva} on ${ht} is ${taux}`, () => assert.equal(tauxProbable(ht, tva), taux));
});

describe("the check of the form", () => {
  const valable = {
    fournisseur: "Papeterie Martin",
    numero: "F-2025-118",
    date: "12/03/2025",
    lignes: [{ taux: "2000", ht: "85,50", tva: "17,10" }],
    ttc: "102,60 €",
    iban: "",
    compte: "6064",
  };

  test("gives the invoice and the amounts of its entry", () => {
    assert.deepEqual(verifierSaisie(valable), {
      facture: {
        fournisseur: "Papeterie Martin",
        numero: "F-2025-118",
        date: "2025-03-12",
        lignes: [{ taux: 2000, ht: 8550, tva: 1710 }],
        ht: 8550,
        tva: 1710,
        ttc: 10260,
        iban: "",
        compte: "6064",
        montants: { lignesHT: [{ taux: 2000, ht: 8550 }] },
      },
      erreurs: [],
    });
  });
  test("gives the amounts from the totals when the invoice split its VAT from them", () => {
    // 1,05 € TTC at 20 % splits into 0,88 € HT and 0,17 € of VAT, where 0,88 € HT would give 0,18 €.
    const { facture } = verifierSaisie({
      ...valable,
      lignes: [{ taux: "2000", ht: "0,88", tva: "0,17" }],
      ttc: "1,05",
    });
    assert.deepEqual(facture.montants, { lignesTTC: [{ taux: 2000, ttc: 105 }] });
  });
  test("charges the amounts with their VAT under the VAT franchise", () => {
    assert.deepEqual(verifierSaisie(valable, { franchise: true }).facture.montants, { ttc: 10260 });
  });
  test("keeps several rates apart", () => {
    const { facture } = verifierSaisie({
      ...valable,
      lignes: [
        { taux: "2000", ht: "100,00", tva: "20,00" },
        { taux: "550", ht: "50,00", tva: "2,75" },
      ],
      ttc: "172,75",
    });
    assert.deepEqual([facture.ht, facture.tva, facture.ttc], [15000, 2275, 17275]);
  });

  const refus = [
    [
      "totals that do not add up",
      { ttc: "102,50" },
      "ttc",
      "Les montants ne concordent pas : 85,50\u00A0€ HT et 17,10\u00A0€ de TVA font 102,60\u00A0€, et non 102,50\u00A0€ TTC.",
    ],
    [
      "a VAT that is not its rate's",
      { lignes: [{ taux: "2000", ht: "85,50", tva: "16,10" }], ttc: "101,60" },
      "tva-0",
      "La TVA à 20\u00A0% ne correspond pas à son taux : 85,50\u00A0€ HT donnent 17,10\u00A0€ de TVA, et non 16,10\u00A0€.",
    ],
    ["an empty supplier", { fournisseur: "  " }, "fournisseur", "Indiquez le fournisseur."],
    ["an empty number", { numero: "" }, "numero", "Indiquez le numéro de la facture."],
    [
      "an impossible date",
      { date: "31/02/2025" },
      "date",
      "« 31/02/2025 » n’est pas une date valable : écrivez-la sous la forme JJ/MM/AAAA.",
    ],
    [
      "an unreadable amount",
      { lignes: [{ taux: "2000", ht: "85,5O", tva: "17,10" }] },
      "ht-0",
      "Le montant HT à 20\u00A0% « 85,5O » est illisible.",
    ],
    ["a negative amount", { ttc: "-102,60" }, "ttc", "Le total TTC doit être positif."],
    [
      "an unknown rate",
      { lignes: [{ taux: "1900", ht: "85,50", tva: "17,10" }] },
      "taux-0",
      "Choisissez le taux de TVA.",
    ],
    [
      "a rate given twice",
      {
        lignes: [
          { taux: "2000", ht: "50,00", tva: "10,00" },
          { taux: "2000", ht: "35,50", tva: "7,10" },
        ],
      },
      "taux-1",
      "Le taux de 20\u00A0% figure sur deux lignes : réunissez-les.",
    ],
    [
      "a wrong IBAN",
      { iban: "FR76 3000 6000 0112 3456 7890 188" },
      "iban",
      "L’IBAN « FR76 3000 6000 0112 3456 7890 188 » n’est pas valable : vérifiez-le ou laissez le champ vide.",
    ],
    ["no expense account", { compte: "" }, "compte", "Choisissez le compte de charge."],
  ];
  for (const [nom, changement, champ, message] of refus) {
    test(`refuses ${nom} with a sentence on that field`, () => {
      const { facture, erreurs } = verifierSaisie({ ...valable, ...changement });
      assert.equal(facture, null);
      assert.deepEqual(erreurs, [{ champ, message }]);
    });
  }
  test("takes an empty VAT as no VAT", () => {
    const { facture } = verifierSaisie({ ...valable, lignes: [{ taux: "0", ht: "85,50", tva: "" }], ttc: "85,50" });
    assert.equal(facture.tva, 0);
  });
});
