import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  automatiquesASupprimer,
  bornerGardees,
  decisionSauvegarde,
  decrireSauvegarde,
  documentsASauvegarder,
  mesurerDonnees,
  noterEmpreintes,
  etatEnMots,
  lireGardees,
  lireSauvegarde,
  nomAutomatique,
  nomAvantMaj,
  nomAvantRestauration,
  preparerRestauration,
  resumerDonnees,
  trierSauvegardes,
} from "../../page/logic/secours.js";
import { DonneesRefusees, VERSION_DONNEES } from "../../page/logic/donnees.js";
import { dateLocaleIso } from "../../page/logic/dates.js";

// The native side's own test of the names it lets the page write, delete or set aside.
const A_NOUS =
  /^vemo-(auto-[0-9]{4}-[0-9]{2}-[0-9]{2}|avant-(restauration|maj)-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6})\.json$/;

describe("names of the backups the page writes", () => {
  const matin = new Date(2024, 0, 5, 9, 7, 3);
  const soir = new Date(2024, 11, 31, 23, 59, 59);
  const cas = [
    [nomAutomatique, matin, "vemo-auto-2024-01-05.json"],
    [nomAutomatique, soir, "vemo-auto-2024-12-31.json"],
    [nomAvantMaj, matin, "vemo-avant-maj-2024-01-05-090703.json"],
    [nomAvantMaj, soir, "vemo-avant-maj-2024-12-31-235959.json"],
    [nomAvantRestauration, matin, "vemo-avant-restauration-2024-01-05-090703.json"],
  ];
  for (const [fabrique, moment, attendu] of cas) {
    test(`${fabrique.name} of ${moment.toString().slice(0, 24)} is ${attendu}, a name the native side accepts`, () => {
      assert.equal(fabrique(moment), attendu);
      assert.match(fabrique(moment), A_NOUS);
    });
  }

  test("the day is the local calendar day, not the UTC one", () => {
    const avant = process.env.TZ;
    try {
      for (const zone of ["Pacific/Kiritimati", "America/Los_Angeles"]) {
        process.env.TZ = zone;
        assert.equal(dateLocaleIso(new Date(2024, 2, 31, 0, 30)), "2024-03-31", zone);
        assert.equal(nomAutomatique(new Date(2024, 2, 31, 23, 30)), "vemo-auto-2024-03-31.json", zone);
      }
    } finally {
      if (avant === undefined) delete process.env.TZ;
      else process.env.TZ = avant;
    }
  });

  test("only a restore's copy and a manual backup can be set aside, never an automatic one", () => {
    const miseDeCote = (nom) => A_NOUS.test(nom) && /-avant-(restauration|maj)-/.test(nom);
    assert.ok(miseDeCote(nomAvantRestauration(matin)));
    assert.ok(miseDeCote(nomAvantMaj(matin)));
    assert.ok(!miseDeCote(nomAutomatique(matin)));
  });
});

describe("describing a listed backup", () => {
  const cas = [
    [
      { nom: "vemo-auto-2024-05-31.json", origine: "dossier" },
      { genre: "automatique", libelle: "Sauvegarde automatique du 31/05/2024", supprimable: true },
    ],
    [
      { nom: "vemo-avant-maj-2024-05-31-142501.json", origine: "dossier" },
      { genre: "maj", libelle: "Données d’avant une mise à jour du 31/05/2024 à 14:25", supprimable: true },
    ],
    [
      { nom: "vemo-avant-restauration-2024-05-31-142501.json", origine: "interne" },
      { genre: "restauration", libelle: "Données d’avant une restauration du 31/05/2024 à 14:25", supprimable: false },
    ],
    [
      { nom: "sauvegarde-vemo-dupont-sarl-2024-05-31 (2).json", origine: "dossier" },
      { genre: "ancienne", libelle: "Sauvegarde d’une version précédente du 31/05/2024", supprimable: false },
    ],
    [
      { nom: "donnees-2024-05-31.json", origine: "copies" },
      { genre: "quotidienne", libelle: "Copie quotidienne sur cet ordinateur du 31/05/2024", supprimable: false },
    ],
    [
      { nom: "autre.json", origine: "dossier" },
      { genre: "inconnue", libelle: "Sauvegarde", supprimable: false },
    ],
  ];
  for (const [entree, attendu] of cas) {
    test(`${entree.nom} (${entree.origine})`, () => {
      const d = decrireSauvegarde(entree);
      assert.deepEqual({ genre: d.genre, libelle: d.libelle, supprimable: d.supprimable }, attendu);
    });
  }

  test("a name that only looks like an automatic backup is not one", () => {
    for (const nom of [
      "vemo-auto-2024-05-31 (1).json",
      "Vemo-auto-2024-05-31.json",
      "vemo-auto-2024-05-31.JSON",
      "vemo-auto-2024-05-31.json\n",
    ]) {
      assert.equal(decrireSauvegarde({ nom, origine: "dossier" }).supprimable, false, nom);
    }
  });
});

