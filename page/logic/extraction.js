// Reading the fields of a received invoice from its recognised words. Every field found comes with
// the words it was read from ({ page, mot }), so that the page can show them to the user.

import { ajouter, lireMontant, soustraire } from "./argent.js";
import { lireDate, MOTIF_DATE_DANS_TEXTE } from "./dates.js";
import { ibanValide, normaliserIban, normaliserIdentifiant, siretValide } from "./identifiants.js";
import { aplatir, dessous, plusBasDansLeDocument, reference, suiteDeLigne } from "./mots.js";

// An amount with its cents, not followed by a percent sign (a VAT rate is not an amount).
const MOTIF_MONTANT =
  /[-\u2212]?\d{1,3}(?:[ \u00A0\u202F.]\d{3})*[.,]\d{2}(?!\d)(?!\s*%)|[-\u2212]?\d+[.,]\d{2}(?!\d)(?!\s*%)/g;
const MOTIF_IBAN = /[A-Z]{2}\d{2}(?:[ \u00A0]?[A-Z0-9]){11,32}/g;
const MOTIF_SIRET = /(?<!\d)\d{3}[ \u00A0.]?\d{3}[ \u00A0.]?\d{3}[ \u00A0.]?\d{5}(?!\d)/g;
const MOTIF_NUMERO = /^[A-Z0-9][A-Z0-9\-/_.]*\d[A-Z0-9\-/_.]*/i;

