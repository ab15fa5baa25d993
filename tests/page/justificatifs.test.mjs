import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { SaisieRefusee } from "../../page/logic/ecritures.js";
import { ecrituresSansDocument, retirerDocument, verifierSuppressionDocument } from "../../page/logic/completude.js";
import {
  detacherDocument,
  documentsAJoindre,
  documentsDeLEcriture,
  joindreDocument,
} from "../../page/logic/justificatifs.js";
import { deuxExercices, entrepriseDe } from "./fixtures/deux-exercices.mjs";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);

// The two-year company with two documents: the sale's invoice and a stray receipt.
function societe() {
  const e = entrepriseDe(deuxExercices());
  e.documents.push(
    { id: "doc-vente", nom: "FA-2025-001.pdf", ajout: "2025-02-10" },
    { id: "doc-ticket", nom: "ticket.jpg", ajout: "2025-06-12" },
  );
  return e;
}
const ecriture = (e, id) => e.ecritures.find((x) => x.id === id);

describe("documents on any entry", () => {
  test("a validated sale takes a document, and nothing else of it changes", () => {
    const e = societe();
    const avant = structuredClone(ecriture(e, "vente-dupont"));
    assert.ok(ecrituresSansDocument(e).some((x) => x.id === "vente-dupont"));
    joindreDocument(e, "vente-dupont", "doc-vente");
    assert.deepEqual(ecriture(e, "vente-dupont"), { ...avant, documents: ["doc-vente"] });
    assert.ok(!ecrituresSansDocument(e).some((x) => x.id === "vente-dupont"));
    assert.deepEqual(
      documentsDeLEcriture(e, ecriture(e, "vente-dupont")).map((d) => d.nom),
      ["FA-2025-001.pdf"],
    );
    assert.deepEqual(
      documentsAJoindre(e, ecriture(e, "vente-dupont")).map((d) => d.id),
      ["doc-ticket"],
    );
  });

  test("a draft's document comes off, and its emptied list with it", () => {
    const e = societe();
    joindreDocument(e, "brouillon-fournitures", "doc-ticket");
    detacherDocument(e, "brouillon-fournitures", "doc-ticket");
    assert.equal("documents" in ecriture(e, "brouillon-fournitures"), false);
  });

  test("a validated entry keeps one document: the right one goes on before the wrong one comes off", () => {
    const e = societe();
    joindreDocument(e, "vente-dupont", "doc-ticket");
    assert.throws(() => detacherDocument(e, "vente-dupont", "doc-ticket"), refusee(/doit garder un justificatif/));
    joindreDocument(e, "vente-dupont", "doc-vente");
    detacherDocument(e, "vente-dupont", "doc-ticket");
    assert.deepEqual(ecriture(e, "vente-dupont").documents, ["doc-vente"]);
  });

  test("an identifier the company lost shows as absent", () =>
    assert.deepEqual(documentsDeLEcriture(societe(), { documents: ["parti"] }), [{ id: "parti", absent: true }]));

  const refus = [
    [
      "a document the company does not hold",
      (e) => joindreDocument(e, "vente-dupont", "inconnu"),
      /pas dans ce dossier/,
    ],
    [
      "the same document twice",
      (e) => {
        joindreDocument(e, "vente-dupont", "doc-vente");
        joindreDocument(e, "vente-dupont", "doc-vente");
      },
      /déjà joint/,
    ],
    ["an entry that is gone", (e) => joindreDocument(e, "partie", "doc-vente"), /n’existe plus/],
    ["detaching what is not attached", (e) => detacherDocument(e, "vente-dupont", "doc-vente"), /pas joint/],
  ];
  for (const [nom, faire, motif] of refus)
    test(`refuses ${nom}`, () => assert.throws(() => faire(societe()), refusee(motif)));
});

describe("deleting a document", () => {
  test("that a validated entry refers to is refused, and nothing changes", () => {
    const e = societe();
    joindreDocument(e, "vente-dupont", "doc-vente");
    joindreDocument(e, "brouillon-fournitures", "doc-vente");
    const avant = structuredClone(e);
    assert.throws(
      () => verifierSuppressionDocument(e, "doc-vente"),
      refusee(/justifie une écriture validée.*conservé/),
    );
    assert.throws(() => retirerDocument(e, "doc-vente"), refusee(/conservé/));
    assert.deepEqual(e, avant);
  });

  test("that only drafts refer to is taken out of them", () => {
    const e = societe();
    joindreDocument(e, "brouillon-fournitures", "doc-ticket");
    assert.doesNotThrow(() => verifierSuppressionDocument(e, "doc-ticket"));
    assert.equal(retirerDocument(e, "doc-ticket"), 1);
    assert.equal("documents" in ecriture(e, "brouillon-fournitures"), false);
    assert.deepEqual(
      e.documents.map((d) => d.id),
      ["doc-vente"],
    );
  });
});
