import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  appliquerMemoire,
  cleFournisseur,
  lireALaPosition,
  motLePlusProche,
  positionDuMot,
  positionsConfirmees,
  reconnaitreFournisseur,
  retenir,
} from "../../page/logic/memoire.js";
import { extraireFacture } from "../../page/logic/extraction.js";
import { aplatir } from "../../page/logic/mots.js";

// A word record as the reading operation returns it: centre, top edge as a vector, height.
function mot(t, x, y, largeur, h = 20) {
  return { t, x, y, dx: largeur, dy: 0, h };
}

// The same layout of one supplier's invoice, scanned at any scale, word by word as some
// recognisers read it. The totals stand in a column with no label the reading knows.
function facture(echelle, { numero, date, ht, tva, ttc }) {
  const m = (t, x, y, largeur, h = 20) => mot(t, x * echelle, y * echelle, largeur * echelle, h * echelle);
  return [
    {
      mots: [
        m("PAPETERIE", 300, 120, 300, 48),
        m("MARTIN", 560, 120, 180, 48),
        m("SARL", 700, 120, 90, 48),
        m("Pièce", 200, 500, 100),
        m(numero, 400, 500, 200),
        m("Émise", 200, 560, 100),
        m(date, 400, 560, 200),
        m("Sous-total", 1100, 1500, 180),
        m(ht, 1500, 1500, 120),
        m("Taxes", 1100, 1550, 150),
        m(tva, 1500, 1550, 120),
        m("Reste", 1100, 1600, 100),
        m("dû", 1170, 1600, 40),
        m(ttc.split(" ")[0], 1480, 1600, 40),
        ...(ttc.includes(" ") ? [m(ttc.split(" ")[1], 1540, 1600, 80)] : []),
        m("Merci", 800, 2300, 200),
      ],
    },
  ];
}

const A4 = { largeur: 1785, hauteur: 2526 };
const echelle = (e) => [{ largeur: A4.largeur * e, hauteur: A4.hauteur * e }];

describe("the supplier's key", () => {
  const cas = [
    ["Papeterie Martin SARL", "papeterie-martin"],
    ["PAPETERIE MARTIN", "papeterie-martin"],
    ["Papeterie  Martin S.A.R.L.", "papeterie-martin"],
    ["Électricité Éclair & Fils", "electricite-eclair-et-fils"],
    ["  Saint-Gobain  ", "saint-gobain"],
    ["SAS", ""],
    ["", ""],
  ];
  for (const [nom, cle] of cas) test(`of « ${nom} » is « ${cle} »`, () => assert.equal(cleFournisseur(nom), cle));
});

describe("positions on the page", () => {
  const mots = aplatir([
    { mots: [mot("A", 178.5, 252.6, 40), mot("B", 900, 1263, 40)] },
    { mots: [mot("C", 178.5, 252.6, 40)] },
  ]);
  const tailles = [A4, A4];

  test("are fractions of the page's size", () => {
    assert.deepEqual(positionDuMot(mots[0], tailles), { page: 0, x: 0.1, y: 0.1 });
  });
  test("find the nearest word of their own page", () => {
    assert.equal(motLePlusProche(mots, { page: 0, x: 0.12, y: 0.11 }, tailles).t, "A");
    assert.equal(motLePlusProche(mots, { page: 1, x: 0.12, y: 0.11 }, tailles).t, "C");
  });
  test("find nothing when the nearest word is far, or the page is missing", () => {
    assert.equal(motLePlusProche(mots, { page: 0, x: 0.3, y: 0.3 }, tailles), null);
    assert.equal(motLePlusProche(mots, { page: 2, x: 0.1, y: 0.1 }, tailles), null);
  });
  test("read the whole amount that a word is part of", () => {
    const ligne = aplatir([
      {
        mots: [
          mot("Total", 1000, 1000, 100),
          mot("1", 1400, 1000, 20),
          mot("234,56", 1480, 1000, 110),
          mot("€", 1560, 1000, 20),
        ],
      },
    ]);
    assert.deepEqual(lireALaPosition("ttc", ligne, positionDuMot(ligne[2], [A4]), [A4]), {
      valeur: 123456,
      mots: [
        { page: 0, mot: 1 },
        { page: 0, mot: 2 },
        { page: 0, mot: 3 },
      ],
    });
  });
});

