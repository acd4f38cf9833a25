// The registration stand-in of tarn/AutoRegistration.h, and the forms
// model's hand-over of its registration setup.
#include "tarn/AutoRegistration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <new>

#include "tarn/BitonalMatch.h"
#include "tarn/Exceptions.h"
#include "tarn/FormRegistration.h"
#include "tarn/Image.h"
#include "tarn/LinesDetection.h"
#include "tarn/MatchResult.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace Tarn {
namespace {

int32_t MmToPixels(double mm, double resolution) {
  const double v = mm / 25.4 * resolution;
  return int32_t(v >= 0 ? v + 0.5 : v - 0.5);
}

int32_t Round(double v) { return int32_t(v >= 0 ? v + 0.5 : v - 0.5); }

double Resolution(const Image* image, bool horizontal) {
  const double r = horizontal ? image->GetXResolution() : image->GetYResolution();
  return r > 0 ? r : 300.0;
}

// An affine map x' = a x + b y + c, y' = d x + e y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  double X(double x, double y) const { return a * x + b * y + c; }
  double Y(double x, double y) const { return d * x + e * y + f; }
};

bool Agrees(const Affine& m, const AutoRegistration::Region& r, double tolerance = AutoRegistration::kAgreePixels) {
  const double ex = m.X(r.x, r.y) - (r.x + r.shiftX), ey = m.Y(r.x, r.y) - (r.y + r.shiftY);
  return std::abs(ex) <= tolerance && std::abs(ey) <= tolerance;
}

// Solves the 3 x 3 system (normal equations) by Gaussian elimination;
// false when it is singular.
bool Solve3(double m[3][4], double out[3]) {
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    if (std::abs(m[pivot][col]) < 1e-9) return false;
    for (int k = 0; k < 4; ++k) std::swap(m[col][k], m[pivot][k]);
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      const double factor = m[row][col] / m[col][col];
      for (int k = col; k < 4; ++k) m[row][k] -= factor * m[col][k];
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = m[i][3] / m[i][i];
  return true;
}

// Least-squares affine fit of the regions that agree with `model`; false
// when the points do not span a plane (the model then stays).
bool RefitAffine(const std::vector<AutoRegistration::Region>& regions, Affine& model,
                 double tolerance = AutoRegistration::kAgreePixels) {
  double n[3][3] = {}, bx[3] = {}, by[3] = {};
  int count = 0;
  // Centre the coordinates for a well-conditioned system.
  double mx = 0, my = 0;
  for (const auto& r : regions)
    if (Agrees(model, r, tolerance)) {
      mx += r.x;
      my += r.y;
      ++count;
    }
  if (count < 3) return false;
  mx /= count;
  my /= count;
  for (const auto& r : regions) {
    if (!Agrees(model, r, tolerance)) continue;
    const double v[3] = {r.x - mx, r.y - my, 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) n[i][j] += v[i] * v[j];
      bx[i] += v[i] * (r.x + r.shiftX);
      by[i] += v[i] * (r.y + r.shiftY);
    }
  }
  double sx[3], sy[3], m[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = n[i][j];
    m[i][3] = bx[i];
  }
  if (!Solve3(m, sx)) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = n[i][j];
    m[i][3] = by[i];
  }
  if (!Solve3(m, sy)) return false;
  model.a = sx[0];
  model.b = sx[1];
  model.c = sx[2] - sx[0] * mx - sx[1] * my;
  model.d = sy[0];
  model.e = sy[1];
  model.f = sy[2] - sy[0] * mx - sy[1] * my;
  return true;
}

