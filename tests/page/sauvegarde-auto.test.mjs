// The daily automatic backup, driven against a native side kept in memory that applies the same
// name rules and refusals as the real one.
import { beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { nomAutomatique } from "../../page/logic/secours.js";
import { documentVide } from "../../page/logic/donnees.js";
import { dateLocaleIso } from "../../page/logic/dates.js";

const A_NOUS =
  /^vemo-(auto-[0-9]{4}-[0-9]{2}-[0-9]{2}|avant-(restauration|maj)-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6})\.json$/;

const natif = {
  pret: true,
  dossier: new Map(),
  appels: [],
  enregistre: [],
  echouer: new Map(),
  copies: [],
  manquants: new Set(),
  enVol: 0,
  plusEnVol: 0,
  async repondre({ op, ...a }) {
    this.appels.push(op);
    this.enVol += 1;
    this.plusEnVol = Math.max(this.plusEnVol, this.enVol);
    try {
      await new Promise((r) => setTimeout(r, 1));
      return this.executer(op, a);
    } finally {
      this.enVol -= 1;
    }
  },
  executer(op, a) {
    if (this.echouer.has(op)) throw new Error(this.echouer.get(op));
    switch (op) {
      case "enregistrer":
        this.enregistre.push(a.texte);
        return true;
      case "secoursEtat":
        return { possible: true, choisi: true, pret: this.pret, perdu: !this.pret, nom: "Cle" };
      case "secoursLister":
        return [...this.dossier.keys()].map((nom) => ({ nom, origine: "dossier" }));
      case "secoursLire":
        if (!this.dossier.has(a.nom)) throw new Error(`Le fichier « ${a.nom} » n’existe pas.`);
        return this.dossier.get(a.nom);
      case "secoursFichiersCopier":
        this.copies.push(a.documents);
        return {
          copies: a.documents.length,
          deja: 0,
          manquants: a.documents.filter((d) => this.manquants.has(d.id)).map((d) => d.id),
          abimes: [],
          empreintes: Object.fromEntries(a.documents.map((d) => [d.id, d.empreinte ?? "e".repeat(64)])),
        };
      case "secoursEcrire":
        if (!A_NOUS.test(a.nom)) throw new Error("Nom refusé");
        if (!this.pret) throw new Error("Dossier de sauvegarde indisponible");
        this.dossier.set(a.nom, a.texte);
        return true;
      case "secoursSupprimer":
        if (!A_NOUS.test(a.nom)) throw new Error("Nom refusé");
        if (!this.dossier.delete(a.nom)) throw new Error(`Le fichier « ${a.nom} » n’existe pas.`);
        return true;
      default:
        throw new Error("Opération inconnue");
    }
  },
};

globalThis.window = { webkit: { messageHandlers: { stockage: { postMessage: (m) => natif.repondre(m) } } } };
const { Etat } = await import("../../page/core/etat.js");
const auto = await import("../../page/core/sauvegarde-auto.js");

// Every run is "now" at this fixed moment, so that no test depends on the day it runs, nor
// fails when midnight passes during the run.
const MAINTENANT = new Date(2030, 5, 14, 10, 0);
const aujourdhui = dateLocaleIso(MAINTENANT);
const nomDuJour = nomAutomatique(MAINTENANT);

// A company with `ecritures` entries, as any document worth a backup holds.
function entreprise(ecritures = 1, documents = []) {
  return {
    id: "e1",
    nom: "Atelier",
    ecritures: Array.from({ length: ecritures }, (_, i) => ({ id: `x${i}`, nature: "libre", lignes: [] })),
    documents,
  };
}

function nouvelEtat(reglages = {}, entreprises = [entreprise()]) {
  const doc = documentVide();
  Object.assign(doc.reglages, reglages);
  doc.entreprises = entreprises;
  doc.courante = entreprises[0]?.id ?? "";
  return new Etat(doc, () => {});
}

function ecritures() {
  return natif.appels.filter((op) => op === "secoursEcrire").length;
}

beforeEach(() => {
  natif.pret = true;
  natif.dossier = new Map();
  natif.appels = [];
  natif.enregistre = [];
  natif.echouer = new Map();
  natif.copies = [];
  natif.manquants = new Set();
  natif.plusEnVol = 0;
  // Forgets a folder found not ready by an earlier test.
  auto.revoirDossier();
});

