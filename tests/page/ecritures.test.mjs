import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  ecritureAchat,
  ecritureDepense,
  ecritureEncaissement,
  ecritureLibre,
  ecritureVente,
  enregistrerBrouillon,
  ordonnerEcritures,
  SaisieRefusee,
  supprimerBrouillon,
  validerEcriture,
  verifierEcriture,
} from "../../page/logic/ecritures.js";
import { filtrerEcritures } from "../../page/logic/recherche.js";
import { numeroSuivant } from "../../page/logic/numerotation.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";
import { lireDateSaisie, lireMontantSaisi, montantPourSaisie } from "../../page/logic/saisie.js";

const refusee = (motif) => (e) => e instanceof SaisieRefusee && motif.test(e.message);

function entreprise(tva = "reel-normal") {
  return nouvelleEntreprise({ id: "e1", nom: "Atelier", siren: "", regime: "reel", tva }, [], "2025-01-10");
}

// Lines as compact [account, "D" | "C", cents] triples, to compare with tables written by hand.
const sens = (ecriture) => ecriture.lignes.map((l) => [l.compte, l.debit ? "D" : "C", l.debit ?? l.credit]);

const base = { date: "2025-03-12", piece: "F-118" };

describe("guided forms turn into balanced lines", () => {
  const cas = [
    [
      "a purchase at 20 %",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise(),
          fournisseur: "Papeterie Martin",
          compteCharge: "6064",
          lignesHT: [{ taux: 2000, ht: 10000 }],
        }),
      [
        ["6064", "D", 10000],
        ["44566", "D", 2000],
        ["401", "C", 12000],
      ],
    ],
    [
      "a purchase at two rates, VAT rounded on each rate's total base",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise(),
          fournisseur: "Épicerie",
          compteCharge: "607",
          lignesHT: [
            { taux: 550, ht: 1250 },
            { taux: 2000, ht: 3 },
            { taux: 2000, ht: 3 },
            { taux: 2000, ht: 3 },
          ],
        }),
      // 12,50 × 5,5 % = 0,6875 → 0,69; 0,09 × 20 % = 0,018 → 0,02 (line by line would give 0)
      [
        ["607", "D", 1259],
        ["44566", "D", 2],
        ["44566", "D", 69],
        ["401", "C", 1330],
      ],
    ],
    [
      "a purchase given with its taxes, the VAT being what the HT leaves",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise(),
          fournisseur: "Garage",
          compteCharge: "615",
          lignesTTC: [{ taux: 2000, ttc: 1000 }],
        }),
      [
        ["615", "D", 833],
        ["44566", "D", 167],
        ["401", "C", 1000],
      ],
    ],
    [
      "a purchase with lines on two charge accounts",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise(),
          fournisseur: "Bureau Vallée",
          lignesHT: [
            { taux: 2000, ht: 5000, compte: "6064" },
            { taux: 2000, ht: 2500, compte: "6063" },
          ],
        }),
      [
        ["6064", "D", 5000],
        ["6063", "D", 2500],
        ["44566", "D", 1500],
        ["401", "C", 9000],
      ],
    ],
    [
      "a purchase without VAT",
      () =>
        ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: "La Poste", compteCharge: "626", ttc: 1290 }),
      [
        ["626", "D", 1290],
        ["401", "C", 1290],
      ],
    ],
    [
      "a purchase under franchise, charged with its VAT",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise("franchise"),
          fournisseur: "Papeterie Martin",
          compteCharge: "6064",
          lignesHT: [
            { taux: 2000, ht: 10000 },
            { taux: 550, ht: 1250 },
          ],
        }),
      [
        ["6064", "D", 13319],
        ["401", "C", 13319],
      ],
    ],
    [
      "a sale at 20 % on credit",
      () =>
        ecritureVente({
          ...base,
          entreprise: entreprise(),
          client: "Dupont SA",
          compteProduit: "706",
          lignesHT: [{ taux: 2000, ht: 120000 }],
        }),
      [
        ["411", "D", 144000],
        ["706", "C", 120000],
        ["44571", "C", 24000],
      ],
    ],
    [
      "a sale under franchise",
      () =>
        ecritureVente({
          ...base,
          entreprise: entreprise("franchise"),
          client: "Dupont SA",
          compteProduit: "706",
          ttc: 45000,
        }),
      [
        ["411", "D", 45000],
        ["706", "C", 45000],
      ],
    ],
    [
      "a sale paid in cash at once",
      () =>
        ecritureVente({
          ...base,
          entreprise: entreprise("franchise"),
          client: "Mme Roux",
          compteProduit: "707",
          ttc: 2500,
          reglement: "especes",
        }),
      [
        ["530", "D", 2500],
        ["707", "C", 2500],
      ],
    ],
    [
      "a receipt by transfer",
      () =>
        ecritureEncaissement({
          ...base,
          entreprise: entreprise(),
          client: "Dupont SA",
          montant: 144000,
          reglement: "virement",
        }),
      [
        ["512", "D", 144000],
        ["411", "C", 144000],
      ],
    ],
    [
      "a paid expense by card",
      () =>
        ecritureDepense({
          ...base,
          entreprise: entreprise(),
          fournisseur: "SNCF",
          compteCharge: "6251",
          lignesTTC: [{ taux: 1000, ttc: 8470 }],
          reglement: "carte",
        }),
      [
        ["6251", "D", 7700],
        ["44566", "D", 770],
        ["512", "C", 8470],
      ],
    ],
    [
      "a paid expense in cash under franchise",
      () =>
        ecritureDepense({
          ...base,
          entreprise: entreprise("franchise"),
          fournisseur: "Café",
          compteCharge: "6257",
          lignesTTC: [{ taux: 1000, ttc: 1850 }],
          reglement: "especes",
        }),
      [
        ["6257", "D", 1850],
        ["530", "C", 1850],
      ],
    ],
  ];
  for (const [nom, construire, lignes] of cas) {
    test(nom, () => {
      const e = construire();
      assert.deepEqual(sens(e), lignes);
      assert.doesNotThrow(() => verifierEcriture(entreprise(e.journal === "CA" ? "franchise" : "reel-normal"), e));
    });
  }

  test("a purchase carries its supplier, piece, journal and a default title", () => {
    const e = ecritureAchat({
      ...base,
      id: "x",
      entreprise: entreprise(),
      fournisseur: " Papeterie  Martin ",
      compteCharge: "6064",
      lignesHT: [{ taux: 2000, ht: 100 }],
    });
    assert.deepEqual(
      { ...e, lignes: undefined },
      {
        id: "x",
        nature: "achat",
        journal: "AC",
        date: "2025-03-12",
        libelle: "Achat Papeterie Martin",
        piece: { ref: "F-118", date: "2025-03-12" },
        tiers: "Papeterie Martin",
        lignes: undefined,
      },
    );
    assert.equal(e.lignes[1].libelle, "Achat Papeterie Martin — TVA 20 %");
  });
  test("payments in cash go to the cash journal, others to the bank journal", () => {
    const pour = (reglement) =>
      ecritureEncaissement({ ...base, entreprise: entreprise(), client: "X", montant: 10, reglement }).journal;
    assert.deepEqual(["especes", "cheque", "carte"].map(pour), ["CA", "BQ", "BQ"]);
  });
  test("gives each new entry its own identifier, safe as a file identifier", () => {
    const ids = new Set(
      Array.from(
        { length: 200 },
        () =>
          ecritureEncaissement({ ...base, entreprise: entreprise(), client: "X", montant: 10, reglement: "cheque" }).id,
      ),
    );
    assert.equal(ids.size, 200);
    for (const id of ids) assert.match(id, /^[a-z0-9-]{1,80}$/);
  });

  const refus = [
    [
      "a sale with VAT under franchise",
      () =>
        ecritureVente({
          ...base,
          entreprise: entreprise("franchise"),
          client: "X",
          compteProduit: "706",
          lignesHT: [{ taux: 2000, ht: 100 }],
        }),
      /franchise/,
    ],
    [
      "a purchase without supplier",
      () => ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: " ", compteCharge: "6064", ttc: 100 }),
      /fournisseur/,
    ],
    [
      "a purchase on a product account",
      () => ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: "X", compteCharge: "706", ttc: 100 }),
      /compte de charge/,
    ],
    [
      "a purchase on an account missing from the chart",
      () => ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: "X", compteCharge: "6099", ttc: 100 }),
      /compte de charge/,
    ],
    [
      "a sale on an expense account",
      () => ecritureVente({ ...base, entreprise: entreprise(), client: "X", compteProduit: "6064", ttc: 100 }),
      /compte de produit/,
    ],
    [
      "a zero amount",
      () => ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: "X", compteCharge: "6064", ttc: 0 }),
      /positif/,
    ],
    [
      "a negative amount",
      () =>
        ecritureAchat({
          ...base,
          entreprise: entreprise(),
          fournisseur: "X",
          compteCharge: "6064",
          lignesHT: [{ taux: 2000, ht: -100 }],
        }),
      /positif/,
    ],
    [
      "no amount at all",
      () => ecritureAchat({ ...base, entreprise: entreprise(), fournisseur: "X", compteCharge: "6064", lignesHT: [] }),
      /au moins un montant/,
    ],
    [
      "a receipt without means of payment",
      () => ecritureEncaissement({ ...base, entreprise: entreprise(), client: "X", montant: 100 }),
      /mode de règlement/,
    ],
    [
      "an impossible date",
      () =>
        ecritureEncaissement({
          ...base,
          date: "2025-02-29",
          entreprise: entreprise(),
          client: "X",
          montant: 100,
          reglement: "cheque",
        }),
      /date/,
    ],
    [
      "a purchase when the chart lost its supplier account",
      () => {
        const e = entreprise();
        delete e.comptes["401"];
        return ecritureAchat({ ...base, entreprise: e, fournisseur: "X", compteCharge: "6064", ttc: 100 });
      },
      /compte 401/,
    ],
  ];
  for (const [nom, construire, motif] of refus) test(`refuses ${nom}`, () => assert.throws(construire, refusee(motif)));
});

