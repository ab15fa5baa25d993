import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  ecritureAchat,
  ecritureEncaissement,
  ecritureLibre,
  ecritureReglementFournisseur,
  ecritureVente,
  enregistrerBrouillon,
  SaisieRefusee,
  validerEcriture,
} from "../../page/logic/ecritures.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { deuxExercices, entrepriseDe, EXERCICE_2025 } from "./fixtures/deux-exercices.mjs";
import { exporterFEC } from "../../page/logic/fec.js";
import { cloturerExercice } from "../../page/logic/cloture.js";
import {
  codeDeRang,
  comptesAvecLignes,
  delettrer,
  facturesOuvertes,
  groupesLettres,
  lettrer,
  lettrerPaiement,
  lignesOuvertes,
  prochainCode,
  proposerLettrages,
  rangDeCode,
} from "../../page/logic/lettrage.js";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);

// A company over two years: invoices of 2024 paid in 2025, and one of 2025 paid in two goes.
function societe() {
  const e = nouvelleEntreprise(
    {
      id: "e1",
      nom: "Atelier",
      siren: "",
      regime: "reel",
      tva: "reel-normal",
      exercices: [
        { debut: "2024-01-01", cloture: "2024-12-31" },
        { debut: "2025-01-01", cloture: "2025-12-31" },
      ],
    },
    [],
    "2025-01-10",
  );
  const valider = (ecriture) => validerEcriture(e, ecriture, ecriture.date);
  const facture = (id, fournisseur, date, piece, ttc) =>
    valider(ecritureAchat({ id, entreprise: e, fournisseur, date, piece, compteCharge: "6064", ttc }));
  const paiement = (id, fournisseur, date, piece, montant) =>
    valider(
      ecritureReglementFournisseur({ id, entreprise: e, fournisseur, date, piece, montant, reglement: "virement" }),
    );
  facture("f1", "Martin", "2024-11-05", "F-1", 12000);
  facture("f2", "Martin", "2024-12-10", "F-2", 12000);
  facture("f3", "Durand", "2025-02-01", "D-7", 50000);
  paiement("p1", "Martin", "2025-01-15", "F 2", 12000);
  paiement("p2", "Durand", "2025-02-20", "VIR-2", 20000);
  paiement("p3", "Durand", "2025-03-20", "VIR-3", 30000);
  paiement("p4", "Martin", "2025-01-20", "VIR-4", 12000);
  valider(
    ecritureVente({
      id: "v1",
      entreprise: e,
      client: "Roux",
      date: "2025-03-01",
      piece: "FA-1",
      compteProduit: "706",
      ttc: 30000,
    }),
  );
  valider(
    ecritureEncaissement({
      id: "r1",
      entreprise: e,
      client: "Roux",
      date: "2025-03-09",
      piece: "CHQ-1",
      montant: 30000,
      reglement: "cheque",
    }),
  );
  enregistrerBrouillon(
    e,
    ecritureReglementFournisseur({
      id: "b1",
      entreprise: e,
      fournisseur: "Martin",
      date: "2025-04-01",
      montant: 1,
      reglement: "cheque",
    }),
  );
  return e;
}

// The line of an entry on a supplier or customer account.
const sur = (id, e = societe()) => ({
  ecriture: id,
  ligne: e.ecritures.find((x) => x.id === id).lignes.findIndex((l) => /^4[01]1/.test(l.compte)),
});
const ids = (lignes) => lignes.map((l) => l.ecriture);

describe("open items", () => {
  test("lists validated lines of one account, oldest first, by third party when asked", () => {
    const e = societe();
    assert.deepEqual(comptesAvecLignes(e), ["401", "411"]);
    assert.deepEqual(ids(lignesOuvertes(e, "401")), ["f1", "f2", "p1", "p4", "f3", "p2", "p3"]);
    assert.deepEqual(
      lignesOuvertes(e, "401", "Durand").map((l) => [l.ecriture, l.montant]),
      [
        ["f3", -50000],
        ["p2", 20000],
        ["p3", 30000],
      ],
    );
  });
});

describe("proposed matches", () => {
  test("by reference first, then by amount, then a third party whose items balance", () => {
    const propositions = proposerLettrages(societe(), "401");
    assert.deepEqual(
      propositions.map((p) => [p.tiers, ids(p.lignes), p.raison]),
      [
        ["Martin", ["f2", "p1"], "même pièce et même montant"],
        ["Martin", ["f1", "p4"], "même montant"],
        ["Durand", ["f3", "p2", "p3"], "solde nul du tiers"],
      ],
    );
  });

  test("leave out what is already matched", () => {
    const e = societe();
    lettrer(e, [sur("f1", e), sur("p4", e)], "2025-05-01");
    assert.deepEqual(
      proposerLettrages(e, "401").map((p) => ids(p.lignes)),
      [
        ["f2", "p1"],
        ["f3", "p2", "p3"],
      ],
    );
  });
});

