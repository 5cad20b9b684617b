/*
 * Paints the fixed-size share pictures for a speed test result and for data usage. render(),
 * paint() and texts() all go through paintWith(), which draws the background and glows and then
 * passes a Canvas to the card's paintContent(). That method queues its blocks in a Column, whose
 * layout() works out the free space and only then calls the drawing lambdas from top to bottom.
 * texts() does the same painting on a scratch image with a record attached, so its list follows
 * what is really drawn. The geometry of the bars is computed in functions of its own, apart from
 * the painting.
 */
#include "features/share/share_cards.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

#include "build_config.h"
#include "core/format.h"
#include "core/theme.h"
#include "widgets/app_icon.h"
#include "widgets/app_logo.h"
#include "widgets/charts.h"

namespace vlm::app {

namespace card {

// Built once from the default seed, so the cards look the same whatever seed the app itself is
// using.
const ThemeColors& theme() {
  static const ThemeColors t = buildTheme(AppTheme::kDefaultSeed, true);
  return t;
}

QString siteHost() {
  // An address without a scheme parses as a path and has no host; its whole text is shown then.
  const QUrl url(QString::fromUtf8(build::kSiteUrl));
  return url.host().isEmpty() ? QString::fromUtf8(build::kSiteUrl) : url.host();
}

}  // namespace card

namespace {

// Scales the alpha the colour already has: 0.5 at opacity 0.3 becomes 0.15.
QColor withAlpha(QColor c, double opacity) {
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

QColor white(double opacity = 1.0) { return withAlpha(QColor(Qt::white), opacity); }
QColor muted() { return QColor::fromRgba(card::kMuted); }

// A weight or size of -1 keeps the font's own. The font is a copy, so the theme's style is not
// changed.
QFont styled(QFont f, int weight = -1, double px = -1) {
  if (weight > 0) f.setWeight(QFont::Weight(weight));
  if (px > 0) f.setPixelSize(int(std::lround(px)));
  return f;
}

// The text styles the cards use; each style's size and spacing come from the app's theme.
const AppTheme& styles() { return AppTheme::instance(); }

// Figures use the family of the app's big numbers, in its copy with even digit widths.
QFont numberFont(double px, int weight = 800) {
  QFont f(AppTheme::kTabularBodyFamily);
  // Pixel sizes, unlike points, do not depend on the device's DPI, so the text keeps its
  // proportion to the card.
  f.setPixelSize(int(std::lround(px)));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Line box of a text style (the theme's line heights).
double lineOf(const char* style) { return styles().lineHeight(QString::fromLatin1(style)); }

}  // namespace

// Cuts at the last blank, so "1.5 GB" gives "1.5" and "GB". A text without a blank becomes the
// value, with an empty unit.
SpeedParts bytesParts(double bytes) {
  const QString text = formatBytes(bytes);
  const qsizetype cut = text.lastIndexOf(QLatin1Char(' '));
  if (cut < 0) return SpeedParts(text, QString());
  return SpeedParts(text.left(cut), text.mid(cut + 1));
}

// ---- Level bars ---------------------------------------------------------------------------

int litLevelBars(double fraction) {
  // Written as a negation so that NaN also lights nothing.
  if (!(fraction > 0)) return 0;
  const double f = std::min(fraction, 1.0);
  // A positive fraction lights at least one bar: 0.01 of 30 rounds to 0 and is raised to 1, while
  // 0.5 gives 15.
  return std::max(1, int(std::lround(card::kLevelBarCount * f)));
}

// Bars stand on the bottom edge and are placed relative to a box at the origin. At width 356 a bar
// is (356 - 116) / 30 = 8 wide, so bar 1 starts at 12. The width must be over 116, the sum of the
// gaps.
QRectF levelBarRect(int i, double width, double height) {
  // 29 gaps of 4 between 30 bars fill the width exactly.
  const double b = (width - 4.0 * (card::kLevelBarCount - 1)) / card::kLevelBarCount;
  // Heights rise evenly from 28% for the first bar to the full height for the last: 12.88 to 46 in
  // a box 46 high.
  const double h = (0.28 + 0.72 * i / double(card::kLevelBarCount - 1)) * height;
  return QRectF(i * (b + 4.0), height - h, b, h);
}

// The colour follows the bar's place in the whole row, not among the lit ones. With 15 lit, the
// last lit bar is 14 / 29 of the way, and the end colour shows only when all are lit.
QColor levelBarColor(int i, int lit, const QColor& first, const QColor& last, const QColor& unlit) {
  if (i >= lit) return unlit;
  return lerpColor(first, last, i / double(card::kLevelBarCount - 1));
}

void paintLevelBars(QPainter& p, const QRectF& box, double fraction, const QColor& first, const QColor& last,
                    const QColor& unlit) {
  const int lit = litLevelBars(fraction);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < card::kLevelBarCount; ++i) {
    const QRectF r = levelBarRect(i, box.width(), box.height()).translated(box.topLeft());
    p.setBrush(levelBarColor(i, lit, first, last, unlit));
    // A radius of half the width gives the bars round ends.
    p.drawRoundedRect(r, r.width() / 2, r.width() / 2);
  }
  p.restore();
}

// ---- Usage bars ---------------------------------------------------------------------------

double usageBarGap(int count) {
  // The gap shrinks as bars are added, to leave width for the bars: 20 bars get 6, 21 get 3 and 41
  // get 1.5.
  if (count <= 20) return 6;
  if (count <= 40) return 3;
  return 1.5;
}

// Gives one shape per pair, relative to a box at the origin and standing on its bottom edge. The
// largest sum fills the height and the others scale to it; no pairs give no shapes.
QList<UsageBarShape> usageBarShapes(const QList<UsagePair>& pairs, double width, double height) {
  QList<UsageBarShape> out;
  const int n = int(pairs.size());
  if (n == 0) return out;
  const double g = usageBarGap(n);
  // Seven bars in width 316 have six gaps of 6, so each is (316 - 36) / 7 = 40 wide. The width
  // never goes below 1.
  const double w = std::max(1.0, (width - (n - 1) * g) / n);
  const double r = std::min(w / 2, 4.0);
  // A bar never shrinks below this, so a quiet day is still visible.
  constexpr double kMinHeight = 4;
  // Summed as doubles: two counts near the largest one must not wrap.
  auto sumOf = [](const UsagePair& pr) { return double(pr.lower) + double(pr.upper); };
  double m = 0;
  for (const UsagePair& pr : pairs) m = std::max(m, sumOf(pr));
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double sum = sumOf(pairs[i]);
    UsageBarShape s;
    s.radius = r;
    const double x = i * (w + g);
    // Taking the zero cases out here also keeps the divisions by m and sum below from dividing by
    // zero.
    if (m <= 0 || sum <= 0) {
      s.empty = true;
      s.rect = QRectF(x, height - kMinHeight, w, kMinHeight);
    } else {
      // With height 62 and a largest sum of 1000, a sum of 500 gives 31; a sum of 10 gives 0.62
      // and is raised to 4.
      const double h = std::max(kMinHeight, height * sum / m);
      s.rect = QRectF(x, height - h, w, h);
      // Shared out over the drawn height, not the computed one, so a raised bar keeps its
      // proportions: 150 of 500 in a bar of 31 gives 9.3.
      s.lowerHeight = double(pairs[i].lower) * h / sum;
    }
    out.push_back(s);
  }
  return out;
}

void paintUsageBars(QPainter& p, const QRectF& box, const QList<UsagePair>& pairs, const QColor& lower,
                    const QColor& upper, const QColor& empty) {
  const QList<UsageBarShape> shapes = usageBarShapes(pairs, box.width(), box.height());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.translate(box.topLeft());
  for (const UsageBarShape& s : shapes) {
    if (s.empty) {
      p.setBrush(empty);
      p.drawRoundedRect(s.rect, s.radius, s.radius);
      continue;
    }
    QPainterPath clip;
    clip.addRoundedRect(s.rect, s.radius, s.radius);
    // The clip must be undone after each bar. Clips intersect, so the next bar, which does not
    // overlap this one, would otherwise be clipped away entirely.
    p.save();
    // Clipping to one rounded outline lets the two parts meet in a straight line while only the
    // bar's outer corners are round. Intersecting keeps the card's own clip in force.
    p.setClipPath(clip, Qt::IntersectClip);
    const double split = s.rect.bottom() - s.lowerHeight;
    p.fillRect(QRectF(s.rect.left(), s.rect.top(), s.rect.width(), split - s.rect.top()), upper);
    p.fillRect(QRectF(s.rect.left(), split, s.rect.width(), s.lowerHeight), lower);
    p.restore();
  }
  p.restore();
}

// ---- The card frame and its parts ---------------------------------------------------------

// Painting helpers over one card: the content box, its brand and a record of what was drawn.
class ShareCard::Canvas {
 public:
  Canvas(QPainter& p, QList<CardText>* record) : p(p), record_(record) {}

