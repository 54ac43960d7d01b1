// The layout numbers of a panel window, in pixels unless they say characters.
#pragma once

#include <cstddef>

namespace gs::qt {

constexpr int kColumnGap = 10;
constexpr int kRowGap = 6;
constexpr std::size_t kWrapCaptionsOver = 70;  // characters; longer fixed texts wrap
constexpr int kWrappedCaptionChars = 56;       // the width a wrapped text keeps
constexpr int kWidestFieldLabel = 80;          // wider label fields take what their value needs
constexpr int kFieldLabelChars = 50;           // the room a label field keeps from the start
constexpr int kShortField = 12;                // characters: codes and IDs, a fixed width
constexpr int kEditPadding = 8;
constexpr int kListRowsShown = 8;  // a list without a height shows this many rows at most
constexpr int kListRowPadding = 6;
constexpr int kListHeadingPadding = 24;
constexpr int kWidestListChars = 60;
constexpr int kButtonChars = 9;  // the narrowest button with a caption
constexpr int kArrowPadding = 4;
constexpr int kGaugeChars = 40;
constexpr int kFewestTextLines = 3;
constexpr int kWidestTextChars = 80;
constexpr int kTextHeightPadding = 12;
constexpr int kTextWidthPadding = 16;
constexpr int kLongestShownField = 40;  // wider fields scroll inside this width
constexpr int kFewestWrappedChars = 30;
constexpr int kScreenMarginForText = 64;  // the window's margins and frame around the view

}  // namespace gs::qt
