// A checked received invoice recorded: everything that can refuse is checked before anything is
// written; then the document is attached, the purchase entry saved as a draft that the user
// validates after a look, the supplier remembered, and the document filed in the company's folder
// of received invoices.

import { action, annoncer, el, erreurPres, remplacer } from "../core/dom.js";
import { appeler, texteVersBase64 } from "../core/pont.js";
import { confirmer } from "../core/confirmer.js";
import { dateLocaleIso } from "../logic/dates.js";
import { doublonsProbables } from "../logic/doublons.js";
import { empreinteSha256 } from "../logic/fichiers.js";
import { enregistrerBrouillon, validerEcriture } from "../logic/ecritures.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { positionsConfirmees, retenir } from "../logic/memoire.js";
import { ecritureDeFacture, SORTES, verifierSaisie } from "../logic/saisie-facture.js";

// The invoice the form holds, or an error naming what to correct (the first field refused has focus).
function factureVerifiee(s, entreprise) {
  if (entreprise?.id !== s.idEntreprise) throw new Error("Le dossier ouvert a changé : déposez la facture à nouveau.");
  const { facture, erreurs } = verifierSaisie(s.formulaire.valeurs(), { franchise: entreprise.tva === "franchise" });
  const refuse = s.formulaire.marquerErreurs(erreurs);
  if (facture === null) {
    refuse?.focus();
    throw new Error(
      erreurs.length === 1 ? erreurs[0].message : "La facture n’est pas enregistrée : corrigez les champs signalés.",
    );
  }
  return facture;
}

// False when the user chose not to record an invoice that looks already recorded.
async function accepteeMalgreDoublons(entreprise, facture, empreinte) {
  const doublons = doublonsProbables(entreprise, { ...facture, empreinte });
  if (doublons.length === 0) return true;
  return confirmer({
    titre: "Cette facture est peut-être déjà enregistrée",
    texte: [...doublons.map((d) => d.message), "Voulez-vous l’enregistrer quand même ?"],
    oui: "Enregistrer quand même",
  });
}

// Where the user confirmed each value, remembered for this supplier's next invoice; the HT and
// VAT amounts only when the invoice has a single rate.
function positionsARetenir(s, facture) {
  const valeursRetenues = Object.fromEntries(Object.keys(SORTES).map((champ) => [champ, facture[champ]]));
  if (s.formulaire.lignes.length !== 1) {
    delete valeursRetenues.ht;
    delete valeursRetenues.tva;
  }
  return positionsConfirmees(valeursRetenues, s.formulaire.ancres(), s.mots, s.tailles);
}

// The invoice's XML that a PDF carries, kept as a file of its own beside the document so that the
// exact data stays readable without the PDF; null when the document is the XML itself or has none.
async function xmlJoint(s, idDocument) {
  const xml = s.electronique?.xml;
  if (typeof xml !== "string" || xml === "" || s.type === "application/xml") return null;
  const octets = new TextEncoder().encode(xml);
  const fiche = {
    id: nouvelIdentifiant("doc"),
    nom: `${s.fichier.name.replace(/\.[^.]*$/, "")}.xml`,
    type: "application/xml",
    taille: octets.length,
    empreinte: await empreinteSha256(octets),
    donneesDe: idDocument,
  };
  await appeler("mettreFichier", { b64: await texteVersBase64(xml), id: fiche.id, nom: fiche.nom, type: fiche.type });
  return fiche;
}

// Records the draft, the document and the supplier in one change. Returns the draft and the
// save's promise; a refusal deletes the attached copy, which nothing would refer to.
function enregistrer(etat, s, { facture, ecriture, idDocument, xml, aujourdhui }) {
  const positions = positionsARetenir(s, facture);
  let brouillon;
  try {
    const sauvegarde = etat.appliquer((doc) => {
      const cible = doc.entreprises.find((e) => e.id === s.idEntreprise);
      if (!cible) throw new Error("Le dossier de cette facture n’existe plus : rien n’a été enregistré.");
      brouillon = enregistrerBrouillon(cible, ecriture);
      cible.documents.push({
        id: idDocument,
        nom: s.fichier.name,
        type: s.type,
        taille: s.fichier.size,
        ajout: aujourdhui,
        empreinte: s.empreinte,
      });
      if (xml) cible.documents.push({ ...xml, ajout: aujourdhui });
      cible.fournisseurs = retenir(cible.fournisseurs, facture.fournisseur, {
        positions,
        compte: facture.compte,
        iban: facture.iban,
      });
    });
    return { brouillon, sauvegarde };
  } catch (e) {
    appeler("supprimerFichier", { id: idDocument }).catch(() => {});
    if (xml) appeler("supprimerFichier", { id: xml.id }).catch(() => {});
    throw e;
  }
}

