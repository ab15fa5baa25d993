// Received invoices: a document is dropped or chosen, its text is recognised and read into a
// form beside a preview that shows where each value came from; once checked, the document is
// attached, the purchase entry recorded and validated, and the document filed in the company's
// folder of received invoices.

import { action, annoncer, el, erreurPres, remplacer } from "../core/dom.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { appeler, versBase64 } from "../core/pont.js";
import { confirmer } from "../core/confirmer.js";
import { dateLocaleIso, formaterDateFrancaise } from "../logic/dates.js";
import { doublonsProbables } from "../logic/doublons.js";
import { ecritureAchat, validerEcriture } from "../logic/ecritures.js";
import { extraireFacture } from "../logic/extraction.js";
import { appliquerMemoire, positionsConfirmees, reconnaitreFournisseur, retenir } from "../logic/memoire.js";
import { aplatir } from "../logic/mots.js";
import { regrouper, SORTES, typeDuDocument, verifierSaisie, versMotsDOrigine } from "../logic/saisie-facture.js";
import { Apercu } from "./facture-apercu.js";
import { Formulaire } from "./facture-formulaire.js";
import { formaterMontant } from "../logic/formats.js";

const ACCEPTES = "application/pdf,image/*,.pdf,.heic,.heif,.tif,.tiff";

async function empreinteDe(octets) {
  const condensat = new Uint8Array(await crypto.subtle.digest("SHA-256", octets));
  return Array.from(condensat, (o) => o.toString(16).padStart(2, "0")).join("");
}

