import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { COLONNES_FEC, exporterFEC, ExportRefuse, nomFichierFEC } from "../../page/logic/fec.js";

// A small company over its first year: one sale, its payment, two purchases (one in dollars),
// and an entry of the previous year that the export must leave out.
function entreprise() {
  return {
    siren: "812 345 676",
    journaux: { VT: "Ventes", AC: "Achats", BQ: "Banque" },
    comptes: {
      401000: "Fournisseurs",
      411000: "Clients",
      445660: "TVA déductible",
      445710: "TVA collectée",
      512000: "Banque",
      606400: "Fournitures administratives",
      651000: "Redevances logicielles",
      706000: "Prestations de services",
    },
    ecritures: [
      {
        journal: "VT",
        numero: "VT-0001",
        date: "2025-01-15",
        validation: "2025-01-31",
        piece: { ref: "F2025-001", date: "2025-01-15" },
        libelle: "Prestation janvier Dupont",
        lignes: [
          {
            compte: "411000",
            debit: 144000,
            auxiliaire: { numero: "CDUPONT", libelle: "Dupont SA" },
            lettrage: "A",
            dateLettrage: "2025-02-10",
          },
          { compte: "706000", credit: 120000 },
          { compte: "445710", credit: 24000 },
        ],
      },
      {
        journal: "BQ",
        numero: "BQ-0001",
        date: "2025-02-10",
        validation: "2025-02-28",
        piece: { ref: "REL-02" },
        libelle: "Règlement Dupont",
        lignes: [
          { compte: "512000", debit: 144000 },
          {
            compte: "411000",
            credit: 144000,
            libelle: "Règlement\tfacture\nF2025-001",
            auxiliaire: { numero: "CDUPONT", libelle: "Dupont SA" },
            lettrage: "A",
            dateLettrage: "2025-02-10",
          },
        ],
      },
      {
        journal: "AC",
        numero: "AC-0001",
        date: "2025-01-20",
        validation: "2025-01-31",
        piece: { ref: "FM-118", date: "2025-01-18" },
        libelle: "Papeterie Martin",
        lignes: [
          { compte: "606400", debit: 8550 },
          { compte: "445660", debit: 1710 },
          { compte: "401000", credit: 10260, auxiliaire: { numero: "FMARTIN", libelle: "Papeterie Martin" } },
        ],
      },
      {
        journal: "AC",
        numero: "AC-0002",
        date: "2025-02-05",
        validation: "2025-02-28",
        piece: { ref: "INV-77", date: "2025-02-05" },
        libelle: "Abonnement",
        lignes: [
          { compte: "651000", debit: 5000, devise: { montant: 5400, code: "USD" } },
          {
            compte: "401000",
            credit: 5000,
            auxiliaire: { numero: "FSOFT", libelle: "Soft Inc" },
            devise: { montant: 5400, code: "USD" },
          },
        ],
      },
      {
        journal: "AC",
        numero: "AC-9999",
        date: "2024-12-28",
        validation: "2024-12-31",
        piece: { ref: "X" },
        libelle: "Exercice précédent",
        lignes: [
          { compte: "606400", debit: 100 },
          { compte: "401000", credit: 100 },
        ],
      },
    ],
  };
}

const EXERCICE = { debut: "2025-01-01", cloture: "2025-12-31" };

// Written out by hand: sorted by validation date then entry date, so AC-0001 comes before
// AC-0002 and BQ-0001 although the data lists BQ-0001 first.
const LIGNES_ATTENDUES = [
  [
    "JournalCode",
    "JournalLib",
    "EcritureNum",
    "EcritureDate",
    "CompteNum",
    "CompteLib",
    "CompAuxNum",
    "CompAuxLib",
    "PieceRef",
    "PieceDate",
    "EcritureLib",
    "Debit",
    "Credit",
    "EcritureLet",
    "DateLet",
    "ValidDate",
    "Montantdevise",
    "Idevise",
  ],
  [
    "VT",
    "Ventes",
    "VT-0001",
    "20250115",
    "411000",
    "Clients",
    "CDUPONT",
    "Dupont SA",
    "F2025-001",
    "20250115",
    "Prestation janvier Dupont",
    "1440,00",
    "0,00",
    "A",
    "20250210",
    "20250131",
    "",
    "",
  ],
  [
    "VT",
    "Ventes",
    "VT-0001",
    "20250115",
    "706000",
    "Prestations de services",
    "",
    "",
    "F2025-001",
    "20250115",
    "Prestation janvier Dupont",
    "0,00",
    "1200,00",
    "",
    "",
    "20250131",
    "",
    "",
  ],
  [
    "VT",
    "Ventes",
    "VT-0001",
    "20250115",
    "445710",
    "TVA collectée",
    "",
    "",
    "F2025-001",
    "20250115",
    "Prestation janvier Dupont",
    "0,00",
    "240,00",
    "",
    "",
    "20250131",
    "",
    "",
  ],
  [
    "AC",
    "Achats",
    "AC-0001",
    "20250120",
    "606400",
    "Fournitures administratives",
    "",
    "",
    "FM-118",
    "20250118",
    "Papeterie Martin",
    "85,50",
    "0,00",
    "",
    "",
    "20250131",
    "",
    "",
  ],
  [
    "AC",
    "Achats",
    "AC-0001",
    "20250120",
    "445660",
    "TVA déductible",
    "",
    "",
    "FM-118",
    "20250118",
    "Papeterie Martin",
    "17,10",
    "0,00",
    "",
    "",
    "20250131",
    "",
    "",
  ],
  [
    "AC",
    "Achats",
    "AC-0001",
    "20250120",
    "401000",
    "Fournisseurs",
    "FMARTIN",
    "Papeterie Martin",
    "FM-118",
    "20250118",
    "Papeterie Martin",
    "0,00",
    "102,60",
    "",
    "",
    "20250131",
    "",
    "",
  ],
  [
    "AC",
    "Achats",
    "AC-0002",
    "20250205",
    "651000",
    "Redevances logicielles",
    "",
    "",
    "INV-77",
    "20250205",
    "Abonnement",
    "50,00",
    "0,00",
    "",
    "",
    "20250228",
    "54,00",
    "USD",
  ],
  [
    "AC",
    "Achats",
    "AC-0002",
    "20250205",
    "401000",
    "Fournisseurs",
    "FSOFT",
    "Soft Inc",
    "INV-77",
    "20250205",
    "Abonnement",
    "0,00",
    "50,00",
    "",
    "",
    "20250228",
    "54,00",
    "USD",
  ],
  [
    "BQ",
    "Banque",
    "BQ-0001",
    "20250210",
    "512000",
    "Banque",
    "",
    "",
    "REL-02",
    "20250210",
    "Règlement Dupont",
    "1440,00",
    "0,00",
    "",
    "",
    "20250228",
    "",
    "",
  ],
  [
    "BQ",
    "Banque",
    "BQ-0001",
    "20250210",
    "411000",
    "Clients",
    "CDUPONT",
    "Dupont SA",
    "REL-02",
    "20250210",
    "Règlement facture F2025-001",
    "0,00",
    "1440,00",
    "A",
    "20250210",
    "20250228",
    "",
    "",
  ],
];