test("backups are listed newest first whatever their kind and folder", () => {
  const liste = [
    { nom: "donnees-2024-05-30.json", origine: "copies" },
    { nom: "vemo-auto-2024-05-29.json", origine: "dossier" },
    { nom: "vemo-avant-maj-2024-05-31-080000.json", origine: "dossier" },
    { nom: "vemo-auto-2024-05-31.json", origine: "dossier" },
    { nom: "vemo-avant-restauration-2024-05-31-142501.json", origine: "interne" },
    { nom: "donnees-2024-05-31.json", origine: "copies" },
  ];
  assert.deepEqual(
    trierSauvegardes(liste).map((d) => d.nom),
    [
      "vemo-avant-restauration-2024-05-31-142501.json",
      "vemo-avant-maj-2024-05-31-080000.json",
      "vemo-auto-2024-05-31.json",
      "donnees-2024-05-31.json",
      "donnees-2024-05-30.json",
      "vemo-auto-2024-05-29.json",
    ],
  );
});

describe("choosing the automatic backups to delete", () => {
  const jours = (n) => Array.from({ length: n }, (_, i) => `vemo-auto-2024-05-${String(i + 1).padStart(2, "0")}.json`);
  const autres = [
    { nom: "vemo-avant-maj-2024-04-01-101010.json", origine: "dossier" },
    { nom: "vemo-avant-restauration-2024-04-01-101010.json", origine: "dossier" },
    { nom: "vemo-auto-2024-01-01.json", origine: "interne" },
    { nom: "donnees-2024-01-01.json", origine: "copies" },
    { nom: "sauvegarde-vemo-dupont-2024-01-01.json", origine: "dossier" },
  ];

  test("keeps the newest ones, deletes the oldest, never the manual, set-aside or daily copies", () => {
    // Listed in the folder's own order, not by date.
    const dossier = (nom) => ({ nom, origine: "dossier" });
    const liste = [...jours(10).slice(5).map(dossier), ...autres, ...jours(5).reverse().map(dossier)];
    assert.deepEqual(automatiquesASupprimer(liste, 7), [
      "vemo-auto-2024-05-03.json",
      "vemo-auto-2024-05-02.json",
      "vemo-auto-2024-05-01.json",
    ]);
  });

  const limites = [
    [3, 3, []],
    [3, 5, []],
    [3, 1, ["vemo-auto-2024-05-02.json", "vemo-auto-2024-05-01.json"]],
    [3, 0, ["vemo-auto-2024-05-02.json", "vemo-auto-2024-05-01.json"]],
    [3, -4, ["vemo-auto-2024-05-02.json", "vemo-auto-2024-05-01.json"]],
  ];
  for (const [nombre, garder, attendu] of limites) {
    test(`with ${nombre} automatic backups and ${garder} to keep, deletes ${attendu.length}`, () => {
      assert.deepEqual(
        automatiquesASupprimer(
          jours(nombre).map((nom) => ({ nom, origine: "dossier" })),
          garder,
        ),
        attendu,
      );
    });
  }

  test("never keeps more than 365, nor fewer than one, whatever the setting says", () => {
    const beaucoup = Array.from({ length: 370 }, (_, i) => {
      const d = new Date(2020, 0, 1 + i);
      return { nom: nomAutomatique(d), origine: "dossier" };
    });
    assert.equal(automatiquesASupprimer(beaucoup, 1000).length, 5);
    assert.equal(automatiquesASupprimer(beaucoup, "30").length, 340);
    assert.equal(automatiquesASupprimer(beaucoup, undefined).length, 340);
  });
});