  QPainter& p;
  const Brand& brand = card::theme().brand;
  static constexpr double kPadH = 22, kPadTop = 20, kPadBottom = 18;
  const QRectF content{kPadH, kPadTop, card::kWidth - 2 * kPadH, card::kHeight - kPadTop - kPadBottom};

  // Does nothing when painting without a record, so the drawing code need not know which case it
  // is in.
  void note(const QString& key, const QString& text, const QRectF& rect) const {
    if (record_) record_->push_back({key, text, rect});
  }

  // One line, cut with an ellipsis at the box's width.
  void line(const QString& key, const QString& text, const QRectF& box, const QFont& font, const QColor& color,
            Qt::Alignment align = Qt::AlignLeft) const {
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, box.width());
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, (align | Qt::AlignVCenter).toInt() | Qt::TextSingleLine, shown);
    // The text is recorded as shown, ellipsis included, so a cut line can be told from a whole
    // one.
    note(key, shown, box);
  }

  // A name that gives no valid SVG draws nothing, and the space for it stays blank.
  void icon(const QString& name, const QRectF& box, const QColor& color) const {
    QSvgRenderer svg(AppIcon::svgFor(name, color, 2.0));
    if (svg.isValid()) svg.render(&p, box);
  }

  // Number and unit on one baseline, shrunk as a whole (at the left) when wider than `width`.
  // The line box is as high as the number's font size.
  void figures(const QString& key, const SpeedParts& parts, QPointF topLeft, double width, const QFont& number,
               const QColor& numberColor, const QFont& unit, const QColor& unitColor, double gap,
               double lineHeight) const {
    const QFontMetricsF nm(number), um(unit);
    const double nw = nm.horizontalAdvance(parts.value);
    const double uw = um.horizontalAdvance(parts.unit);
    const double total = nw + gap + uw;
    // A total of 350 in a width of 280 scales by 0.8; figures that fit are never enlarged.
    const double scale = total > width ? width / total : 1.0;
    // The glyphs' ascent and descent shared out over the line box.
    const double baseline = lineHeight * nm.ascent() / (nm.ascent() + nm.descent());
    p.save();
    // Moving to the middle of the line, scaling and moving back shrinks the figures around their
    // left middle, so they stay at the left edge and vertically centred.
    p.translate(topLeft.x(), topLeft.y() + lineHeight / 2);
    p.scale(scale, scale);
    p.translate(0, -lineHeight / 2);
    p.setFont(number);
    p.setPen(numberColor);
    p.drawText(QPointF(0, baseline), parts.value);
    p.setFont(unit);
    p.setPen(unitColor);
    p.drawText(QPointF(nw + gap, baseline), parts.unit);
    p.restore();
    note(key, parts.text(), QRectF(topLeft, QSizeF(total * scale, lineHeight)));
  }

