import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  motsDocumentsManquants,
  motsSauvegardeAuto,
  phraseRemplacementRefuse,
  phrasesDocumentsRestaures,
  texteIntroduction,
  phraseEnregistree,
  phraseGardees,
  precisionSauvegarde,
  texteBoutonChoisir,
  texteRestauration,
  texteSuppressionSauvegarde,
} from "../../page/logic/sauvegardes.js";

describe("lines about the automatic backup", () => {
  const moment = new Date(2024, 0, 5, 9, 7);
  const reussite = { moment, nom: "vemo-auto-2024-01-05.json" };
  const erreur = { moment, message: "Disque plein." };
  const fait = { classe: "succes", texte: "Sauvegarde automatique faite à 09:07 : vemo-auto-2024-01-05.json." };
  const echoue = {
    classe: "erreur",
    texte: "La dernière sauvegarde automatique a échoué (à 09:07) : Disque plein.",
  };
  const enCours = { classe: null, texte: "Sauvegarde automatique en cours…" };
  const cas = [
    ["nothing yet", {}, []],
    ["under way", { enCours: true }, [enCours]],
    ["done", { reussite }, [fait]],
    ["under way after a success", { enCours: true, reussite }, [enCours]],
    ["failed", { erreur }, [echoue]],
    ["failed after a success", { reussite, erreur }, [echoue]],
    ["under way after a failure", { enCours: true, erreur }, [enCours, echoue]],
  ];
  for (const [nom, etat, attendu] of cas) test(nom, () => assert.deepEqual(motsSauvegardeAuto(etat), attendu));
});

describe("sentences of the backups view", () => {
  const d = { libelle: "Sauvegarde du 05/01/2024", nom: "vemo-auto-2024-01-05.json", emplacement: "Clé" };
  const cas = [
    [texteBoutonChoisir(true), "Choisir un autre dossier…"],
    [texteBoutonChoisir(false), "Choisir le dossier…"],
    [texteBoutonChoisir(undefined), "Choisir le dossier…"],
    [phraseEnregistree("a.json", "Clé"), "Sauvegarde enregistrée dans «\u00A0Clé\u00A0» : a.json."],
    [phraseEnregistree("a.json", ""), "Sauvegarde enregistrée : a.json."],
    [phraseGardees(1), "Seule la dernière sauvegarde automatique sera gardée."],
    [phraseGardees(30), "Les 30 dernières sauvegardes automatiques seront gardées."],
    [precisionSauvegarde(d), "Clé · vemo-auto-2024-01-05.json"],
    [precisionSauvegarde({ nom: "a.json" }), "a.json"],
    [precisionSauvegarde({ emplacement: "Clé", nom: "" }), "Clé"],
  ];
  cas.forEach(([obtenu, attendu], i) => test(`case ${i + 1}: ${attendu}`, () => assert.equal(obtenu, attendu)));
});

describe("confirmation texts", () => {
  const d = { libelle: "Sauvegarde du 05/01/2024", nom: "vemo-auto-2024-01-05.json" };
  test("restoring names what the backup holds", () => {
    assert.deepEqual(texteRestauration(d, "2 dossiers"), [
      "«\u00A0Sauvegarde du 05/01/2024\u00A0» contient 2 dossiers.",
      "Vos données actuelles seront d’abord mises de côté, puis remplacées par celles de cette sauvegarde.",
    ]);
  });
  const cas = [
    [
      "Clé",
      "«\u00A0Sauvegarde du 05/01/2024\u00A0» (vemo-auto-2024-01-05.json) sera supprimée du dossier «\u00A0Clé\u00A0».",
    ],
    ["", "«\u00A0Sauvegarde du 05/01/2024\u00A0» (vemo-auto-2024-01-05.json) sera supprimée du dossier."],
  ];
  for (const [dossier, premiere] of cas) {
    test(`deleting, folder «${dossier}»`, () =>
      assert.deepEqual(texteSuppressionSauvegarde(d, dossier), [premiere, "Cette suppression est définitive."]));
  }
});

describe("what the backups say about the attached documents", () => {
  const moment = new Date(2024, 0, 5, 9, 7);
  test("a backup with its documents says how many went with it, and names those left out", () => {
    const reussite = {
      moment,
      nom: "vemo-auto-2024-01-05.json",
      fichiers: { copies: 1, deja: 11, manquants: ["a.pdf"], abimes: ["b.png", "c.pdf"] },
    };
    assert.deepEqual(motsSauvegardeAuto({ reussite }), [
      {
        classe: "succes",
        texte: "Sauvegarde automatique faite à 09:07 : vemo-auto-2024-01-05.json, avec 12 documents joints.",
      },
      {
        classe: "erreur",
        texte: "1 document joint n’est pas sauvegardé : son fichier manque sur cet ordinateur («\u00A0a.pdf\u00A0»).",
      },
      {
        classe: "erreur",
        texte:
          "2 documents joints ne sont pas sauvegardés : leur fichier a changé depuis leur ajout et semblent abîmés " +
          "(«\u00A0b.png\u00A0», «\u00A0c.pdf\u00A0»).",
      },
    ]);
    assert.deepEqual(motsDocumentsManquants({ manquants: [], abimes: [] }), []);
  });

  test("a backup of the day left in place says why and what each side holds", () => {
    const refusee = {
      nom: "vemo-auto-2024-01-05.json",
      existant: { entreprises: 2, ecritures: 345 },
      actuel: { entreprises: 1, ecritures: 0 },
    };
    const texte = phraseRemplacementRefuse(refusee);
    assert.equal(
      texte,
      "La sauvegarde du jour (vemo-auto-2024-01-05.json) contient plus de données que cet ordinateur : " +
        "2 dossiers et 345 écritures, contre 1 dossier et 0 écriture ici. Elle n’a pas été remplacée. " +
        "Si les données de cet ordinateur sont les bonnes, remplacez-la ; sinon, restaurez-la depuis la liste ci-dessous.",
    );
    assert.deepEqual(motsSauvegardeAuto({ refusee }), [{ classe: "erreur", texte }]);
  });

  test("the view promises nothing is lost only when no document was left out", () => {
    assert.match(texteIntroduction(false), /une panne de cet ordinateur ne fait rien perdre\.$/);
    assert.doesNotMatch(texteIntroduction(true), /ne fait rien perdre/);
    assert.match(texteIntroduction(true), /n’a pas pu emporter tous les documents joints/);
  });

  const restaurations = [
    [{ restaures: 0, manquants: [], abimes: [] }, []],
    [{ restaures: 3, manquants: [], abimes: [] }, ["3 documents joints rétablis depuis la sauvegarde."]],
    [
      { restaures: 1, manquants: ["a.pdf"], abimes: ["b.pdf"] },
      [
        "1 document joint rétabli depuis la sauvegarde.",
        "1 document joint est introuvable ici et dans le dossier des sauvegardes : «\u00A0a.pdf\u00A0».",
        "1 document joint de la sauvegarde est abîmé et n’a pas été rétabli : «\u00A0b.pdf\u00A0».",
      ],
    ],
    [
      { restaures: 0, manquants: [], abimes: ["b.pdf", "c.pdf"] },
      [
        "2 documents joints de la sauvegarde sont abîmés et n’ont pas été rétablis : " +
          "«\u00A0b.pdf\u00A0», «\u00A0c.pdf\u00A0».",
      ],
    ],
  ];
  restaurations.forEach(([bilan, attendu], i) =>
    test(`a restore's documents, case ${i + 1}`, () => assert.deepEqual(phrasesDocumentsRestaures(bilan), attendu)),
  );
});