describe("the number of automatic backups kept", () => {
  for (const [texte, attendu] of [
    ["1", 1],
    [" 30 ", 30],
    ["365", 365],
  ]) {
    test(`reads ${JSON.stringify(texte)}`, () => assert.equal(lireGardees(texte), attendu));
  }
  for (const texte of ["0", "366", "", "2,5", "-3", "dix", "1e2"]) {
    test(`refuses ${JSON.stringify(texte)}`, () => assert.throws(() => lireGardees(texte), /nombre entier de 1 à 365/));
  }
  test("a stored value is brought within bounds", () => {
    assert.deepEqual([bornerGardees(0), bornerGardees(12), bornerGardees(9999), bornerGardees(null)], [1, 12, 365, 30]);
  });
});

describe("the state of the backup folder in words", () => {
  const aujourdhui = "2024-03-01";
  const cas = [
    [
      "no folder chosen",
      { possible: true, choisi: false, pret: false, nom: "" },
      false,
      /Aucun dossier de sauvegarde n’est choisi/,
    ],
    [
      "a ready folder",
      { possible: true, choisi: true, pret: true, perdu: false, nom: "Sauvegardes" },
      true,
      /dossier «\u00A0Sauvegardes\u00A0», qui est disponible/,
    ],
    [
      "a folder on a disk that is not connected",
      { possible: true, choisi: true, pret: false, perdu: true, nom: "Cle" },
      false,
      /«\u00A0Cle\u00A0» est introuvable : branchez la clé/,
    ],
    [
      "a folder that cannot be written",
      { possible: true, choisi: true, pret: false, perdu: false, nom: "CD" },
      false,
      /«\u00A0CD\u00A0» ne peut pas être modifié/,
    ],
    ["no backups possible", { possible: false }, false, /pas possibles/],
  ];
  for (const [quoi, rapport, pret, motif] of cas) {
    test(quoi, () => {
      const mots = etatEnMots(rapport, { aujourdhui });
      assert.equal(mots.pret, pret);
      assert.equal(mots.alerte, !pret);
      assert.match(mots.phrases[0], motif);
    });
  }

  const dernieres = [
    ["", "Aucune sauvegarde automatique n’a encore été faite."],
    ["2024-03-01", "Dernière sauvegarde automatique : aujourd’hui."],
    ["2024-02-29", "Dernière sauvegarde automatique : hier."],
    ["2024-02-28", "Dernière sauvegarde automatique : le 28/02/2024."],
  ];
  for (const [derniere, phrase] of dernieres) {
    test(`last automatic backup ${JSON.stringify(derniere)}`, () => {
      const { phrases } = etatEnMots(
        { possible: true, choisi: true, pret: true, perdu: false, nom: "S" },
        { derniere, aujourdhui },
      );
      assert.equal(phrases.at(-1), phrase);
    });
  }
});

describe("reading a backup before restoring it", () => {
  const valable = {
    version: VERSION_DONNEES,
    courante: "e1",
    reglages: { sauvegardesGardees: 30, derniereSauvegarde: "" },
    entreprises: [
      { id: "e1", nom: "Dupont", ecritures: [{ id: "a" }, { id: "b" }] },
      { id: "e2", nom: "", ecritures: [] },
    ],
  };

  test("a backup of the current version reads as it is", () => {
    assert.deepEqual(lireSauvegarde(JSON.stringify(valable)), valable);
  });

  test("an older backup is brought to the current version", () => {
    const doc = lireSauvegarde(JSON.stringify({ version: 2, entreprises: [{ id: "e1", nom: "A", ecritures: [] }] }));
    assert.equal(doc.version, VERSION_DONNEES);
  });

  const refus = [
    ["an empty file", "", /vide/],
    ["blank text", " \n", /vide/],
    ["text that is not JSON", "{", /illisibles/],
    ["a newer version", JSON.stringify({ ...valable, version: VERSION_DONNEES + 1 }), /version plus récente/],
    ["companies that are not a list", JSON.stringify({ ...valable, entreprises: {} }), /forme attendue/],
    ["a company that is not an object", JSON.stringify({ ...valable, entreprises: [null] }), /forme attendue/],
    ["settings that are not an object", JSON.stringify({ ...valable, reglages: 3 }), /forme attendue/],
  ];
  for (const [quoi, texte, motif] of refus) {
    test(`refuses ${quoi}`, () => {
      assert.throws(
        () => lireSauvegarde(texte),
        (e) => e instanceof DonneesRefusees && motif.test(e.message),
      );
    });
  }

  test("the confirmation tells what the backup holds", () => {
    assert.equal(resumerDonnees(valable), "2 dossiers, 2 écritures (Dupont)");
    assert.equal(
      resumerDonnees({ entreprises: [{ nom: "A", ecritures: new Array(1234) }] }),
      "1 dossier, 1\u202F234 écritures (A)",
    );
    assert.equal(resumerDonnees({ entreprises: [] }), "0 dossier, 0 écriture");
  });

  test("the restored data keep this machine's backup settings and nothing else of the current data", () => {
    const courant = {
      version: VERSION_DONNEES,
      courante: "x",
      reglages: { sauvegardesGardees: 7, derniereSauvegarde: "2024-06-01" },
      entreprises: [],
    };
    const restaure = preparerRestauration(valable, courant);
    assert.deepEqual(restaure, { ...valable, reglages: { sauvegardesGardees: 7, derniereSauvegarde: "2024-06-01" } });
    assert.equal(valable.reglages.sauvegardesGardees, 30, "the backup read is left as it was");
  });
});