// Least-squares rigid fit (turn and shift) of the regions within
// `tolerance` of `model`: fewer degrees of freedom than the affine fit, so
// that blocks crowded in a part of the page cannot tilt or stretch the
// corners far from them. False with fewer than 3 such regions.
bool RefitRigid(const std::vector<AutoRegistration::Region>& regions, Affine& model, double tolerance) {
  double mx = 0, my = 0, nx = 0, ny = 0;
  int count = 0;
  for (const auto& r : regions)
    if (Agrees(model, r, tolerance)) {
      mx += r.x;
      my += r.y;
      nx += r.x + r.shiftX;
      ny += r.y + r.shiftY;
      ++count;
    }
  if (count < 3) return false;
  mx /= count, my /= count, nx /= count, ny /= count;
  double sxx = 0, sxy = 0, norm = 0;
  for (const auto& r : regions) {
    if (!Agrees(model, r, tolerance)) continue;
    const double px = r.x - mx, py = r.y - my, qx = r.x + r.shiftX - nx, qy = r.y + r.shiftY - ny;
    sxx += px * qx + py * qy;
    sxy += px * qy - py * qx;
    norm += px * px + py * py;
  }
  if (norm < 1e-9) return false;
  // The turn only: a scanned page keeps its size, and a scale estimated
  // from blocks crowded in one part of the page would stretch the rest.
  const double angle = std::atan2(sxy, sxx);
  const double a = std::cos(angle), d = std::sin(angle);
  model.a = a;
  model.b = -d;
  model.d = d;
  model.e = a;
  model.c = nx - (a * mx - d * my);
  model.f = ny - (d * mx + a * my);
  return true;
}

MatchResult* ResultOf(const Affine& m, RegType mode, double confidence) {
  MatchResult* result = MatchResult::Create();
  result->SetUsedRegMode(mode);
  result->SetMatchConfidence(confidence);
  result->SetGlobalCorrectionAvailable(true);
  result->SetGlobalCorrectionSkew(m.b, m.d);
  result->SetGlobalCorrectionStretch(m.a, m.e, 1.0, 1.0);
  result->SetGlobalCorrectionShift(Round(m.c), Round(m.f));
  return result;
}

// The most common of the offsets (3-pixel bins, the mean of the winning
// bin and its neighbours) and the share that agrees with it.
bool Mode(const std::vector<int32_t>& values, int32_t* mode) {
  if (values.empty()) return false;
  std::map<int32_t, int> bins;
  for (int32_t v : values) ++bins[int32_t(std::floor(v / 3.0))];
  int best = -1;
  int32_t bestBin = 0;
  for (const auto& [bin, count] : bins) {
    const int around = count + (bins.count(bin - 1) ? bins[bin - 1] : 0) + (bins.count(bin + 1) ? bins[bin + 1] : 0);
    if (around > best) {
      best = around;
      bestBin = bin;
    }
  }
  std::vector<int32_t> near;
  for (int32_t v : values)
    if (std::abs(int32_t(std::floor(v / 3.0)) - bestBin) <= 1) near.push_back(v);
  std::sort(near.begin(), near.end());
  *mode = near[near.size() / 2];
  return true;
}

}  // namespace