describe("an entry must balance", () => {
  const libre = (lignes, autres = {}) => ({
    id: "l",
    nature: "libre",
    journal: "OD",
    date: "2025-05-02",
    libelle: "Correction",
    lignes,
    ...autres,
  });
  const refus = [
    ["one line", [{ compte: "512", debit: 100 }], /au moins deux lignes/],
    ["no line", [], /au moins deux lignes/],
    [
      "debits that exceed the credits by a cent",
      [
        { compte: "512", debit: 10001 },
        { compte: "411", credit: 10000 },
      ],
      /pas équilibrée : 100,01.*100,00/,
    ],
    [
      "a line on both sides",
      [
        { compte: "512", debit: 100, credit: 100 },
        { compte: "411", credit: 0 },
      ],
      /Ligne 1 .* pas les deux/,
    ],
    [
      "a line with no amount",
      [{ compte: "512", debit: 100 }, { compte: "411", credit: 100 }, { compte: "401" }],
      /Ligne 3/,
    ],
    [
      "a negative amount",
      [
        { compte: "512", debit: -100 },
        { compte: "411", debit: 100 },
      ],
      /Ligne 1/,
    ],
    [
      "a fraction of a cent",
      [
        { compte: "512", debit: 10.5 },
        { compte: "411", credit: 10.5 },
      ],
      /Ligne 1/,
    ],
    [
      "an amount as text",
      [
        { compte: "512", debit: "100" },
        { compte: "411", credit: "100" },
      ],
      /Ligne 1/,
    ],
    [
      "an account missing from the chart",
      [
        { compte: "512", debit: 100 },
        { compte: "4119", credit: 100 },
      ],
      /Ligne 2 : le compte 4119/,
    ],
    [
      "a line without account",
      [
        { compte: "", debit: 100 },
        { compte: "411", credit: 100 },
      ],
      /Ligne 1 : choisissez un compte/,
    ],
  ];
  for (const [nom, lignes, motif] of refus) {
    test(`refuses ${nom}`, () => assert.throws(() => verifierEcriture(entreprise(), libre(lignes)), refusee(motif)));
  }
  const equilibree = [
    { compte: "512", debit: 100 },
    { compte: "411", credit: 100 },
  ];
  for (const [nom, autres, motif] of [
    ["an unknown journal", { journal: "XX" }, /journal XX/],
    ["a date that does not exist", { date: "2025-13-01" }, /date/],
    ["an empty title", { libelle: "  " }, /libellé/],
  ]) {
    test(`refuses ${nom}`, () =>
      assert.throws(() => verifierEcriture(entreprise(), libre(equilibree, autres)), refusee(motif)));
  }
  test("accepts several lines on each side", () => {
    assert.doesNotThrow(() =>
      verifierEcriture(
        entreprise(),
        libre([
          { compte: "6064", debit: 1000 },
          { compte: "44566", debit: 200 },
          { compte: "512", credit: 600 },
          { compte: "530", credit: 600 },
        ]),
      ),
    );
  });
  test("the free form keeps only the sides that carry an amount", () => {
    const e = ecritureLibre({
      entreprise: entreprise(),
      journal: "OD",
      date: "2025-05-02",
      libelle: "",
      lignes: [
        { compte: "512", debit: 100, credit: 0, libelle: " " },
        { compte: "411", debit: 0, credit: 100 },
      ],
    });
    assert.deepEqual(e.lignes, [
      { compte: "512", debit: 100 },
      { compte: "411", credit: 100 },
    ]);
    assert.equal(e.libelle, "Écriture diverse");
  });
});

