// Attached files as the user sees them: their size in French typography ("512 octets", "12,3 Ko",
// "4,5 Mo": units are powers of 1024, one decimal digit, narrow no-break spaces between thousands
// and a no-break space before the unit), their kind, and whether the page can show them.

import { formaterEntier } from "./formats.js";

const UNITES = ["Ko", "Mo", "Go"];

// A whole number of tenths as "12,3", or "12" when the tenth is zero.
function dixiemes(nombre) {
  const entiers = Math.floor(nombre / 10);
  const reste = nombre % 10;
  return reste === 0 ? formaterEntier(entiers) : `${formaterEntier(entiers)},${reste}`;
}

function valide(octets) {
  if (!Number.isSafeInteger(octets) || octets < 0) throw new RangeError(`Taille invalide : ${octets}`);
  return octets;
}

export function formaterTaille(octets) {
  valide(octets);
  if (octets < 1024) return `${formaterEntier(octets)}\u00A0${octets < 2 ? "octet" : "octets"}`;
  let diviseur = 1024;
  let unite = 0;
  // Rounded to the tenth, a size may reach 1024 of its unit: it is then written in the next one.
  while (unite < UNITES.length - 1 && Math.round((octets * 10) / diviseur) >= 10240) {
    diviseur *= 1024;
    unite += 1;
  }
  return `${dixiemes(Math.round((octets * 10) / diviseur))}\u00A0${UNITES[unite]}`;
}

// Always in Mo, at least "0,1 Mo" for anything not empty: the size of an update package.
export function formaterMo(octets) {
  valide(octets);
  const nombre = octets === 0 ? 0 : Math.max(1, Math.round((octets * 10) / (1024 * 1024)));
  return `${dixiemes(nombre)}\u00A0Mo`;
}

// The SHA-256 of a file's bytes in 64 lowercase hex digits, kept to recognise a document
// recorded twice.
export async function empreinteSha256(octets) {
  const condensat = new Uint8Array(await crypto.subtle.digest("SHA-256", octets));
  return Array.from(condensat, (o) => o.toString(16).padStart(2, "0")).join("");
}

const GENRES = [
  { motif: /^application\/pdf$/, extensions: ["pdf"], genre: "PDF", apercu: "pdf" },
  { motif: /^image\/png$/, extensions: ["png"], genre: "Image PNG", apercu: "image" },
  { motif: /^image\/jpe?g$/, extensions: ["jpg", "jpeg"], genre: "Image JPEG", apercu: "image" },
  { motif: /^image\/webp$/, extensions: ["webp"], genre: "Image WebP", apercu: "image" },
  { motif: /^image\/gif$/, extensions: ["gif"], genre: "Image GIF", apercu: "image" },
  { motif: /^image\/hei[cf]$/, extensions: ["heic", "heif"], genre: "Image HEIC", apercu: null },
  { motif: /^(application|text)\/xml$/, extensions: ["xml"], genre: "Facture XML", apercu: null },
];

function reconnaitre(type, nom) {
  const propre = String(type ?? "")
    .toLowerCase()
    .split(";")[0]
    .trim();
  const parType = GENRES.find((g) => g.motif.test(propre));
  if (parType) return parType;
  const extension = /\.([a-z0-9]+)$/i.exec(String(nom ?? ""))?.[1]?.toLowerCase();
  return GENRES.find((g) => g.extensions.includes(extension)) ?? null;
}

// "PDF", "Image PNG", …; the MIME type itself, or "Fichier", for anything else. An empty or
// generic type is completed by the file name's extension.
export function genreDocument(type, nom) {
  return reconnaitre(type, nom)?.genre ?? (type && type !== "application/octet-stream" ? type : "Fichier");
}

// How the page can show the document: "pdf" (in a frame), "image", or null (not shown).
export function maniereApercu(type, nom) {
  return reconnaitre(type, nom)?.apercu ?? null;
}
