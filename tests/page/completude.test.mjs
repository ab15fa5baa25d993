import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  documentsSansEcriture,
  documentsSansFichier,
  ecrituresParDocument,
  ecrituresSansDocument,
  libelleEcriture,
  montantEcriture,
  retirerDocument,
} from "../../page/logic/completude.js";

function entreprise() {
  return {
    documents: [
      { id: "doc-a", nom: "a.pdf" },
      { id: "doc-b", nom: "b.png" },
      { id: "doc-c", nom: "c.pdf" },
    ],
    ecritures: [
      { id: "e1", nature: "achat", date: "2024-03-02", numero: 2, documents: ["doc-a"] },
      { id: "e2", nature: "vente", date: "2024-03-01", numero: 1 },
      { id: "e3", nature: "depense", date: "2024-03-05", documents: [] },
      { id: "e4", nature: "achat", date: "2024-03-01", documents: ["doc-perdu"] },
      { id: "e5", nature: "encaissement", date: "2024-03-03" },
      { id: "e6", nature: "libre", date: "2024-03-03", documents: ["doc-b"] },
      { id: "e7", nature: "depense", date: "2024-03-04", documents: ["doc-perdu", "doc-a"] },
    ],
  };
}

describe("completeness of the supporting documents", () => {
  test("purchases, sales and expenses, validated or drafts, without a document they still hold, oldest first", () => {
    assert.deepEqual(
      ecrituresSansDocument(entreprise()).map((e) => e.id),
      ["e2", "e4", "e3"],
    );
  });

  test("documents that no entry refers to, whatever the entry's nature", () => {
    assert.deepEqual(
      documentsSansEcriture(entreprise()).map((d) => d.id),
      ["doc-c"],
    );
  });

  test("a company with nothing yet has nothing missing", () => {
    assert.deepEqual(ecrituresSansDocument({}), []);
    assert.deepEqual(documentsSansEcriture({}), []);
  });

  test("each document knows its entries, once each even when an entry lists it twice", () => {
    const e = entreprise();
    e.ecritures[0].documents.push("doc-a");
    e.ecritures[6].documents.unshift("doc-a");
    const parDocument = ecrituresParDocument(e);
    assert.deepEqual(
      parDocument.get("doc-a").map((x) => x.id),
      ["e1", "e7"],
    );
    assert.deepEqual(
      parDocument.get("doc-b").map((x) => x.id),
      ["e6"],
    );
    assert.equal(parDocument.has("doc-c"), false);
  });
});

describe("removing a document", () => {
  test("takes it out of the list and out of every entry, dropping an emptied list", () => {
    const e = entreprise();
    assert.equal(retirerDocument(e, "doc-a"), 2);
    assert.deepEqual(
      e.documents.map((d) => d.id),
      ["doc-b", "doc-c"],
    );
    assert.equal("documents" in e.ecritures[0], false);
    assert.deepEqual(e.ecritures[6].documents, ["doc-perdu"]);
    assert.deepEqual(e.ecritures[5].documents, ["doc-b"]);
  });

  test("of an identifier nobody holds changes nothing", () => {
    const e = entreprise();
    assert.equal(retirerDocument(e, "inconnu"), 0);
    assert.deepEqual(e, entreprise());
  });
});

describe("naming an entry", () => {
  const cas = [
    [{ numero: 12, date: "2024-05-31", libelle: "Fournitures" }, "n°\u00A012 du 31/05/2024 — Fournitures"],
    [{ date: "2024-05-31", tiers: "Dupont" }, "brouillon du 31/05/2024 — Dupont"],
    [{ date: "2024-02-30" }, "brouillon du 2024-02-30"],
    [{}, "brouillon"],
  ];
  for (const [ecriture, attendu] of cas) test(attendu, () => assert.equal(libelleEcriture(ecriture), attendu));
});

test("an entry's amount is the total of its debits", () => {
  assert.equal(montantEcriture({ lignes: [{ debit: 1000 }, { debit: 200 }, { credit: 1200 }] }), 1200);
  assert.equal(montantEcriture({}), 0);
});

test("documents whose file is not on this computer are found, in their order", () => {
  const e = { documents: [{ id: "a" }, { id: "b" }, { id: "c" }] };
  assert.deepEqual(documentsSansFichier(e, new Set(["b"])), [{ id: "a" }, { id: "c" }]);
  assert.deepEqual(documentsSansFichier(e, new Set(["a", "b", "c"])), []);
  assert.deepEqual(documentsSansFichier({}, new Set()), []);
});
