// The preview of a received invoice: its pages as the user knows them (an image as it is, a PDF
// drawn by the bundled PDF renderer), with the recognised words laid over them as boxes that
// can be clicked and lit. When the document cannot be drawn (a HEIC or TIFF image that the web
// engine does not decode, a PDF the renderer refuses), its words are written on a blank page at
// their places instead. The words are also gone through from the keyboard, in reading order.

import { el, remplacer } from "../core/dom.js";
import { lignesDeLecture, placeVoisine } from "../logic/parcours-mots.js";
import { tailleDesMots, tailleReconnue } from "../logic/saisie-facture.js";

// The renderer is a classic script that defines `pdfjsLib`; it is loaded on the first PDF only.
// Its parsing runs in a worker from the same origin (the page's rules allow no other, and no
// eval: isEvalSupported is off).
let rendeurPdf = null;
function chargerRendeurPdf() {
  rendeurPdf ??= new Promise((resolu, rejete) => {
    const script = el("script", { src: "pdfjs/pdf.js" });
    script.addEventListener("load", () => {
      const bibliotheque = globalThis.pdfjsLib;
      if (!bibliotheque) {
        rejete(new Error("Le lecteur de PDF n’a pas pu être chargé."));
        return;
      }
      bibliotheque.GlobalWorkerOptions.workerPort = new Worker("pdfjs/pdf.worker.js");
      resolu(bibliotheque);
    });
    script.addEventListener("error", () => rejete(new Error("Le lecteur de PDF est absent de l’application.")));
    document.head.append(script);
  }).catch((e) => {
    rendeurPdf = null;
    throw e;
  });
  return rendeurPdf;
}

// The recogniser reads at most the first three pages of a PDF.
const PAGES_LUES = 3;
// Pixels across a drawn page: sharp on a large screen, light enough for three pages.
const LARGEUR_DESSIN = 1400;

function cle(page, indice) {
  return `${page}:${indice}`;
}

export class Apercu {
  // surMot(mot) is called when a word box is clicked or taken with Enter (mot: a word of
  // mots.aplatir); surRetour() when Escape leaves the words for the form.
  constructor({ surMot, surRetour }) {
    this.surMot = surMot;
    this.surRetour = surRetour;
    this.consigne = el(
      "p",
      { class: "facture-consigne", id: "facture-consigne-clavier" },
      "Au clavier : les flèches passent d’un mot à l’autre, Entrée prend le mot dans le champ, Échap revient au champ.",
    );
    this.element = el("div", {
      class: "facture-apercu",
      role: "group",
      "aria-label": "Aperçu du document",
      "aria-describedby": this.consigne.id,
    });
    this.element.addEventListener("keydown", (e) => this.touche(e));
    this.pages = [];
    this.boites = new Map();
    this.motsParCle = new Map();
    this.lignes = [];
    this.places = new Map();
    this.courante = null;
    this.adresses = [];
    this.pdf = null;
    this.actives = [];
  }

  // Draws the document. Resolves to the size of each page as displayed (PDF points with the
  // page's rotation, or image pixels), or null when it could not be drawn.
  async montrer(fichier, type) {
    try {
      if (type === "application/pdf") return await this.montrerPdf(fichier);
      return await this.montrerImage(fichier);
    } catch {
      remplacer(this.element);
      this.pages = [];
      return null;
    }
  }

  async montrerImage(fichier) {
    const adresse = URL.createObjectURL(fichier);
    this.adresses.push(adresse);
    const image = el("img", { src: adresse, alt: `Document ${fichier.name}` });
    await image.decode();
    this.ajouterPage(image);
    return [{ largeur: image.naturalWidth, hauteur: image.naturalHeight }];
  }