describe("drafts, validation and the one sequence of numbers", () => {
  const achat = (ent, id, date = "2025-04-01", ht = 1000) =>
    ecritureAchat({
      id,
      date,
      entreprise: ent,
      fournisseur: "X",
      compteCharge: "6064",
      lignesHT: [{ taux: 2000, ht }],
    });

  test("numbers stay continuous across journals, validation order and deleted drafts", () => {
    const e = entreprise();
    for (const id of ["a", "b", "c", "d", "f"]) enregistrerBrouillon(e, achat(e, id));
    enregistrerBrouillon(
      e,
      ecritureEncaissement({ id: "v", ...base, entreprise: e, client: "C", montant: 5, reglement: "especes" }),
    );
    validerEcriture(
      e,
      e.ecritures.find((x) => x.id === "c"),
      "2025-04-02",
    );
    supprimerBrouillon(e, "b");
    validerEcriture(
      e,
      e.ecritures.find((x) => x.id === "v"),
      "2025-04-02",
    );
    supprimerBrouillon(e, "d");
    validerEcriture(
      e,
      e.ecritures.find((x) => x.id === "a"),
      "2025-04-03",
    );
    // an entry validated straight from a form, never saved as a draft
    validerEcriture(e, achat(e, "g"), "2025-04-03");
    assert.deepEqual(
      ordonnerEcritures(e.ecritures)
        .filter((x) => x.numero)
        .map((x) => [x.id, x.numero, x.validation]),
      [
        ["c", "000001", "2025-04-02"],
        ["v", "000002", "2025-04-02"],
        ["a", "000003", "2025-04-03"],
        ["g", "000004", "2025-04-03"],
      ],
    );
    assert.equal(numeroSuivant(e, e.exercices[0]), "000005");
    assert.deepEqual(
      e.ecritures.filter((x) => !x.numero).map((x) => x.id),
      ["f"],
    );
  });

  test("an entry validated without a piece reference becomes its own voucher; a given one is kept", () => {
    const e = entreprise();
    const sans = validerEcriture(e, achat(e, "sans", "2025-04-05"), "2025-04-06");
    assert.deepEqual(sans.piece, { ref: "AC-000001", date: "2025-04-05" });
    const avec = validerEcriture(
      e,
      ecritureAchat({
        ...achat(e, "x"),
        entreprise: e,
        fournisseur: "X",
        date: "2025-04-07",
        piece: "F-88",
        compteCharge: "6064",
        lignesHT: [{ taux: 2000, ht: 500 }],
        id: "avec",
      }),
      "2025-04-08",
    );
    assert.deepEqual(avec.piece, { ref: "F-88", date: "2025-04-07" });
  });

  test("a draft saved again replaces itself and never keeps a number", () => {
    const e = entreprise();
    enregistrerBrouillon(e, achat(e, "a"));
    enregistrerBrouillon(e, { ...achat(e, "a", "2025-05-05", 2000), numero: "000099", validation: "2025-05-05" });
    assert.equal(e.ecritures.length, 1);
    assert.equal(e.ecritures[0].lignes[2].credit, 2400);
    assert.equal(e.ecritures[0].numero, undefined);
    assert.equal(e.ecritures[0].validation, undefined);
  });

  test("a validated entry can be neither saved again, deleted nor validated twice", () => {
    const e = entreprise();
    const validee = validerEcriture(e, achat(e, "a"), "2025-04-02");
    const avant = structuredClone(e);
    assert.throws(() => enregistrerBrouillon(e, { ...validee, libelle: "changé" }), refusee(/000001 est validée/));
    assert.throws(() => supprimerBrouillon(e, "a"), refusee(/validée/));
    assert.throws(() => validerEcriture(e, validee, "2025-04-03"), refusee(/validée/));
    assert.deepEqual(e, avant);
  });

  const refusees = [
    [
      "an unbalanced entry",
      (e) => ({
        ...achat(e, "a"),
        lignes: [
          { compte: "6064", debit: 100 },
          { compte: "401", credit: 99 },
        ],
      }),
      /équilibrée/,
    ],
    [
      "an entry dated outside every financial year",
      (e) => achat(e, "a", "2026-01-01"),
      /01\/01\/2026 n’est dans aucun exercice/,
    ],
  ];
  for (const [nom, construire, motif] of refusees) {
    test(`refusing to validate ${nom} uses no number and changes nothing`, () => {
      const e = entreprise();
      enregistrerBrouillon(e, achat(e, "z"));
      const avant = structuredClone(e);
      assert.throws(() => validerEcriture(e, construire(e), "2025-04-02"), refusee(motif));
      assert.deepEqual(e, avant);
      assert.equal(validerEcriture(e, e.ecritures[0], "2025-04-02").numero, "000001");
    });
  }

  test("gives the number after the highest of the year, so that none is given twice", () => {
    const e = entreprise();
    validerEcriture(e, achat(e, "a"), "2025-04-02");
    e.ecritures[0].numero = "000007";
    assert.equal(validerEcriture(e, achat(e, "b"), "2025-04-02").numero, "000008");
  });

  test("deleting a draft that is gone says so", () => {
    assert.throws(() => supprimerBrouillon(entreprise(), "nulle-part"), refusee(/n’existe plus/));
  });
});