AutoRegistration* AutoRegistration::Create() {
  AutoRegistration* registration = new (std::nothrow) AutoRegistration();
  if (registration == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  registration->AddRefCount();
  return registration;
}

AutoRegistration::AutoRegistration() = default;

AutoRegistration::~AutoRegistration() {
  if (template_ != nullptr) template_->Release();
  if (templateDocument_ != nullptr) templateDocument_->Release();
}

int32_t AutoRegistration::AddRefCount() { return refCount_.fetch_add(1) + 1; }

int32_t AutoRegistration::Release() {
  const int32_t count = refCount_.fetch_sub(1) - 1;
  if (count <= 0) delete this;
  return count;
}

void AutoRegistration::AddTemplate(Image* image) {
  if (image != nullptr) image->AddRefCount();
  if (template_ != nullptr) template_->Release();
  template_ = image;
  matcher_.reset();
}

void AutoRegistration::AddTemplate(XDocument* document) {
  if (document != nullptr) document->AddRefCount();
  if (templateDocument_ != nullptr) templateDocument_->Release();
  templateDocument_ = document;
}

const BitonalMatcher& AutoRegistration::MatcherFor(const Image* image) {
  if (!matcher_ || matcher_->GetDocument() != image || matcher_->GetReference() != template_)
    matcher_ = std::make_unique<BitonalMatcher>(template_, image);
  return *matcher_;
}

MatchResult* AutoRegistration::Match(Image* image, XDocument* document, double minConfImage, double minConfLines,
                                     double minConfOCR) {
  if (image == nullptr || !image->IsBinary())
    throw ImageException(ErrorId::kImageNotProcessable, L"registration needs a bitonal page image");
  struct Tried {
    MatchResult* result;
    double confidence;
  };
  std::vector<Tried> tried;
  auto finish = [&](MatchResult* chosen) {
    for (const Tried& t : tried)
      if (t.result != chosen) t.result->Release();
    return chosen;
  };
  try {
    const struct {
      int32_t mode;
      double minimum;
    } order[] = {{RegImage, minConfImage}, {RegLines, minConfLines}, {RegOCR, minConfOCR}};
    // Room for every result first: a result once made is always listed.
    tried.reserve(std::size(order));
    for (const auto& step : order) {
      if ((modes_ & step.mode) == 0) continue;
      double confidence = 0.0;
      MatchResult* result = nullptr;
      if (step.mode == RegImage) result = MatchLayout(image, &confidence);
      if (step.mode == RegLines) result = MatchLines(image, &confidence);
      if (step.mode == RegOCR) result = MatchOCR(document, &confidence);
      if (result == nullptr) continue;
      tried.push_back({result, confidence});
      if (confidence >= step.minimum) return finish(result);
    }
  } catch (...) {
    finish(nullptr);
    throw;
  }
  if (tried.empty()) return nullptr;
  MatchResult* best = tried[0].result;
  double bestConfidence = tried[0].confidence;
  for (const Tried& t : tried)
    if (t.confidence > bestConfidence) {
      best = t.result;
      bestConfidence = t.confidence;
    }
  return finish(best);
}

MatchResult* AutoRegistration::MatchLayout(Image* image, double* confidence) {
  regions_.clear();
  if (template_ == nullptr || !template_->IsBinary()) return nullptr;
  const BitonalMatcher& matcher = MatcherFor(image);
  const double rx = Resolution(template_, true), ry = Resolution(template_, false);
  const int32_t blockW = MmToPixels(kLayoutBlockMM, rx), blockH = MmToPixels(kLayoutBlockMM, ry);
  const int32_t stepX = MmToPixels(kLayoutStepMM, rx), stepY = MmToPixels(kLayoutStepMM, ry);
  const int32_t edgeX = MmToPixels(5.0, rx), edgeY = MmToPixels(5.0, ry);
  const int32_t rangeX = MmToPixels(kLayoutRangeMM, rx), rangeY = MmToPixels(kLayoutRangeMM, ry);
  const int32_t width = int32_t(template_->GetImageWidth()), height = int32_t(template_->GetImageHeight());
  // A block whose best place lies at the edge of its search may fit better
  // beyond it: it is not taken as found.
  const auto search = [&](int32_t guessX, int32_t guessY, std::vector<Region>& regions) {
    regions.clear();
    for (int32_t top = edgeY; top + blockH <= height - edgeY || top == edgeY; top += stepY) {
      for (int32_t left = edgeX; left + blockW <= width - edgeX || left == edgeX; left += stepX) {
        const BitonalWindowMatch m = matcher.MatchWindow(left, top, blockW, blockH, guessX, guessY, rangeX, rangeY);
        const bool inside = std::abs(m.shiftX - guessX) < rangeX - kAgreePixels &&
                            std::abs(m.shiftY - guessY) < rangeY - kAgreePixels;
        if (m.measured && m.agreement >= kBlockMinAgreement && inside)
          regions.push_back({left + blockW / 2, top + blockH / 2, m.shiftX, m.shiftY, m.agreement});
        if (left + blockW > width - edgeX) break;
      }
      if (top + blockH > height - edgeY) break;
    }
  };
  // The fit of the regions found; the number that agree with it (0 with
  // fewer than 3 regions).
  const auto fitRegions = [&](std::vector<Region>& regions, Affine& fit) -> size_t {
    if (regions.size() < 3) return 0;

    // Every pair proposes a turn and shift; the one most regions follow wins.
    Affine best;
    size_t bestCount = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
      for (size_t j = i + 1; j < regions.size(); ++j) {
        const Region &p = regions[i], &q = regions[j];
        const double ux = q.x - p.x, uy = q.y - p.y;
        const double vx = (q.x + q.shiftX) - (p.x + p.shiftX), vy = (q.y + q.shiftY) - (p.y + p.shiftY);
        const double norm = ux * ux + uy * uy;
        if (norm < 1.0) continue;
        // Similarity without scale: the angle between u and v.
        const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        Affine m;
        m.a = std::cos(angle);
        m.b = -std::sin(angle);
        m.d = std::sin(angle);
        m.e = std::cos(angle);
        m.c = (p.x + p.shiftX) - (m.a * p.x + m.b * p.y);
        m.f = (p.y + p.shiftY) - (m.d * p.x + m.e * p.y);
        size_t count = 0;
        for (const Region& r : regions) count += Agrees(m, r) ? 1 : 0;
        if (count > bestCount) {
          bestCount = count;
          best = m;
        }
      }
    }
    for (int round = 0; round < 2; ++round) {
      Affine refined = best;
      if (!RefitAffine(regions, refined)) break;
      best = refined;
    }
    // Tight pass: blocks that agree only roughly (a fine dot or hatch pattern
    // can lock a block one or two pixels off its true place) would pull the
    // fit; the fit is made again from the blocks within kTightPixels of it,
    // when enough of them spread over the page.
    for (int round = 0; round < 2; ++round) {
      size_t tight = 0;
      for (const Region& r : regions) tight += Agrees(best, r, kTightPixels) ? 1 : 0;
      if (tight < 6) break;
      Affine refined = best;
      if (!RefitRigid(regions, refined, kTightPixels)) break;
      best = refined;
    }
    // Guided pass, for the confidence (the fit stays that of the blocks that
    // found their own place): a block whose own best position disagrees (a
    // repeated pattern such as a line of text or a row of table rules fits
    // elsewhere as well) is compared pixel by pixel at the fitted place and
    // up to kGuidedPixels around it; it takes the best of those places, and so
    // agrees, when that fits about as well as its own best position did.
    for (Region& r : regions) {
      if (Agrees(best, r)) continue;
      const int32_t gx = Round(best.X(r.x, r.y)) - r.x, gy = Round(best.Y(r.x, r.y)) - r.y;
      double bestAgreement = -1.0;
      int32_t bx = gx, by = gy;
      for (int32_t dy = -kGuidedPixels; dy <= kGuidedPixels; ++dy)
        for (int32_t dx = -kGuidedPixels; dx <= kGuidedPixels; ++dx) {
          int64_t refInk = 0, docInk = 0, differing = 0;
          matcher.CountDifference(r.x - blockW / 2, r.y - blockH / 2, blockW, blockH, gx + dx, gy + dy, &refInk,
                                  &docInk, &differing);
          if (refInk + docInk == 0) continue;
          const double agreement = 1.0 - double(differing) / double(refInk + docInk);
          if (agreement > bestAgreement) {
            bestAgreement = agreement;
            bx = gx + dx;
            by = gy + dy;
          }
        }
      if (bestAgreement >= kBlockMinAgreement && bestAgreement >= r.agreement - kGuidedSlack) {
        r.shiftX = bx;
        r.shiftY = by;
        r.agreement = bestAgreement;
      }
    }
    fit = best;
    size_t agree = 0;
    for (const Region& r : regions) agree += Agrees(best, r) ? 1 : 0;
    return agree;
  };

  Affine best;
  size_t agree = 0;
  search(0, 0, regions_);
  agree = fitRegions(regions_, best);
  // A page moved beyond the reach of the search around no shift: its blocks
  // are searched again around the whole-page estimate, and the search that
  // more blocks agree with stands.
  int32_t pageX = 0, pageY = 0;
  if (matcher.EstimatePageShift(MmToPixels(kPageRangeMM, rx), MmToPixels(kPageRangeMM, ry), &pageX, &pageY) &&
      (std::abs(pageX) > rangeX / 2 || std::abs(pageY) > rangeY / 2)) {
    std::vector<Region> moved;
    Affine movedFit;
    search(pageX, pageY, moved);
    const size_t movedAgree = fitRegions(moved, movedFit);
    if (movedAgree > agree) {
      regions_ = std::move(moved);
      best = movedFit;
      agree = movedAgree;
    }
  }
  if (regions_.size() < 3) return nullptr;
  *confidence = double(agree) / double(regions_.size());
  return ResultOf(best, RegImage, *confidence);
}