  // ---- Parts ----

  static double headerHeight(int lines) {
    // Never less than 30, the side of the logo that header() draws.
    return std::max(30.0, lineOf("labelMedium") + (lines - 1) * lineOf("labelSmall"));
  }
  void header(const QStringList& texts, const QRectF& box) const {
    const double cy = box.center().y();
    p.save();
    // 15 is half the logo's side, which centres it on the box.
    p.translate(box.left(), cy - 15);
    AppLogo::paintLogo(p, 30, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    p.restore();
    const QFont name = styled(QFont(QStringLiteral("Outfit")), 800, 20);
    const double nameW = QFontMetricsF(name).horizontalAdvance(QStringLiteral("Velmora"));
    // The name starts 10 after the logo. line() cuts at the box's width, so the spare unit keeps a
    // rounding difference from putting an ellipsis into the name.
    const QRectF nameBox(box.left() + 40, box.top(), nameW + 1, box.height());
    line(QStringLiteral("product"), QStringLiteral("Velmora"), nameBox, name, Qt::white);
    const double left = nameBox.right() + 12;
    double h = 0;
    // The heights are summed first so that the lines can be centred on the logo as a group. The
    // first line uses the larger style in all three places, which must agree.
    for (int i = 0; i < texts.size(); ++i) h += lineOf(i == 0 ? "labelMedium" : "labelSmall");
    double y = cy - h / 2;
    for (int i = 0; i < texts.size(); ++i) {
      const double lh = lineOf(i == 0 ? "labelMedium" : "labelSmall");
      const QFont f = i == 0 ? styles().labelMedium() : styles().labelSmall();
      line(QStringLiteral("header-%1").arg(i), texts[i], QRectF(left, y, box.right() - left, lh), f, muted(),
           Qt::AlignRight);
      y += lh;
    }
  }

  static double labelHeight() { return std::max(16.0, lineOf("labelMedium")); }
  void label(const QString& iconName, const QString& text, const QColor& color, const QRectF& box) const {
    // The icon is 16 wide and the text starts at 22, which leaves a gap of 6.
    icon(iconName, QRectF(box.left(), box.center().y() - 8, 16, 16), color);
    QFont f = styled(styles().labelMedium(), 800);
    // Set on the font itself, so that line() measures the spacing too when it decides where to
    // cut.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    line(QStringLiteral("label"), text.toUpper(), QRectF(box.left() + 22, box.top(), box.width() - 22, box.height()), f,
         color);
  }

