import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { cloturerExercice, controlesCloture, rouvrirExercice } from "../../page/logic/cloture.js";
import { ecritureLibre, enregistrerBrouillon, SaisieRefusee, validerEcriture } from "../../page/logic/ecritures.js";
import { balance, compteDeResultat } from "../../page/logic/rapports.js";
import { exerciceCivil, modifierExercices, nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { deuxExercices, entrepriseDe, EXERCICE_2025, EXERCICE_2026 } from "./fixtures/deux-exercices.mjs";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);
const JOUR_DE_CLOTURE = "2026-03-15";

function societe() {
  return entrepriseDe(deuxExercices());
}

const exercice = (e, x) => e.exercices.find((y) => y.debut === x.debut);
const soldeDe = (b, compte) => {
  const l = b.comptes.find((c) => c.compte === compte);
  return l ? l.soldeDebiteur - l.soldeCrediteur : 0;
};

// A late entry of 2025 found after closing: a fee charged by the bank.
const fraisBancaires = (e, montant = 1_200) =>
  ecritureLibre({
    entreprise: e,
    journal: "BQ",
    date: "2025-12-30",
    piece: "REL-2512",
    libelle: "Frais de tenue de compte",
    lignes: [
      { compte: "627", debit: montant },
      { compte: "512", credit: montant },
    ],
  });

describe("the check list before closing", () => {
  test("lets a finished year with every entry validated be closed, warning of missing documents", () => {
    const e = societe();
    const points = controlesCloture(e, exercice(e, EXERCICE_2025), JOUR_DE_CLOTURE);
    assert.deepEqual(
      points.filter((p) => !p.ok).map((p) => [p.id, p.bloquant]),
      [["justificatifs", false]],
    );
    assert.match(points.find((p) => p.id === "justificatifs").texte, /^5 écritures sans justificatif/);
  });

  test("stops a year that is not over, whose previous year is open and that holds a draft", () => {
    const e = societe();
    const bloquants = controlesCloture(e, exercice(e, EXERCICE_2026), JOUR_DE_CLOTURE)
      .filter((p) => p.bloquant && !p.ok)
      .map((p) => p.texte);
    assert.deepEqual(bloquants, [
      "L’exercice se termine le 31/12/2026 : il ne peut être clôturé qu’après.",
      "Clôturez d’abord l’exercice précédent, du 01/01/2025 au 31/12/2025.",
      "1 brouillon est daté de l’exercice : validez-les ou supprimez-les.",
    ]);
  });

  test("refuses the closing with the first blocking point and changes nothing", () => {
    const e = societe();
    enregistrerBrouillon(e, { ...fraisBancaires(e), id: "oubli" });
    const avant = structuredClone(e);
    assert.throws(
      () => cloturerExercice(e, exercice(e, EXERCICE_2025), JOUR_DE_CLOTURE),
      refusee(/^1 brouillon est daté de l’exercice/),
    );
    assert.deepEqual(e, avant);
  });
});

