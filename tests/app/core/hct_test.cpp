/*
 * Compares the C++ colour code with the JavaScript material-color-utilities package, which a Node
 * subprocess runs from a script written at test time. The seed list and the role table feed both
 * sides, and the answers come back as one JSON object that is looked up by the seed's decimal
 * text. The two comparison tests fail, rather than skip, when the subprocess gives nothing. The
 * round trip and contrast tests need no Node, since they compare with fixed numbers.
 */
#include "core/hct.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "qt_printers.h"

#ifndef VLM_NPM_DIR
#define VLM_NPM_DIR ""
#endif

using namespace vlm::app::hct;

namespace {

// The reference implementation, run with Node, gives the expected roles.
constexpr const char* kOracle = R"JS(
const dir = process.argv[2];
const m = await import(dir + '/@material/material-color-utilities/index.js');
const roles = JSON.parse(process.argv[3]);
const out = {};
for (const s of process.argv.slice(4)) {
  const seed = Number(s) >>> 0;
  out[s] = {};
  for (const dark of [false, true]) {
    const scheme = new m.SchemeFidelity(m.Hct.fromInt(seed), dark, 0);
    const r = {};
    for (const role of roles) r[role] = m.MaterialDynamicColors[role].getArgb(scheme) >>> 0;
    out[s][dark ? 'dark' : 'light'] = r;
  }
}
const hct = {};
for (const s of process.argv.slice(4)) {
  const h = m.Hct.fromInt(Number(s) >>> 0);
  hct[s] = [h.hue, h.chroma, h.tone];
}
console.log(JSON.stringify({schemes: out, hct}));
)JS";

// Ties a role's JavaScript name to the matching member of Scheme, so one table drives both the
// request to Node and the comparison. The name must be spelled as the package spells it, because
// the script uses it as a key.
struct Role {
  const char* name;
  Argb Scheme::*field;
};
// A new role needs just a row here: the script's role list and the expected comparison count are
// both derived from this table.
const Role kRoles[] = {
    {"primary", &Scheme::primary},
    {"onPrimary", &Scheme::onPrimary},
    {"primaryContainer", &Scheme::primaryContainer},
    {"onPrimaryContainer", &Scheme::onPrimaryContainer},
    {"inversePrimary", &Scheme::inversePrimary},
    {"error", &Scheme::error},
    {"onError", &Scheme::onError},
    {"errorContainer", &Scheme::errorContainer},
    {"onErrorContainer", &Scheme::onErrorContainer},
    {"surface", &Scheme::surface},
    {"surfaceDim", &Scheme::surfaceDim},
    {"surfaceBright", &Scheme::surfaceBright},
    {"surfaceContainerLowest", &Scheme::surfaceContainerLowest},
    {"surfaceContainerLow", &Scheme::surfaceContainerLow},
    {"surfaceContainer", &Scheme::surfaceContainer},
    {"surfaceContainerHigh", &Scheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &Scheme::surfaceContainerHighest},
    {"onSurface", &Scheme::onSurface},
    {"surfaceVariant", &Scheme::surfaceVariant},
    {"onSurfaceVariant", &Scheme::onSurfaceVariant},
    {"inverseSurface", &Scheme::inverseSurface},
    {"inverseOnSurface", &Scheme::inverseOnSurface},
    {"outline", &Scheme::outline},
    {"outlineVariant", &Scheme::outlineVariant},
    {"shadow", &Scheme::shadow},
    {"scrim", &Scheme::scrim},
};

