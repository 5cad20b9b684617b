/*
 * Converts between 32-bit colours and hue, chroma and tone, and derives from one seed colour the
 * tones of a light or dark theme. Measuring goes from sRGB through linear light to CAM16 hue and
 * chroma, while tone comes from luminance alone. Solving goes the other way: a Newton search for
 * the exact colour first, then a bisection along the edge of the RGB cube when that colour cannot
 * be shown. Both directions share one set of viewing conditions, built on first use. The scheme
 * code works on tones, adjusts them for contrast, and turns them into colours last.
 */
#include "core/hct.h"

#include <algorithm>
#include <cmath>

namespace vlm::app::hct {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;

// Rows give X, Y and Z for a linear RGB column. The middle row repeats kYFromLinrgb; if the two
// differed, the tone measured by lstarFromArgb would drift from the luminance the solver aims at.
constexpr Mat3 kSrgbToXyz{
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
constexpr Vec3 kWhiteD65{95.047, 100.0, 108.883};
// XYZ to the cone responses of CAM16.
constexpr Mat3 kM16{
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Takes v as a column: each result is one matrix row times v, so tables are written with one
// output per row.
Vec3 mul(const Vec3& v, const Mat3& m) {
  return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2], v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
          v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

double signum(double x) { return x < 0 ? -1.0 : x == 0 ? 0.0 : 1.0; }
double clampD(double lo, double hi, double x) { return x < lo ? lo : x > hi ? hi : x; }
int clampI(int lo, int hi, int x) { return x < lo ? lo : x > hi ? hi : x; }
// fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become 330.
double sanitizeDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360.0;
  return d;
}
// Four turns are added before fmod so that a negative difference of two hues comes out positive:
// -pi/2 gives 3pi/2. That holds for inputs down to -8pi, far beyond what areInCyclicOrder passes.
double sanitizeRadians(double a) { return std::fmod(a + kPi * 8, kPi * 2); }

Argb argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (quint32(r & 255) << 16) | (quint32(g & 255) << 8) | quint32(b & 255);
}
int red(Argb c) { return int((c >> 16) & 255); }
int green(Argb c) { return int((c >> 8) & 255); }
int blue(Argb c) { return int(c & 255); }

// 0..255 -> 0..100 linear.
double linearized(int component) {
  const double n = component / 255.0;
  // The curve is a straight line near black and a power above it: level 10 (0.0392) takes the
  // line, level 11 (0.0431) the power.
  return n <= 0.040449936 ? n / 12.92 * 100.0 : std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}
// 0..100 linear -> 0..255, rounded and clamped.
int delinearized(double component) {
  const double n = component / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  // The clamp also absorbs the small overshoot findResultByJ lets through, so 100.01 still becomes
  // 255.
  return clampI(0, 255, int(std::round(d * 255.0)));
}
// Same curve as delinearized but without rounding or clamping, because bisectToLimit needs to know
// on which side of a half level a value lies.
double trueDelinearized(double component) {
  const double n = component / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  return d * 255.0;
}

double labF(double t) {
  constexpr double e = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}
// Inverse of labF. The branch is chosen on the cube, which is the value labF would have compared,
// so both functions switch at the same point.
double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Constants of the model that depend on the surroundings and not on the colour. vc() fills them by
// position, so the field order here and the list in its return statement must change together.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;
};