  async montrerPdf(fichier) {
    const bibliotheque = await chargerRendeurPdf();
    const donnees = new Uint8Array(await fichier.arrayBuffer());
    const tache = bibliotheque.getDocument({ data: donnees, isEvalSupported: false });
    this.pdf = tache;
    const document = await tache.promise;
    const tailles = [];
    for (let numero = 1; numero <= Math.min(document.numPages, PAGES_LUES); numero += 1) {
      const page = await document.getPage(numero);
      const naturelle = page.getViewport({ scale: 1 });
      tailles.push({ largeur: naturelle.width, hauteur: naturelle.height });
      const vue = page.getViewport({ scale: LARGEUR_DESSIN / naturelle.width });
      const toile = el("canvas", {
        width: Math.round(vue.width),
        height: Math.round(vue.height),
        role: "img",
        "aria-label": `Page ${numero} du document ${fichier.name}`,
      });
      this.ajouterPage(toile);
      await page.render({ canvasContext: toile.getContext("2d"), viewport: vue }).promise;
    }
    return tailles;
  }

  ajouterPage(visuel) {
    const calque = el("div", {
      class: "facture-calque",
      role: "group",
      "aria-label": `Mots reconnus, page ${this.pages.length + 1}`,
    });
    calque.addEventListener("mousedown", (e) => {
      // The focus stays in the field being corrected.
      if (e.target.classList.contains("facture-mot")) e.preventDefault();
    });
    calque.addEventListener("click", (e) => {
      const boite = e.target.closest(".facture-mot");
      if (boite) this.surMot(this.motsParCle.get(boite.dataset.mot));
    });
    const page = el("div", { class: "facture-page" }, visuel, calque);
    this.pages.push({ page, calque });
    this.element.append(page);
  }

  // Lays the recognised words over the pages. `taillesAffichees` is what montrer() resolved to;
  // returns the size of each page's image as the recogniser read it.
  poserMots(mots, nombreDePages, taillesAffichees, estPdf) {
    this.motsParCle = new Map(mots.map((m) => [cle(m.page, m.indice), m]));
    const parPage = Array.from({ length: nombreDePages }, () => []);
    for (const mot of mots) parPage[mot.page]?.push(mot);
    const tailles = parPage.map((motsDeLaPage, i) =>
      taillesAffichees?.[i] ? tailleReconnue(taillesAffichees[i], estPdf) : tailleDesMots(motsDeLaPage),
    );
    parPage.forEach((motsDeLaPage, i) => {
      if (!this.pages[i]) this.ajouterPage(this.pageEcrite(motsDeLaPage, tailles[i], i));
      const fragment = document.createDocumentFragment();
      for (const mot of motsDeLaPage) fragment.append(this.boite(mot, tailles[i]));
      this.pages[i].calque.append(fragment);
    });
    this.lignes = lignesDeLecture(mots);
    this.places = new Map(
      this.lignes.flatMap((ligne, l) => ligne.map((mot, rang) => [cle(mot.page, mot.indice), { ligne: l, rang }])),
    );
    // One word at a time is in the tab order: the first, then the last one reached.
    const premier = this.lignes[0]?.[0];
    this.courante = premier ? this.boites.get(cle(premier.page, premier.indice)) : null;
    this.courante?.setAttribute("tabindex", "0");
    return tailles;
  }

  // A blank page with the words written at their places, in place of a document not drawn.
  pageEcrite(mots, taille, numero) {
    const echelle = 1000 / taille.largeur;
    const toile = el("canvas", {
      width: 1000,
      height: Math.round(taille.hauteur * echelle),
      role: "img",
      "aria-label": `Texte reconnu de la page ${numero + 1}`,
    });
    const contexte = toile.getContext("2d");
    contexte.fillStyle = "#fff";
    contexte.fillRect(0, 0, toile.width, toile.height);
    contexte.fillStyle = "#333";
    contexte.textAlign = "center";
    contexte.textBaseline = "middle";
    for (const mot of mots) {
      const largeur = Math.hypot(mot.dx, mot.dy) * echelle;
      contexte.save();
      contexte.translate(mot.x * echelle, mot.y * echelle);
      contexte.rotate(Math.atan2(mot.dy, mot.dx));
      contexte.font = `${Math.max(6, mot.h * echelle * 0.8)}px sans-serif`;
      contexte.fillText(mot.t, 0, 0, largeur);
      contexte.restore();
    }
    return toile;
  }

