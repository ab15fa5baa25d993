// The form of a received invoice: what each field reads from a piece of recognised text, the
// size of the images that the recogniser read, and the check of the whole form before the
// purchase entry is built. Amounts are integer cents; dates "AAAA-MM-JJ"; rates in hundredths of
// a percent (2000 = 20 %).

import { ajouter, lireMontant, sommer } from "./argent.js";
import { formaterDateFrancaise, lireDate, MOTIF_DATE_DANS_TEXTE } from "./dates.js";
import { formaterIban, ibanValide, normaliserIban } from "./identifiants.js";
import { aplatir, memeLigne } from "./mots.js";
import { formaterTaux, TAUX_FRANCE, ventilerDepuisHT, ventilerDepuisTTC } from "./tva.js";
import { sansAccents } from "./accents.js";
import { formaterMontant } from "./formats.js";
import { ecritureAchat, MODES_REGLEMENT } from "./ecritures.js";

// The fields read from the document, by the kind of value they hold.
export const SORTES = Object.freeze({
  fournisseur: "texte",
  numero: "numero",
  date: "date",
  ht: "montant",
  tva: "montant",
  ttc: "montant",
  iban: "iban",
});

// --- Values in a piece of text --------------------------------------------------------------

// An amount with its cents, not followed by a percent sign (a VAT rate is not an amount).
const MOTIF_MONTANT =
  /[-\u2212]?\d{1,3}(?:[ \u00A0\u202F.]\d{3})+[.,]\d{2}(?![\d%])(?!\s*%)|[-\u2212]?\d+[.,]\d{2}(?![\d%])(?!\s*%)/g;
