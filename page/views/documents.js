// The documents attached to the current company: the list with the entries each one supports,
// a preview, deletion, the company's folder of received invoices, and what is missing
// (entries without their document, documents without an entry).
// Parameter: `document` opens that document's preview at once.

import {
  documentsSansEcriture,
  ecrituresParDocument,
  ecrituresSansDocument,
  libelleEcriture,
  montantEcriture,
  retirerDocument,
} from "../logic/completude.js";
import { formaterTaille, genreDocument, maniereApercu } from "../logic/fichiers.js";
import { confirmer } from "../core/confirmer.js";
import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler, depuisBase64 } from "../core/pont.js";
import { afficherDate, formaterEntier, formaterMontant } from "../logic/formats.js";
import { NATURES } from "../logic/ecritures.js";

function tailleLisible(octets) {
  return Number.isSafeInteger(octets) && octets >= 0 ? formaterTaille(octets) : "";
}

// Rows are put in a slice at a time: a table of thousands of rows takes seconds to lay out.
const TRANCHE = 200;

// Fills `corps` with the first rows of `elements` and returns the button that adds the next ones.
function remplirParTranches(corps, elements, ligne) {
  let suivant = 0;
  const bouton = el("button", { type: "button", class: "secondaire documents-suite" });
  const ajouter = () => {
    const fragment = document.createDocumentFragment();
    const fin = Math.min(elements.length, suivant + TRANCHE);
    for (; suivant < fin; suivant += 1) fragment.append(ligne(elements[suivant], suivant));
    corps.append(fragment);
    const reste = elements.length - suivant;
    bouton.hidden = reste === 0;
    bouton.textContent = `Afficher les ${Math.min(TRANCHE, reste)} suivants (${formaterEntier(reste)} restants)`;
  };
  bouton.addEventListener("click", ajouter);
  ajouter();
  return bouton;
}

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