  // The size serves as both font size and line height, so the block queued for it must have that
  // same height.
  void bigValue(const QString& key, const SpeedParts& parts, double size, const QRectF& box) const {
    figures(key, parts, box.topLeft(), box.width(), numberFont(size), Qt::white, styles().headlineSmall(), muted(), 10,
            size);
  }

  struct Stat {
    QString icon;
    QString label;
    SpeedParts parts;
    QColor color;  // invalid: white figures and a muted icon
  };
  static double statNumberLine() { return QFontMetricsF(numberFont(20)).height(); }
  // These are the same paddings and gap that stats() draws with, and they must change together. A
  // label line of 16 and a number line of 25 give 9 + 16 + 4 + 25 + 9 = 63.
  static double statHeight() { return 9 + std::max(13.0, lineOf("labelSmall")) + 4 + statNumberLine() + 9; }
  void stats(const QList<Stat>& list, const QRectF& row) const {
    constexpr double kGap = 8;
    // Three boxes in a row of 316 have two gaps of 8, so each is 100 wide. The list must not be
    // empty, as its size is the divisor.
    const double w = (row.width() - kGap * (list.size() - 1)) / list.size();
    for (int i = 0; i < list.size(); ++i) {
      const Stat& s = list[i];
      const QRectF box(row.left() + i * (w + kGap), row.top(), w, row.height());
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(white(0.09), 1));
      p.setBrush(white(0.06));
      // The inset of half a unit keeps the whole 1-wide border inside the box, since a pen is
      // centred on its path.
      p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
      p.restore();
      const QRectF inner = box.adjusted(10, 9, -10, -9);
      const double lh = std::max(13.0, lineOf("labelSmall"));
      icon(s.icon, QRectF(inner.left(), inner.top() + (lh - 13) / 2, 13, 13), s.color.isValid() ? s.color : muted());
      line(QStringLiteral("stat-%1-label").arg(i), s.label,
           QRectF(inner.left() + 17, inner.top(), inner.width() - 17, lh), styles().labelSmall(), muted());
      const QColor figure = s.color.isValid() ? s.color : QColor(Qt::white);
      // "<number> <unit>": the blank in the unit's style.
      const double blank = QFontMetricsF(styles().labelSmall()).horizontalAdvance(QLatin1Char(' '));
      figures(QStringLiteral("stat-%1-value").arg(i), s.parts, QPointF(inner.left(), inner.top() + lh + 4),
              inner.width(), numberFont(20), figure, styles().labelSmall(), muted(), blank, statNumberLine());
    }
  }

  // footer() starts its text 9 below the top, so the padding here must match.
  static double footerHeight() { return 9 + lineOf("labelLarge") + 9; }
  void footer(const QString& lead, const QRectF& box) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, brand.fill);
    g.setColorAt(1, brand.fillEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, std::min(30.0, box.height() / 2), std::min(30.0, box.height() / 2));
    p.restore();
    const QString host = card::siteHost();
    const QFont leadFont = styles().labelLarge();
    const QFont hostFont = styled(styles().labelLarge(), 800);
    const double lw = QFontMetricsF(leadFont).horizontalAdvance(lead);
    const double hw = QFontMetricsF(hostFont).horizontalAdvance(host);
    // Leaves 14 free at each end of the bar.
    const double room = box.width() - 28;
    // Lead and host shrink together: 400 of text in a room of 320 is scaled by 0.8.
    const double scale = lw + hw > room ? room / (lw + hw) : 1.0;
    const double lh = lineOf("labelLarge");
    const QFontMetricsF fm(leadFont);
    // One baseline, taken from the lead's font, serves both runs, so the bolder host does not sit
    // higher or lower.
    const double baseline = (lh - fm.height()) / 2 + fm.ascent();
    p.save();
    // Scaling happens around the middle of the text, unlike in figures(), because the footer is
    // centred.
    p.translate(box.center().x(), box.top() + 9 + lh / 2);
    p.scale(scale, scale);
    p.translate(-(lw + hw) / 2, -lh / 2);
    p.setPen(brand.onFill);
    p.setFont(leadFont);
    p.drawText(QPointF(0, baseline), lead);
    p.setFont(hostFont);
    p.drawText(QPointF(lw, baseline), host);
    p.restore();
    note(QStringLiteral("footer"), lead + host, box);
  }

 private:
  // Not owned, and null when nothing is recorded.
  QList<CardText>* record_;
};