describe("matching", () => {
  test("gives the lines one code and the day, across two years", () => {
    const e = societe();
    const f1 = structuredClone(e.ecritures.find((x) => x.id === "f1"));
    assert.equal(lettrer(e, [sur("f1", e), sur("p4", e)], "2025-05-01"), "A");
    const apres = e.ecritures.find((x) => x.id === "f1");
    assert.deepEqual(apres.lignes[1], { ...f1.lignes[1], lettrage: "A", dateLettrage: "2025-05-01" });
    assert.deepEqual({ ...apres, lignes: undefined }, { ...f1, lignes: undefined });
    assert.deepEqual(apres.lignes[0], f1.lignes[0]);
    assert.deepEqual(groupesLettres(e, "401"), [{ code: "A", date: "2025-05-01", lignes: lignesDe(e, ["f1", "p4"]) }]);
  });

  test("numbers codes per account, after the highest one used", () => {
    const e = societe();
    assert.equal(lettrer(e, [sur("f1", e), sur("p4", e)], "2025-05-01"), "A");
    assert.equal(lettrer(e, [sur("v1", e), sur("r1", e)], "2025-05-01"), "A");
    assert.equal(lettrer(e, [sur("f2", e), sur("p1", e)], "2025-05-02"), "B");
    assert.equal(prochainCode(e, "401"), "C");
    assert.equal(delettrer(e, "401", "A"), 2);
    assert.equal(prochainCode(e, "401"), "C");
    assert.equal(delettrer(e, "401", "B"), 2);
    assert.equal(prochainCode(e, "401"), "A");
    assert.equal(prochainCode(e, "411"), "B");
  });

  test("a payment written as a free entry, naming no third party, settles an invoice", () => {
    const e = societe();
    validerEcriture(
      e,
      ecritureLibre({
        id: "l1",
        entreprise: e,
        journal: "BQ",
        date: "2025-02-25",
        piece: "RELEVE-2",
        libelle: "Prélèvement",
        lignes: [
          { compte: "401", debit: 50000 },
          { compte: "512", credit: 50000 },
        ],
      }),
      "2025-02-28",
    );
    assert.equal(lettrer(e, [sur("f3", e), sur("l1", e)], "2025-05-01"), "A");
  });

  test("unmatching frees the lines, which open again", () => {
    const e = societe();
    const avant = structuredClone(e);
    lettrer(e, [sur("f3", e), sur("p2", e), sur("p3", e)], "2025-05-01");
    assert.equal(lignesOuvertes(e, "401", "Durand").length, 0);
    assert.equal(delettrer(e, "401", "A"), 3);
    assert.deepEqual(e, avant);
    assert.throws(() => delettrer(e, "401", "A"), refusee(/n’existe plus/));
  });

  test("codes follow the columns of a sheet: Z, AA, AZ, BA", () => {
    for (const [rang, code] of [
      [1, "A"],
      [26, "Z"],
      [27, "AA"],
      [52, "AZ"],
      [53, "BA"],
      [702, "ZZ"],
      [703, "AAA"],
    ]) {
      assert.equal(codeDeRang(rang), code);
      assert.equal(rangDeCode(code), rang);
    }
  });

  const refus = [
    ["an unbalanced match", (e) => [sur("f3", e), sur("p2", e)], /pas équilibré : il reste 300,00.€ au crédit/],
    ["a single line", (e) => [sur("f1", e)], /au moins deux lignes/],
    ["the same line twice", (e) => [sur("f1", e), sur("f1", e)], /au moins deux lignes/],
    [
      "lines of two third parties",
      (e) => [sur("f1", e), sur("p2", e), sur("p3", e), sur("f3", e), sur("p4", e)],
      /même tiers/,
    ],
    ["lines of two accounts", (e) => [sur("f1", e), sur("r1", e)], /même compte/],
    ["a draft", (e) => [sur("f1", e), sur("b1", e)], /validées/],
    [
      "a bank line",
      (e) => [
        { ecriture: "p1", ligne: 1 },
        { ecriture: "p4", ligne: 1 },
      ],
      /ne se lettre pas/,
    ],
    ["a line that is gone", (e) => [sur("f1", e), { ecriture: "p4", ligne: 7 }], /n’existe plus/],
    [
      "a line already matched",
      (e) => {
        lettrer(e, [sur("f1", e), sur("p4", e)], "2025-05-01");
        return [sur("f2", e), sur("p1", e), sur("p4", e), sur("f1", e)];
      },
      /déjà lettrée \(A\)/,
    ],
  ];
  for (const [nom, lignes, motif] of refus) {
    test(`refuses ${nom} and changes nothing`, () => {
      const e = societe();
      const references = lignes(e);
      const avant = structuredClone(e);
      assert.throws(() => lettrer(e, references, "2025-05-01"), refusee(motif));
      assert.deepEqual(e, avant);
    });
  }
});

