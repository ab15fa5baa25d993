import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { cloturerExercice, rouvrirExercice } from "../../page/logic/cloture.js";
import { lireDonnees } from "../../page/logic/donnees.js";
import { modifierExercices, nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { ecritureLibre, ordonnerEcritures, SaisieRefusee, validerEcriture } from "../../page/logic/ecritures.js";
import { exporterFEC, ExportRefuse } from "../../page/logic/fec.js";
import { versLatin9 } from "../../page/logic/latin9.js";
import { controlerFEC } from "./fixtures/controle-fec.mjs";
import {
  deuxExercices,
  entrepriseDe,
  EXERCICE_2025,
  EXERCICE_2026,
  SIREN_FIXTURE,
} from "./fixtures/deux-exercices.mjs";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);
const JOUR_DE_CLOTURE = "2026-03-15";

const numeros = (e, x) =>
  ordonnerEcritures(e.ecritures, e.exercices)
    .filter((y) => y.validation && x.debut <= y.date && y.date <= x.cloture)
    .map((y) => [y.numero, y.id]);

// The company closed for 2025 with its 2026 draft validated, so that both years can be exported.
function close() {
  const e = entrepriseDe(deuxExercices());
  cloturerExercice(e, e.exercices[0], JOUR_DE_CLOTURE);
  validerEcriture(
    e,
    e.ecritures.find((x) => !x.validation),
    "2026-03-20",
  );
  return e;
}

const lignesFEC = (texte) =>
  texte
    .trim()
    .split("\r\n")
    .slice(1)
    .map((l) => l.split("\t"));

describe("numbering per financial year", () => {
  test("runs from 000001 in the first year and from 000002 in the next, 000001 waiting for its opening entry", () => {
    const e = entrepriseDe(deuxExercices());
    assert.deepEqual(
      numeros(e, EXERCICE_2025).map(([n]) => n),
      ["000001", "000002", "000003", "000004", "000005", "000006", "000007", "000008", "000009", "000010", "000011"],
    );
    assert.deepEqual(numeros(e, EXERCICE_2026), [
      ["000002", "loyer-janvier"],
      ["000003", "martin-paye"],
      ["000004", "vente-dupont-2026"],
      ["000005", "achat-marchandises"],
    ]);
  });

  test("refuses new dates that would move validated entries to another year", () => {
    const e = entrepriseDe(deuxExercices());
    const avant = structuredClone(e);
    assert.throws(
      () =>
        modifierExercices(e, [
          { debut: "2025-01-01", cloture: "2025-12-30" },
          { debut: "2025-12-31", cloture: "2026-12-31" },
        ]),
      refusee(/n° 0000\d\d du 31\/12\/2025 changerait d’exercice/),
    );
    assert.deepEqual(e, avant);
  });
});

describe("a version 3 document numbered in one sequence across two years", () => {
  // The fixture as version 3 kept it: one sequence in validation order, its next number on the company.
  function version3() {
    const doc = deuxExercices();
    const e = entrepriseDe(doc);
    const validees = e.ecritures
      .map((x, i) => [x, i])
      .filter(([x]) => x.validation)
      .sort(([a, i], [b, j]) => (a.validation < b.validation ? -1 : a.validation > b.validation ? 1 : i - j));
    validees.forEach(([x], k) => {
      x.numero = String(k + 1).padStart(6, "0");
    });
    e.prochainNumero = validees.length + 1;
    doc.version = 3;
    return doc;
  }

  const avant = version3();
  const texte = JSON.stringify(avant);
  const apres = lireDonnees(texte);
  const e = entrepriseDe(apres);

  test("gives each year its own continuous sequence, in the former order, keeping the former numbers", () => {
    assert.equal(apres.version, 4);
    assert.equal(e.prochainNumero, undefined);
    assert.deepEqual(
      numeros(e, EXERCICE_2026).map(([n, id]) => [n, id, e.ecritures.find((x) => x.id === id).ancienNumero]),
      [
        ["000002", "loyer-janvier", "000011"],
        ["000003", "martin-paye", "000012"],
        ["000004", "vente-dupont-2026", "000014"],
        ["000005", "achat-marchandises", "000015"],
      ],
    );
    const de2025 = numeros(e, EXERCICE_2025);
    assert.deepEqual(
      de2025.map(([n]) => n),
      de2025.map((_, i) => String(i + 1).padStart(6, "0")),
    );
    assert.equal(e.ecritures.find((x) => x.id === "amortissement-2025").ancienNumero, "000013");
    assert.equal(
      e.ecritures.find((x) => x.id === "capital").ancienNumero,
      undefined,
      "unchanged numbers stay as they were",
    );
    assert.equal(JSON.stringify(avant), texte, "the migration must not change its input");
  });

  test("changes nothing else of the entries", () => {
    const sansNumeros = (ecritures) => ecritures.map(({ numero, ancienNumero, ...reste }) => reste);
    assert.deepEqual(sansNumeros(e.ecritures), sansNumeros(entrepriseDe(avant).ecritures));
  });

  test("then closes and exports both years as valid files", () => {
    cloturerExercice(e, e.exercices[0], JOUR_DE_CLOTURE);
    for (const x of [EXERCICE_2025]) {
      const { nom, texte: fec } = exporterFEC(e, x);
      assert.deepEqual(controlerFEC(nom, fec, { exercice: x, siren: SIREN_FIXTURE }), []);
    }
  });
});