namespace {

// A column of fixed blocks and weighted free space, laid out top to bottom in a box.
struct Column {
  // A block has either a fixed height or a weight; one without a draw function is only space.
  struct Block {
    double height = 0;
    double flex = 0;
    std::function<void(const QRectF&)> draw;
  };
  std::vector<Block> blocks;
  // The function runs later, in layout(), so whatever it captures by reference must live until
  // then.
  void add(double height, std::function<void(const QRectF&)> draw) { blocks.push_back({height, 0, std::move(draw)}); }
  void gap(double height) { blocks.push_back({height, 0, {}}); }
  void flex(double weight) { blocks.push_back({0, weight, {}}); }
  void layout(const QRectF& box) const {
    double fixed = 0, weights = 0;
    for (const Block& b : blocks) {
      fixed += b.height;
      weights += b.flex;
    }
    // When the fixed blocks alone are taller than the box, the weighted spaces fall to zero and
    // the column runs on past the bottom edge.
    const double free = std::max(0.0, box.height() - fixed);
    double y = box.top();
    for (const Block& b : blocks) {
      // With 70 free and weights 3 and 4, the spaces become 30 and 40. The division happens only
      // for a block with a weight, so the sum is then above zero.
      const double h = b.flex > 0 ? free * b.flex / weights : b.height;
      if (b.draw) b.draw(QRectF(box.left(), y, box.width(), h));
      y += h;
    }
  }
};

}  // namespace