MatchResult* AutoRegistration::MatchLines(Image* image, double* confidence) {
  if (template_ == nullptr || !template_->IsBinary()) return nullptr;
  auto refLines = std::make_unique<LinesDetection>();
  auto docLines = std::make_unique<LinesDetection>();
  refLines->DetectLines(template_, 0, 0, int32_t(template_->GetImageWidth()), int32_t(template_->GetImageHeight()));
  docLines->DetectLines(image, 0, 0, int32_t(image->GetImageWidth()), int32_t(image->GetImageHeight()));
  const int32_t rangeX = MmToPixels(kLayoutRangeMM, Resolution(template_, true));
  const int32_t rangeY = MmToPixels(kLayoutRangeMM, Resolution(template_, false));
  // Offsets of each reference line to every document line of its kind and length.
  auto offsets = [&](bool horizontal, std::vector<std::vector<std::pair<int32_t, int32_t>>>& out) {
    const unsigned refCount = horizontal ? refLines->GetHorLinesCount() : refLines->GetVerLinesCount();
    const unsigned docCount = horizontal ? docLines->GetHorLinesCount() : docLines->GetVerLinesCount();
    for (unsigned i = 0; i < refCount; ++i) {
      const sLineInfo& r = horizontal ? refLines->GetHorLine(i) : refLines->GetVerLine(i);
      const double length = horizontal ? r.x2 - r.x1 : r.y2 - r.y1;
      std::vector<std::pair<int32_t, int32_t>> candidates;
      for (unsigned j = 0; j < docCount; ++j) {
        const sLineInfo& d = horizontal ? docLines->GetHorLine(j) : docLines->GetVerLine(j);
        const double other = horizontal ? d.x2 - d.x1 : d.y2 - d.y1;
        if (std::abs(other - length) > 0.2 * std::max(length, 1.0)) continue;
        const int32_t dx = d.x1 - r.x1, dy = d.y1 - r.y1;
        if (std::abs(dx) <= rangeX && std::abs(dy) <= rangeY) candidates.emplace_back(dx, dy);
      }
      out.push_back(candidates);
    }
  };
  std::vector<std::vector<std::pair<int32_t, int32_t>>> hor, ver;
  offsets(true, hor);
  offsets(false, ver);
  if (hor.empty() && ver.empty()) return nullptr;
  std::vector<int32_t> ys, xs;
  for (const auto& c : hor)
    for (const auto& o : c) ys.push_back(o.second);
  for (const auto& c : ver)
    for (const auto& o : c) xs.push_back(o.first);
  int32_t shiftX = 0, shiftY = 0;
  Mode(xs, &shiftX);
  Mode(ys, &shiftY);
  size_t agree = 0;
  for (const auto& c : hor)
    agree += std::any_of(c.begin(), c.end(), [&](auto& o) { return std::abs(o.second - shiftY) <= kAgreePixels; });
  for (const auto& c : ver)
    agree += std::any_of(c.begin(), c.end(), [&](auto& o) { return std::abs(o.first - shiftX) <= kAgreePixels; });
  *confidence = double(agree) / double(hor.size() + ver.size());
  Affine m;
  m.c = shiftX;
  m.f = shiftY;
  return ResultOf(m, RegLines, *confidence);
}