describe("the legal export of each year", () => {
  const e = close();
  for (const x of [EXERCICE_2025, EXERCICE_2026]) {
    test(`passes every check for ${x.debut.slice(0, 4)}`, () => {
      const { nom, texte } = exporterFEC(e, x);
      assert.deepEqual(controlerFEC(nom, texte, { exercice: x, siren: SIREN_FIXTURE }), []);
    });
  }

  test("lists 2026 from its opening entry on, in number order whatever the validation days", () => {
    const entrees = [];
    for (const l of lignesFEC(exporterFEC(e, EXERCICE_2026).texte)) {
      if (entrees.at(-1)?.[0] !== l[2]) entrees.push([l[2], l[0], l[3], l[15]]);
    }
    assert.deepEqual(entrees, [
      ["000001", "AN", "20260101", "20260315"],
      ["000002", "BQ", "20260101", "20260105"],
      ["000003", "BQ", "20260115", "20260120"],
      ["000004", "VE", "20260212", "20260228"],
      ["000005", "AC", "20260203", "20260228"],
      ["000006", "AC", "20260302", "20260320"],
    ]);
  });

  test("leaves out the result entry, so that classes 6 and 7 give the year's result", () => {
    const lignes = lignesFEC(exporterFEC(e, EXERCICE_2025).texte);
    const cents = (t) => Math.round(Number(t.replace(",", ".")) * 100);
    const resultat = lignes
      .filter((l) => /^[67]/.test(l[4]))
      .reduce((total, l) => total + cents(l[12]) - cents(l[11]), 0);
    const ecritureResultat = e.ecritures.find((x) => x.nature === "cloture");
    assert.equal(resultat, ecritureResultat.lignes.find((l) => l.compte === "120").credit);
    assert.ok(!lignes.some((l) => l[2] === ecritureResultat.numero || /^12[09]/.test(l[4])));
  });

  test("names the third party of customer and supplier lines, and theirs only", () => {
    const lignes = lignesFEC(exporterFEC(e, EXERCICE_2025).texte);
    const auxiliaires = new Set(lignes.filter((l) => l[6] !== "").map((l) => `${l[4]} ${l[6]} ${l[7]}`));
    assert.deepEqual([...auxiliaires].sort(), [
      "401 Papeterie Martin Papeterie Martin",
      "404 Informatique Durand Informatique Durand",
      "411 Dupont SA Dupont SA",
      "411 Martin SAS Martin SAS",
    ]);
  });

  test("writes a match with its date, and neither when the date is missing", () => {
    const copie = structuredClone(e);
    const vente = copie.ecritures.find((x) => x.id === "vente-dupont");
    const paiement = copie.ecritures.find((x) => x.id === "dupont-paye");
    Object.assign(vente.lignes[0], { lettrage: "A", dateLettrage: "2025-03-31" });
    Object.assign(paiement.lignes[1], { lettrage: "A" });
    const lignes = lignesFEC(exporterFEC(copie, EXERCICE_2025).texte);
    const de = (num, compte) => lignes.find((l) => l[8] === num && l[4] === compte).slice(13, 15);
    assert.deepEqual(de("FA-2025-001", "411"), ["A", "20250331"]);
    assert.deepEqual(de("REM-0305", "411"), ["", ""]);
  });

  test("passes every check for both years after a reopening and a second closing", () => {
    const copie = structuredClone(e);
    rouvrirExercice(copie, copie.exercices[0], "2026-04-01", "Frais oubliés");
    validerEcriture(
      copie,
      ecritureLibre({
        entreprise: copie,
        journal: "BQ",
        date: "2025-12-30",
        piece: "REL-2512",
        libelle: "Frais de tenue de compte",
        lignes: [
          { compte: "627", debit: 1_200 },
          { compte: "512", credit: 1_200 },
        ],
      }),
      "2026-04-01",
    );
    cloturerExercice(copie, copie.exercices[0], "2026-04-01");
    for (const x of [EXERCICE_2025, EXERCICE_2026]) {
      const { nom, texte } = exporterFEC(copie, x);
      assert.deepEqual(controlerFEC(nom, texte, { exercice: x, siren: SIREN_FIXTURE }), []);
    }
  });

  test("gives an entry without piece reference its journal and number as one", () => {
    const copie = structuredClone(e);
    delete copie.ecritures.find((x) => x.id === "capital").piece;
    const { nom, texte } = exporterFEC(copie, EXERCICE_2025);
    assert.equal(lignesFEC(texte)[0][8], "BQ-000001");
    assert.deepEqual(controlerFEC(nom, texte, { exercice: EXERCICE_2025, siren: SIREN_FIXTURE }), []);
  });

  test("starts a year at 000002 when the previous closing had no balance to carry forward", () => {
    const c = nouvelleEntreprise(
      {
        id: "v",
        nom: "Veille",
        siren: SIREN_FIXTURE,
        regime: "reel",
        tva: "reel-normal",
        exercices: [EXERCICE_2025, EXERCICE_2026],
      },
      [],
      "2025-01-02",
    );
    const mouvement = (date, debit, credit) =>
      ecritureLibre({
        entreprise: c,
        journal: "BQ",
        date,
        piece: `M-${date}`,
        libelle: "Apport repris",
        lignes: [
          { compte: debit, debit: 100_00 },
          { compte: credit, credit: 100_00 },
        ],
      });
    validerEcriture(c, mouvement("2025-03-01", "512", "101"), "2025-03-01");
    validerEcriture(c, mouvement("2025-09-01", "101", "512"), "2025-09-01");
    validerEcriture(c, mouvement("2026-02-01", "512", "101"), "2026-02-01");
    const { aNouveaux } = cloturerExercice(c, c.exercices[0], "2026-03-01");
    assert.equal(aNouveaux, null);
    const { nom, texte } = exporterFEC(c, EXERCICE_2026);
    assert.equal(lignesFEC(texte)[0][2], "000002");
    assert.deepEqual(controlerFEC(nom, texte, { exercice: EXERCICE_2026, siren: SIREN_FIXTURE }), []);
  });

  const refus = [
    [
      "2026 while 2025 is open, its opening entry missing",
      () => entrepriseDe(deuxExercices({ jusquau: "2026-02-28" })),
      EXERCICE_2026,
      /^Clôturez d’abord l’exercice qui se termine le 31\/12\/2025 : ses à-nouveaux/,
    ],
    [
      "a year whose sequence has a gap",
      () => {
        const c = structuredClone(e);
        c.ecritures = c.ecritures.filter((x) => x.id !== "martin-paye");
        return c;
      },
      EXERCICE_2026,
      /^La numérotation de l’exercice n’est pas continue : il manque l’écriture n° 000003\.$/,
    ],
    [
      "a year with a number given twice",
      () => {
        const c = structuredClone(e);
        c.ecritures.find((x) => x.id === "martin-paye").numero = "000002";
        return c;
      },
      EXERCICE_2026,
      /^Le numéro 000002 est porté par deux écritures/,
    ],
  ];
  for (const [nom, entreprise, x, motif] of refus) {
    test(`refuses ${nom}`, () => {
      assert.throws(
        () => exporterFEC(entreprise(), x),
        (err) => err instanceof ExportRefuse && motif.test(err.message),
      );
    });
  }
});