const ETIQUETTE_NUMERO =
  /^.*?(?:n\s*[°ºo]\.?|num[ée]ro|r[ée]f[ée]rence|r[ée]f\.|#)\s*(?:de\s+(?:la\s+)?facture)?\s*:?\s*/i;
const JETON_NUMERO = /[A-Z0-9][A-Z0-9\-/_.]*\d[A-Z0-9\-/_.]*/i;
const MOTIF_IBAN = /[A-Z]{2}\d{2}(?:[ \u00A0]?[A-Z0-9]){11,32}/g;

function espacesSimples(texte) {
  return String(texte ?? "")
    .replace(/[\s\u00A0\u202F]+/g, " ")
    .trim();
}

function lireMontantDans(texte) {
  const entier = lireMontant(texte);
  if (entier !== null) return entier;
  const trouves = [...texte.matchAll(MOTIF_MONTANT)].map((t) => lireMontant(t[0])).filter((v) => v !== null);
  return trouves.length ? trouves[trouves.length - 1] : null;
}

function lireDateDans(texte) {
  return (
    lireDate(texte) ??
    [...texte.matchAll(MOTIF_DATE_DANS_TEXTE)].map((t) => lireDate(t[0])).find((d) => d !== null) ??
    null
  );
}

function lireNumeroDans(texte) {
  const sansEtiquette = ETIQUETTE_NUMERO.test(texte) ? texte.replace(ETIQUETTE_NUMERO, "") : texte;
  return JETON_NUMERO.exec(sansEtiquette)?.[0] ?? null;
}

// The longest valid IBAN at the start of each candidate: what follows it on the line (a BIC)
// may have been read as part of it.
function lireIbanDans(texte) {
  for (const candidat of texte.toUpperCase().matchAll(MOTIF_IBAN)) {
    const brut = normaliserIban(candidat[0]);
    for (let longueur = brut.length; longueur >= 15; longueur -= 1) {
      if (ibanValide(brut.slice(0, longueur))) return brut.slice(0, longueur);
    }
  }
  return null;
}

const LECTEURS = {
  texte: (t) => t || null,
  numero: lireNumeroDans,
  date: lireDateDans,
  montant: lireMontantDans,
  iban: lireIbanDans,
};

// The value that a field of the given kind finds in a text (a word, a group of words, or what
// the user typed), or null.
export function lireValeur(sorte, texte) {
  return LECTEURS[sorte](espacesSimples(texte));
}

export function formaterValeur(sorte, valeur) {
  if (valeur === null || valeur === undefined) return "";
  if (sorte === "montant") return formaterMontant(valeur, { avecSymbole: false });
  if (sorte === "date") return formaterDateFrancaise(valeur);
  if (sorte === "iban") return formaterIban(valeur);
  return String(valeur);
}

function cleTexte(valeur) {
  return sansAccents(espacesSimples(valeur)).toLowerCase();
}

// Whether two values of a field are the same, as the user would judge: case, accents and
// spacing aside for texts, the separators of a number aside.
export function memeValeur(sorte, a, b) {
  if (a === null || a === undefined || b === null || b === undefined) return false;
  if (sorte === "texte") return cleTexte(a) === cleTexte(b);
  if (sorte === "numero") return cleTexte(a).replace(/[^a-z0-9]/g, "") === cleTexte(b).replace(/[^a-z0-9]/g, "");
  return a === b;
}

// --- Words into pieces of text --------------------------------------------------------------

function bords(mot) {
  const demi = Math.abs(mot.dx) / 2;
  return { gauche: mot.x - demi, droite: mot.x + demi };
}

// The piece of text a word belongs to: the words of its line that follow each other with no
// more than a wide space between them ("1 234,56 €" read as three words), left to right. A
// column gap ends the piece, so that a label and its amount stay apart.
export function groupeDe(mots, mot) {
  const ligne = mots.filter((m) => m === mot || memeLigne(mot, m)).sort((a, b) => a.x - b.x);
  const i = ligne.indexOf(mot);
  const proches = (a, b) => bords(b).gauche - bords(a).droite <= Math.max(a.h, b.h);
  let debut = i;
  while (debut > 0 && proches(ligne[debut - 1], ligne[debut])) debut -= 1;
  let fin = i;
  while (fin < ligne.length - 1 && proches(ligne[fin], ligne[fin + 1])) fin += 1;
  return ligne.slice(debut, fin + 1);
}

export function texteDuGroupe(groupe) {
  return groupe.map((m) => m.t).join(" ");
}

// The pages with each piece of text as one record, as recognisers that read whole lines give
// them, for readers that expect labels and values in few records ("Net à payer" read as three
// words is one label). A piece's record spans its words: centre of their extent along the slant
// of the first, tallest height. `origines[page][i]` lists the indices of the words of piece i.
export function regrouper(pages) {
  const origines = [];
  const regroupees = pages.map((page, numero) => {
    const mots = aplatir([page]);
    const pris = new Set();
    const pieces = [];
    for (const mot of mots) {
      if (pris.has(mot)) continue;
      const groupe = groupeDe(mots, mot).filter((m) => !pris.has(m));
      for (const m of groupe) pris.add(m);
      pieces.push(groupe);
    }
    origines[numero] = pieces.map((groupe) => groupe.map((m) => m.indice));
    return { mots: pieces.map(enUnMot) };
  });
  return { pages: regroupees, origines };
}

function enUnMot(groupe) {
  if (groupe.length === 1) {
    const [{ t, x, y, dx, dy, h }] = groupe;
    return { t, x, y, dx, dy, h };
  }
  const premier = groupe[0];
  const pente = premier.dx > 0 ? premier.dy / premier.dx : 0;
  const gauche = Math.min(...groupe.map((m) => bords(m).gauche));
  const droite = Math.max(...groupe.map((m) => bords(m).droite));
  const x = (gauche + droite) / 2;
  return {
    t: texteDuGroupe(groupe),
    x,
    y: premier.y + (x - premier.x) * pente,
    dx: droite - gauche,
    dy: (droite - gauche) * pente,
    h: Math.max(...groupe.map((m) => m.h)),
  };
}

// A reading made on regrouped pages, with its references ({ page, mot }) brought back to the
// words of the document.
export function versMotsDOrigine(lu, origines) {
  const ramener = (references) =>
    references.flatMap(({ page, mot }) => origines[page][mot].map((i) => ({ page, mot: i })));
  const champ = (valeur) => (valeur && Array.isArray(valeur.mots) ? { ...valeur, mots: ramener(valeur.mots) } : valeur);
  return Object.fromEntries(
    Object.entries(lu).map(([cle, valeur]) => [cle, Array.isArray(valeur) ? valeur.map(champ) : champ(valeur)]),
  );
}

// The value a field finds in the piece of text of a word.
export function lireAutourDuMot(sorte, mots, mot) {
  return lireValeur(sorte, texteDuGroupe(groupeDe(mots, mot)));
}

// --- Documents --------------------------------------------------------------------------------

const TYPES_PAR_EXTENSION = Object.freeze({
  pdf: "application/pdf",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  heic: "image/heic",
  heif: "image/heif",
  tif: "image/tiff",
  tiff: "image/tiff",
  webp: "image/webp",
  gif: "image/gif",
  bmp: "image/bmp",
  xml: "application/xml",
});

const TYPES_XML = new Set(["application/xml", "text/xml"]);

// The MIME type to read a chosen file with: its own when it is a PDF, an image or XML (an
// electronic invoice alone), else the one its extension names (some systems give no type for
// HEIC); null for anything else.
export function typeDuDocument(nom, type) {
  const propre = String(type ?? "")
    .split(";")[0]
    .trim()
    .toLowerCase();
  if (propre === "application/pdf" || propre.startsWith("image/")) return propre;
  if (TYPES_XML.has(propre)) return "application/xml";
  const extension = /\.([^./]+)$/.exec(String(nom ?? ""))?.[1]?.toLowerCase();
  return TYPES_PAR_EXTENSION[extension] ?? null;
}

// The pixel size of the image the recogniser read, from the page's size as displayed (points for
// a PDF page, with its rotation; pixels for an image, upright): a PDF page is rendered at 3500 on
// its longer side, never enlarged more than three times; an image is reduced to 4000 at most.
export function tailleReconnue({ largeur, hauteur }, estPdf) {
  const cote = Math.max(largeur, hauteur);
  const echelle = estPdf ? Math.min(3500 / cote, 3) : Math.min(4000 / cote, 1);
  return { largeur: Math.round(largeur * echelle), hauteur: Math.round(hauteur * echelle) };
}

// The size of a page that cannot be displayed, guessed from its words: their far edges and a
// margin; an A4 proportion when there is no word.
export function tailleDesMots(mots) {
  let largeur = 0;
  let hauteur = 0;
  for (const m of mots) {
    largeur = Math.max(largeur, m.x + Math.abs(m.dx) / 2);
    hauteur = Math.max(hauteur, m.y + m.h / 2);
  }
  if (largeur === 0 || hauteur === 0) return { largeur: 1785, hauteur: 2526 };
  return { largeur: Math.ceil(largeur * 1.05), hauteur: Math.ceil(hauteur * 1.05) };
}

// --- The form ---------------------------------------------------------------------------------

export const TAUX_PROPOSES = Object.freeze([...TAUX_FRANCE, 0]);

// The French rate that gives this VAT on this base, allowing for a VAT rounded line by line
// (1 %); null when none does.
export function tauxProbable(ht, tva) {
  if (!Number.isSafeInteger(ht) || !Number.isSafeInteger(tva) || ht <= 0) return null;
  let meilleur = null;
  for (const taux of TAUX_PROPOSES) {
    const ecart = Math.abs(ventilerDepuisHT(ht, taux).tva - tva);
    if (meilleur === null || ecart < meilleur.ecart) meilleur = { taux, ecart };
  }
  return meilleur.ecart <= Math.max(1, Math.round(Math.abs(tva) / 100)) ? meilleur.taux : null;
}

function euros(centimes) {
  return formaterMontant(centimes);
}

function aTaux(taux) {
  return `à ${formaterTaux(taux)}`;
}

// The amounts as the purchase entry takes them. The entry recomputes one amount of each rate
// from the others, so the invoice's own split must be the one computed from its bases, or the
// one computed from its totals per rate; else the invoice is refused rather than changed.
function montantsDeLEcriture(lignes, franchise) {
  if (franchise) return { montants: { ttc: sommer(lignes.map((l) => ajouter(l.ht, l.tva))) } };
  if (lignes.every((l) => ventilerDepuisHT(l.ht, l.taux).tva === l.tva)) {
    return { montants: { lignesHT: lignes.map(({ taux, ht }) => ({ taux, ht })) } };
  }
  const depuisTTC = lignes.map((l) => ({ taux: l.taux, ttc: ajouter(l.ht, l.tva) }));
  if (lignes.every((l, i) => ventilerDepuisTTC(depuisTTC[i].ttc, l.taux).ht === l.ht))
    return { montants: { lignesTTC: depuisTTC } };
  const i = lignes.findIndex((l) => ventilerDepuisHT(l.ht, l.taux).tva !== l.tva);
  const { taux, ht, tva } = lignes[i];
  return {
    erreur: {
      champ: `tva-${i}`,
      message:
        `La TVA ${aTaux(taux)} ne correspond pas à son taux : ${euros(ht)} HT donnent ` +
        `${euros(ventilerDepuisHT(ht, taux).tva)} de TVA, et non ${euros(tva)}.`,
    },
  };
}

function lireMontantDuChamp(texte, champ, libelle, { requis = true, nulPermis = false } = {}) {
  if (espacesSimples(texte) === "") {
    return requis ? { erreur: { champ, message: `Indiquez ${libelle}.` } } : { valeur: 0 };
  }
  const valeur = lireMontant(texte);
  if (valeur === null)
    return {
      erreur: {
        champ,
        message: `${libelle[0].toUpperCase()}${libelle.slice(1)} « ${espacesSimples(texte)} » est illisible.`,
      },
    };
  if (valeur < 0 || (valeur === 0 && !nulPermis)) {
    return { erreur: { champ, message: `${libelle[0].toUpperCase()}${libelle.slice(1)} doit être positif.` } };
  }
  return { valeur };
}

// Checks the form's texts:
//   { fournisseur, numero, date, lignes: [{ taux, ht, tva }], ttc, iban, compte, reglement?, avoir? }
// (taux as the text of its number of hundredths; reglement "" while unpaid). Returns
// { facture, erreurs }: every error as { champ, message } with the field's key ("ht-0", "ttc"…),
// the invoice only when there is none:
//   { fournisseur, numero, date, lignes: [{ taux, ht, tva }], ht, tva, ttc, iban, compte, reglement?, montants }
// where `montants` is what the purchase entry takes: { lignesHT } or { lignesTTC } or { ttc }, and
// `avoir` is true for a supplier's credit note.
export function verifierSaisie(valeurs, { franchise = false } = {}) {
  const erreurs = [];
  const garder = (resultat) => {
    if (resultat.erreur) erreurs.push(resultat.erreur);
    return resultat.valeur;
  };
  const fournisseur = espacesSimples(valeurs.fournisseur);
  if (fournisseur === "") erreurs.push({ champ: "fournisseur", message: "Indiquez le fournisseur." });
  const numero = espacesSimples(valeurs.numero);
  if (numero === "") erreurs.push({ champ: "numero", message: "Indiquez le numéro de la facture." });
  const texteDate = espacesSimples(valeurs.date);
  const date = lireDate(texteDate);
  if (texteDate === "") erreurs.push({ champ: "date", message: "Indiquez la date de la facture." });
  else if (date === null) {
    erreurs.push({
      champ: "date",
      message: `« ${texteDate} » n’est pas une date valable : écrivez-la sous la forme JJ/MM/AAAA.`,
    });
  }

  const lignes = (valeurs.lignes ?? []).map((l, i) => {
    const taux = Number(l.taux);
    if (!TAUX_PROPOSES.includes(taux)) erreurs.push({ champ: `taux-${i}`, message: "Choisissez le taux de TVA." });
    const libelle = TAUX_PROPOSES.includes(taux) ? ` ${aTaux(taux)}` : "";
    return {
      taux,
      ht: garder(lireMontantDuChamp(l.ht, `ht-${i}`, `le montant HT${libelle}`)),
      tva: garder(lireMontantDuChamp(l.tva, `tva-${i}`, `la TVA${libelle}`, { requis: false, nulPermis: true })),
    };
  });
  if (lignes.length === 0) erreurs.push({ champ: "ht-0", message: "Indiquez au moins un montant HT." });
  const vus = new Set();
  lignes.forEach((l, i) => {
    if (vus.has(l.taux) && TAUX_PROPOSES.includes(l.taux)) {
      erreurs.push({
        champ: `taux-${i}`,
        message: `Le taux de ${formaterTaux(l.taux)} figure sur deux lignes : réunissez-les.`,
      });
    }
    vus.add(l.taux);
  });
  const ttc = garder(lireMontantDuChamp(valeurs.ttc, "ttc", "le total TTC"));

  const texteIban = espacesSimples(valeurs.iban);
  const iban = texteIban === "" ? "" : normaliserIban(texteIban);
  if (iban !== "" && !ibanValide(iban)) {
    erreurs.push({
      champ: "iban",
      message: `L’IBAN « ${texteIban} » n’est pas valable : vérifiez-le ou laissez le champ vide.`,
    });
  }
  const compte = espacesSimples(valeurs.compte);
  if (compte === "") erreurs.push({ champ: "compte", message: "Choisissez le compte de charge." });
  const reglement = espacesSimples(valeurs.reglement);
  if (reglement !== "" && !Object.hasOwn(MODES_REGLEMENT, reglement)) {
    erreurs.push({ champ: "reglement", message: "Choisissez le mode de règlement." });
  }

  const montantsLus =
    lignes.length > 0 && ttc !== undefined && lignes.every((l) => l.ht !== undefined && l.tva !== undefined);
  if (!montantsLus) return { facture: null, erreurs };
  const ht = sommer(lignes.map((l) => l.ht));
  const tva = sommer(lignes.map((l) => l.tva));
  if (ajouter(ht, tva) !== ttc) {
    erreurs.push({
      champ: "ttc",
      message:
        `Les montants ne concordent pas : ${euros(ht)} HT et ${euros(tva)} de TVA font ${euros(ajouter(ht, tva))}, ` +
        `et non ${euros(ttc)} TTC.`,
    });
  }
  if (erreurs.length > 0) return { facture: null, erreurs };
  const { montants, erreur } = montantsDeLEcriture(lignes, franchise);
  if (erreur) return { facture: null, erreurs: [erreur] };
  const facture = { fournisseur, numero, date, lignes, ht, tva, ttc, iban, compte, montants };
  if (reglement !== "") facture.reglement = reglement;
  if (valeurs.avoir) facture.avoir = true;
  return { facture, erreurs };
}

// The purchase entry of a checked invoice, supported by the document `idDocument`: owed to the
// supplier, or paid from the bank or the till when the invoice was paid at once. A credit note is
// the same purchase reversed: the charge and deductible VAT credited, the supplier debited.
export function ecritureDeFacture(entreprise, facture, idDocument) {
  const ecriture = ecritureAchat({
    entreprise,
    fournisseur: facture.fournisseur,
    date: facture.date,
    piece: { ref: facture.numero, date: facture.date },
    libelle: facture.avoir ? `Avoir ${facture.fournisseur}` : undefined,
    compteCharge: facture.compte,
    reglement: facture.reglement || undefined,
    ...facture.montants,
  });
  ecriture.documents = [idDocument];
  if (facture.avoir) {
    ecriture.lignes = ecriture.lignes.map(({ debit, credit, ...reste }) =>
      debit === undefined ? { ...reste, debit: credit } : { ...reste, credit: debit },
    );
  }
  return ecriture;
}