  // A word's box in percentages of its page, so that it follows the preview's size; turned by
  // the slant of its top edge.
  boite(mot, taille) {
    const largeur = Math.hypot(mot.dx, mot.dy) || 1;
    const boite = el("div", {
      class: "facture-mot",
      role: "button",
      tabindex: "-1",
      "aria-label": mot.t,
      dataset: { mot: cle(mot.page, mot.indice) },
    });
    Object.assign(boite.style, {
      left: `${((mot.x - largeur / 2) / taille.largeur) * 100}%`,
      top: `${((mot.y - mot.h / 2) / taille.hauteur) * 100}%`,
      width: `${(largeur / taille.largeur) * 100}%`,
      height: `${(mot.h / taille.hauteur) * 100}%`,
      transform: `rotate(${Math.atan2(mot.dy, mot.dx)}rad)`,
    });
    this.boites.set(cle(mot.page, mot.indice), boite);
    return boite;
  }

  // Lights the words every field came from, and more strongly those of the active field, which
  // are brought into view inside the preview.
  surligner(sources, actif) {
    for (const boite of this.element.querySelectorAll(".facture-mot.source, .facture-mot.actif")) {
      boite.classList.remove("source", "actif");
    }
    for (const [champ, references] of sources) {
      for (const { page, mot } of references) {
        this.boites.get(cle(page, mot))?.classList.add(champ === actif ? "actif" : "source");
      }
    }
    const premiere = this.element.querySelector(".facture-mot.actif");
    if (premiere) this.amenerEnVue(premiere);
  }

  // The keys of the word layer: the arrows, Home and End move between words, Enter or Space
  // takes the word into the field, Escape goes back to the field.
  touche(e) {
    const boite = e.target.closest?.(".facture-mot");
    if (!boite || e.altKey || e.ctrlKey || e.metaKey) return;
    const mot = this.motsParCle.get(boite.dataset.mot);
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      this.surMot(mot);
      return;
    }
    if (e.key === "Escape") {
      e.preventDefault();
      this.surRetour?.();
      return;
    }
    const place = placeVoisine(this.lignes, this.places.get(boite.dataset.mot), e.key);
    if (!place) return;
    e.preventDefault();
    const voisin = this.lignes[place.ligne][place.rang];
    this.focaliser(this.boites.get(cle(voisin.page, voisin.indice)));
  }

  // Brings the keyboard into the words: on the word referred to ({ page, mot }) when there is
  // one, else on the last word reached. Returns false when the document has no words.
  allerAuMot(reference) {
    const boite = (reference && this.boites.get(cle(reference.page, reference.mot))) ?? this.courante;
    if (!boite) return false;
    this.focaliser(boite);
    return true;
  }

  focaliser(boite) {
    this.courante?.setAttribute("tabindex", "-1");
    boite.setAttribute("tabindex", "0");
    this.courante = boite;
    boite.focus({ preventScroll: true });
    this.amenerEnVue(boite);
    // Coming from a field lower down the page, the preview itself may be out of the window.
    const { top, bottom } = boite.getBoundingClientRect();
    if (top < 0 || bottom > window.innerHeight) boite.scrollIntoView({ block: "nearest" });
  }

  // Scrolls the preview only, never the page: on a narrow window the field stays where it is.
  amenerEnVue(boite) {
    const zone = this.element;
    if (zone.scrollHeight <= zone.clientHeight) return;
    const haut = boite.getBoundingClientRect().top - zone.getBoundingClientRect().top + zone.scrollTop;
    if (haut < zone.scrollTop || haut > zone.scrollTop + zone.clientHeight - boite.offsetHeight) {
      zone.scrollTop = Math.max(0, haut - zone.clientHeight / 3);
    }
  }

  fermer() {
    for (const adresse of this.adresses) URL.revokeObjectURL(adresse);
    this.adresses = [];
    this.pdf?.destroy();
    this.pdf = null;
  }
}
