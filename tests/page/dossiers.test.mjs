import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  ajouterJournal,
  exerciceSuivant,
  lireNomEntreprise,
  lireSiren,
  modifierEntreprise,
  modifierExercices,
  nouvelleEntreprise,
  verifierExercices,
} from "../../page/logic/dossiers.js";
import { SaisieRefusee } from "../../page/logic/refus.js";
import { numeroSuivant } from "../../page/logic/numerotation.js";
import { dateLocaleIso } from "../../page/logic/dates.js";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);

describe("the company name, which is also its invoice folder", () => {
  const acceptes = [
    ["Dupont SARL", "Dupont SARL"],
    ["  Dupont SARL \n", "Dupont SARL"],
    ["a".repeat(80), "a".repeat(80)],
    // 80 letters with a combining accent: 160 code units, 80 characters as the user sees them
    ["e\u0301".repeat(80), "e\u0301".repeat(80)],
    ["Café d'Angèle & fils (SAS)", "Café d'Angèle & fils (SAS)"],
    ["l'atelier.fr", "l'atelier.fr"],
  ];
  for (const [saisi, nom] of acceptes) {
    test(`accepts ${JSON.stringify(saisi.slice(0, 20))}…`, () => assert.equal(lireNomEntreprise(saisi), nom));
  }
  const refuses = [
    ["", /Donnez un nom/],
    ["   ", /Donnez un nom/],
    ["a".repeat(81), /80 caractères/],
    ["é".repeat(81), /80 caractères/],
    [".cache", /point/],
    [" .cache", /point/],
    ["A/B", /barre oblique/],
    ["A:B", /deux-points/],
    ["A\0B", /deux-points/],
  ];
  for (const [saisi, motif] of refuses) {
    test(`refuses ${JSON.stringify(saisi.slice(0, 20))}`, () =>
      assert.throws(() => lireNomEntreprise(saisi), refusee(motif)));
  }
});

describe("the SIREN", () => {
  test("is optional, and kept as nine digits without spaces", () => {
    assert.equal(lireSiren(""), "");
    assert.equal(lireSiren(" 812 345 676 "), "812345676");
  });
  for (const [saisi, motif] of [
    ["812345677", /clé de contrôle/],
    ["81234567", /9 chiffres/],
    ["81234567A", /9 chiffres/],
  ]) {
    test(`refuses ${saisi}`, () => assert.throws(() => lireSiren(saisi), refusee(motif)));
  }
});

describe("creating and changing a company", () => {
  const fiche = { id: "e2", nom: "Atelier Martin", siren: "812 345 676", regime: "micro", tva: "franchise" };
  test("starts with the chart, the journals, the calendar year and the first number", () => {
    const e = nouvelleEntreprise(fiche, [], "2025-06-15");
    assert.deepEqual(e.exercices, [{ debut: "2025-01-01", cloture: "2025-12-31" }]);
    assert.equal(e.siren, "812345676");
    assert.equal(numeroSuivant(e, e.exercices[0]), "000001");
    assert.equal(e.comptes["401"], "Fournisseurs");
    assert.equal(e.journaux.OD, "Opérations diverses");
    assert.deepEqual([e.ecritures, e.documents, e.fournisseurs], [[], [], {}]);
  });
  test("refuses a name that another company has, whatever its case", () => {
    assert.throws(() => nouvelleEntreprise(fiche, [{ id: "e1", nom: "ATELIER martin" }]), refusee(/déjà/));
  });
  test("refuses an unknown regime", () => {
    assert.throws(() => nouvelleEntreprise({ ...fiche, regime: "sas" }, []), refusee(/régime/));
    assert.throws(() => nouvelleEntreprise({ ...fiche, tva: "" }, []), refusee(/TVA/));
  });
  test("keeps its own name when renamed to itself, and changes nothing on a refusal", () => {
    const e = nouvelleEntreprise(fiche, [], "2025-06-15");
    modifierEntreprise(e, { ...fiche, nom: "atelier MARTIN", regime: "reel", tva: "reel-normal" }, [e]);
    assert.deepEqual([e.nom, e.regime, e.tva], ["atelier MARTIN", "reel", "reel-normal"]);
    assert.throws(() => modifierEntreprise(e, { ...fiche, nom: "Autre", siren: "123" }, [e]), SaisieRefusee);
    assert.equal(e.nom, "atelier MARTIN");
  });
});