describe("the checker of export files", () => {
  const { nom, texte } = exporterFEC(close(), EXERCICE_2026);
  const options = { exercice: EXERCICE_2026, siren: SIREN_FIXTURE };
  // Each fault made by hand in a valid file, and what the checker must say.
  const abimer = (f) => {
    const [entete, ...lignes] = texte.trim().split("\r\n");
    const champs = lignes.map((l) => l.split("\t"));
    f(champs);
    return [entete, ...champs.map((c) => c.join("\t"))].join("\r\n") + "\r\n";
  };
  const cas = [
    ["a wrong file name", nom.replace("FEC", "fec"), texte, /file name/],
    ["a header out of order", nom, texte.replace("Debit\tCredit", "Credit\tDebit"), /header/],
    ["a date with dashes", nom, abimer((c) => (c[0][3] = "2026-01-01")), /EcritureDate 2026-01-01/],
    ["an amount with a full stop", nom, abimer((c) => (c[0][11] = "10.00")), /Debit 10\.00/],
    ["an empty piece reference", nom, abimer((c) => (c[3][8] = "")), /empty PieceRef/],
    ["a sub-account without its name", nom, abimer((c) => (c.find((l) => l[6])[7] = "")), /CompAuxNum without/],
    ["a match without its date", nom, abimer((c) => (c[0][13] = "A")), /EcritureLet without DateLet/],
    ["an unbalanced entry", nom, abimer((c) => (c.at(-1)[12] = "1,00")), /not balanced/],
    [
      "an entry of another year",
      nom,
      abimer((c) => c.filter((l) => l[2] === "000003").forEach((l) => (l[3] = "20251231"))),
      /outside the year/,
    ],
    [
      "a gap in the numbers",
      nom,
      abimer((c) => c.filter((l) => l[2] === "000006").forEach((l) => (l[2] = "000007"))),
      /000007 at place 6/,
    ],
    [
      "an account with two titles",
      nom,
      abimer((c) => (c.find((l) => l[4] === "512")[5] = "Banque Populaire")),
      /CompteNum 512 with two titles/,
    ],
    [
      "the opening entry last",
      nom,
      abimer((c) =>
        c.push(
          ...c.splice(
            0,
            c.findIndex((l) => l[0] !== "AN"),
          ),
        ),
      ),
      /opening entry 000001 after/,
    ],
  ];
  test("finds nothing in a valid file", () => assert.deepEqual(controlerFEC(nom, texte, options), []));
  for (const [quoi, n, t, motif] of cas) {
    test(`finds ${quoi}`, () => {
      const fautes = controlerFEC(n, t, options);
      assert.ok(
        fautes.some((f) => motif.test(f)),
        fautes.join("\n"),
      );
    });
  }
});

describe("the bytes of the export file", () => {
  test("are ISO 8859-15, typographic marks made plain", () => {
    const e = close();
    e.ecritures.find((x) => x.id === "capital").libelle = "Apport d’un associé";
    const { octets, texte } = exporterFEC(e, EXERCICE_2025);
    assert.equal(octets.length, texte.replace(/[’—]/g, "'").length);
    const lignes = new TextDecoder("iso-8859-15").decode(octets).split("\r\n");
    assert.ok(lignes.some((l) => l.includes("Vente Dupont SA - TVA 20 %")));
    assert.ok(lignes.some((l) => l.includes("Apport d'un associé")));
  });

  test("turn each character as the set has it, and what it lacks into a question mark", () => {
    assert.deepEqual([...versLatin9("é€œ’—…\u202F漢")], [0xe9, 0xa4, 0xbd, 0x27, 0x2d, 0x2e, 0x2e, 0x2e, 0x20, 0x3f]);
  });
});