// Pads to eight digits so that a zero alpha stays visible: 0x00FF6D00 prints in full. Upper-casing
// also turns the prefix into 0X, hence the final replace.
QString hex(Argb c) { return QStringLiteral("0x%1").arg(c, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

// Gives 81 colours: 21 chosen ones, among them black, white, greys and pure primaries, and 60
// pseudo-random ones.
QList<Argb> seeds() {
  QList<Argb> list = {0xFFFF6D00, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF333333, 0xFFCCCCCC, 0xFF0000FF,
                      0xFF00FF00, 0xFFFF00FF, 0xFFFF0000, 0xFF00FFFF, 0xFFFFFF00, 0xFF6750A4, 0xFF1B5E20,
                      0xFFB3261E, 0xFF2196F3, 0xFFFFEB3B, 0xFF795548, 0xFF010101, 0xFFFEFEFE, 0xFF3F51B5};
  QRandomGenerator rng(20241216);  // fixed: the same spread every run
  // The mask keeps the 24 colour bits and the OR makes the colour opaque: 0x12345678 becomes
  // 0xFF345678.
  for (int k = 0; k < 60; ++k) list << (0xFF000000u | (rng.generate() & 0xFFFFFF));
  return list;
}

// Returns an empty object when there is no answer, so callers must assert on that before they look
// anything up. A run that fails or takes over a minute also records the script's error output.
QJsonObject runOracle(const QList<Argb>& list) {
  const QString node = QStandardPaths::findExecutable("node");
  if (node.isEmpty() || QString(VLM_NPM_DIR).isEmpty()) return {};
  QTemporaryDir tmp;
  // The .mjs ending makes Node load the script as an ES module, which its top-level await needs.
  const QString script = tmp.filePath("oracle.mjs");
  QFile f(script);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(kOracle);
  // Closing flushes the buffered text, so that Node reads the whole script.
  f.close();
  QStringList roleNames;
  for (const Role& r : kRoles) roleNames << QString("\"%1\"").arg(r.name);
  // The order is fixed by the script: Node puts itself and the script at argv 0 and 1, so the
  // folder is argv 2, the roles argv 3 and the seeds start at 4.
  QStringList args{script, VLM_NPM_DIR, "[" + roleNames.join(',') + "]"};
  // Seeds travel as decimal text, 0xFFFF6D00 as 4294929664, and the same text becomes the key in
  // the result.
  for (Argb s : list) args << QString::number(s);
  QProcess p;
  p.start(node, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "oracle failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST(Hct, FidelitySchemeMatchesReferenceForEverySeedAndRole) {
  const QList<Argb> list = seeds();
  const QJsonObject oracle = runOracle(list);
  ASSERT_FALSE(oracle.isEmpty()) << "node and @material/material-color-utilities are needed (tools/deps.sh)";
  int compared = 0;
  for (Argb seed : list) {
    // A seed absent from the answer gives an empty object here, so its roles read as 0 and show up
    // as mismatches.
    const QJsonObject bySeed = oracle["schemes"].toObject()[QString::number(seed)].toObject();
    for (bool dark : {false, true}) {
      const Scheme ours = fidelityScheme(seed, dark);
      const QJsonObject theirs = bySeed[dark ? "dark" : "light"].toObject();
      for (const Role& r : kRoles) {
        // An opaque colour is above the 32-bit signed range, so it is read as a 64-bit integer and
        // then narrowed.
        const Argb expected = Argb(theirs[r.name].toInteger());
        EXPECT_EQ(hex(ours.*r.field), hex(expected))
            << "seed " << hex(seed).toStdString() << (dark ? " dark " : " light ") << r.name;
        ++compared;
      }
    }
  }
  // Guards against loops that compared too little: 81 seeds, 2 brightnesses and 26 roles make
  // 4212.
  EXPECT_EQ(compared, list.size() * 2 * int(std::size(kRoles)));
}

TEST(Hct, ColourToHctMatchesReference) {
  const QList<Argb> list = seeds();
  const QJsonObject oracle = runOracle(list);
  ASSERT_FALSE(oracle.isEmpty());
  for (Argb seed : list) {
    // The array order is the script's: hue, chroma, tone.
    const QJsonArray h = oracle["hct"].toObject()[QString::number(seed)].toArray();
    const Hct ours = Hct::fromArgb(seed);
    EXPECT_NEAR(ours.hue(), h[0].toDouble(), 1e-9) << hex(seed).toStdString();
    EXPECT_NEAR(ours.chroma(), h[1].toDouble(), 1e-9) << hex(seed).toStdString();
    EXPECT_NEAR(ours.tone(), h[2].toDouble(), 1e-9) << hex(seed).toStdString();
  }
}

TEST(Hct, RoundTripKeepsDisplayableColours) {
  for (Argb c : {0xFFFF6D00u, 0xFF123456u, 0xFF00FF00u, 0xFF7F7F7Fu, 0xFFFFFFFFu, 0xFF000000u}) {
    const Hct h = Hct::fromArgb(c);
    EXPECT_EQ(hex(Hct::from(h.hue(), h.chroma(), h.tone()).argb()), hex(c));
  }
  // A chroma no colour has is reduced, keeping hue and tone.
  const Hct vivid = Hct::from(270.0, 500.0, 50.0);
  EXPECT_NEAR(vivid.tone(), 50.0, 0.5);
  EXPECT_LT(vivid.chroma(), 120.0);
}

TEST(Hct, ToneContrast) {
  // Contrast is (lighter + 5) / (darker + 5) on luminances from 0 to 100, so white on black gives
  // 105 / 5 = 21.
  EXPECT_NEAR(ratioOfTones(100, 0), 21.0, 1e-9);
  EXPECT_NEAR(ratioOfTones(50, 50), 1.0, 1e-12);
  EXPECT_GE(ratioOfTones(foregroundTone(90, 4.5), 90), 4.5);
  EXPECT_LT(foregroundTone(90, 4.5), 90) << "dark text on a light background";
  EXPECT_GT(foregroundTone(20, 4.5), 20) << "light text on a dark background";
  // -1 means that no tone reaches the ratio: nothing is lighter than 100 or darker than 0.
  EXPECT_EQ(lighterTone(100, 3), -1);
  EXPECT_EQ(darkerTone(0, 3), -1);
}

}  // namespace