describe("the daily automatic backup", () => {
  test("writes today's backup with the current data, records the day, and writes nothing more that day", async () => {
    const etat = nouvelEtat({ derniereSauvegarde: "2020-01-01" });
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual([...natif.dossier.keys()], [nomDuJour]);
    assert.equal(JSON.parse(natif.dossier.get(nomDuJour)).version, 4);
    assert.equal(etat.doc.reglages.derniereSauvegarde, aujourdhui);
    assert.equal(JSON.parse(natif.enregistre.at(-1)).reglages.derniereSauvegarde, aujourdhui, "the day is saved");
    natif.appels = [];
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual(natif.appels, [], "not even the folder's state is asked again");
  });

  test("waits for the folder when it is not ready, then writes once it is", async () => {
    const etat = nouvelEtat();
    const matin = new Date(2031, 2, 10, 9, 0);
    natif.pret = false;
    await auto.sauvegarderSiBesoin(etat, matin);
    assert.equal(ecritures(), 0);
    assert.equal(etat.doc.reglages.derniereSauvegarde, "");
    assert.equal(auto.etatSauvegardeAuto().erreur, null, "a missing key is no error");
    natif.pret = true;
    await auto.sauvegarderSiBesoin(etat, new Date(2031, 2, 10, 9, 10));
    assert.deepEqual([...natif.dossier.keys()], ["vemo-auto-2031-03-10.json"]);
    assert.equal(etat.doc.reglages.derniereSauvegarde, "2031-03-10");
  });

  // Saves at so many minutes after 23:30 on 10 March 2031 (from 30 on, the next day), with
  // "choisi" for a folder chosen in the backups view, "pendant" for one chosen while a backup
  // runs, and "branche" for the key plugged in.
  const attentes = [
    { quoi: "a folder not ready is asked for once, not at each save", etapes: [0, 1, 2, 9], demandes: 1 },
    { quoi: "it is asked for again every ten minutes", etapes: [0, 5, 10, 11, 19, 20], demandes: 3 },
    { quoi: "a folder chosen again is asked for at the next save", etapes: [0, 1, "choisi", 2, 3], demandes: 2 },
    {
      quoi: "a folder chosen while the check runs is asked for at the next save",
      etapes: ["pendant", 1, 2],
      demandes: 2,
    },
    { quoi: "a new day asks again at once", etapes: [25, 29, 31, 32], demandes: 2 },
    { quoi: "a clock set back asks again", etapes: [5, 1, 2], demandes: 2 },
    {
      quoi: "a key plugged in is written to at the next check, then left alone for the day",
      etapes: [0, "branche", 5, 10, 11, 25],
      demandes: 2,
      ecrites: 1,
    },
    {
      quoi: "a ready folder is asked for once and written to once",
      pret: true,
      etapes: [0, 1, 2],
      demandes: 1,
      ecrites: 1,
    },
  ];
  for (const { quoi, pret = false, etapes, demandes, ecrites = 0 } of attentes) {
    test(`${quoi}: ${demandes} question${demandes > 1 ? "s" : ""} of the folder's state`, async () => {
      const etat = nouvelEtat();
      natif.pret = pret;
      const moment = (minutes) => new Date(2031, 2, 10, 23, 30 + minutes);
      for (const etape of etapes) {
        if (etape === "choisi") auto.revoirDossier();
        else if (etape === "branche") natif.pret = true;
        else if (etape === "pendant") {
          const enCours = auto.sauvegarderSiBesoin(etat, moment(0));
          auto.revoirDossier();
          await enCours;
        } else await auto.sauvegarderSiBesoin(etat, moment(etape));
      }
      assert.equal(natif.appels.filter((op) => op === "secoursEtat").length, demandes);
      assert.equal(ecritures(), ecrites);
    });
  }

  test("never runs twice at once: calls made meanwhile share the run under way", async () => {
    const etat = nouvelEtat();
    const promesses = [1, 2, 3].map(() => auto.sauvegarderSiBesoin(etat, MAINTENANT));
    assert.equal(auto.etatSauvegardeAuto().enCours, true);
    await Promise.all(promesses);
    assert.equal(ecritures(), 1);
    assert.equal(natif.appels.filter((op) => op === "secoursEtat").length, 1);
    assert.equal(auto.etatSauvegardeAuto().enCours, false);
    assert.equal(natif.plusEnVol, 1, "one native call at a time");
  });

  test("keeps only the newest automatic backups, never the manual nor the set-aside ones", async () => {
    for (const nom of [
      "vemo-auto-2020-01-01.json",
      "vemo-auto-2020-01-03.json",
      "vemo-auto-2020-01-02.json",
      "vemo-avant-maj-2019-01-01-101010.json",
      "vemo-avant-restauration-2019-01-01-101010.json",
    ]) {
      natif.dossier.set(nom, "{}");
    }
    await auto.sauvegarderSiBesoin(nouvelEtat({ sauvegardesGardees: 2 }), MAINTENANT);
    assert.deepEqual(
      [...natif.dossier.keys()].sort(),
      [
        "vemo-auto-2020-01-03.json",
        "vemo-avant-maj-2019-01-01-101010.json",
        "vemo-avant-restauration-2019-01-01-101010.json",
        nomDuJour,
      ].sort(),
    );
  });

  test("a failure is kept for the backups view, the day is not recorded, it is tried again a while later, and the next success clears it", async () => {
    const etat = nouvelEtat();
    let prevenu = 0;
    const desabonner = auto.abonnerSauvegardeAuto(() => {
      prevenu += 1;
    });
    natif.echouer.set("secoursEcrire", "Le disque est plein.");
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.equal(auto.etatSauvegardeAuto().erreur.message, "Le disque est plein.");
    assert.equal(etat.doc.reglages.derniereSauvegarde, "");
    assert.ok(prevenu >= 1);
    natif.echouer.clear();
    // Not at each save: a full key would be written to again and again.
    natif.appels = [];
    await auto.sauvegarderSiBesoin(etat, new Date(MAINTENANT.getTime() + 60_000));
    assert.deepEqual(natif.appels, []);
    await auto.sauvegarderSiBesoin(etat, new Date(MAINTENANT.getTime() + 11 * 60_000));
    assert.equal(auto.etatSauvegardeAuto().erreur, null);
    assert.equal(auto.etatSauvegardeAuto().reussite.nom, nomDuJour);
    desabonner();
  });

  test("a failed trim is shown, and stays shown while the day's backup is already done", async () => {
    natif.dossier.set("vemo-auto-2020-01-01.json", "{}");
    natif.echouer.set("secoursSupprimer", "Permission refusée.");
    const etat = nouvelEtat({ sauvegardesGardees: 1 });
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.equal(auto.etatSauvegardeAuto().erreur.message, "Permission refusée.");
    natif.echouer.clear();
    await auto.elaguerSauvegardes(etat, MAINTENANT);
    assert.equal(auto.etatSauvegardeAuto().erreur, null);
    assert.deepEqual([...natif.dossier.keys()], [nomDuJour]);
  });

  test("trimming on request waits for a backup under way and then runs alone", async () => {
    for (const jour of ["01", "02", "03"]) natif.dossier.set(`vemo-auto-2020-01-${jour}.json`, "{}");
    const etat = nouvelEtat({ sauvegardesGardees: 10 });
    const sauvegarde = auto.sauvegarderSiBesoin(etat, MAINTENANT);
    const elagage = auto.elaguerSauvegardes(etat, MAINTENANT);
    etat.doc.reglages.sauvegardesGardees = 1;
    await Promise.all([sauvegarde, elagage]);
    assert.equal(natif.plusEnVol, 1, "one native call at a time");
    assert.deepEqual([...natif.dossier.keys()], [nomDuJour]);
    assert.equal(
      natif.appels.filter((op) => op === "secoursLister").length,
      2,
      "the backup's own trim, then the one asked for",
    );
  });
});