// Filing comes last: when it fails the entry stays, and the failure is shown beside it.
async function classer(etat, s, nomEntreprise, date, idDocument, ligne) {
  try {
    const ou = await appeler("classer", {
      b64: s.b64,
      entreprise: nomEntreprise,
      mois: date.slice(0, 7),
      nom: s.fichier.name,
    });
    ligne.textContent = `Facture classée dans ${ou}`;
    annoncer(ligne.textContent);
    etat
      .modifier((doc) => {
        const document = doc.entreprises
          .find((e) => e.id === s.idEntreprise)
          ?.documents.find((d) => d.id === idDocument);
        if (document) document.classement = ou;
      })
      .catch(() => {});
  } catch (e) {
    ligne.textContent =
      "La facture est jointe à l’écriture, mais elle n’a pas pu être classée dans le dossier des factures reçues :";
    erreurPres(ligne, e);
  }
}

function actionsApres(nomEntreprise, brouillon, { naviguer, recommencer }) {
  const ouvrirDossier = el("button", { type: "button", class: "secondaire" }, "Ouvrir le dossier des factures");
  ouvrirDossier.addEventListener("click", () =>
    action(ouvrirDossier, async () => {
      if (!(await appeler("ouvrirDossier", { entreprise: nomEntreprise }))) {
        throw new Error("Le dossier des factures reçues n’a pas pu être ouvert.");
      }
    }),
  );
  return el(
    "div",
    { class: "actions" },
    el(
      "button",
      { type: "button", id: "facture-verifier", onclick: () => naviguer("ecritures", { id: brouillon.id }) },
      "Vérifier et valider l’écriture",
    ),
    el(
      "button",
      { type: "button", class: "secondaire", id: "facture-suivante", onclick: () => recommencer() },
      "Saisir une autre facture",
    ),
    ouvrirDossier,
    el("button", { type: "button", class: "secondaire", onclick: () => naviguer("ecritures") }, "Voir les écritures"),
  );
}

// `contexte` = { etat, naviguer, recommencer }.
export async function validerFacture(s, contexte) {
  const { etat } = contexte;
  const entreprise = etat.entreprise();
  const facture = factureVerifiee(s, entreprise);
  const idDocument = nouvelIdentifiant("doc");
  const ecriture = ecritureDeFacture(entreprise, facture, idDocument);
  const aujourdhui = dateLocaleIso();
  // A trial validation on a copy: what would refuse it later (a date outside every year, say) is
  // said now, before the attachment.
  validerEcriture(structuredClone(entreprise), ecriture, aujourdhui);
  if (!(await accepteeMalgreDoublons(entreprise, facture, s.empreinte))) return;

  await appeler("mettreFichier", { b64: s.b64, id: idDocument, nom: s.fichier.name, type: s.type });
  let xml;
  try {
    xml = await xmlJoint(s, idDocument);
  } catch (e) {
    appeler("supprimerFichier", { id: idDocument }).catch(() => {});
    throw e;
  }
  if (xml) ecriture.documents.push(xml.id);
  const { brouillon, sauvegarde } = enregistrer(etat, s, { facture, ecriture, idDocument, xml, aujourdhui });
  s.formulaire.desactiver();
  s.valider.hidden = true;
  const resume = el(
    "p",
    { class: "succes" },
    `Achat enregistré en brouillon : ${facture.fournisseur}, ${formaterMontant(facture.ttc)} TTC ` +
      `du ${afficherDate(brouillon.date)}. Vérifiez ses lignes, puis validez-le pour le numéroter.`,
  );
  const classement = el("p", {}, "Classement de la facture…");
  remplacer(
    s.resultat,
    el("h2", {}, "Facture enregistrée"),
    resume,
    classement,
    actionsApres(entreprise.nom, brouillon, contexte),
  );
  annoncer(resume.textContent);
  await sauvegarde.catch(() => {});
  await classer(etat, s, entreprise.nom, facture.date, idDocument, classement);
}
