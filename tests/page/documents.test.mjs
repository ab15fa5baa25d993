import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  nomEtType,
  phraseSansApercu,
  tailleLisible,
  texteSuite,
  texteSuppression,
  trierParAjout,
} from "../../page/logic/documents.js";
import { formaterTaille } from "../../page/logic/fichiers.js";
import { formaterEntier } from "../../page/logic/formats.js";

describe("documents sorted by the date added", () => {
  const cas = [
    ["newest first", ["2024-01-02", "2024-03-01", "2023-12-31"], ["2024-03-01", "2024-01-02", "2023-12-31"]],
    ["without a date last", [undefined, "2024-01-02"], ["2024-01-02", undefined]],
    ["empty list", [], []],
  ];
  for (const [nom, dates, attendu] of cas) {
    test(nom, () => {
      const documents = dates.map((ajout, i) => ({ id: `d${i}`, ajout }));
      assert.deepEqual(
        trierParAjout(documents).map((d) => d.ajout),
        attendu,
      );
    });
  }
  test("ties keep their order and the list given is left alone", () => {
    const documents = [
      { id: "a", ajout: "2024-01-01" },
      { id: "b", ajout: "2024-01-01" },
      { id: "c", ajout: "2024-02-01" },
    ];
    assert.deepEqual(
      trierParAjout(documents).map((d) => d.id),
      ["c", "a", "b"],
    );
    assert.deepEqual(
      documents.map((d) => d.id),
      ["a", "b", "c"],
    );
  });
});

describe("readable size", () => {
  const cas = [
    [34567, formaterTaille(34567)],
    [0, formaterTaille(0)],
    [-1, ""],
    [1.5, ""],
    ["12", ""],
    [undefined, ""],
  ];
  for (const [octets, attendu] of cas) test(`${String(octets)}`, () => assert.equal(tailleLisible(octets), attendu));
});

describe("text of the button for the next slice", () => {
  const cas = [
    [450, 200, "Afficher les 200 suivants (450 restants)"],
    [12345, 200, `Afficher les 200 suivants (${formaterEntier(12345)} restants)`],
    [7, 200, "Afficher les 7 suivants (7 restants)"],
  ];
  for (const [reste, tranche, attendu] of cas) {
    test(`${reste} left`, () => assert.equal(texteSuite(reste, tranche), attendu));
  }
});

describe("name and type of a file read", () => {
  const cas = [
    [
      "the store's type wins",
      { nom: "a.pdf", type: "application/pdf" },
      { nom: "b", type: "image/png" },
      ["a.pdf", "application/pdf"],
    ],
    [
      "the generic type gives way",
      { type: "application/octet-stream" },
      { nom: "b.png", type: "image/png" },
      ["b.png", "image/png"],
    ],
    ["nothing known", {}, {}, ["document", "application/octet-stream"]],
  ];
  for (const [nom, fichier, doc, [nomAttendu, typeAttendu]] of cas) {
    test(nom, () => assert.deepEqual(nomEtType(fichier, doc), { nom: nomAttendu, type: typeAttendu }));
  }
});

test("sentence for a document that cannot be shown names its kind", () => {
  assert.match(
    phraseSansApercu("application/zip", "a.zip"),
    /^Ce type de document \(.+\) ne peut pas être affiché ici/,
  );
});

describe("text asking to delete a document", () => {
  const doc = { id: "f", nom: "f.pdf" };
  const brouillon = { date: "2024-05-31", libelle: "Papier" };
  const validee = { numero: 3, date: "2024-05-31", libelle: "Encre" };
  const premiere = "«\u00A0f.pdf\u00A0» sera supprimé de cet ordinateur. Cette suppression est définitive.";
  const avertissement =
    "Une écriture validée doit garder son justificatif : ne le supprimez que s’il a été joint par erreur.";
  const cas = [
    ["no entry", [], [premiere]],
    [
      "one draft",
      [brouillon],
      [premiere, "Il sera retiré de l’écriture qu’il justifie : brouillon du 31/05/2024 — Papier."],
    ],
    [
      "a validated entry",
      [brouillon, validee],
      [
        premiere,
        "Il sera retiré des 2 écritures qu’il justifie : brouillon du 31/05/2024 — Papier ; n°\u00A03 du 31/05/2024 — Encre.",
        avertissement,
      ],
    ],
    [
      "more than five",
      Array(6).fill(brouillon),
      [
        premiere,
        `Il sera retiré des 6 écritures qu’il justifie : ${Array(5).fill("brouillon du 31/05/2024 — Papier").join(" ; ")} ; ….`,
      ],
    ],
  ];
  for (const [nom, ecritures, attendu] of cas) {
    test(nom, () => assert.deepEqual(texteSuppression(doc, ecritures), attendu));
  }
});