describe("financial years", () => {
  const suivants = [
    [
      { debut: "2025-01-01", cloture: "2025-12-31" },
      { debut: "2026-01-01", cloture: "2026-12-31" },
    ],
    [
      { debut: "2024-07-01", cloture: "2025-06-30" },
      { debut: "2025-07-01", cloture: "2026-06-30" },
    ],
    [
      { debut: "2023-03-01", cloture: "2024-02-28" },
      { debut: "2024-02-29", cloture: "2025-02-28" },
    ],
    [
      { debut: "2023-03-01", cloture: "2024-02-29" },
      { debut: "2024-03-01", cloture: "2025-02-28" },
    ],
  ];
  for (const [exercice, suivant] of suivants) {
    test(`after the year closing on ${exercice.cloture} comes twelve months from ${suivant.debut}`, () => {
      assert.deepEqual(exerciceSuivant(exercice), suivant);
    });
  }
  test("are sorted by their start", () => {
    assert.deepEqual(
      verifierExercices([
        { debut: "2026-01-01", cloture: "2026-12-31" },
        { debut: "2024-06-01", cloture: "2025-12-31" },
      ]).map((x) => x.debut),
      ["2024-06-01", "2026-01-01"],
    );
  });
  const refus = [
    ["none at all", [], /au moins un exercice/],
    ["an impossible date", [{ debut: "2025-02-30", cloture: "2025-12-31" }], /valables/],
    ["a year that ends before it starts", [{ debut: "2025-01-01", cloture: "2024-12-31" }], /avant d’avoir commencé/],
    ["a year of 24 months and a day", [{ debut: "2024-01-01", cloture: "2026-01-01" }], /24 mois/],
    [
      "years that overlap by one day",
      [
        { debut: "2025-01-01", cloture: "2025-12-31" },
        { debut: "2025-12-31", cloture: "2026-12-30" },
      ],
      /chevauche/,
    ],
  ];
  for (const [cas, exercices, motif] of refus) {
    test(`refuses ${cas}`, () => assert.throws(() => verifierExercices(exercices), refusee(motif)));
  }
  test("accepts a first year of exactly 24 months", () => {
    assert.doesNotThrow(() => verifierExercices([{ debut: "2024-01-01", cloture: "2025-12-31" }]));
  });
  test("refuses to leave a validated entry outside every year, and keeps the years as they were", () => {
    const e = nouvelleEntreprise(
      { id: "e", nom: "A", siren: "", regime: "reel", tva: "reel-normal" },
      [],
      "2025-01-10",
    );
    e.ecritures.push({ id: "x", date: "2025-03-01", numero: "000001", validation: "2025-03-02", lignes: [] });
    e.ecritures.push({ id: "y", date: "2025-11-01", lignes: [] });
    assert.throws(
      () => modifierExercices(e, [{ debut: "2025-04-01", cloture: "2026-03-31" }]),
      refusee(/000001 du 01\/03\/2025/),
    );
    assert.deepEqual(e.exercices, [{ debut: "2025-01-01", cloture: "2025-12-31" }]);
    modifierExercices(e, [{ debut: "2025-01-01", cloture: "2025-10-31" }]);
    assert.equal(e.exercices[0].cloture, "2025-10-31");
  });
});

test("today is the local calendar day", () => {
  assert.equal(dateLocaleIso(new Date(2025, 0, 5, 23, 59)), "2025-01-05");
});

describe("the options that go with the regimes", () => {
  const fiche = { id: "e3", nom: "Cabinet", siren: "", regime: "micro" };
  const toutes = { tvaSurDebits: true, tvaTrimestrielle: true, activite: "liberal" };
  const cas = [
    ["reel-normal", toutes, toutes],
    ["reel-simplifie", toutes, { tvaSurDebits: true, activite: "liberal" }],
    ["franchise", toutes, { activite: "liberal" }],
    ["reel-normal", { tvaSurDebits: false, tvaTrimestrielle: false, activite: "" }, {}],
  ];
  const options = (e) =>
    Object.fromEntries(["tvaSurDebits", "tvaTrimestrielle", "activite"].filter((c) => c in e).map((c) => [c, e[c]]));
  for (const [tva, donnees, attendu] of cas) {
    test(`under ${tva} keep ${JSON.stringify(attendu)} of ${JSON.stringify(donnees)}`, () => {
      assert.deepEqual(options(nouvelleEntreprise({ ...fiche, tva, ...donnees }, [])), attendu);
      const e = nouvelleEntreprise({ ...fiche, tva: "reel-normal", ...toutes }, []);
      modifierEntreprise(e, { ...fiche, tva, ...donnees }, [e]);
      assert.deepEqual(options(e), attendu);
    });
  }
  test("stay as they are when the change does not name them, and refuse an unknown activity", () => {
    const e = nouvelleEntreprise({ ...fiche, tva: "reel-normal", ...toutes }, []);
    modifierEntreprise(e, { ...fiche, tva: "reel-normal" }, [e]);
    assert.deepEqual(options(e), toutes);
    assert.throws(
      () => modifierEntreprise(e, { ...fiche, tva: "franchise", activite: "peche" }, [e]),
      refusee(/activité/),
    );
    assert.equal(e.tva, "reel-normal");
  });
});

describe("adding a journal", () => {
  const entreprise = () =>
    nouvelleEntreprise({ id: "j", nom: "Journaux", siren: "", regime: "reel", tva: "reel-normal" }, [], "2025-01-01");
  test("keeps the code in capitals and the title without extra spaces", () => {
    const e = entreprise();
    assert.equal(ajouterJournal(e, " ve2 ", "  Ventes   export "), "VE2");
    assert.equal(e.journaux.VE2, "Ventes export");
  });
  for (const [code, titre, motif] of [
    ["", "Sans code", /1 à 6 lettres ou chiffres/],
    ["VENTES7", "Trop long", /1 à 6 lettres ou chiffres/],
    ["É1", "Accent", /1 à 6 lettres ou chiffres/],
    ["AN2", "  ", /Donnez un intitulé au journal AN2/],
    ["ac", "Achats bis", /Le journal AC existe déjà : « Achats »/],
  ]) {
    test(`refuses ${JSON.stringify(code)} ${JSON.stringify(titre)} and changes nothing`, () => {
      const e = entreprise();
      const avant = structuredClone(e);
      assert.throws(() => ajouterJournal(e, code, titre), refusee(motif));
      assert.deepEqual(e, avant);
    });
  }
});
