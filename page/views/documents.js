// The documents attached to the current company: the list with the entries each one supports,
// a preview, deletion, the company's folder of received invoices, and what is missing
// (entries without their document, documents without an entry).
// Parameter: `document` opens that document's preview at once.

import { ecrituresParDocument, retirerDocument, verifierSuppressionDocument } from "../logic/completude.js";
import { texteSuppression } from "../logic/documents.js";
import { confirmer } from "../core/confirmer.js";
import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";
import { creerApercu } from "./documents-apercu.js";
import { dessinerCompletude } from "./documents-completude.js";
import { dessinerListe } from "./documents-liste.js";

function boutonOuvrirDossier(vue) {
  const bouton = el(
    "button",
    { type: "button", id: "documents-ouvrir-dossier", class: "secondaire" },
    "Ouvrir le dossier des factures reçues",
  );
  bouton.addEventListener("click", () =>
    action(bouton, async () => {
      vue.dire("");
      const ouvert = await appeler("ouvrirDossier", { entreprise: vue.entreprise().nom });
      if (!ouvert) throw new Error("Le dossier des factures reçues n’a pas pu être ouvert.");
    }),
  );
  return bouton;
}

function ligneMessage() {
  const message = el("p", { id: "documents-message", role: "status", hidden: true });
  const dire = (texte, classe = "succes") => {
    message.className = classe;
    message.textContent = texte;
    message.hidden = texte === "";
  };
  return { message, dire };
}

// The file is gone: the data must stop referring to it, in its own company, even when the view
// was left or another company opened meanwhile.
function retirerDesDonnees(vue, idEntreprise, doc) {
  vue.etat
    .modifier((d) => {
      const proprietaire = d.entreprises.find((e) => e.id === idEntreprise);
      if (proprietaire) retirerDocument(proprietaire, doc.id);
    })
    .catch((e) => {
      if (vue.actif)
        vue.dire(`Le document est supprimé, mais les données ne sont pas encore enregistrées : ${e.message}`, "erreur");
    });
}

async function supprimer(vue, bouton, doc) {
  vue.dire("");
  // A document that supports a validated entry stays: the file is never deleted for it.
  try {
    verifierSuppressionDocument(vue.entreprise(), doc.id);
  } catch (e) {
    vue.dire(e.message, "erreur");
    return;
  }
  const texte = texteSuppression(doc, vue.parDocument.get(doc.id) ?? []);
  const idEntreprise = vue.entreprise().id;
  if (!(await confirmer({ titre: "Supprimer ce document ?", texte, oui: "Supprimer", danger: true }))) return;
  const fait = await action(bouton, async () => {
    await appeler("supprimerFichier", { id: doc.id });
    return true;
  });
  if (!fait) return;
  retirerDesDonnees(vue, idEntreprise, doc);
  if (!vue.actif) return;
  if (vue.apercu.afficheId() === doc.id) vue.apercu.fermer();
  vue.dessiner();
  vue.dire(`Document supprimé : ${doc.nom}.`);
  annoncer(`Document supprimé : ${doc.nom}.`);
  vue.zoneListe.querySelector("h2")?.focus();
}

// The document named in the address, shown at once, or a message when the company has none such.
function ouvrirDemande(vue, parametres) {
  const demande = parametres?.document && (vue.entreprise().documents ?? []).find((d) => d.id === parametres.document);
  if (demande) vue.voir(null, demande);
  else if (parametres?.document) vue.dire("Ce document n’est pas dans ce dossier.", "erreur");
}

// Which documents still have their file here, asked once the view is up; the missing pieces are
// drawn again with the answer. A failed question leaves the check to the documents' own opening.
async function verifierFichiers(vue) {
  const ids = (vue.entreprise().documents ?? []).map((d) => d.id);
  if (ids.length === 0) return;
  try {
    vue.presents = new Set(await appeler("fichiersPresents", { ids }));
  } catch {
    return;
  }
  if (vue.actif) vue.dessiner();
}

export function afficher(conteneur, { etat, parametres }) {
  const { message, dire } = ligneMessage();
  const vue = { etat, actif: true, parDocument: new Map(), presents: null, dire, entreprise: () => etat.entreprise() };
  vue.zoneListe = el("section", { id: "documents-liste-section", "aria-labelledby": "documents-titre-liste" });
  const zoneCompletude = el("section", { id: "documents-completude", "aria-labelledby": "documents-titre-completude" });
  vue.apercu = creerApercu(vue);
  vue.voir = vue.apercu.voir;
  vue.supprimer = (bouton, doc) => supprimer(vue, bouton, doc);
  vue.dessiner = () => {
    vue.parDocument = ecrituresParDocument(vue.entreprise());
    dessinerListe(vue.zoneListe, vue);
    dessinerCompletude(zoneCompletude, vue);
  };

  remplacer(
    conteneur,
    el("h1", {}, `Documents — ${vue.entreprise().nom || "(sans nom)"}`),
    el("div", { class: "actions" }, boutonOuvrirDossier(vue)),
    message,
    vue.apercu.zone,
    vue.zoneListe,
    zoneCompletude,
  );
  vue.dessiner();
  ouvrirDemande(vue, parametres);
  verifierFichiers(vue);

  return () => {
    vue.actif = false;
    vue.apercu.fermer();
  };
}