MatchResult* AutoRegistration::MatchOCR(XDocument* document, double* confidence) {
  if (templateDocument_ == nullptr || document == nullptr) return nullptr;
  if (pageIndex_ < 0 || unsigned(pageIndex_) >= templateDocument_->GetPageCount() || pageIndex2_ < 0 ||
      unsigned(pageIndex2_) >= document->GetPageCount())
    return nullptr;
  auto unique = [](XDocPage* page) {
    std::map<std::wstring, std::pair<int, XDocWord*>> words;
    for (unsigned i = 0; i < page->GetWordCount(); ++i) {
      XDocWord* word = page->GetWord(i);
      if (word->GetText().size() < 2) continue;
      auto& slot = words[word->GetText()];
      ++slot.first;
      slot.second = word;
    }
    return words;
  };
  const auto refWords = unique(templateDocument_->GetPage(unsigned(pageIndex_)));
  const auto docWords = unique(document->GetPage(unsigned(pageIndex2_)));
  std::vector<int32_t> xs, ys;
  for (const auto& [text, entry] : refWords) {
    if (entry.first != 1) continue;
    auto found = docWords.find(text);
    if (found == docWords.end() || found->second.first != 1) continue;
    xs.push_back(found->second.second->GetLeft() - entry.second->GetLeft());
    ys.push_back(found->second.second->GetTop() - entry.second->GetTop());
  }
  if (xs.empty()) return nullptr;
  int32_t shiftX = 0, shiftY = 0;
  Mode(xs, &shiftX);
  Mode(ys, &shiftY);
  size_t agree = 0;
  for (size_t i = 0; i < xs.size(); ++i)
    agree += std::abs(xs[i] - shiftX) <= kAgreePixels && std::abs(ys[i] - shiftY) <= kAgreePixels;
  *confidence = double(agree) / double(xs.size());
  Affine m;
  m.c = shiftX;
  m.f = shiftY;
  return ResultOf(m, RegOCR, *confidence);
}

