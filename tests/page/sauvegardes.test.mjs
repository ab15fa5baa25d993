import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  motsSauvegardeAuto,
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