QImage ShareCard::render(double pixelRatio) const {
  QImage img(int(std::lround(card::kWidth * pixelRatio)), int(std::lround(card::kHeight * pixelRatio)),
             QImage::Format_ARGB32_Premultiplied);
  // Set before the painter starts, so that the painting code can keep using card units at any
  // ratio: at 2, one unit covers two pixels each way.
  img.setDevicePixelRatio(pixelRatio);
  // A new QImage has undefined pixels, so it must be cleared before anything is blended onto it.
  img.fill(Qt::transparent);
  QPainter p(&img);
  paint(p);
  // The painter has to let go of the image before it is returned.
  p.end();
  return img;
}

void ShareCard::paint(QPainter& p) const { paintWith(p, nullptr); }

QList<CardText> ShareCard::texts() const {
  // The scratch image is not cleared, because its pixels are never read; it only gives the painter
  // a device to measure and draw on.
  QImage scratch(int(card::kWidth), int(card::kHeight), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&scratch);
  QList<CardText> out;
  paintWith(p, &out);
  return out;
}

void ShareCard::paintWith(QPainter& p, QList<CardText>* record) const {
  const QRectF box(0, 0, card::kWidth, card::kHeight);
  const Brand& brand = card::theme().brand;
  // Saving here and restoring at the end gives the caller's painter back with its clip, hints and
  // pen as they were.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setClipRect(box);
  p.fillRect(box, QColor::fromRgba(card::kBackground));
  // Glows in alignment units: (-1..1) across the box, the radius a fraction of the shorter side.
  const auto glow = [&](const QColor& c, double opacity, double ax, double ay) {
    // An ax of -0.6 lies at 0.2 of the width and an ay of -0.2 at 0.4 of the height.
    const QPointF centre((ax + 1) / 2 * box.width(), (ay + 1) / 2 * box.height());
    QRadialGradient g(centre, 0.9 * std::min(box.width(), box.height()));
    g.setColorAt(0, withAlpha(c, opacity));
    // The same colour at zero alpha, so only the opacity fades towards the rim.
    g.setColorAt(1, withAlpha(c, 0));
    p.fillRect(box, g);
  };
  glow(brand.download, 0.30, -0.6, -0.2);
  // At 1.1 the centre lies at 1.05 of both sides, just outside the bottom right corner, so only
  // part of the glow reaches the card.
  glow(brand.upload, 0.16, 1.1, 1.1);
  Canvas c(p, record);
  paintContent(c);
  p.restore();
}

// ---- Result card --------------------------------------------------------------------------

ResultCard::ResultCard(SpeedTestResult result, TestUnit unit, bool use24Hour)
    : result_(std::move(result)), unit_(unit), use24Hour_(use24Hour) {}

