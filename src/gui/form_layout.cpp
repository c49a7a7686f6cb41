/*
 * Searches for one scale factor at which a set of hand-placed controls shows its captions whole,
 * by trial rather than by calculation. FitLayout places the controls at a candidate scale, then
 * asks CaptionFits about the widgets at the size they have just been given. The measuring goes
 * through each widget's own style and font, so the result holds for the style and font in force at
 * the call. No state is kept here, but the widgets stay at the last geometry tried.
 */
#include "form_layout.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <cmath>

namespace kolvane {
namespace {

// Ends the search in FitLayout, which returns this scale even when a caption still does not fit.
constexpr double kLargestScale = 4.0;

int Scaled(int value, double scale) {
  return static_cast<int>(std::lround(static_cast<double>(value) * scale));
}

bool TextFits(const QWidget& widget, const QString& text, const QRect& area) {
  // A caption is one line of the font's height: QFontMetrics::size() adds the font's leading
  // above it, which no style leaves room for, and with a font that has some (as Windows fonts
  // do) no scale would ever fit.
  const QFontMetrics metrics = widget.fontMetrics();
  return metrics.size(Qt::TextShowMnemonic, text).width() <= area.width() &&
         metrics.height() <= area.height();
}

bool ButtonCaptionFits(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QStyle& style = *button.style();
  if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
    // The contents area alone says nothing about the round mark, which can stick out of a button
    // that is too low, so the mark is checked as well.
    const QRect indicator = style.subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
    return button.rect().contains(indicator) &&
           TextFits(button, option.text,
                    style.subElementRect(QStyle::SE_RadioButtonContents, &option, &button));
  }
  return TextFits(button, option.text,
                  style.subElementRect(QStyle::SE_PushButtonContents, &option, &button));
}

bool GroupTitleFits(const QGroupBox& group) {
  if (group.title().isEmpty()) return true;
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  // initFrom() fills in just what all widgets share; the title, its alignment and the parts
  // present decide where the style puts the label, so they are set by hand.
  option.lineWidth = 1;
  option.textAlignment = group.alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label =
      group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  return group.rect().contains(label) && TextFits(group, option.text, label);
}

}  // namespace

QRect ScaledRect(const QRect& rect, double scale) {
  const int left = Scaled(rect.x(), scale);
  const int top = Scaled(rect.y(), scale);
  // The edges are rounded, not the width. At scale 1.3, x 2 and width 2 give left 3 and right 5,
  // where a neighbour designed at x 4 also starts; a width rounded by itself would be 3 and
  // overlap it by a pixel.
  const int right = Scaled(rect.x() + rect.width(), scale);
  const int bottom = Scaled(rect.y() + rect.height(), scale);
  return QRect(left, top, right - left, bottom - top);
}

bool CaptionFits(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    const QSize needed = label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
    return ButtonCaptionFits(*button);
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return GroupTitleFits(*group);
  if (qobject_cast<const QLineEdit*>(&widget) != nullptr ||
      qobject_cast<const QProgressBar*>(&widget) != nullptr)
    return widget.minimumSizeHint().height() <= widget.height();
  return true;
}

void PlaceControls(const std::vector<DesignedPlace>& places, double scale) {
  for (const DesignedPlace& place : places)
    place.widget->setGeometry(ScaledRect(place.rect, scale));
}

double FitLayout(const std::vector<DesignedPlace>& places) {
  for (int step = 0;; ++step) {
    // Computed afresh from the whole number `step`, so rounding errors do not add up; step 300
    // gives exactly 4.0 and meets the limit.
    const double scale = 1.0 + step / 100.0;
    // Must come before the check, since CaptionFits reads the current size of the widgets.
    PlaceControls(places, scale);
    bool fits = true;
    for (const DesignedPlace& place : places) fits = fits && CaptionFits(*place.widget);
    if (fits || scale >= kLargestScale) return scale;
  }
}

}  // namespace kolvane