function lignesDe(e, idsVoulus) {
  return groupesLettres(e, "401")[0].lignes.filter((l) => idsVoulus.includes(l.ecriture));
}

describe("a supplier payment settling a chosen invoice", () => {
  test("lists the supplier's open invoices and matches an exact payment, not a partial one", () => {
    const e = societe();
    const [f1, f2] = facturesOuvertes(e, "Martin");
    assert.deepEqual(ids(facturesOuvertes(e, "Martin")), ["f1", "f2"]);
    const paye = (id, montant) =>
      validerEcriture(
        e,
        ecritureReglementFournisseur({
          id,
          entreprise: e,
          fournisseur: "Martin",
          date: "2025-06-01",
          piece: id,
          montant,
          reglement: "virement",
        }),
        "2025-06-01",
      );
    const avant = structuredClone(e.ecritures);
    assert.equal(lettrerPaiement(e, paye("partiel", 5000), f1, "2025-06-01"), null);
    assert.deepEqual(e.ecritures.slice(0, avant.length), avant);
    assert.equal(lettrerPaiement(e, paye("exact", 12000), f2, "2025-06-01"), "A");
    assert.deepEqual(ids(facturesOuvertes(e, "Martin")), ["f1"]);
  });
});

describe("the two-year company", () => {
  test("matches its sales paid across the new year and its fixed asset paid later", () => {
    const e = entrepriseDe(deuxExercices());
    assert.deepEqual(comptesAvecLignes(e), ["401", "404", "411"]);
    for (const compte of comptesAvecLignes(e)) {
      for (const p of proposerLettrages(e, compte)) lettrer(e, p.lignes.map(reference), "2026-03-10");
    }
    const codes = (compte) =>
      groupesLettres(e, compte).map((g) => [g.code, ...g.lignes.map((l) => `${l.ecriture} ${l.date.slice(0, 4)}`)]);
    assert.deepEqual(codes("411"), [
      ["A", "vente-dupont 2025", "dupont-paye 2025"],
      ["B", "vente-martin 2025", "martin-paye 2026"],
    ]);
    assert.deepEqual(codes("404"), [["A", "ordinateur 2025", "ordinateur-paye 2025"]]);
    // The legal export of each year carries the code and the day on the matched lines.
    const colonnes = (annee) =>
      exporterFEC(e, annee)
        .texte.split("\r\n")
        .map((l) => l.split("\t"))
        .filter((c) => c[4] === "411" && c[8]?.startsWith("FA"))
        .map((c) => [c[8], c[13], c[14]]);
    assert.deepEqual(
      colonnes(EXERCICE_2025).find((c) => c[1] === "B"),
      [e.ecritures.find((x) => x.id === "vente-martin").piece.ref, "B", "20260310"],
    );
    assert.deepEqual(ids(lignesOuvertes(e, "411")), ["vente-dupont-2026"]);
    assert.deepEqual(ids(lignesOuvertes(e, "401")), ["achat-marchandises"]);
  });

  test("once a year is closed, its open items are matched through the next year's opening entry", () => {
    const e = entrepriseDe(deuxExercices());
    const martin2025 = lignesOuvertes(e, "411").find((l) => l.ecriture === "vente-martin");
    lettrer(e, [reference(lignesOuvertes(e, "404")[0]), reference(lignesOuvertes(e, "404")[1])], "2026-01-20");
    const { aNouveaux } = cloturerExercice(e, e.exercices[0], "2026-03-15");
    const ouvertes = lignesOuvertes(e, "411");
    assert.ok(!ouvertes.some((l) => l.date < "2026-01-01"), "no line of the closed year is open");
    const proposition = proposerLettrages(e, "411").find((p) => p.tiers === martin2025.tiers);
    assert.deepEqual(
      proposition.lignes.map((l) => l.ecriture),
      [aNouveaux.id, "martin-paye"],
    );
    assert.throws(
      () => lettrer(e, [reference(martin2025), reference(proposition.lignes[1])], "2026-03-16"),
      refusee(/exercice clôturé/),
    );
    assert.throws(() => delettrer(e, "404", "A"), refusee(/exercice clôturé/));
    assert.equal(lettrer(e, proposition.lignes.map(reference), "2026-03-16"), "A");
  });
});

const reference = (l) => ({ ecriture: l.ecriture, ligne: l.ligne });