describe("the next invoice of a remembered supplier", () => {
  const premiere = facture(1.5, { numero: "F-118", date: "12/03/2025", ht: "85,50", tva: "17,10", ttc: "102,60 €" });
  const motsPremiere = aplatir(premiere);
  const confirme = (texte) => motsPremiere.find((m) => m.t === texte);
  const positions = positionsConfirmees(
    { fournisseur: "Papeterie Martin", numero: "F-118", date: "2025-03-12", ht: 8550, tva: 1710, ttc: 10260 },
    {
      numero: { page: 0, mot: confirme("F-118").indice },
      ht: { page: 0, mot: confirme("85,50").indice },
      ttc: { page: 0, mot: confirme("102,60").indice },
    },
    motsPremiere,
    echelle(1.5),
  );
  const fournisseurs = retenir({}, "Papeterie Martin", { positions, compte: "6064" });

  // Scanned smaller, with other values; the reading alone misses the unlabelled totals.
  const seconde = facture(0.5, {
    numero: "F-131",
    date: "02/04/2025",
    ht: "1 200,00",
    tva: "240,00",
    ttc: "1 440,00 €",
  });
  const motsSeconde = aplatir(seconde);
  const lu = extraireFacture(seconde);
  const reconnu = reconnaitreFournisseur(fournisseurs, motsSeconde, echelle(0.5));
  const corrige = appliquerMemoire(lu, reconnu, motsSeconde, echelle(0.5));

  test("remembered where each value was, the one typed by hand included", () => {
    assert.deepEqual(Object.keys(positions).sort(), ["date", "ht", "numero", "ttc", "tva"]);
    assert.deepEqual(fournisseurs["papeterie-martin"].compte, "6064");
  });
  test("is recognised by the supplier's name", () => {
    assert.equal(reconnu.cle, "papeterie-martin");
  });
  const attendus = [
    ["numero", "F-131"],
    ["date", "2025-04-02"],
    ["ht", 120000],
    ["tva", 24000],
    ["ttc", 144000],
  ];
  for (const [champ, valeur] of attendus) {
    test(`reads the ${champ} where the user found it last time`, () => {
      assert.equal(corrige[champ].valeur, valeur);
      assert.equal(corrige[champ].memoire, true);
    });
  }
  test("puts the remembered name first among the suppliers", () => {
    assert.deepEqual(corrige.fournisseur[0], { valeur: "Papeterie Martin", mots: reconnu.mots, memoire: true });
    assert.equal(corrige.fournisseur.filter((c) => cleFournisseur(c.valeur) === "papeterie-martin").length, 1);
  });
  test("leaves the reading of another supplier's invoice alone", () => {
    const autre = [{ mots: [mot("QUINCAILLERIE DURAND", 400, 120, 600, 48), mot("Total TTC 50,00", 1400, 1600, 300)] }];
    assert.equal(reconnaitreFournisseur(fournisseurs, aplatir(autre), [A4]), null);
  });
});

describe("a remembered position", () => {
  const mots = aplatir([
    {
      mots: [
        mot("Total HT 100,00", 1300, 1500, 300),
        mot("Total TTC", 1200, 1600, 150),
        mot("120,00", 1500, 1600, 100),
      ],
    },
  ]);
  const lu = extraireFacture([{ mots }]);

  test("that now holds no such value leaves the reading's guess", () => {
    const reconnu = {
      cle: "x",
      fiche: { nom: "X", positions: { ttc: { page: 0, x: 1200 / 1785, y: 1600 / 2526 } } },
      mots: [],
    };
    assert.equal(appliquerMemoire(lu, reconnu, mots, [A4]).ttc.valeur, 12000);
  });
  test("replacing a total makes the computed one follow", () => {
    const reconnu = {
      cle: "x",
      fiche: { nom: "X", positions: { ht: { page: 0, x: 1500 / 1785, y: 1600 / 2526 } } },
      mots: [],
    };
    const corrige = appliquerMemoire(lu, reconnu, mots, [A4]);
    assert.equal(corrige.ht.valeur, 12000);
    assert.deepEqual(corrige.tva, { valeur: 0, mots: [], calcule: true });
  });
});

