import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { lignesDeLecture, placeDuMot, placeVoisine } from "../../page/logic/parcours-mots.js";

// A word 80 pixels wide and 20 high centred on (x, y), its top edge rising by `pente` per pixel.
let compteur = 0;
function mot(t, x, y, { page = 0, pente = 0 } = {}) {
  return { t, x, y, dx: 80, dy: 80 * pente, h: 20, page, indice: compteur++ };
}
const textes = (lignes) => lignes.map((l) => l.map((m) => m.t).join(" "));

describe("reading order of the recognised words", () => {
  const cas = [
    [
      "lines from the top, each from left to right, whatever the recogniser's order",
      [mot("TTC", 300, 200), mot("Total", 100, 202), mot("Facture", 100, 100), mot("N°12", 300, 98)],
      ["Facture N°12", "Total TTC"],
    ],
    [
      "a slanted scan whose line drops below the start of the next one",
      [
        mot("Total", 100, 100, { pente: 0.1 }),
        mot("HT", 300, 120, { pente: 0.1 }),
        mot("100,00", 500, 140, { pente: 0.1 }),
        mot("TVA", 100, 135, { pente: 0.1 }),
        mot("20,00", 300, 155, { pente: 0.1 }),
      ],
      ["Total HT 100,00", "TVA 20,00"],
    ],
    [
      "a later page after the whole of the earlier one",
      [mot("bas", 100, 900), mot("suite", 100, 50, { page: 1 }), mot("haut", 100, 50)],
      ["haut", "bas", "suite"],
    ],
    ["no words", [], []],
  ];
  for (const [nom, mots, attendu] of cas) {
    test(nom, () => assert.deepEqual(textes(lignesDeLecture(mots)), attendu));
  }
});

describe("moving between words with the keys", () => {
  // Facture N°12
  // Total   HT     100,00
  //         TVA
  const lignes = lignesDeLecture([
    mot("Facture", 100, 100),
    mot("N°12", 300, 100),
    mot("Total", 100, 200),
    mot("HT", 320, 200),
    mot("100,00", 500, 200),
    mot("TVA", 260, 300),
  ]);
  const cas = [
    [{ ligne: 0, rang: 0 }, "ArrowRight", "N°12"],
    [{ ligne: 0, rang: 1 }, "ArrowRight", "Total"],
    [{ ligne: 1, rang: 0 }, "ArrowLeft", "N°12"],
    [{ ligne: 2, rang: 0 }, "ArrowRight", "TVA"],
    [{ ligne: 0, rang: 0 }, "ArrowLeft", "Facture"],
    [{ ligne: 0, rang: 1 }, "ArrowDown", "HT"],
    [{ ligne: 1, rang: 2 }, "ArrowDown", "TVA"],
    [{ ligne: 2, rang: 0 }, "ArrowDown", "TVA"],
    [{ ligne: 2, rang: 0 }, "ArrowUp", "HT"],
    [{ ligne: 0, rang: 1 }, "ArrowUp", "N°12"],
    [{ ligne: 1, rang: 1 }, "Home", "Total"],
    [{ ligne: 1, rang: 0 }, "End", "100,00"],
  ];
  for (const [depart, touche, attendu] of cas) {
    test(`${touche} from ${lignes[depart.ligne][depart.rang].t} reaches ${attendu}`, () => {
      const { ligne, rang } = placeVoisine(lignes, depart, touche);
      assert.equal(lignes[ligne][rang].t, attendu);
    });
  }

  test("a key that moves nothing is not taken", () => {
    assert.equal(placeVoisine(lignes, { ligne: 0, rang: 0 }, "a"), null);
  });

  test("a word is found by its reference, an unknown one is not", () => {
    const hT = lignes[1][1];
    assert.deepEqual(placeDuMot(lignes, { page: hT.page, mot: hT.indice }), { ligne: 1, rang: 1 });
    assert.equal(placeDuMot(lignes, { page: 3, mot: 0 }), null);
    assert.equal(placeDuMot(lignes, null), null);
  });
});