export function afficher(conteneur, { etat, naviguer }) {
  let session = null;
  let numeroLecture = 0;

  const entree = el("input", { type: "file", id: "facture-fichier", accept: ACCEPTES, class: "invisible" });
  const depot = el("div", { id: "facture-depot", class: "facture-depot" },
    el("p", {}, "Déposez ici une facture reçue, PDF ou image (photo, scan)…"),
    entree,
    el("label", { for: "facture-fichier", class: "bouton" }, "Choisir un document…"));
  const etatLecture = el("div", { id: "facture-lecture", role: "status" });
  const travail = el("div", { id: "facture-travail" });

  entree.addEventListener("change", () => {
    if (entree.files[0]) ouvrir(entree.files[0]);
    entree.value = "";
  });
  depot.addEventListener("dragover", (e) => {
    e.preventDefault();
    depot.classList.add("survol");
  });
  depot.addEventListener("dragleave", () => depot.classList.remove("survol"));
  depot.addEventListener("drop", (e) => {
    e.preventDefault();
    depot.classList.remove("survol");
    const fichier = e.dataTransfer?.files?.[0];
    if (fichier) ouvrir(fichier);
  });

  remplacer(conteneur,
    el("h1", {}, "Facture reçue"),
    el("section", { class: "facture-accueil" }, depot, etatLecture),
    travail);

  function fermerSession() {
    session?.apercu.fermer();
    session = null;
  }

  async function ouvrir(fichier) {
    const numero = ++numeroLecture;
    const encore = () => numero === numeroLecture;
    erreurPres(depot, null);
    fermerSession();
    remplacer(travail);
    const type = typeDuDocument(fichier.name, fichier.type);
    if (type === null) {
      erreurPres(depot, "Ce document n’est ni un PDF ni une image : choisissez la facture en PDF, PNG, JPEG, HEIC ou TIFF.");
      return;
    }
    depot.classList.add("compact");
    remplacer(etatLecture, el("progress", { "aria-label": "Lecture en cours" }),
      ` Lecture du texte de « ${fichier.name} »… La reconnaissance prend quelques secondes.`);
    const apercu = new Apercu({ surMot: (mot) => session?.formulaire && annoncerAupres(session.formulaire.prendreMot(mot)) });
    try {
      const [b64, octets] = await Promise.all([versBase64(fichier), fichier.arrayBuffer()]);
      const empreinte = await empreinteDe(octets);
      if (!encore()) return;
      const gauche = el("div", { class: "facture-gauche" }, apercu.element);
      remplacer(travail, el("div", { class: "facture-colonnes" }, gauche));
      const [pages, taillesAffichees] = await Promise.all([appeler("lireTexte", { b64, type }), apercu.montrer(fichier, type)]);
      if (!encore()) { apercu.fermer(); return; }
      session = { fichier, type, b64, empreinte, apercu, pages, gauche };
      preparer(session, taillesAffichees);
      remplacer(etatLecture, pages.length === 0 || session.mots.length === 0
        ? el("p", { class: "info" }, "Aucun texte n’a été reconnu sur ce document : saisissez les valeurs à la main.")
        : el("p", {}, "Vérifiez les valeurs lues. Pour en corriger une, cliquez dans son champ puis sur le bon texte de l’aperçu."));
    } catch (e) {
      apercu.fermer();
      if (!encore()) return;
      remplacer(etatLecture);
      remplacer(travail);
      erreurPres(depot, e);
    }
  }

  function annoncerAupres(texte) {
    annoncer(texte);
    if (session) session.aide.textContent = texte;
  }

  // Reads the words into the form, with what memory knows of the supplier.
  function preparer(s, taillesAffichees) {
    const entreprise = etat.entreprise();
    s.idEntreprise = entreprise.id;
    s.mots = aplatir(s.pages);
    s.tailles = s.apercu.poserMots(s.mots, s.pages.length, taillesAffichees, s.type === "application/pdf");
    const reconnu = reconnaitreFournisseur(entreprise.fournisseurs, s.mots, s.tailles);
    // Some recognisers give words, others whole lines: the reading works on pieces of text.
    const { pages: pieces, origines } = regrouper(s.pages);
    const lu = appliquerMemoire(versMotsDOrigine(extraireFacture(pieces), origines), reconnu, s.mots, s.tailles);
    const surligner = () => s.apercu.surligner(s.formulaire.referencesParChamp(), s.formulaire.actif());
    s.formulaire = new Formulaire({ lu, mots: s.mots, entreprise, fiche: reconnu?.fiche ?? null, surActif: surligner });
    s.aide = el("p", { class: "facture-aide", id: "facture-aide-apercu", "aria-live": "polite" });
    s.valider = el("button", { type: "button", id: "facture-valider" }, "Valider l’achat");
    s.valider.addEventListener("click", () => action(s.valider, () => valider(s)));
    s.resultat = el("div", { id: "facture-resultat" });
    s.gauche.append(s.aide);
    s.gauche.after(el("div", { class: "facture-saisie" }, s.formulaire.element, el("div", { class: "actions" }, s.valider), s.resultat));
    surligner();
  }

  // Checks everything that can refuse before anything is written, then attaches, records, files.
  async function valider(s) {
    const entreprise = etat.entreprise();
    if (entreprise?.id !== s.idEntreprise) throw new Error("Le dossier ouvert a changé : déposez la facture à nouveau.");
    const { facture, erreurs } = verifierSaisie(s.formulaire.valeurs(), { franchise: entreprise.tva === "franchise" });
    const refuse = s.formulaire.marquerErreurs(erreurs);
    if (facture === null) {
      refuse?.focus();
      throw new Error(erreurs.length === 1 ? erreurs[0].message : "La facture n’est pas enregistrée : corrigez les champs signalés.");
    }
    const idDocument = nouvelIdentifiant("doc");
    const ecriture = ecritureAchat({
      entreprise, fournisseur: facture.fournisseur, date: facture.date,
      piece: { ref: facture.numero, date: facture.date }, compteCharge: facture.compte, ...facture.montants,
    });
    ecriture.documents = [idDocument];
    const aujourdhui = dateLocaleIso();
    // A trial on a copy: a refusal (a date outside every year, say) comes before the attachment.
    validerEcriture(structuredClone(entreprise), ecriture, aujourdhui);

    const doublons = doublonsProbables(entreprise, { ...facture, empreinte: s.empreinte });
    if (doublons.length > 0 && !(await confirmer({
      titre: "Cette facture est peut-être déjà enregistrée",
      texte: [...doublons.map((d) => d.message), "Voulez-vous l’enregistrer quand même ?"],
      oui: "Enregistrer quand même",
    }))) return;

    await appeler("mettreFichier", { b64: s.b64, id: idDocument, nom: s.fichier.name, type: s.type });

    const valeursRetenues = Object.fromEntries(Object.keys(SORTES).map((champ) => [champ, facture[champ]]));
    if (s.formulaire.lignes.length !== 1) { delete valeursRetenues.ht; delete valeursRetenues.tva; }
    const positions = positionsConfirmees(valeursRetenues, s.formulaire.ancres(), s.mots, s.tailles);
    let validee;
    let sauvegarde;
    try {
      sauvegarde = etat.appliquer((doc) => {
        const cible = doc.entreprises.find((e) => e.id === s.idEntreprise);
        if (!cible) throw new Error("Le dossier de cette facture n’existe plus : rien n’a été enregistré.");
        validee = validerEcriture(cible, ecriture, aujourdhui);
        cible.documents.push({
          id: idDocument, nom: s.fichier.name, type: s.type, taille: s.fichier.size, ajout: aujourdhui, empreinte: s.empreinte,
        });
        cible.fournisseurs = retenir(cible.fournisseurs, facture.fournisseur,
          { positions, compte: facture.compte, iban: facture.iban });
      });
    } catch (e) {
      // Refused, so nothing was recorded: the attached copy would be referred to by nothing.
      appeler("supprimerFichier", { id: idDocument }).catch(() => {});
      throw e;
    }
    s.formulaire.desactiver();
    s.valider.hidden = true;
    const resume = el("p", { class: "succes" },
      `Achat enregistré : écriture n° ${validee.numero} du ${formaterDateFrancaise(validee.date)}, `
        + `${facture.fournisseur}, ${formaterMontant(facture.ttc)} TTC.`);
    const classement = el("p", {}, "Classement de la facture…");
    remplacer(s.resultat, el("h2", {}, "Facture enregistrée"), resume, classement, actionsApres(entreprise.nom));
    annoncer(resume.textContent);
    await sauvegarde.catch(() => {});
    await classer(s, entreprise.nom, facture.date, idDocument, classement);
  }

  // Filing comes last: when it fails the entry stays, and the failure is shown beside it.
  async function classer(s, nomEntreprise, date, idDocument, ligne) {
    try {
      const ou = await appeler("classer", { b64: s.b64, entreprise: nomEntreprise, mois: date.slice(0, 7), nom: s.fichier.name });
      ligne.textContent = `Facture classée dans ${ou}`;
      annoncer(ligne.textContent);
      etat.modifier((doc) => {
        const document = doc.entreprises.find((e) => e.id === s.idEntreprise)?.documents.find((d) => d.id === idDocument);
        if (document) document.classement = ou;
      }).catch(() => {});
    } catch (e) {
      ligne.textContent = "La facture est jointe à l’écriture, mais elle n’a pas pu être classée dans le dossier des factures reçues :";
      erreurPres(ligne, e);
    }
  }

  function actionsApres(nomEntreprise) {
    const ouvrirDossier = el("button", { type: "button", class: "secondaire" }, "Ouvrir le dossier des factures");
    ouvrirDossier.addEventListener("click", () => action(ouvrirDossier, async () => {
      if (!(await appeler("ouvrirDossier", { entreprise: nomEntreprise }))) {
        throw new Error("Le dossier des factures reçues n’a pas pu être ouvert.");
      }
    }));
    return el("div", { class: "actions" },
      el("button", { type: "button", id: "facture-suivante", onclick: () => recommencer() }, "Saisir une autre facture"),
      ouvrirDossier,
      el("button", { type: "button", class: "secondaire", onclick: () => naviguer("ecritures") }, "Voir les écritures"));
  }

  function recommencer() {
    numeroLecture += 1;
    depot.classList.remove("compact");
    fermerSession();
    remplacer(travail);
    remplacer(etatLecture);
    entree.focus();
  }

  return () => {
    numeroLecture += 1;
    fermerSession();
  };
}