describe("listing entries", () => {
  const ecriture = (id, date, numero, libelle = "x", debit = 100) => ({
    id,
    date,
    numero,
    validation: numero ? date : undefined,
    journal: "AC",
    nature: "achat",
    libelle,
    lignes: [
      { compte: "6064", debit },
      { compte: "401", credit: debit },
    ],
  });
  test("puts drafts first by date, then validated entries by number", () => {
    const liste = [
      ecriture("v2", "2025-01-01", "000002"),
      ecriture("b2", "2025-03-01"),
      ecriture("v1", "2025-05-01", "000001"),
      ecriture("b1", "2025-02-01"),
      ecriture("v10", "2025-01-01", "000010"),
    ];
    assert.deepEqual(
      ordonnerEcritures(liste).map((e) => e.id),
      ["b1", "b2", "v1", "v2", "v10"],
    );
  });
  const liste = [
    ecriture("a", "2025-03-12", "000001", "Fournitures Papeterie Martin", 123450),
    ecriture("b", "2025-04-02", undefined, "Électricité EDF", 9000),
    ecriture("c", "2025-04-15", "000002", "Loyer avril", 60000),
  ];
  const filtres = [
    ["", ["a", "b", "c"]],
    ["electricite", ["b"]],
    ["ÉLEC edf", ["b"]],
    ["papeterie loyer", []],
    ["1234,50", ["a"]],
    ["1 234,50", ["a"]],
    ["12/03/2025", ["a"]],
    ["2025-04", ["b", "c"]],
    ["000002", ["c"]],
    ["brouillon", ["b"]],
    ["6064", ["a", "b", "c"]],
  ];
  for (const [filtre, ids] of filtres) {
    test(`filtering on ${JSON.stringify(filtre)} keeps ${ids.join(", ") || "nothing"}`, () => {
      assert.deepEqual(
        filtrerEcritures(liste, filtre).map((e) => e.id),
        ids,
      );
    });
  }
});

