import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  DonneesRefusees,
  documentVide,
  ecrireDonnees,
  lireDonnees,
  VERSION_DONNEES,
} from "../../page/logic/donnees.js";

const FORME = /^Les données enregistrées n’ont pas la forme attendue\.$/;

describe("reading the saved data", () => {
  for (const rien of [null, "", "  \n"]) {
    test(`gives an empty document when nothing was saved (${JSON.stringify(rien)})`, () => {
      assert.deepEqual(lireDonnees(rien), documentVide());
    });
  }

  test("reads back what it wrote, as compact JSON", () => {
    const doc = { version: VERSION_DONNEES, entreprises: [{ id: "e1", nom: "Atelier", siren: "812345676" }] };
    const texte = ecrireDonnees(doc);
    assert.ok(!texte.includes("\n") && !texte.includes(": "));
    assert.deepEqual(lireDonnees(texte), doc);
  });

  test("brings a version 1 document to the current version, amounts in cents", () => {
    const v1 = {
      version: 1,
      societe: { nom: "Atelier", siren: "812345676" },
      exercices: [{ debut: "2025-01-01", cloture: "2025-12-31" }],
      journaux: { AC: "Achats" },
      comptes: { 401000: "Fournisseurs", 606400: "Fournitures" },
      ecritures: [
        {
          journal: "AC",
          numero: "AC-1",
          lignes: [
            { compte: "606400", debit: "1 234,50", credit: "" },
            { compte: "401000", debit: "0", credit: "1234.5" },
          ],
        },
      ],
    };
    const texte = JSON.stringify(v1);
    assert.deepEqual(lireDonnees(texte), {
      version: 4,
      courante: "e1",
      reglages: { sauvegardesGardees: 30, derniereSauvegarde: "" },
      entreprises: [
        {
          id: "e1",
          nom: "Atelier",
          siren: "812345676",
          regime: "reel",
          tva: "reel-normal",
          exercices: [{ debut: "2025-01-01", cloture: "2025-12-31" }],
          journaux: { AC: "Achats" },
          comptes: { 401000: "Fournisseurs", 606400: "Fournitures" },
          ecritures: [
            {
              id: "m1",
              nature: "libre",
              journal: "AC",
              numero: "AC-1",
              lignes: [
                { compte: "606400", debit: 123450 },
                { compte: "401000", credit: 123450 },
              ],
            },
          ],
          documents: [],
          fournisseurs: {},
        },
      ],
    });
    assert.equal(texte, JSON.stringify(v1), "the migration must not change its input");
  });

  test("keeps a version 2 company's own regime and numbers its drafts after its final entries", () => {
    const v2 = {
      version: 2,
      entreprises: [
        {
          id: "a",
          nom: "Asso",
          siren: "",
          regime: "association",
          ecritures: [{ numero: "000001", lignes: [] }, { lignes: [] }, { id: "x", numero: "000002", lignes: [] }],
        },
      ],
    };
    const e = lireDonnees(JSON.stringify(v2)).entreprises[0];
    assert.equal(e.regime, "association");
    assert.equal(e.prochainNumero, undefined, "numbers now follow each year's own entries");
    assert.deepEqual(
      e.ecritures.map((x) => x.id),
      ["m1", "m2", "x"],
    );
  });

  test("brings an empty version 1 document to an empty current one", () => {
    assert.deepEqual(lireDonnees('{"version":1}'), documentVide());
  });

  const refus = [
    ["a text that is not JSON", "{pas du json", /illisibles/],
    ["a document without version", '{"entreprises":[]}', /numéro de version/],
    ["a version that is not a whole number", '{"version":"2"}', /numéro de version/],
    ["version zero", '{"version":0}', /numéro de version/],
    ["a list", "[1,2]", /numéro de version/],
    [
      "a future version",
      `{"version":${VERSION_DONNEES + 1}}`,
      /version plus récente de Tessane.*Rien n’a été changé\.$/,
    ],
    [
      "a version 1 amount that cannot be read",
      '{"version":1,"societe":{},"ecritures":[{"lignes":[{"debit":"douze"}]}]}',
      /Montant illisible.*douze/,
    ],
    // Shapes the views would stumble on: the page is then locked on its backups instead.
    ["a current document without companies", '{"version":3}', FORME],
    ["a version 2 document without companies", '{"version":2}', FORME],
    ["a version 1 document whose entries are not a list", '{"version":1,"societe":{},"ecritures":{}}', FORME],
    ["companies that are not a list", '{"version":3,"entreprises":{}}', FORME],
    ["a company that is not an object", '{"version":3,"entreprises":[null]}', FORME],
    ["entries that are not a list", '{"version":3,"entreprises":[{"ecritures":"aucune"}]}', FORME],
    ["an entry that is not an object", '{"version":3,"entreprises":[{"ecritures":[7]}]}', FORME],
    ["lines that are not a list", '{"version":3,"entreprises":[{"ecritures":[{"lignes":{}}]}]}', FORME],
    ["a chart that is a list", '{"version":3,"entreprises":[{"comptes":["401"]}]}', FORME],
    ["documents that are not a list", '{"version":3,"entreprises":[{"documents":{}}]}', FORME],
    ["settings that are not an object", '{"version":3,"reglages":3,"entreprises":[]}', FORME],
  ];
  for (const [nom, texte, message] of refus) {
    test(`refuses ${nom} with a French sentence`, () => {
      assert.throws(
        () => lireDonnees(texte),
        (e) => e instanceof DonneesRefusees && message.test(e.message),
      );
    });
  }
});

test("writing refuses a document that is not of the current version", () => {
  assert.throws(() => ecrireDonnees({ version: 1 }), DonneesRefusees);
});