describe("data that could not be read", () => {
  const illisible = '{"version":3,"entreprises":[{"nom":"Atel';
  const verrouille = () =>
    new Etat(documentVide(), () => {}, { verrou: "Les données enregistrées sont illisibles.", illisible });

  test("are neither saved over nor backed up, and the change is refused with the reason", async () => {
    const etat = verrouille();
    await assert.rejects(
      etat.modifier((doc) => {
        doc.courante = "x";
      }),
      /illisibles\. Restaurez une sauvegarde/,
    );
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual(natif.appels, []);
    assert.equal(etat.texteActuel(), illisible, "what is set aside before a restore is what is on disk");
  });

  test("are replaced by a restored backup, which is then saved and backed up as usual", async () => {
    const etat = verrouille();
    const restaure = documentVide();
    restaure.entreprises = [entreprise()];
    restaure.courante = "e1";
    await etat.remplacer(restaure);
    assert.equal(JSON.parse(natif.enregistre.at(-1)).courante, "e1");
    await etat.modifier((doc) => {
      doc.courante = "e2";
    });
    assert.equal(JSON.parse(etat.texteActuel()).courante, "e2");
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual([...natif.dossier.keys()], [nomDuJour]);
  });
});

describe("what the daily backup never writes over", () => {
  const riche = (entreprises, ecritures) => {
    const doc = documentVide();
    doc.entreprises = Array.from({ length: entreprises }, (_, i) => ({
      ...entreprise(i === 0 ? ecritures : 0),
      id: `e${i}`,
    }));
    return JSON.stringify(doc);
  };

  test("data with no company, as a fresh installation holds, are never backed up", async () => {
    natif.dossier.set(nomDuJour, riche(1, 40));
    const etat = nouvelEtat({}, []);
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual(natif.appels, []);
    assert.equal(natif.dossier.get(nomDuJour), riche(1, 40));
    await assert.rejects(auto.sauvegarderMaintenant(etat, MAINTENANT), /aucun dossier à sauvegarder/);
  });

  const cas = [
    { quoi: "more entries", existant: riche(1, 40), ecrit: false },
    { quoi: "more companies", existant: riche(2, 0), ecrit: false },
    { quoi: "as much", existant: riche(1, 3), ecrit: true },
    { quoi: "less", existant: riche(1, 2), ecrit: true },
    { quoi: "an unreadable text", existant: "{ pas du JSON", ecrit: true },
  ];
  for (const { quoi, existant, ecrit } of cas) {
    test(`the day's backup holding ${quoi} is ${ecrit ? "replaced" : "left in place"}`, async () => {
      natif.dossier.set(nomDuJour, existant);
      const etat = nouvelEtat({}, [entreprise(3)]);
      await auto.sauvegarderSiBesoin(etat, MAINTENANT);
      assert.equal(natif.dossier.get(nomDuJour) !== existant, ecrit);
      assert.equal(etat.doc.reglages.derniereSauvegarde === aujourdhui, ecrit);
      assert.equal(auto.etatSauvegardeAuto().refusee === null, ecrit);
    });
  }

  test("a richer backup left in place is read once, replaced on request, and the refusal then clears", async () => {
    natif.dossier.set(nomDuJour, riche(1, 40));
    const etat = nouvelEtat({}, [entreprise(3)]);
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    const { refusee } = auto.etatSauvegardeAuto();
    assert.deepEqual(
      { nom: refusee.nom, existant: refusee.existant, actuel: refusee.actuel },
      { nom: nomDuJour, existant: { entreprises: 1, ecritures: 40 }, actuel: { entreprises: 1, ecritures: 3 } },
    );
    natif.appels = [];
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.deepEqual(natif.appels, [], "not read again at the next save");

    const fait = await auto.sauvegarderMaintenant(etat, MAINTENANT);
    assert.equal(fait.nom, nomDuJour);
    assert.equal(JSON.parse(natif.dossier.get(nomDuJour)).entreprises[0].ecritures.length, 3);
    assert.equal(auto.etatSauvegardeAuto().refusee, null);
  });
});

