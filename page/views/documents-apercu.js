// The preview of one document of the documents view: its zone with the copy and close buttons,
// the reading of the file, and its closing. Only the document asked for last is shown.

import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler, depuisBase64 } from "../core/pont.js";
import { nomEtType, phraseSansApercu } from "../logic/documents.js";
import { maniereApercu } from "../logic/fichiers.js";

// The web engine shows a PDF in a document of its own that holds its viewer in an inner frame
// sized by style attributes. That document comes from a blob of this page and so inherits the
// page's rules, which refuse style attributes: the viewer would stay at a frame's default size.
// The same styles set from script are allowed. No load event reaches the page for that
// document, so the frame is looked at until the viewer appears.
function deployerLecteurPdf(cadre) {
  let essais = 0;
  const minuterie = setInterval(() => {
    essais += 1;
    const page = cadre.isConnected ? cadre.contentDocument : null;
    const lecteur = page?.querySelector("iframe, embed");
    if (lecteur) {
      page.documentElement.style.height = "100%";
      Object.assign(page.body.style, { margin: "0", height: "100%" });
      Object.assign(lecteur.style, { width: "100%", height: "100%", border: "0" });
    }
    if (lecteur || !cadre.isConnected || essais >= 200) clearInterval(minuterie);
  }, 50);
}

function bouton(id, texte) {
  return el("button", { type: "button", id, class: "secondaire" }, texte);
}

// The file read, ready to be shown: its name, its bytes as text and as a blob, and how to show it.
async function lireDocument(doc) {
  const fichier = await appeler("lireFichier", { id: doc.id });
  if (!fichier) throw new Error("Ce document est introuvable sur cet ordinateur.");
  const { nom, type } = nomEtType(fichier, doc);
  const maniere = maniereApercu(type, nom);
  const blob = await depuisBase64(fichier.b64 ?? "", maniere === "pdf" ? "application/pdf" : type);
  return { nom, type, maniere, blob, b64: fichier.b64 ?? "" };
}

// Puts the PDF viewer, the image or the sentence saying it cannot be shown; returns the blob's
// address to revoke, or null.
function remplirCadre(cadre, lu) {
  if (lu.maniere === "pdf") {
    const adresse = URL.createObjectURL(lu.blob);
    const lecteur = el("iframe", { src: adresse, title: `Aperçu de ${lu.nom}` });
    cadre.append(lecteur);
    deployerLecteurPdf(lecteur);
    return adresse;
  }
  if (lu.maniere === "image") {
    const adresse = URL.createObjectURL(lu.blob);
    cadre.append(el("img", { src: adresse, alt: `Aperçu de ${lu.nom}` }));
    return adresse;
  }
  cadre.append(el("p", { class: "info" }, phraseSansApercu(lu.type, lu.nom)));
  return null;
}

// `vue` gives `actif`, `dire(texte, classe)` and `zoneListe`, where the focus goes back on closing.
export function creerApercu(vue) {
  let demandes = 0;
  let adresse = null;
  let affiche = null;
  const titre = el("h2", { id: "documents-apercu-titre", tabindex: "-1" });
  const cadre = el("div", { class: "documents-cadre" });
  const boutonCopie = bouton("documents-enregistrer-copie", "Enregistrer une copie…");
  const boutonFermer = bouton("documents-fermer-apercu", "Fermer l’aperçu");
  const zone = el(
    "section",
    { id: "documents-apercu", "aria-labelledby": "documents-apercu-titre", hidden: true },
    titre,
    el("div", { class: "actions" }, boutonCopie, boutonFermer),
    cadre,
  );

  function fermer() {
    if (adresse !== null) URL.revokeObjectURL(adresse);
    adresse = null;
    affiche = null;
    remplacer(cadre);
    zone.hidden = true;
  }

  function montrer(doc, lu) {
    fermer();
    affiche = { id: doc.id, nom: lu.nom, b64: lu.b64 };
    titre.textContent = lu.nom;
    // Shown before the frame is put in: a PDF viewer laid out while hidden keeps a tiny size.
    zone.hidden = false;
    adresse = remplirCadre(cadre, lu);
    titre.focus();
  }

  // Errors are shown next to the button, or in the message line when there is none.
  async function voir(boutonVoir, doc) {
    vue.dire("");
    const numero = ++demandes;
    const travail = async () => {
      const lu = await lireDocument(doc);
      if (vue.actif && numero === demandes) montrer(doc, lu);
    };
    if (boutonVoir) await action(boutonVoir, travail);
    else await travail().catch((e) => vue.dire(e.message, "erreur"));
  }

  boutonFermer.addEventListener("click", () => {
    const id = affiche?.id;
    fermer();
    const retour = id && vue.zoneListe.querySelector(`button[data-action="voir"][data-id="${CSS.escape(id)}"]`);
    (retour || vue.zoneListe.querySelector("h2"))?.focus();
  });

  boutonCopie.addEventListener("click", () =>
    action(boutonCopie, async () => {
      if (!affiche) return;
      if (await appeler("telecharger", { b64: affiche.b64, nom: affiche.nom })) annoncer("Copie enregistrée.");
    }),
  );

  return { zone, voir, fermer, afficheId: () => affiche?.id };
}
