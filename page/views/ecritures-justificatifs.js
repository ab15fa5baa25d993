// The supporting documents of one entry, draft or validated: those attached, with a link to see
// each one, a new file to attach, or one the company already holds. Attaching changes only the
// entry's list of documents, never its lines, date or number.

import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler, versBase64 } from "../core/pont.js";
import { dateLocaleIso } from "../logic/dates.js";
import { empreinteSha256 } from "../logic/fichiers.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { detacherDocument, documentsAJoindre, documentsDeLEcriture, joindreDocument } from "../logic/justificatifs.js";
import { typeDuDocument } from "../logic/saisie-facture.js";
import { selection } from "./ecritures-commun.js";

// Stores the file, then records it and attaches it in one change; a refusal deletes the copy,
// which nothing would refer to.
async function joindreFichier(etat, idEcriture, fichier) {
  const type = typeDuDocument(fichier.name, fichier.type);
  if (type === null) throw new Error("Joignez un PDF ou une image (photo d’un ticket, d’une facture…).");
  const [b64, octets] = await Promise.all([versBase64(fichier), fichier.arrayBuffer()]);
  const empreinte = await empreinteSha256(octets);
  const id = nouvelIdentifiant("doc");
  await appeler("mettreFichier", { b64, id, nom: fichier.name, type });
  let sauvegarde;
  try {
    sauvegarde = etat.appliquer((doc, e) => {
      e.documents.push({ id, nom: fichier.name, type, taille: fichier.size, ajout: dateLocaleIso(), empreinte });
      joindreDocument(e, idEcriture, id);
    });
  } catch (erreur) {
    appeler("supprimerFichier", { id }).catch(() => {});
    throw erreur;
  }
  // Once recorded, the data refer to the file: a failed save keeps it for the next one.
  await sauvegarde;
}

function ligneDocument(etat, ecriture, document, redessiner) {
  if (document.absent) return el("li", {}, "Document supprimé ou introuvable");
  const detacher = el("button", { type: "button", class: "secondaire" }, "Détacher");
  detacher.addEventListener("click", () =>
    action(detacher, async () => {
      await etat.modifier((doc, e) => detacherDocument(e, ecriture.id, document.id));
      annoncer(`Document détaché : ${document.nom}.`);
      redessiner();
    }),
  );
  return el(
    "li",
    {},
    el("a", { href: `#documents?document=${encodeURIComponent(document.id)}` }, document.nom),
    " ",
    detacher,
  );
}

// The section for the stored entry `ecriture`; it redraws itself from the data after each change.
export function sectionJustificatifs(etat, ecriture) {
  const zone = el("section", { id: "ecriture-justificatifs", "aria-labelledby": "ecriture-justificatifs-titre" });
  const dessiner = () => {
    const entreprise = etat.entreprise();
    const actuelle = entreprise.ecritures.find((e) => e.id === ecriture.id) ?? ecriture;
    const joints = documentsDeLEcriture(entreprise, actuelle);
    const autres = documentsAJoindre(entreprise, actuelle);

    const fichier = el("input", {
      type: "file",
      id: "justificatif-fichier",
      accept: "application/pdf,image/*",
      hidden: true,
    });
    const choisir = el("button", { type: "button", id: "justificatif-nouveau" }, "Joindre un fichier…");
    choisir.addEventListener("click", () => fichier.click());
    fichier.addEventListener("change", () => {
      const choisi = fichier.files?.[0];
      if (!choisi) return;
      action(choisir, async () => {
        await joindreFichier(etat, ecriture.id, choisi);
        annoncer(`Document joint : ${choisi.name}.`);
        dessiner();
      });
    });

    const existants =
      autres.length === 0
        ? null
        : selection(
            { id: "justificatif-existant", "aria-label": "Document du dossier" },
            autres.slice(0, 500).map((d) => [d.id, d.nom]),
            "",
            "— un document déjà dans le dossier —",
          );
    const joindre = existants ? el("button", { type: "button", class: "secondaire" }, "Joindre") : null;
    joindre?.addEventListener("click", () =>
      action(joindre, async () => {
        if (existants.value === "") throw new Error("Choisissez le document à joindre.");
        await etat.modifier((doc, e) => joindreDocument(e, ecriture.id, existants.value));
        annoncer("Document joint.");
        dessiner();
      }),
    );

    remplacer(
      zone,
      el("h2", { id: "ecriture-justificatifs-titre" }, "Justificatifs"),
      joints.length === 0
        ? el("p", {}, "Aucun document n’est joint à cette écriture.")
        : el(
            "ul",
            { id: "ecriture-documents" },
            joints.map((d) => ligneDocument(etat, actuelle, d, dessiner)),
          ),
      el("div", { class: "actions" }, choisir, fichier, existants, joindre),
    );
  };
  dessiner();
  return zone;
}