describe("the export of a small company's year", () => {
  const { nom, texte } = exporterFEC(entreprise(), EXERCICE);

  test("is named after the SIREN and the closing date", () => assert.equal(nom, "812345676FEC20251231.txt"));

  test("ends every line, the last one included, with CR LF", () => {
    assert.ok(texte.endsWith("\r\n"));
    assert.equal(texte.split("\r\n").length, LIGNES_ATTENDUES.length + 1);
    assert.ok(!/[^\r]\n/.test(texte));
  });

  const lignes = texte.split("\r\n").slice(0, -1);
  LIGNES_ATTENDUES.forEach((attendue, rang) => {
    test(`line ${rang + 1} has its 18 columns as computed by hand`, () => {
      const colonnes = lignes[rang].split("\t");
      assert.equal(colonnes.length, 18);
      assert.deepEqual(colonnes, attendue);
    });
  });

  test("starts with the column names in their order", () => assert.deepEqual(lignes[0].split("\t"), [...COLONNES_FEC]));
});

test("an export of a year without entries has its header only", () => {
  const { texte } = exporterFEC({ ...entreprise(), ecritures: [] }, EXERCICE);
  assert.equal(texte, `${COLONNES_FEC.join("\t")}\r\n`);
});

test("the file name takes the closing date of a year that does not end in December", () => {
  assert.equal(nomFichierFEC("812345676", { debut: "2024-07-01", cloture: "2025-06-30" }), "812345676FEC20250630.txt");
});

describe("an export with a faulty entry is refused with a sentence naming it", () => {
  const premiere = (e) => e.ecritures[0];
  const cas = [
    [
      "an unbalanced entry",
      (e) => {
        premiere(e).lignes[1].credit = 119999;
      },
      /VT-0001 n’est pas équilibrée/,
    ],
    [
      "an entry not yet validated",
      (e) => {
        delete premiere(e).validation;
      },
      /L’écriture du \d\d\/\d\d\/\d{4} « .* » n’est pas validée/,
    ],
    [
      "a draft, which has no number yet",
      (e) => {
        delete premiere(e).validation;
        delete premiere(e).numero;
      },
      /n’est pas validée : validez-la/,
    ],
    [
      "an account without title",
      (e) => {
        premiere(e).lignes[1].compte = "706100";
      },
      /compte 706100 de l’écriture VT-0001/,
    ],
    [
      "an unknown journal",
      (e) => {
        premiere(e).journal = "OD";
      },
      /journal OD de l’écriture VT-0001/,
    ],
    [
      "a line with both a debit and a credit",
      (e) => {
        premiere(e).lignes[1].debit = 10;
        premiere(e).lignes[0].debit = 144010;
      },
      /débit ou un crédit/,
    ],
    [
      "a line with neither",
      (e) => {
        premiere(e).lignes.push({ compte: "706000" });
      },
      /débit ou un crédit/,
    ],
    [
      "a negative amount",
      (e) => {
        premiere(e).lignes[1].credit = -120000;
      },
      /montant invalide/,
    ],
    [
      "an amount in euros rather than cents",
      (e) => {
        premiere(e).lignes[1].credit = 1200.5;
      },
      /montant invalide/,
    ],
    [
      "an entry of one line",
      (e) => {
        premiere(e).lignes = [{ compte: "706000", debit: 0 }];
      },
      /au moins deux lignes/,
    ],
    [
      "an invalid SIREN",
      (e) => {
        e.siren = "812345677";
      },
      /SIREN de l’entreprise est invalide/,
    ],
  ];
  for (const [nom, abimer, message] of cas) {
    test(nom, () => {
      const e = entreprise();
      abimer(e);
      assert.throws(
        () => exporterFEC(e, EXERCICE),
        (err) => err instanceof ExportRefuse && message.test(err.message),
      );
    });
  }
  test("but a faulty entry of another year does not stop the export", () => {
    const e = entreprise();
    e.ecritures[4].lignes[0].debit = 1;
    assert.doesNotThrow(() => exporterFEC(e, EXERCICE));
  });
});