void ResultCard::paintContent(Canvas& c) const {
  const Brand& b = c.brand;
  const QStringList headerTexts{english().toString(result_.at().date(), QStringLiteral("d MMM yyyy")),
                                formatClock(result_.at(), use24Hour_)};
  // The lambdas below capture locals by reference. They run in col.layout() at the end, while
  // those locals still exist.
  Column col;
  col.add(Canvas::headerHeight(2), [&](const QRectF& r) { c.header(headerTexts, r); });
  col.flex(3);
  col.add(Canvas::labelHeight(), [&](const QRectF& r) {
    c.label(QStringLiteral("arrow-down"), QStringLiteral("Download"), b.downloadText, r);
  });
  col.gap(6);
  col.add(96, [&](const QRectF& r) {
    c.bigValue(QStringLiteral("result-card-download"), formatTestSpeed(unit_, result_.download()), 96, r);
  });
  col.gap(18);
  col.add(46, [&](const QRectF& r) {
    const double fraction = gaugeFraction(result_.download());
    paintLevelBars(c.p, r, fraction, b.download, b.accent2, white(0.10));
    // The bars have no text, so the number of lit ones is recorded in its place: a fraction of 0.5
    // gives "15".
    c.note(QStringLiteral("level-bars"), QString::number(litLevelBars(fraction)), r);
  });
  col.flex(4);
  // Keeps at least 12 between the bars and the boxes when the weighted space above has shrunk to
  // nothing.
  col.gap(12);
  const QList<Canvas::Stat> stats{
      {QStringLiteral("arrow-up"), QStringLiteral("Upload"), formatTestSpeed(unit_, result_.upload()), b.uploadText},
      {QStringLiteral("timer"), QStringLiteral("Ping"), SpeedParts(formatMs(result_.ping()), QStringLiteral("ms")), {}},
      {QStringLiteral("activity"),
       QStringLiteral("Jitter"),
       SpeedParts(formatMs(result_.jitter()), QStringLiteral("ms")),
       {}}};
  col.add(Canvas::statHeight(), [&](const QRectF& r) { c.stats(stats, r); });
  col.gap(14);
  col.add(Canvas::footerHeight(), [&](const QRectF& r) { c.footer(QStringLiteral("Test yours at "), r); });
  col.layout(c.content);
}

// ---- Usage card ---------------------------------------------------------------------------

UsageCard::UsageCard(QString title, UsageBuckets buckets, NetFilter filter, bool split, bool byMonth)
    : title_(std::move(title)), buckets_(std::move(buckets)), filter_(filter), split_(split), byMonth_(byMonth) {}

QString UsageCard::networkLabel(NetFilter filter, bool split) {
  // Without a split the filter does not affect the label.
  if (!split) return QStringLiteral("All networks");
  switch (filter) {
    case NetFilter::Mobile:
      return QStringLiteral("Mobile");
    case NetFilter::Wifi:
      // U+2011 is a hyphen that does not break, which keeps the word in one piece.
      return QStringLiteral("Wi\u2011Fi & Ethernet");
    case NetFilter::All:
      break;
  }
  return QStringLiteral("All networks");
}

QList<UsagePair> UsageCard::barPairs() const {
  QList<UsagePair> out;
  out.reserve(buckets_.size());
  for (const UsageBucket& k : buckets_) {
    // Stacked bars have mobile as the lower part and Wi-Fi as the upper. Otherwise the whole count
    // is the lower part and the upper is 0, so the lower colour fills the bar.
    if (stacked())
      out.push_back({k.total(NetFilter::Mobile), k.total(NetFilter::Wifi)});
    else
      out.push_back({k.total(filter_), 0});
  }
  return out;
}