describe("reading what the user typed", () => {
  const dates = [
    ["12/03/2025", "2025-03-12"],
    [" 2025-03-12 ", "2025-03-12"],
    ["1er mars 2025", "2025-03-01"],
    ["29/02/2024", "2024-02-29"],
  ];
  for (const [saisi, iso] of dates)
    test(`reads the date ${JSON.stringify(saisi)}`, () => assert.equal(lireDateSaisie(saisi), iso));
  for (const [saisi, motif] of [
    ["", /à indiquer/],
    ["29/02/2025", /pas une date valable/],
    ["03/2025", /pas une date valable/],
  ]) {
    test(`refuses the date ${JSON.stringify(saisi)}`, () =>
      assert.throws(() => lireDateSaisie(saisi, "La date"), refusee(motif)));
  }
  const montants = [
    ["1 234,56", 123456],
    ["12,5", 1250],
    ["0,01", 1],
    ["100", 10000],
    ["45,00 €", 4500],
  ];
  for (const [saisi, centimes] of montants)
    test(`reads the amount ${JSON.stringify(saisi)}`, () => assert.equal(lireMontantSaisi(saisi), centimes));
  for (const [saisi, motif] of [
    ["", /à indiquer/],
    ["12,345", /pas un montant lisible/],
    ["1.234", /pas un montant lisible/],
    ["-5", /positif/],
    ["abc", /lisible/],
  ]) {
    test(`refuses the amount ${JSON.stringify(saisi)}`, () =>
      assert.throws(() => lireMontantSaisi(saisi), refusee(motif)));
  }
  test("an empty optional amount gives the value asked for", () =>
    assert.equal(lireMontantSaisi(" ", "Le débit", 0), 0));
  test("amounts go back into a field as typed, without grouping", () => {
    assert.deepEqual([123456, 5, 0].map(montantPourSaisie), ["1234,56", "0,05", ""]);
  });
});
