import { test } from "node:test";
import assert from "node:assert/strict";
import {
  empreinteSha256,
  formaterMo,
  formaterTaille,
  genreDocument,
  maniereApercu,
} from "../../page/logic/fichiers.js";
import { formaterEntier } from "../../page/logic/formats.js";

const ESP = "\u00A0";
const FINE = "\u202F";

test("sizes of files are written in French with the nearest unit", () => {
  const cas = [
    [0, `0${ESP}octet`],
    [1, `1${ESP}octet`],
    [2, `2${ESP}octets`],
    [1023, `1${FINE}023${ESP}octets`],
    [1024, `1${ESP}Ko`],
    [1536, `1,5${ESP}Ko`],
    [12 * 1024 + 307, `12,3${ESP}Ko`],
    [1024 * 1024 - 1, `1${ESP}Mo`],
    [5 * 1024 * 1024 + 512 * 1024, `5,5${ESP}Mo`],
    [3 * 1024 ** 3, `3${ESP}Go`],
    [5000 * 1024 ** 3, `5${FINE}000${ESP}Go`],
  ];
  for (const [octets, attendu] of cas) assert.equal(formaterTaille(octets), attendu, String(octets));
});

test("an update's size is always in Mo, never shown as nothing", () => {
  const cas = [
    [0, `0${ESP}Mo`],
    [1, `0,1${ESP}Mo`],
    [1024 * 1024, `1${ESP}Mo`],
    [13 * 1024 * 1024 + 420000, `13,4${ESP}Mo`],
    [314572800, `300${ESP}Mo`],
    [2000 * 1024 * 1024, `2${FINE}000${ESP}Mo`],
  ];
  for (const [octets, attendu] of cas) assert.equal(formaterMo(octets), attendu, String(octets));
});

test("a size that is not a whole number of bytes is refused", () => {
  for (const mauvaise of [-1, 1.5, NaN, "12", undefined]) {
    assert.throws(() => formaterTaille(mauvaise), RangeError);
    assert.throws(() => formaterMo(mauvaise), RangeError);
  }
});

test("the kind of a document and how it can be shown, from its type or else its name", () => {
  const cas = [
    ["application/pdf", "x", "PDF", "pdf"],
    ["", "Facture.PDF", "PDF", "pdf"],
    ["application/octet-stream", "scan.jpeg", "Image JPEG", "image"],
    ["image/jpeg", "", "Image JPEG", "image"],
    ["IMAGE/PNG", "", "Image PNG", "image"],
    ["image/heic", "photo.heic", "Image HEIC", null],
    ["text/xml", "facture.xml", "Facture XML", null],
    ["application/zip", "archive.zip", "application/zip", null],
    ["", "sans-extension", "Fichier", null],
    ["application/pdf", "image.png", "PDF", "pdf"],
  ];
  for (const [type, nom, genre, apercu] of cas) {
    assert.equal(genreDocument(type, nom), genre, `${type} ${nom}`);
    assert.equal(maniereApercu(type, nom), apercu, `${type} ${nom}`);
  }
});

test("whole numbers are grouped by thousands", () => {
  assert.deepEqual([0, 999, 1000, 1234567].map(formaterEntier), ["0", "999", `1${FINE}000`, `1${FINE}234${FINE}567`]);
});

test("a file's fingerprint is its SHA-256 in lowercase hex, leading zeros kept", async () => {
  const cas = [
    ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    ["abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
    // Its digest starts with a byte below 16: each byte must stay two digits.
    ["39", "0b918943df0962bc7a1824c0555a389347b4febdc7cf9d1254406d80ce44e3f9"],
  ];
  for (const [texte, attendue] of cas) {
    assert.equal(await empreinteSha256(new TextEncoder().encode(texte)), attendue, texte);
  }
});