// Computed once, on the first call, and constant afterwards. Cam16::fromArgb and findResultByJ
// must read the same values, or a solved colour would not measure back to its request.
const ViewingConditions& vc() {
  static const ViewingConditions v = [] {
    // yFromLstar(50) is about 18.42, which makes this about 11.73.
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0, surround = 2.0;
    const Vec3& w = kWhiteD65;
    const double rW = w[0] * kM16[0][0] + w[1] * kM16[0][1] + w[2] * kM16[0][2];
    const double gW = w[0] * kM16[1][0] + w[1] * kM16[1][1] + w[2] * kM16[1][2];
    const double bW = w[0] * kM16[2][0] + w[1] * kM16[2][1] + w[2] * kM16[2][2];
    const double f = 0.8 + surround / 10.0;
    // With surround 2, f is 1.0 and the first branch gives c = 0.69; the second branch serves f
    // below 0.9.
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = clampD(0, 1, d);
    // d is the degree of adaptation to the white point: 1 would scale each cone response of white
    // to exactly 100, 0 would leave it unscaled.
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / w[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 af{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                  std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
    const Vec3 a{400.0 * af[0] / (af[0] + 27.13), 400.0 * af[1] / (af[1] + 27.13), 400.0 * af[2] / (af[2] + 27.13)};
    const double aw = (2.0 * a[0] + a[1] + 0.05 * a[2]) * nbb;
    // nbb stands in for both nbb and ncb, and f goes into nc.
    return ViewingConditions{n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
  }();
  return v;
}

// Linear RGB (0..100) to the discounted, scaled cone responses, and back.
const Mat3& scaledDiscountFromLinrgb() {
  // The factors fl / 100 and rgbD of vc() are already multiplied in, which is why
  // chromaticAdaptation takes no fl. A change to the white point or background in vc() makes these
  // numbers, and the inverse below, stale.
  static const Mat3 m = {{{0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
                          {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
                          {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076}}};
  return m;
}
const Mat3& linrgbFromScaledDiscount() {
  // Inverse of scaledDiscountFromLinrgb; the two tables have to be replaced as a pair.
  static const Mat3 m = {{{1373.2198709594231, -1100.4251190754821, -7.278681089101213},
                          {-271.815969077903, 559.6580465940733, -32.46047482791194},
                          {1.9622899599665666, -57.173814538844006, 308.7233197812385}}};
  return m;
}

// sRGB levels are integers: the planes halfway between them, in linear 0..100.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      // Plane i separates level i from level i + 1, so 256 levels have 255 planes. Plane 0 is at
      // 0.5 / 255, about 0.0152 on the linear scale.
      const double n = (i + 0.5) / 255.0;
      p[i] = (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
    }
    return p;
  }();
  return planes;
}

// The power is taken of the absolute value and the sign put back after, since a negative base with
// a fractional exponent gives NaN. The size of the result stays below 400.
double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}
double inverseChromaticAdaptation(double adapted) {
  const double abs = std::abs(adapted);
  // Solves A = 400x / (x + 27.13) for x. Beyond 400 the quotient turns negative, and the max keeps
  // it from reaching pow.
  const double base = std::max(0.0, 27.13 * abs / (400.0 - abs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Hue in radians from -pi to pi, by the same a and b formulas as Cam16::fromArgb but skipping
// lightness and chroma, which the bisection does not need.
double hueOf(const Vec3& linrgb) {
  const Vec3 sd = mul(linrgb, scaledDiscountFromLinrgb());
  const double rA = chromaticAdaptation(sd[0]), gA = chromaticAdaptation(sd[1]), bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when b is met before c while turning upwards from a. With 350, 10 and 30 degrees the
// distances are 20 and 40, so it holds across the wrap at 360. When b equals c it is false.
bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

// Point on the line through source and target whose given axis has the given value. The two must
// differ on that axis, or t divides by zero; bisectToLimit skips such axes.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th point where the plane of luminance y cuts an edge of the RGB cube.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // Numbers 0 to 3 are edges along red, 4 to 7 along green, 8 to 11 along blue; the other two
  // channels sit at 0 or 100. For n = 6 and y = 50, blue is 100, red 0, and green (50 - 7.22) /
  // 0.7152, about 59.8. A result outside the cube is reported as -1 in all channels.
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
    return isBounded(r) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
  }
  if (n < 8) {
    const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
    return isBounded(g) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
  }
  const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
  return isBounded(b) ? Vec3{r, g, b} : Vec3{-1, -1, -1};
}

// The plane of luminance y cuts the cube in a polygon. This walks its corners and returns two
// between which the target hue lies, shrinking the arc from left to right with each corner that
// falls inside it.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1, -1, -1}, right = left;
  double leftHue = 0, rightHue = 0;
  bool initialized = false, uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first corner left and right are the same, an arc of zero width that no hue lies
    // in. The uncut flag lets the second corner split the full circle; later corners must lie
    // within the current arc.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

// Slides the ends of the segment together, axis by axis, until they are at most one critical plane
// apart, so that further precision would hardly change the rounded colour.
Vec3 bisectToLimit(double y, double targetHue) {
  auto [left, right] = bisectToSegment(y, targetHue);
  double leftHue = hueOf(left);
  const auto& planes = criticalPlanes();
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      // The two ends round in opposite directions so that their planes enclose the segment. A
      // segment from 0 to 100 starts at planes -1 and 255, a span of 256, which eight halvings
      // reduce to 1.
      lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
      const Vec3 mid = setCoordinate(left, planes[std::clamp(mPlane, 0, 254)], right, axis);
      const double midHue = hueOf(mid);
      // Keeps the half that holds the target hue. leftHue has to move along with left, while the
      // hue of right is not needed for the test.
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

Argb argbFromLinrgb(const Vec3& l) { return argbFromRgb(delinearized(l[0]), delinearized(l[1]), delinearized(l[2])); }

// Newton's method on J for the requested hue and chroma; 0 when it leaves the gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  // First guess for J from luminance alone: 55 for y = 25. The rounds below correct it for hue and
  // chroma.
  double j = std::sqrt(y) * 11.0;
  const ViewingConditions& v = vc();
  const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, v.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
  const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Undoes the chroma formula of Cam16::fromArgb for the current J; the test for zero avoids
    // dividing by it.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = v.aw * std::pow(jNormalized, 1.0 / v.c / v.z);
    const double p2 = ac / v.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    // Solves the p2, a and b equations of Cam16::fromArgb for the three responses. As a check, a =
    // b = 0 makes all three 460 * p2 / 1403, and (40 + 20 + 1) / 20 times that is p2 again.
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = mul(scaled, linrgbFromScaledDiscount());
    // A negative channel ends the search at once. The upper limit is tested only after
    // convergence, because an early guess of J may be too bright and still come down.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // Newton step that treats luminance as growing with the square of J, so its slope is 2 * fnj /
    // j. With j = 70, fnj = 50 and y = 40, the next J is 63.
    j = j - (fnj - y) * j / (2.0 * fnj);
  }
  return 0;
}

}  // namespace

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(Argb argb) {
  const double y = kSrgbToXyz[1][0] * linearized(red(argb)) + kSrgbToXyz[1][1] * linearized(green(argb)) +
                   kSrgbToXyz[1][2] * linearized(blue(argb));
  return 116.0 * labF(y / 100.0) - 16.0;
}

// The luminance weights add up to 1, so a grey whose linear channels equal Y has luminance Y.
// Tones below 0 or above 100 end as black or white through the clamp in delinearized.
Argb argbFromLstar(double lstar) {
  const int c = delinearized(yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

Cam16 Cam16::fromArgb(Argb argb) {
  const ViewingConditions& v = vc();
  const Vec3 lin{linearized(red(argb)), linearized(green(argb)), linearized(blue(argb))};
  const Vec3 xyz = mul(lin, kSrgbToXyz);
  const Vec3 cone = mul(xyz, kM16);
  const Vec3 d{v.rgbD[0] * cone[0], v.rgbD[1] * cone[1], v.rgbD[2] * cone[2]};
  Vec3 a{};
  for (int k = 0; k < 3; ++k) {
    const double af = std::pow(v.fl * std::abs(d[k]) / 100.0, 0.42);
    a[k] = signum(d[k]) * 400.0 * af / (af + 27.13);
  }
  const double ca = (11.0 * a[0] + -12.0 * a[1] + a[2]) / 11.0;
  const double cb = (a[0] + a[1] - 2.0 * a[2]) / 9.0;
  const double u = (20.0 * a[0] + 20.0 * a[1] + 21.0 * a[2]) / 20.0;
  const double p2 = (40.0 * a[0] + 20.0 * a[1] + a[2]) / 20.0;
  const double atanDegrees = std::atan2(cb, ca) * 180.0 / kPi;
  // atan2 gives -180 to 180 degrees; the negative half moves up by a turn so that hues run from 0
  // to 360.
  const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
  const double ac = p2 * v.nbb;
  // Lightness relative to the response of white, aw, so white itself comes out near 100.
  const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
  const double t = p1 * std::sqrt(ca * ca + cb * cb) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
  Cam16 out;
  out.hue = hue;
  out.chroma = alpha * std::sqrt(j / 100.0);
  out.j = j;
  return out;
}

Argb solveToArgb(double hue, double chroma, double lstar) {
  // Near grey, black or white the hue has no visible effect, so the answer is the grey of that
  // tone and both searches are skipped.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
  const double y = yFromLstar(lstar);
  const Argb exact = findResultByJ(hueRadians, chroma, y);
  // Zero can mark failure because argbFromRgb sets the alpha byte, so no solved colour equals 0.
  if (exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct Hct::fromArgb(Argb argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  Hct h;
  h.hue_ = cam.hue;
  h.chroma_ = cam.chroma;
  h.tone_ = lstarFromArgb(argb);
  h.argb_ = argb;
  return h;
}

// Measures the solved colour again instead of storing the request: if chroma had to be reduced,
// chroma() reports what is really there.
Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solveToArgb(hue, chroma, tone)); }

// ---- contrast between tones ----

namespace {
// The order of the arguments does not matter. White on black gives 105 / 5 = 21, the highest ratio
// for luminances of 0 to 100.
double ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2), darker = std::min(y1, y2);
  return (lighter + 5.0) / (darker + 5.0);
}
bool prefersLightForeground(double tone) { return std::round(tone) < 60.0; }
}  // namespace

double ratioOfTones(double a, double b) {
  return ratioOfYs(yFromLstar(clampD(0, 100, a)), yFromLstar(clampD(0, 100, b)));
}

// Solves the ratio for the lighter luminance and adds 0.4 tones so that later rounding does not
// fall below the ratio. Tone 40 at 4.5 gives about 86.5; tone 50 would need a luminance of 100.4,
// so it returns -1.
double lighterTone(double tone, double ratio) {
  if (tone < 0 || tone > 100) return -1;
  const double darkY = yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double value = lstarFromY(lightY) + 0.4;
  return value < 0 || value > 100 ? -1 : value;
}

// Mirror of lighterTone, with the margin subtracted. Tone 50 at 4.5 leaves a luminance of about
// 0.2 and gives tone 1.4; at 7 the luminance would be negative, so it returns -1.
double darkerTone(double tone, double ratio) {
  if (tone < 0 || tone > 100) return -1;
  const double lightY = yFromLstar(tone);
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double value = lstarFromY(darkY) - 0.4;
  return value < 0 || value > 100 ? -1 : value;
}

// Tries both directions, with white or black in place of an impossible tone. For background 50 and
// ratio 4.5, white reaches only 4.48 while tone 1.4 reaches 4.54, so the dark tone wins although
// this background prefers light.
double foregroundTone(double bgTone, double ratio) {
  double lighter = lighterTone(bgTone, ratio);
  if (lighter < 0) lighter = 100;
  double darker = darkerTone(bgTone, ratio);
  if (darker < 0) darker = 0;
  const double lighterRatio = ratioOfTones(lighter, bgTone);
  const double darkerRatio = ratioOfTones(darker, bgTone);
  if (prefersLightForeground(bgTone)) {
    // When both sides miss the ratio by nearly the same amount, the preferred light side is kept.
    const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighter : darker;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// ---- the fidelity scheme ----

namespace {

// A tone that must keep a contrast ratio against a background tone.
double contrasted(double tone, double bgTone, double ratio) {
  // A tone that already meets the ratio is left alone; otherwise the replacement depends on the
  // background only. With ratio 1.0 the test holds for every tone, which callers use to say "do
  // not move".
  return ratioOfTones(bgTone, tone) >= ratio ? tone : foregroundTone(bgTone, ratio);
}

// Two related roles (a container and its accent) kept at least `delta` tones apart, the
// container nearer the background.
struct PairTones {
  double nearer, farther;
};
PairTones pairTones(double nearerTone, double nearerRatio, double fartherTone, double fartherRatio, double bgTone,
                    double delta, bool dark) {
  const double dir = dark ? 1.0 : -1.0;
  double n = contrasted(nearerTone, bgTone, nearerRatio);
  double f = contrasted(fartherTone, bgTone, fartherRatio);
  // Moves the farther tone first and the nearer one only if the end of the scale leaves too little
  // room. In dark mode, 95 and 80 with delta 10 become 95 and 100, then 90 and 100.
  if ((f - n) * dir < delta) {
    f = clampD(0, 100, n + delta * dir);
    if ((f - n) * dir < delta) n = clampD(0, 100, f - delta * dir);
  }
  // Tones 50..59 give poor contrast with both black and white text.
  if (50 <= n && n < 60) {
    // Leaves the 50s in the direction of the pair and takes the farther tone along. In light mode,
    // 55 and 40 with delta 10 become 49 and 39.
    if (dir > 0) {
      n = 60;
      f = std::max(f, n + delta * dir);
    } else {
      n = 49;
      f = std::min(f, n + delta * dir);
    }
  } else if (50 <= f && f < 60) {
    // Here the nearer tone is outside the 50s, and moving the farther one away from it can only
    // widen the gap.
    f = dir > 0 ? 60 : 49;
  }
  return {n, f};
}

}  // namespace

Scheme fidelityScheme(Argb seed, bool dark) {
  const Hct source = Hct::fromArgb(seed);
  const TonalPalette primaryP{source.hue(), source.chroma()};
  // The neutrals keep the seed's hue with a trace of its chroma: a seed of chroma 48 gives 6 here
  // and 10 for the variant. The error palette does not depend on the seed.
  const TonalPalette neutral{source.hue(), source.chroma() / 8.0};
  const TonalPalette neutralVariant{source.hue(), source.chroma() / 8.0 + 4.0};
  const TonalPalette errorP{25.0, 84.0};
  auto pick = [dark](double d, double l) { return dark ? d : l; };

  Scheme s{};
  s.surface = neutral.tone(pick(6, 98));
  s.surfaceDim = neutral.tone(pick(6, 87));
  s.surfaceBright = neutral.tone(pick(24, 98));
  s.surfaceContainerLowest = neutral.tone(pick(4, 100));
  s.surfaceContainerLow = neutral.tone(pick(10, 96));
  s.surfaceContainer = neutral.tone(pick(12, 94));
  s.surfaceContainerHigh = neutral.tone(pick(17, 92));
  s.surfaceContainerHighest = neutral.tone(pick(22, 90));
  s.surfaceVariant = neutralVariant.tone(pick(30, 90));
  s.shadow = neutral.tone(0);
  s.scrim = neutral.tone(0);

  // Text and accents are measured against the surface farthest from them.
  const double highest = pick(24, 87);
  // The reference tone equals that of surfaceBright in dark mode and surfaceDim in light mode; if
  // those tones change, it has to follow. Text that passes there has at least that contrast on the
  // surfaces further from it.
  s.onSurface = neutral.tone(contrasted(pick(90, 10), highest, 7.0));
  s.onSurfaceVariant = neutralVariant.tone(contrasted(pick(80, 30), highest, 4.5));
  s.outline = neutralVariant.tone(contrasted(pick(60, 50), highest, 3.0));
  s.outlineVariant = neutralVariant.tone(contrasted(pick(30, 80), highest, 1.0));
  const double inverseSurfaceTone = pick(90, 20);
  s.inverseSurface = neutral.tone(inverseSurfaceTone);
  // Inverse roles sit on the inverse surface, so they are checked against its tone and not the
  // usual one.
  s.inverseOnSurface = neutral.tone(contrasted(pick(20, 95), inverseSurfaceTone, 7.0));

  // Fidelity: the container keeps the seed's own tone.
  const PairTones primary = pairTones(source.tone(), 1.0, pick(80, 40), 4.5, highest, 10.0, dark);
  // The ratio of 1.0 given for the container keeps contrast from moving it; only the gap of 10
  // tones and the 50s rule can shift it from the seed's tone.
  s.primaryContainer = primaryP.tone(primary.nearer);
  s.primary = primaryP.tone(primary.farther);
  s.onPrimary = primaryP.tone(contrasted(pick(20, 100), primary.farther, 7.0));
  // The text tone is first chosen for the seed's tone and then checked against the container's
  // final one, which pairTones may have moved.
  s.onPrimaryContainer = primaryP.tone(contrasted(foregroundTone(source.tone(), 4.5), primary.nearer, 4.5));
  s.inversePrimary = primaryP.tone(contrasted(pick(40, 80), inverseSurfaceTone, 4.5));

  const PairTones error = pairTones(pick(30, 90), 1.0, pick(80, 40), 4.5, highest, 10.0, dark);
  s.errorContainer = errorP.tone(error.nearer);
  s.error = errorP.tone(error.farther);
  s.onError = errorP.tone(contrasted(pick(20, 100), error.farther, 7.0));
  s.onErrorContainer = errorP.tone(contrasted(pick(90, 30), error.nearer, 4.5));
  return s;
}

}  // namespace vlm::app::hct