void UsageCard::paintContent(Canvas& c) const {
  const Brand& b = c.brand;
  // Added up as doubles, so many large byte counts cannot wrap. The mobile and Wi-Fi sums ignore
  // the filter, as they feed the two boxes of the stacked view.
  double total = 0, received = 0, sent = 0, mobile = 0, wifi = 0;
  for (const UsageBucket& k : buckets_) {
    total += double(k.total(filter_));
    received += double(k.received(filter_));
    sent += double(k.sent(filter_));
    mobile += double(k.total(NetFilter::Mobile));
    wifi += double(k.total(NetFilter::Wifi));
  }
  // The bar colour when nothing is stacked: the download colour without a split, the upload colour
  // for Wi-Fi alone, and the accent otherwise.
  const QColor main = !split_ ? b.download : filter_ == NetFilter::Wifi ? b.upload : b.accent;
  const QStringList headerTexts{QStringLiteral("Data usage"), networkLabel(filter_, split_)};
  const QString average = formatBytes(averagePerBucket(buckets_, filter_)) + QLatin1Char(' ') +
                          (byMonth_ ? QStringLiteral("a month") : QStringLiteral("a day")) +
                          QStringLiteral(" on average");

  Column col;
  col.add(Canvas::headerHeight(2), [&](const QRectF& r) { c.header(headerTexts, r); });
  col.flex(2);
  col.add(Canvas::labelHeight(), [&](const QRectF& r) {
    c.label(QStringLiteral("database"), QStringLiteral("Data used"), b.downloadText, r);
  });
  col.gap(6);
  col.add(72, [&](const QRectF& r) { c.bigValue(QStringLiteral("usage-card-total"), bytesParts(total), 72, r); });
  col.gap(6);
  col.add(lineOf("titleMedium"), [&](const QRectF& r) {
    c.line(QStringLiteral("usage-card-title"), title_, r, styled(styles().titleMedium(), 700), Qt::white);
  });
  col.gap(2);
  col.add(lineOf("labelMedium"), [&](const QRectF& r) {
    c.line(QStringLiteral("usage-card-average"), average, r, styles().labelMedium(), muted());
  });
  col.gap(14);
  col.add(62, [&](const QRectF& r) {
    const QList<UsagePair> pairs = barPairs();
    if (stacked())
      paintUsageBars(c.p, r, pairs, b.accent, b.upload, white(0.10));
    else
      paintUsageBars(c.p, r, pairs, main, main, white(0.10));
    // The number of bars is recorded, and only when there are some, so an empty period leaves no
    // entry.
    if (!pairs.isEmpty()) c.note(QStringLiteral("usage-bars"), QString::number(pairs.size()), r);
  });
  // first() and last() need a non-empty list, so without buckets the date row and its gap are left
  // out, and their height goes to the weighted spaces.
  if (!buckets_.isEmpty()) {
    col.gap(6);
    col.add(lineOf("labelSmall"), [&](const QRectF& r) {
      const QString pattern = byMonth_ ? QStringLiteral("MMM") : QStringLiteral("d MMM");
      const QFont f = styles().labelSmall();
      c.line(QStringLiteral("date-first"), english().toString(buckets_.first().start, pattern), r, f, muted());
      // A single bucket would show the same date at both ends.
      if (buckets_.size() >= 2)
        c.line(QStringLiteral("date-last"), english().toString(buckets_.last().start, pattern), r, f, muted(),
               Qt::AlignRight);
    });
  }
  col.flex(3);
  col.gap(12);
  QList<Canvas::Stat> stats;
  // Either way there are two boxes: the networks when stacked, the directions under the current
  // filter otherwise.
  if (stacked()) {
    stats = {{QStringLiteral("signal"), QStringLiteral("Mobile"), bytesParts(mobile), b.accentText},
             {QStringLiteral("wifi"), QStringLiteral("Wi\u2011Fi & Ethernet"), bytesParts(wifi), b.uploadText}};
  } else {
    stats = {{QStringLiteral("arrow-down"), QStringLiteral("Download"), bytesParts(received), b.downloadText},
             {QStringLiteral("arrow-up"), QStringLiteral("Upload"), bytesParts(sent), b.uploadText}};
  }
  col.add(Canvas::statHeight(), [&](const QRectF& r) { c.stats(stats, r); });
  col.gap(14);
  col.add(Canvas::footerHeight(),
          [&](const QRectF& r) { c.footer(QStringLiteral("Track yours with Velmora \u00B7 "), r); });
  // The drawing happens here, once the heights of all blocks are known.
  col.layout(c.content);
}

}  // namespace vlm::app