// Labels from the most to the least telling; the first level that yields a value wins.
const ETIQUETTES = {
  ttc: [/net\s*[àa]\s*payer|total\s*t\.?t\.?c\.?|montant\s*t\.?t\.?c\.?|total\s*[àa]\s*payer/i, /\bt\.?t\.?c\b\.?/i],
  ht: [/total\s*h\.?t\b\.?|montant\s*h\.?t\b\.?|total\s*hors\s*taxes?/i, /sous[- ]total|\bh\.?t\b\.?/i],
  tva: [
    /total\s*t\.?v\.?a\b\.?|montant\s*(de\s*la\s*)?t\.?v\.?a\b\.?/i,
    /\bt\.?v\.?a\b\.?(?!\s*intra)(?![^\d]*(?:FR)?\s*\d{2}\s*\d{9})/i,
  ],
  numero: [
    /(?:facture|invoice)\s*(?:n\s*[°ºo]|num[ée]ro|#)\s*:?|n\s*[°º]\s*(?:de\s*)?facture\s*:?|num[ée]ro\s*(?:de\s*)?facture\s*:?/i,
    /r[ée]f[ée]rence\s*:?|\bfacture\s*:/i,
  ],
  date: [
    /date\s*(?:de\s*(?:la\s*)?facture|d['’]\s*[ée]mission|de\s*facturation)?\s*:?|facture\s*(?:n\s*[°º].*?)?\bdu\b/i,
    /\ble\b/i,
  ],
  siret: [/siret\s*:?/i],
};

const PAS_UNE_DATE_DE_FACTURE = /[ée]ch[ée]ance|livraison|commande|r[èe]glement|naissance/i;

function tousLesMotifs(texte, motif) {
  return [...texte.matchAll(motif)].map((t) => t[0]);
}

const LECTEURS = {
  montant: (texte) => {
    const montants = tousLesMotifs(texte, MOTIF_MONTANT)
      .map(lireMontant)
      .filter((v) => v !== null);
    return montants.length ? montants[montants.length - 1] : null;
  },
  numero: (texte) => MOTIF_NUMERO.exec(texte.replace(/^[\s:°º#.-]+/, ""))?.[0] ?? null,
  date: (texte) =>
    tousLesMotifs(texte, MOTIF_DATE_DANS_TEXTE)
      .map(lireDate)
      .find((d) => d !== null) ?? null,
  siret: (texte) => tousLesMotifs(texte, MOTIF_SIRET).map(normaliserIdentifiant).find(siretValide) ?? null,
};

// The value that follows a label: in the rest of the label's own word, else in the next words of
// its line, else in the word just below it.
function valeurApres(mots, mot, etiquette, lire) {
  const reste = mot.t.slice(etiquette.index + etiquette[0].length);
  const ici = lire(reste);
  if (ici !== null) return { valeur: ici, mots: [reference(mot)] };
  const voisins = [...suiteDeLigne(mots, mot), dessous(mots, mot)].filter((m) => m !== null);
  for (const voisin of voisins) {
    const valeur = lire(voisin.t);
    if (valeur !== null) return { valeur, mots: [reference(mot), reference(voisin)] };
  }
  return null;
}

// For each level of labels, the values found after them; `choisir` picks one among a level's values.
function chercher(mots, niveaux, lire, choisir) {
  for (const niveau of niveaux) {
    const trouves = mots
      .filter((m) => !PAS_UNE_DATE_DE_FACTURE.test(m.t) || lire !== LECTEURS.date)
      .map((m) => ({ m, etiquette: niveau.exec(m.t) }))
      .filter(({ etiquette }) => etiquette !== null)
      .map(({ m, etiquette }) => ({ m, resultat: valeurApres(mots, m, etiquette, lire) }))
      .filter(({ resultat }) => resultat !== null);
    if (trouves.length) return choisir(trouves).resultat;
  }
  return null;
}

const premier = (trouves) => trouves.sort((a, b) => plusBasDansLeDocument(a.m, b.m))[0];
const dernier = (trouves) => trouves.sort((a, b) => plusBasDansLeDocument(a.m, b.m)).at(-1);
const plusGrand = (trouves) => trouves.sort((a, b) => b.resultat.valeur - a.resultat.valeur)[0];

// The first value in reading order that `lire` finds in a word or in a line from that word on.
function premierDansLeTexte(mots, lire) {
  for (const mot of [...mots].sort(plusBasDansLeDocument)) {
    const suite = [mot, ...suiteDeLigne(mots, mot)];
    for (let n = 1; n <= suite.length; n += 1) {
      const valeur = lire(
        suite
          .slice(0, n)
          .map((m) => m.t)
          .join(" "),
      );
      if (valeur !== null) return { valeur, mots: suite.slice(0, n).map(reference) };
    }
  }
  return null;
}

function lireIban(texte) {
  for (const candidat of tousLesMotifs(texte.toUpperCase(), MOTIF_IBAN)) {
    const brut = normaliserIban(candidat);
    for (let longueur = brut.length; longueur >= 15; longueur -= 1) {
      if (ibanValide(brut.slice(0, longueur))) return brut.slice(0, longueur);
    }
  }
  return null;
}

// Two of the three totals give the third; it is then marked as computed, with no words.
function completerTotaux(totaux) {
  const { ht, tva, ttc } = totaux;
  const calcule = (valeur) => ({ valeur, mots: [], calcule: true });
  if (ht && tva && !ttc) return { ...totaux, ttc: calcule(ajouter(ht.valeur, tva.valeur)) };
  if (ht && ttc && !tva) return { ...totaux, tva: calcule(soustraire(ttc.valeur, ht.valeur)) };
  if (tva && ttc && !ht) return { ...totaux, ht: calcule(soustraire(ttc.valeur, tva.valeur)) };
  return totaux;
}

// Whole words only: "ape" must not strike "PAPETERIE".
const MOTS_QUI_NE_NOMMENT_PAS = new RegExp(
  "(?<![\\p{L}\\d])(?:facture|devis|avoir|date|[ée]ch[ée]ance|page|client|t[ée]l|fax|e-?mail|www|http|siret|siren|iban|bic|tva|" +
    "total|adresse|rue|avenue|bd|boulevard|chemin|cedex|\\d{5}|n\\s*[°º]|capital|rcs|naf|ape)(?![\\p{L}\\d])|@",
  "iu",
);
const FORME_SOCIALE = /\b(sarl|sas|sasu|eurl|sa|snc|sci|scop|selarl|ei|eirl)\b/i;

// Supplier names: texts in the top quarter of the first page that look like a name, largest
// lettering first, a legal form counting as much as doubled lettering.
function fournisseurs(mots) {
  const premiere = mots.filter((m) => m.page === 0);
  const bas = Math.max(0, ...premiere.map((m) => m.y + m.h / 2));
  return premiere
    .filter((m) => m.y <= bas / 4 && (m.t.match(/\p{L}/gu) ?? []).length >= 3)
    .filter((m) => !MOTS_QUI_NE_NOMMENT_PAS.test(m.t) && LECTEURS.date(m.t) === null)
    .map((m) => ({ m, poids: m.h * (FORME_SOCIALE.test(m.t) ? 2 : 1) }))
    .sort((a, b) => b.poids - a.poids || a.m.y - b.m.y)
    .slice(0, 3)
    .map(({ m }) => ({ valeur: m.t.trim(), mots: [reference(m)] }));
}

// pages: the reply of the reading operation, a list of { mots: [word records] }.
export function extraireFacture(pages) {
  const mots = aplatir(pages);
  const totaux = completerTotaux({
    ht: chercher(mots, ETIQUETTES.ht, LECTEURS.montant, dernier),
    tva: chercher(mots, ETIQUETTES.tva, LECTEURS.montant, dernier),
    ttc: chercher(mots, ETIQUETTES.ttc, LECTEURS.montant, plusGrand),
  });
  return {
    fournisseur: fournisseurs(mots),
    numero: chercher(mots, ETIQUETTES.numero, LECTEURS.numero, premier),
    date: chercher(mots, ETIQUETTES.date, LECTEURS.date, premier) ?? premierDansLeTexte(mots, LECTEURS.date),
    ...totaux,
    iban: premierDansLeTexte(mots, lireIban),
    siret: chercher(mots, ETIQUETTES.siret, LECTEURS.siret, premier) ?? premierDansLeTexte(mots, LECTEURS.siret),
  };
}