describe("closing a year", () => {
  const e = societe();
  const resultatAvant = compteDeResultat(e, EXERCICE_2025).resultat;
  const balanceAvant = balance(e, EXERCICE_2025);
  const { resultat, ecritureResultat, aNouveaux } = cloturerExercice(e, exercice(e, EXERCICE_2025), JOUR_DE_CLOTURE);
  const balanceApres = balance(e, EXERCICE_2025);

  test("brings the year's result into 120, classes 6 and 7 to nothing", () => {
    assert.equal(resultat, 345_167);
    assert.equal(resultat, resultatAvant);
    assert.equal(soldeDe(balanceApres, "120"), -resultat);
    assert.deepEqual(
      balanceApres.comptes.filter((c) => /^[67]/.test(c.compte) && c.soldeDebiteur + c.soldeCrediteur !== 0),
      [],
    );
    assert.deepEqual(
      [ecritureResultat.numero, ecritureResultat.date, ecritureResultat.validation, ecritureResultat.journal],
      ["000012", "2025-12-31", JOUR_DE_CLOTURE, "OD"],
    );
  });

  test("keeps the income statement as it was before the closing entry", () => {
    assert.equal(compteDeResultat(e, EXERCICE_2025).resultat, resultatAvant);
  });

  test("opens the next year with the balances of classes 1 to 5, as its entry 000001 in AN", () => {
    assert.deepEqual(
      [aNouveaux.numero, aNouveaux.journal, aNouveaux.date, aNouveaux.validation],
      ["000001", "AN", "2026-01-01", JOUR_DE_CLOTURE],
    );
    const ouverture = new Map();
    for (const l of aNouveaux.lignes) {
      ouverture.set(l.compte, (ouverture.get(l.compte) ?? 0) + (l.debit ?? 0) - (l.credit ?? 0));
    }
    const attendu = new Map(
      balanceApres.comptes
        .filter((c) => /^[1-5]/.test(c.compte) && soldeDe(balanceApres, c.compte) !== 0)
        .map((c) => [c.compte, soldeDe(balanceApres, c.compte)]),
    );
    assert.deepEqual(ouverture, attendu);
    assert.ok(![...ouverture.keys()].some((c) => /^[67]/.test(c)));
    // Before the closing, the same balance-sheet balances, the result aside.
    for (const [compte, solde] of attendu) if (compte !== "120") assert.equal(soldeDe(balanceAvant, compte), solde);
  });

  test("gives customers and suppliers their own opening lines", () => {
    assert.deepEqual(
      aNouveaux.lignes.filter((l) => /^4[01]1/.test(l.compte)),
      [
        {
          compte: "411",
          debit: 144_000,
          libelle: "À-nouveaux au 01/01/2026 Martin SAS",
          auxiliaire: { numero: "Martin SAS", libelle: "Martin SAS" },
        },
      ],
    );
  });

  test("marks the year closed and refuses validation into it", () => {
    assert.equal(exercice(e, EXERCICE_2025).clos, JOUR_DE_CLOTURE);
    const avant = structuredClone(e);
    assert.throws(
      () => validerEcriture(e, fraisBancaires(e), "2026-03-16"),
      refusee(
        /^L’exercice du 01\/01\/2025 au 31\/12\/2025 est clôturé : aucune écriture ne peut plus y être validée\.$/,
      ),
    );
    assert.deepEqual(e, avant);
    assert.throws(() => cloturerExercice(e, exercice(e, EXERCICE_2025), "2026-03-16"), refusee(/déjà clôturé/));
  });

  test("keeps the closed year's dates", () => {
    assert.throws(
      () => modifierExercices(e, [{ debut: "2024-12-01", cloture: "2025-12-31" }, { ...EXERCICE_2026 }]),
      refusee(/est clôturé : il ne peut être ni modifié ni retiré/),
    );
    modifierExercices(e, [{ ...EXERCICE_2025 }, { ...EXERCICE_2026 }]);
    assert.equal(exercice(e, EXERCICE_2025).clos, JOUR_DE_CLOTURE, "saving the same dates keeps the state");
  });

  test("goes on numbering the next year after what was validated there before", () => {
    const suivante = validerEcriture(e, { ...fraisBancaires(e), date: "2026-03-10" }, "2026-03-16");
    assert.equal(suivante.numero, "000006");
  });
});

