import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { designerEcriture, doublonsProbables } from "../../page/logic/doublons.js";

function achat({
  tiers = "PAPETERIE MARTIN SARL",
  ref = "F-2025-118",
  date = "2025-03-12",
  piece = date,
  ttc = 10260,
  nature = "achat",
  numero,
} = {}) {
  return {
    id: `e-${ref}-${date}-${ttc}`,
    nature,
    journal: "AC",
    date,
    tiers,
    numero,
    validation: numero ? "2025-03-31" : undefined,
    piece: { ref, date: piece },
    lignes: [
      { compte: "6064", debit: ttc - 1710 },
      { compte: "44566", debit: 1710 },
      { compte: "401", credit: ttc },
    ],
  };
}

const EMPREINTE = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

const entreprise = {
  ecritures: [
    achat({ numero: "000012" }),
    achat({ ref: "F-2025-120", date: "2025-04-02", ttc: 5000 }),
    achat({ tiers: "Quincaillerie Durand", ref: "F-2025-200", date: "2025-05-01", ttc: 7700 }),
    achat({ tiers: "Papeterie Martin", ref: "A-7", nature: "vente", date: "2025-06-01", ttc: 1200 }),
  ],
  documents: [
    {
      id: "doc-1",
      nom: "facture-mars.pdf",
      type: "application/pdf",
      taille: 1000,
      ajout: "2025-03-14",
      empreinte: EMPREINTE,
    },
  ],
};

describe("a likely duplicate", () => {
  const cas = [
    [
      "has the same supplier and number, however written",
      { fournisseur: "Papeterie Martin", numero: "F 2025/118", date: "2025-03-20", ttc: 1 },
      [
        [
          "numero",
          "La facture F-2025-118 de PAPETERIE MARTIN SARL est déjà enregistrée : l’écriture n° 000012 du 12/03/2025.",
        ],
      ],
    ],
    [
      "has the same supplier, date and amount",
      { fournisseur: "papeterie martin", numero: "F-2025-999", date: "2025-04-02", ttc: 5000 },
      [
        [
          "date-montant",
          "Une facture de PAPETERIE MARTIN SARL du 02/04/2025 pour 50,00\u00A0€ est déjà enregistrée : le brouillon du 02/04/2025.",
        ],
      ],
    ],
    [
      "is the same file",
      { fournisseur: "Autre", numero: "1", empreinte: EMPREINTE },
      [["fichier", "Ce fichier est déjà joint au dossier, sous le nom « facture-mars.pdf », depuis le 14/03/2025."]],
    ],
    [
      "is named once for an entry that matches twice",
      { fournisseur: "Papeterie Martin", numero: "F-2025-118", date: "2025-03-12", ttc: 10260 },
      [
        [
          "numero",
          "La facture F-2025-118 de PAPETERIE MARTIN SARL est déjà enregistrée : l’écriture n° 000012 du 12/03/2025.",
        ],
      ],
    ],
  ];
  for (const [nom, facture, attendus] of cas) {
    test(nom, () =>
      assert.deepEqual(
        doublonsProbables(entreprise, facture).map((d) => [d.motif, d.message]),
        attendus,
      ),
    );
  }
});

describe("no duplicate is seen", () => {
  const cas = [
    [
      "for another supplier's invoice of the same number",
      { fournisseur: "Quincaillerie Durand", numero: "F-2025-118" },
    ],
    [
      "for the same date with another amount",
      { fournisseur: "Papeterie Martin", numero: "X", date: "2025-04-02", ttc: 5001 },
    ],
    [
      "for the same amount on another date",
      { fournisseur: "Papeterie Martin", numero: "X", date: "2025-04-03", ttc: 5000 },
    ],
    ["in a sale with that supplier's name", { fournisseur: "Papeterie Martin", numero: "A-7" }],
    ["for an invoice with no supplier yet", { fournisseur: "", numero: "F-2025-118", date: "2025-03-12", ttc: 10260 }],
    ["for another file", { fournisseur: "X", empreinte: EMPREINTE.replace("9", "8") }],
  ];
  for (const [nom, facture] of cas) test(nom, () => assert.deepEqual(doublonsProbables(entreprise, facture), []));
});

test("the date of an invoice is its piece's date when it has one", () => {
  const recue = { ...entreprise, ecritures: [achat({ ref: "B-1", date: "2025-04-05", piece: "2025-04-01" })] };
  assert.equal(
    doublonsProbables(recue, { fournisseur: "Papeterie Martin", numero: "B-2", date: "2025-04-01", ttc: 10260 }).length,
    1,
  );
  assert.equal(
    doublonsProbables(recue, { fournisseur: "Papeterie Martin", numero: "B-2", date: "2025-04-05", ttc: 10260 }).length,
    0,
  );
});

test("an entry is designated by its number once validated, as a draft before", () => {
  assert.equal(designerEcriture({ numero: "000007", date: "2025-01-31" }), "l’écriture n° 000007 du 31/01/2025");
  assert.equal(designerEcriture({ date: "2025-01-31" }), "le brouillon du 31/01/2025");
});