describe("recognising the supplier", () => {
  // A known supplier may also be named on the page as something else (here, the customer).
  const mots = aplatir([
    {
      mots: [
        mot("Papeterie Martin", 1300, 400, 400),
        mot("Atelier", 900, 120, 150),
        mot("Bois", 1030, 120, 90),
        mot("Doré", 1130, 120, 90),
      ],
    },
    { mots: [mot("Quincaillerie Durand", 400, 120, 400)] },
  ]);
  const tailles = [A4, A4];
  const atelier = { nom: "Atelier Bois Doré", positions: {} };
  const martin = { nom: "Papeterie Martin", positions: {} };
  const ici = { page: 0, x: 1030 / 1785, y: 120 / 2526 };

  test("finds a name written over several words", () => {
    assert.deepEqual(reconnaitreFournisseur({ "atelier-bois-dore": atelier }, mots, tailles), {
      cle: "atelier-bois-dore",
      fiche: atelier,
      mots: [
        { page: 0, mot: 1 },
        { page: 0, mot: 2 },
        { page: 0, mot: 3 },
      ],
    });
  });
  test("does not look for it past the first page", () => {
    assert.equal(
      reconnaitreFournisseur({ "quincaillerie-durand": { nom: "Quincaillerie Durand", positions: {} } }, mots, tailles),
      null,
    );
  });
  test("prefers the supplier whose name stands where it was confirmed", () => {
    assert.equal(
      reconnaitreFournisseur({ "papeterie-martin": martin, "atelier-bois-dore": atelier }, mots, tailles).cle,
      "papeterie-martin",
    );
    const confirme = {
      "papeterie-martin": martin,
      "atelier-bois-dore": { ...atelier, positions: { fournisseur: ici } },
    };
    assert.equal(reconnaitreFournisseur(confirme, mots, tailles).cle, "atelier-bois-dore");
  });
});

describe("confirmed positions", () => {
  const mots = aplatir([
    {
      mots: [
        mot("85,50", 1400, 760, 100),
        mot("Total HT", 1100, 1500, 150),
        mot("85,50", 1500, 1500, 100),
        mot("TTC", 1100, 1600, 80),
        mot("102,60", 1500, 1600, 100),
      ],
    },
  ]);
  const cas = [
    [
      "are taken at the word the value came from",
      { ht: 8550 },
      { ht: { page: 0, mot: 2 } },
      { ht: { page: 0, x: 0.8403, y: 0.5938 } },
    ],
    ["are searched for a value typed by hand", { ttc: 10260 }, {}, { ttc: { page: 0, x: 0.8403, y: 0.6334 } }],
    [
      "are searched for when the source word no longer reads the value",
      { ttc: 10260 },
      { ttc: { page: 0, mot: 0 } },
      { ttc: { page: 0, x: 0.8403, y: 0.6334 } },
    ],
    ["are left out when the value stands in several places", { ht: 8550 }, {}, {}],
    ["are left out when the value stands nowhere", { tva: 1710 }, {}, {}],
    ["are left out for an empty value", { iban: "" }, {}, {}],
  ];
  for (const [nom, valeurs, ancres, attendu] of cas) {
    test(nom, () => assert.deepEqual(positionsConfirmees(valeurs, ancres, mots, [A4]), attendu));
  }
});

describe("remembering a supplier", () => {
  const avant = Object.freeze({
    "papeterie-martin": Object.freeze({
      nom: "PAPETERIE MARTIN",
      compte: "6064",
      positions: Object.freeze({ ttc: { page: 0, x: 0.8, y: 0.6 }, ht: { page: 0, x: 0.8, y: 0.5 } }),
    }),
  });

  test("keeps older positions and account under newer ones", () => {
    const apres = retenir(avant, "Papeterie Martin SARL", {
      positions: { ttc: { page: 0, x: 0.7, y: 0.6 } },
      iban: "",
    });
    assert.deepEqual(apres["papeterie-martin"], {
      nom: "Papeterie Martin SARL",
      compte: "6064",
      positions: { ttc: { page: 0, x: 0.7, y: 0.6 }, ht: { page: 0, x: 0.8, y: 0.5 } },
    });
  });
  test("keeps the bank account read last", () => {
    const une = retenir(avant, "Papeterie Martin", { iban: "FR7630006000011234567890189" });
    assert.equal(
      retenir(une, "Papeterie Martin", { iban: "" })["papeterie-martin"].iban,
      "FR7630006000011234567890189",
    );
  });
  test("records a new supplier beside the others", () => {
    const apres = retenir(avant, "Durand", { compte: "615" });
    assert.deepEqual(Object.keys(apres), ["papeterie-martin", "durand"]);
    assert.deepEqual(apres.durand, { nom: "Durand", compte: "615", positions: {} });
  });
  test("ignores a name with nothing left to key it by", () => {
    assert.equal(retenir(avant, " S.A.S. ", { compte: "615" }), avant);
  });
});