export function afficher(conteneur, { etat, parametres }) {
  let actif = true;
  let demandes = 0;
  let adresse = null;
  let affiche = null;
  let parDocument = new Map();

  const entreprise = () => etat.entreprise();
  const boutonDossier = el(
    "button",
    { type: "button", id: "documents-ouvrir-dossier", class: "secondaire" },
    "Ouvrir le dossier des factures reçues",
  );
  const message = el("p", { id: "documents-message", role: "status", hidden: true });
  const zoneListe = el("section", { id: "documents-liste-section", "aria-labelledby": "documents-titre-liste" });
  const titreApercu = el("h2", { id: "documents-apercu-titre", tabindex: "-1" });
  const cadreApercu = el("div", { class: "documents-cadre" });
  const boutonCopie = el(
    "button",
    { type: "button", id: "documents-enregistrer-copie", class: "secondaire" },
    "Enregistrer une copie…",
  );
  const boutonFermer = el(
    "button",
    { type: "button", id: "documents-fermer-apercu", class: "secondaire" },
    "Fermer l’aperçu",
  );
  const zoneApercu = el(
    "section",
    { id: "documents-apercu", "aria-labelledby": "documents-apercu-titre", hidden: true },
    titreApercu,
    el("div", { class: "actions" }, boutonCopie, boutonFermer),
    cadreApercu,
  );
  const zoneCompletude = el("section", { id: "documents-completude", "aria-labelledby": "documents-titre-completude" });

  remplacer(
    conteneur,
    el("h1", {}, `Documents — ${entreprise().nom || "(sans nom)"}`),
    el("div", { class: "actions" }, boutonDossier),
    message,
    zoneApercu,
    zoneListe,
    zoneCompletude,
  );

  function dire(texte, classe = "succes") {
    message.className = classe;
    message.textContent = texte;
    message.hidden = texte === "";
  }

  function fermerApercu() {
    if (adresse !== null) URL.revokeObjectURL(adresse);
    adresse = null;
    affiche = null;
    remplacer(cadreApercu);
    zoneApercu.hidden = true;
  }

  // Errors are shown next to the button, or in the message line when there is none.
  async function voir(bouton, doc) {
    dire("");
    // Only the document asked for last is shown, whichever reading ends last.
    const numero = ++demandes;
    const travail = async () => {
      const fichier = await appeler("lireFichier", { id: doc.id });
      if (!fichier) throw new Error("Ce document est introuvable sur cet ordinateur.");
      const nom = fichier.nom || doc.nom || "document";
      const typeNatif = fichier.type && fichier.type !== "application/octet-stream" ? fichier.type : "";
      const type = typeNatif || doc.type || "application/octet-stream";
      const maniere = maniereApercu(type, nom);
      const blob = await depuisBase64(fichier.b64 ?? "", maniere === "pdf" ? "application/pdf" : type);
      if (!actif || numero !== demandes) return;
      fermerApercu();
      affiche = { id: doc.id, nom, b64: fichier.b64 ?? "" };
      titreApercu.textContent = nom;
      // Shown before the frame is put in: a PDF viewer laid out while hidden keeps a tiny size.
      zoneApercu.hidden = false;
      if (maniere === "pdf") {
        adresse = URL.createObjectURL(blob);
        const cadre = el("iframe", { src: adresse, title: `Aperçu de ${nom}` });
        cadreApercu.append(cadre);
        deployerLecteurPdf(cadre);
      } else if (maniere === "image") {
        adresse = URL.createObjectURL(blob);
        cadreApercu.append(el("img", { src: adresse, alt: `Aperçu de ${nom}` }));
      } else {
        cadreApercu.append(
          el(
            "p",
            { class: "info" },
            `Ce type de document (${genreDocument(type, nom)}) ne peut pas être affiché ici : enregistrez-en une copie pour l’ouvrir avec une autre application.`,
          ),
        );
      }
      titreApercu.focus();
    };
    if (bouton) await action(bouton, travail);
    else await travail().catch((e) => dire(e.message, "erreur"));
  }

  async function supprimer(bouton, doc) {
    dire("");
    const ecritures = parDocument.get(doc.id) ?? [];
    const texte = [`«\u00A0${doc.nom}\u00A0» sera supprimé de cet ordinateur. Cette suppression est définitive.`];
    if (ecritures.length > 0) {
      texte.push(
        `Il sera retiré ${ecritures.length > 1 ? `des ${ecritures.length} écritures` : "de l’écriture"} qu’il justifie : ` +
          `${ecritures.slice(0, 5).map(libelleEcriture).join(" ; ")}${ecritures.length > 5 ? " ; …" : ""}.`,
      );
    }
    if (ecritures.some((e) => e.numero)) {
      texte.push(
        "Une écriture validée doit garder son justificatif : ne le supprimez que s’il a été joint par erreur.",
      );
    }
    const idEntreprise = entreprise().id;
    if (!(await confirmer({ titre: "Supprimer ce document ?", texte, oui: "Supprimer", danger: true }))) return;
    const fait = await action(bouton, async () => {
      await appeler("supprimerFichier", { id: doc.id });
      return true;
    });
    if (!fait) return;
    // The file is gone: the data must stop referring to it, in its own company, even when the
    // view was left or another company opened meanwhile.
    etat
      .modifier((d) => {
        const proprietaire = d.entreprises.find((e) => e.id === idEntreprise);
        if (proprietaire) retirerDocument(proprietaire, doc.id);
      })
      .catch((e) => {
        if (actif)
          dire(`Le document est supprimé, mais les données ne sont pas encore enregistrées : ${e.message}`, "erreur");
      });
    if (!actif) return;
    if (affiche?.id === doc.id) fermerApercu();
    dessiner();
    dire(`Document supprimé : ${doc.nom}.`);
    annoncer(`Document supprimé : ${doc.nom}.`);
    zoneListe.querySelector("h2")?.focus();
  }

  function cellulesEcritures(doc) {
    const ecritures = parDocument.get(doc.id) ?? [];
    if (ecritures.length === 0) return el("td", { class: "documents-manque" }, "Aucune");
    return el(
      "td",
      {},
      el(
        "ul",
        { class: "documents-ecritures" },
        ecritures.map((e) => el("li", {}, libelleEcriture(e))),
      ),
    );
  }

  function boutons(doc, index) {
    const idNom = `document-${index}`;
    return el(
      "td",
      { class: "documents-actions" },
      el(
        "button",
        { type: "button", class: "secondaire", dataset: { action: "voir", id: doc.id }, "aria-describedby": idNom },
        "Voir",
      ),
      el(
        "button",
        {
          type: "button",
          class: "secondaire",
          dataset: { action: "supprimer", id: doc.id },
          "aria-describedby": idNom,
        },
        "Supprimer",
      ),
    );
  }

  function dessinerListe() {
    const documents = [...(entreprise().documents ?? [])].sort((a, b) =>
      (a.ajout ?? "") < (b.ajout ?? "") ? 1 : (a.ajout ?? "") > (b.ajout ?? "") ? -1 : 0,
    );
    const titre = el(
      "h2",
      { id: "documents-titre-liste", tabindex: "-1" },
      `Documents joints (${formaterEntier(documents.length)})`,
    );
    if (documents.length === 0) {
      remplacer(
        zoneListe,
        titre,
        el(
          "p",
          {},
          "Aucun document joint pour l’instant. Les factures reçues enregistrées " +
            "depuis «\u00A0Facture reçue\u00A0» apparaissent ici.",
        ),
      );
      return;
    }
    const corps = el("tbody");
    const suite = remplirParTranches(corps, documents, (doc, i) =>
      el(
        "tr",
        {},
        el(
          "td",
          {},
          el("span", { id: `document-${i}`, class: "documents-nom" }, doc.nom || "(sans nom)"),
          doc.classement ? el("small", { class: "documents-classement" }, `Classé dans ${doc.classement}`) : null,
        ),
        el("td", {}, genreDocument(doc.type, doc.nom)),
        el("td", { class: "montant" }, tailleLisible(doc.taille)),
        el("td", {}, afficherDate(doc.ajout)),
        cellulesEcritures(doc),
        boutons(doc, i),
      ),
    );
    const table = el(
      "table",
      { id: "documents-liste" },
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          el("th", { scope: "col" }, "Document"),
          el("th", { scope: "col" }, "Type"),
          el("th", { scope: "col", class: "montant" }, "Taille"),
          el("th", { scope: "col" }, "Ajouté le"),
          el("th", { scope: "col" }, "Écritures"),
          el("th", { scope: "col" }, el("span", { class: "invisible" }, "Actions")),
        ),
      ),
      corps,
    );
    const parId = new Map(documents.map((d) => [d.id, d]));
    // One listener for the whole table: thousands of rows stay cheap.
    table.addEventListener("click", (evenement) => {
      const bouton = evenement.target.closest("button[data-action]");
      const doc = bouton && parId.get(bouton.dataset.id);
      if (!doc) return;
      if (bouton.dataset.action === "voir") voir(bouton, doc);
      else supprimer(bouton, doc);
    });
    remplacer(zoneListe, titre, el("div", { class: "tableau" }, table), suite);
  }

  // A list that may be long is built only when the user opens it; `construire` gives its elements.
  function repli(id, resume, construire) {
    const details = el("details", { id }, el("summary", {}, resume));
    details.addEventListener("toggle", () => {
      if (details.open && details.children.length === 1) details.append(...construire());
    });
    return details;
  }

  function tableSansDocument(ecritures) {
    const corps = el("tbody");
    const suite = remplirParTranches(corps, ecritures, (e) =>
      el(
        "tr",
        {},
        el("td", {}, libelleEcriture(e)),
        el("td", {}, NATURES[e.nature] ?? e.nature),
        el("td", { class: "montant" }, formaterMontant(montantEcriture(e))),
      ),
    );
    return [
      el(
        "div",
        { class: "tableau" },
        el(
          "table",
          {},
          el(
            "thead",
            {},
            el(
              "tr",
              {},
              el("th", { scope: "col" }, "Écriture"),
              el("th", { scope: "col" }, "Nature"),
              el("th", { scope: "col", class: "montant" }, "Montant"),
            ),
          ),
          corps,
        ),
      ),
      suite,
    ];
  }

  function tableSansEcriture(documents) {
    const corps = el("tbody");
    const suite = remplirParTranches(corps, documents, (doc) => {
      const bouton = el("button", { type: "button", class: "secondaire" }, `Voir ${doc.nom || "le document"}`);
      bouton.addEventListener("click", () => voir(bouton, doc));
      return el(
        "tr",
        {},
        el("td", {}, doc.nom || "(sans nom)"),
        el("td", {}, afficherDate(doc.ajout)),
        el("td", {}, bouton),
      );
    });
    return [
      el(
        "div",
        { class: "tableau" },
        el(
          "table",
          {},
          el(
            "thead",
            {},
            el(
              "tr",
              {},
              el("th", { scope: "col" }, "Document"),
              el("th", { scope: "col" }, "Ajouté le"),
              el("th", { scope: "col" }, el("span", { class: "invisible" }, "Action")),
            ),
          ),
          corps,
        ),
      ),
      suite,
    ];
  }

  function dessinerCompletude() {
    const sansDocument = ecrituresSansDocument(entreprise());
    const sansEcriture = documentsSansEcriture(entreprise());
    const titre = el("h2", { id: "documents-titre-completude" }, "Pièces manquantes");
    if (sansDocument.length === 0 && sansEcriture.length === 0) {
      remplacer(
        zoneCompletude,
        titre,
        el(
          "p",
          { class: "succes" },
          "Tout est en ordre : chaque achat, vente ou dépense a son justificatif, et chaque document justifie une écriture.",
        ),
      );
      return;
    }
    remplacer(
      zoneCompletude,
      titre,
      el("p", {}, "Les achats, ventes et dépenses, validés ou en brouillon, doivent avoir leur justificatif."),
      sansDocument.length === 0
        ? el("p", { class: "succes" }, "Chaque achat, vente ou dépense a son justificatif.")
        : repli(
            "documents-sans-justificatif",
            `Écritures sans justificatif : ${formaterEntier(sansDocument.length)}`,
            () => tableSansDocument(sansDocument),
          ),
      sansEcriture.length === 0
        ? el("p", { class: "succes" }, "Chaque document justifie au moins une écriture.")
        : repli(
            "documents-sans-ecriture",
            `Documents rattachés à aucune écriture : ${formaterEntier(sansEcriture.length)}`,
            () => tableSansEcriture(sansEcriture),
          ),
    );
  }

  function dessiner() {
    parDocument = ecrituresParDocument(entreprise());
    dessinerListe();
    dessinerCompletude();
  }

  boutonDossier.addEventListener("click", () =>
    action(boutonDossier, async () => {
      dire("");
      const ouvert = await appeler("ouvrirDossier", { entreprise: entreprise().nom });
      if (!ouvert) throw new Error("Le dossier des factures reçues n’a pas pu être ouvert.");
    }),
  );

  boutonFermer.addEventListener("click", () => {
    const id = affiche?.id;
    fermerApercu();
    const retour = id && zoneListe.querySelector(`button[data-action="voir"][data-id="${CSS.escape(id)}"]`);
    (retour || zoneListe.querySelector("h2"))?.focus();
  });

  boutonCopie.addEventListener("click", () =>
    action(boutonCopie, async () => {
      if (!affiche) return;
      if (await appeler("telecharger", { b64: affiche.b64, nom: affiche.nom })) annoncer("Copie enregistrée.");
    }),
  );

  dessiner();
  const demande = parametres?.document && (entreprise().documents ?? []).find((d) => d.id === parametres.document);
  if (demande) voir(null, demande);
  else if (parametres?.document) dire("Ce document n’est pas dans ce dossier.", "erreur");

  return () => {
    actif = false;
    fermerApercu();
  };
}