describe("the attached documents in the daily backup", () => {
  test("go after the data, their fingerprints are learnt, and missing ones are named", async () => {
    const documents = [
      { id: "d1", nom: "facture.pdf" },
      { id: "d2", nom: "recu.png", empreinte: "a".repeat(64) },
      { id: "d3", nom: "perdu.pdf" },
    ];
    natif.manquants = new Set(["d3"]);
    const etat = nouvelEtat({}, [entreprise(1, documents)]);
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    const ordre = natif.appels.filter((op) => op.startsWith("secours"));
    assert.ok(ordre.indexOf("secoursEcrire") < ordre.indexOf("secoursFichiersCopier"));
    assert.deepEqual(natif.copies, [[{ id: "d1" }, { id: "d2", empreinte: "a".repeat(64) }, { id: "d3" }]]);
    assert.equal(etat.doc.entreprises[0].documents[0].empreinte, "e".repeat(64));
    assert.deepEqual(auto.etatSauvegardeAuto().reussite.fichiers, {
      copies: 3,
      deja: 0,
      manquants: ["perdu.pdf"],
      abimes: [],
    });
  });

  test("a failed copy of the documents is shown and the day is not recorded, so it is tried again", async () => {
    natif.echouer.set("secoursFichiersCopier", "Le dossier de sauvegarde est plein : 0 document copié sur 1.");
    const etat = nouvelEtat({}, [entreprise(1, [{ id: "d1", nom: "f.pdf" }])]);
    await auto.sauvegarderSiBesoin(etat, MAINTENANT);
    assert.match(auto.etatSauvegardeAuto().erreur.message, /plein/);
    assert.equal(etat.doc.reglages.derniereSauvegarde, "");
  });
});
