#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace kolvane {

/// Where the window's designer put a control: left, top, width and height in pixels within
/// its parent, drawn for an 11-pixel sans-serif font.
struct DesignedPlace {
  QWidget* widget;
  QRect rect;
};

/// The designed outer size of the main window, frame and title bar included.
inline constexpr QSize kDesignedOuterSize{477, 333};

/// `rect` with every edge multiplied by `scale` and rounded, so that controls which touch or
/// keep a gap at the designed size still do at any scale and never overlap.
QRect ScaledRect(const QRect& rect, double scale);

/// True when the control's caption is drawn whole at its current size: the text of a label,
/// button or radio button and the title of a group box lie inside the area the style gives
/// them, and an edit field or progress bar is tall enough for a line of its font. Controls
/// without a caption always fit.
bool CaptionFits(const QWidget& widget);

/// Puts every control at its designed place times `scale`.
void PlaceControls(const std::vector<DesignedPlace>& places, double scale);

/// Places the controls at the smallest scale, from 1 upward in steps of 1/100, at which every
/// caption fits, and returns it. A font wider than the design's thus enlarges the whole
/// layout evenly instead of clipping a caption.
double FitLayout(const std::vector<DesignedPlace>& places);

}  // namespace kolvane