void AutoRegistration::LocalMatchZone(Image* image, MatchResult* match, int32_t& left, int32_t& top, int32_t& right,
                                      int32_t& bottom, SLocalRegInfo* entry, int32_t maxShiftX, int32_t maxShiftY) {
  const int32_t defLeft = left, defTop = top, defRight = right, defBottom = bottom;
  int32_t pl = left, pt = top, pr = right, pb = bottom;
  if (match != nullptr) {
    match->ProjectCoordinates(&pl, &pt);
    match->ProjectCoordinates(&pr, &pb);
  }
  auto fill = [](int32_t* rect, int32_t l, int32_t t, int32_t r, int32_t b) {
    rect[0] = l;
    rect[1] = t;
    rect[2] = r;
    rect[3] = b;
    rect[4] = r - l + 1;
    rect[5] = b - t + 1;
  };
  int32_t reg[6], cur[6];
  fill(reg, pl, pt, pr, pb);
  bool failed = true;
  int32_t moveX = 0, moveY = 0;
  if (template_ != nullptr && template_->IsBinary() && image != nullptr && image->IsBinary()) {
    const BitonalMatcher& matcher = MatcherFor(image);
    const int32_t mx = MmToPixels(kLocalMarginMM, Resolution(template_, true));
    const int32_t my = MmToPixels(kLocalMarginMM, Resolution(template_, false));
    // The projected displacement at the zone's centre is the guess.
    int32_t cx = (defLeft + defRight) / 2, cy = (defTop + defBottom) / 2;
    int32_t px = cx, py = cy;
    if (match != nullptr) match->ProjectCoordinates(&px, &py);
    const BitonalWindowMatch m =
        matcher.MatchWindow(defLeft - mx, defTop - my, defRight - defLeft + 1 + 2 * mx, defBottom - defTop + 1 + 2 * my,
                            px - cx, py - cy, std::max(maxShiftX, 0), std::max(maxShiftY, 0));
    if (m.measured && m.agreement >= kLocalMinAgreement) {
      failed = false;
      moveX = m.shiftX - (px - cx);
      moveY = m.shiftY - (py - cy);
    }
  }
  fill(cur, pl + moveX, pt + moveY, pr + moveX, pb + moveY);
  left = cur[0];
  top = cur[1];
  right = cur[2];
  bottom = cur[3];
  if (entry != nullptr) {
    int32_t* r[6] = {&entry->regLeft, &entry->regTop, &entry->regRight, &entry->regBottom, &entry->regWidth, &entry->regHeight};
    int32_t* c[6] = {&entry->curLeft, &entry->curTop, &entry->curRight, &entry->curBottom, &entry->curWidth, &entry->curHeight};
    for (int i = 0; i < 6; ++i) {
      *r[i] = reg[i];
      *c[i] = cur[i];
    }
    entry->failed = failed;
  }
}

void FormRegistration::InitializeToAutoRegistration(AutoRegistration* registration) {
  if (registration == nullptr) throw BaseException(ErrorId::kMissingObject);
  registration->SetTemplateFileName(templateFileName_);
}

}  // namespace Tarn