describe("whether the day's automatic backup may be written", () => {
  const societe = (ecritures) => ({ id: "e", nom: "A", ecritures: new Array(ecritures).fill({}), documents: [] });
  const doc = (...ecritures) => ({ version: VERSION_DONNEES, entreprises: ecritures.map(societe) });
  const texte = (...ecritures) => JSON.stringify(doc(...ecritures));
  const cas = [
    ["no company here, nothing in place", doc(), null, {}, { ecrire: false, raison: "vide" }],
    ["no company here, even when forced", doc(), null, { forcer: true }, { ecrire: false, raison: "vide" }],
    ["nothing in place", doc(0), null, {}, { ecrire: true }],
    ["as much in place", doc(5), texte(5), {}, { ecrire: true }],
    ["less in place", doc(5, 1), texte(5), {}, { ecrire: true }],
    ["an unreadable file in place", doc(1), "{ coupé", {}, { ecrire: true }],
    [
      "more entries in place",
      doc(5),
      texte(6),
      {},
      {
        ecrire: false,
        raison: "plus-riche",
        existant: { entreprises: 1, ecritures: 6 },
        actuel: { entreprises: 1, ecritures: 5 },
      },
    ],
    [
      "more companies in place, though fewer entries",
      doc(5),
      texte(0, 0),
      {},
      {
        ecrire: false,
        raison: "plus-riche",
        existant: { entreprises: 2, ecritures: 0 },
        actuel: { entreprises: 1, ecritures: 5 },
      },
    ],
    ["more in place, replaced on the user's say", doc(5), texte(6), { forcer: true }, { ecrire: true }],
  ];
  for (const [quoi, actuel, existant, options, attendu] of cas) {
    test(quoi, () => assert.deepEqual(decisionSauvegarde(actuel, existant, options), attendu));
  }

  test("a backup of the first version, with one company at the top, is weighed too", () => {
    const v1 = { version: 1, societe: { nom: "A" }, ecritures: [{}, {}] };
    assert.deepEqual(mesurerDonnees(v1), { entreprises: 1, ecritures: 2 });
    assert.deepEqual(mesurerDonnees(null), { entreprises: 0, ecritures: 0 });
  });
});

describe("the attached documents of a backup", () => {
  const empreinte = "0123456789abcdef".repeat(4);
  const doc = () => ({
    entreprises: [
      {
        documents: [
          { id: "a", nom: "a.pdf" },
          { id: "b", nom: "b.pdf", empreinte },
        ],
      },
      {
        documents: [
          { id: "a", nom: "a.pdf" },
          { id: "c", nom: "c.pdf" },
        ],
      },
      {},
    ],
  });

  test("are listed once each, with the fingerprint when known", () => {
    assert.deepEqual(documentsASauvegarder(doc()), [{ id: "a" }, { id: "b", empreinte }, { id: "c" }]);
  });

  test("learn only well-formed fingerprints they lacked", () => {
    const d = doc();
    const n = noterEmpreintes(d, { a: "f".repeat(64), b: "e".repeat(64), c: "pas une empreinte" });
    assert.equal(n, 2, "a, in both companies");
    assert.equal(d.entreprises[0].documents[0].empreinte, "f".repeat(64));
    assert.equal(d.entreprises[0].documents[1].empreinte, empreinte, "a known fingerprint is kept");
    assert.equal(d.entreprises[1].documents[1].empreinte, undefined);
  });
});