describe("reopening a closed year", () => {
  test("asks for a reason, then leaves a trace and takes back the result and opening entries", () => {
    const e = societe();
    cloturerExercice(e, exercice(e, EXERCICE_2025), "2026-04-01");
    assert.throws(() => rouvrirExercice(e, exercice(e, EXERCICE_2025), "2026-04-01", "  "), refusee(/motif/));
    rouvrirExercice(e, exercice(e, EXERCICE_2025), "2026-04-01", "Frais bancaires de décembre oubliés");
    assert.equal(exercice(e, EXERCICE_2025).clos, undefined);
    assert.deepEqual(exercice(e, EXERCICE_2025).reouvertures, [
      {
        le: "2026-04-01",
        motif: "Frais bancaires de décembre oubliés",
        cloturePrecedente: "2026-04-01",
        ecrituresRetirees: ["OD 000012 du 31/12/2025", "AN 000001 du 01/01/2026"],
      },
    ]);
    assert.equal(e.ecritures.filter((x) => x.journal === "AN" || x.nature === "cloture").length, 0);

    // The late entry takes the number the result entry left, then a second closing the same day
    // writes the whole result again as the year's last number, and the opening entry under its own.
    const tardive = validerEcriture(e, fraisBancaires(e), "2026-04-01");
    assert.equal(tardive.numero, "000012");
    const { resultat, ecritureResultat, aNouveaux } = cloturerExercice(e, exercice(e, EXERCICE_2025), "2026-04-01");
    assert.equal(resultat, 345_167 - 1_200);
    assert.deepEqual(ecritureResultat.lignes.at(-1), { compte: "120", credit: 345_167 - 1_200 });
    assert.equal(ecritureResultat.lignes.find((l) => l.compte === "627").credit, 1_200);
    assert.equal(e.ecritures.filter((x) => x.nature === "cloture").length, 1);
    assert.equal(ecritureResultat.numero, "000013");
    assert.equal(aNouveaux.numero, "000001");
    assert.equal(aNouveaux.lignes.find((l) => l.compte === "120").credit, 345_167 - 1_200);
    assert.equal(aNouveaux.lignes.find((l) => l.compte === "512").debit, 1_145_700 - 1_200);
  });

  test("is refused while the next year is closed", () => {
    const e = societe();
    cloturerExercice(e, exercice(e, EXERCICE_2025), JOUR_DE_CLOTURE);
    e.ecritures = e.ecritures.filter((x) => x.validation);
    cloturerExercice(e, exercice(e, EXERCICE_2026), "2027-02-01");
    assert.throws(
      () => rouvrirExercice(e, exercice(e, EXERCICE_2025), "2027-02-02", "Erreur"),
      refusee(/^Rouvrez d’abord l’exercice suivant, du 01\/01\/2026 au 31\/12\/2026/),
    );
  });
});

describe("the result of a year", () => {
  // A company of one year whose only entries are given as [account, debit, credit] lines.
  function entreprise(lignes) {
    const e = nouvelleEntreprise(
      { id: "x", nom: "Essai", siren: "", regime: "reel", tva: "reel-normal", exercices: [exerciceCivil("2025")] },
      [],
      "2025-01-01",
    );
    validerEcriture(
      e,
      ecritureLibre({
        entreprise: e,
        journal: "OD",
        date: "2025-06-30",
        piece: "P1",
        libelle: "Essai",
        lignes: lignes.map(([compte, debit, credit]) => ({ compte, debit, credit })),
      }),
      "2025-06-30",
    );
    return e;
  }
  const cas = [
    [
      "a loss goes to 129",
      [
        ["6132", 50_000, 0],
        ["512", 0, 50_000],
      ],
      -50_000,
      { compte: "129", debit: 50_000 },
    ],
    [
      "a profit goes to 120",
      [
        ["512", 80_000, 0],
        ["706", 0, 80_000],
      ],
      80_000,
      { compte: "120", credit: 80_000 },
    ],
  ];
  for (const [nom, lignes, attendu, ligneResultat] of cas) {
    test(nom, () => {
      const e = entreprise(lignes);
      const { resultat, ecritureResultat, aNouveaux } = cloturerExercice(e, e.exercices[0], "2026-01-10");
      assert.equal(resultat, attendu);
      assert.deepEqual(ecritureResultat.lignes.at(-1), ligneResultat);
      assert.deepEqual(
        e.exercices.map((x) => [x.debut, x.cloture, x.clos]),
        [
          ["2025-01-01", "2025-12-31", "2026-01-10"],
          ["2026-01-01", "2026-12-31", undefined],
        ],
        "the next year is added when missing",
      );
      assert.equal(aNouveaux.date, "2026-01-01");
    });
  }

  test("cannot be closed before the year is over", () => {
    const e = entreprise([
      ["512", 100, 0],
      ["706", 0, 100],
    ]);
    assert.throws(() => cloturerExercice(e, e.exercices[0], "2025-12-31"), refusee(/qu’après/));
  });
});
