// The message box styles the deliverables use, named once: icon then
// buttons, as the panel runtime reads them.
#pragma once

#include <string_view>

namespace velxfr::panels {

inline constexpr std::string_view kStylePlainOk = "00";
inline constexpr std::string_view kStyleErrorOk = "10";
inline constexpr std::string_view kStyleErrorOkCancel = "12";
inline constexpr std::string_view kStyleQuestionOkCancel = "22";
inline constexpr std::string_view kStyleWarningOk = "30";
inline constexpr std::string_view kStyleQuestionYesNo = "24";
inline constexpr std::string_view kStyleQuestionYesNoCancel = "23";

}  // namespace velxfr::panels
